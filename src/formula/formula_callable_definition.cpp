#include "formula/formula_callable_definition.hpp"

#include <map>
#include <vector>

namespace game_logic
{
namespace
{
// Own names come first when searching, the base's slots first when numbering:
// a name in both resolves to the own entry.
class simple_definition : public formula_callable_definition
{
public:
	simple_definition(const std::string *begin, const std::string *end, const formula_callable_definition *base)
	    : base_(base)
	{
		for(; begin != end; ++begin) {
			entries_.emplace_back(*begin);
		}
	}

	int get_slot(const std::string &key) const override
	{
		for(size_t i = 0; i != entries_.size(); ++i) {
			if(entries_[i].id == key) {
				return static_cast<int>(i) + base_slots();
			}
		}
		return base_ ? base_->get_slot(key) : -1;
	}

	entry *get_entry(int slot) override
	{
		if(base_ && slot < base_->num_slots()) {
			// A base given as const stays const: only own entries are writable.
			return nullptr;
		}
		return own_entry(slot);
	}

	const entry *get_entry(int slot) const override
	{
		if(base_ && slot < base_->num_slots()) {
			return base_->get_entry(slot);
		}
		return const_cast<simple_definition *>(this)->own_entry(slot);
	}

	int num_slots() const override { return base_slots() + static_cast<int>(entries_.size()); }

private:
	int base_slots() const { return base_ ? base_->num_slots() : 0; }

	entry *own_entry(int slot)
	{
		const int index = slot - base_slots();
		if(index < 0 || index >= static_cast<int>(entries_.size())) {
			return nullptr;
		}
		return &entries_[index];
	}

	const formula_callable_definition *base_;
	std::vector<entry> entries_;
};

std::map<std::string, const formula_callable_definition *> &registry()
{
	static std::map<std::string, const formula_callable_definition *> r;
	return r;
}
} // namespace

formula_callable_definition_ptr create_callable_definition(const std::string *begin, const std::string *end,
                                                           const formula_callable_definition *base)
{
	return std::make_shared<simple_definition>(begin, end, base);
}

void register_callable_definition(const std::string &id, const formula_callable_definition *def)
{
	registry()[id] = def;
}

const formula_callable_definition *get_callable_definition(const std::string &id)
{
	const auto i = registry().find(id);
	return i == registry().end() ? nullptr : i->second;
}
} // namespace game_logic
