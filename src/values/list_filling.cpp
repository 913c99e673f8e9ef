#include "values/list_filling.hpp"

#include <algorithm>
#include <iterator>
#include <memory>
#include <vector>

#include "core/memory_pool.hpp"
#include "core/preferences.hpp"
#include "values/evaluation_budget.hpp"
#include "values/type_error.hpp"
#include "values/variant_map_type.hpp"
#include "values/variant_records.hpp"

variant new_filled_list(std::size_t size, variant **elements)
{
	// Filled a chunk at a time, each counted against the evaluation's
	// budget: the nulls of a long list are work too (and memory touched).
	std::unique_ptr<variant_list> list(new variant_list);
	list->elements.reserve(size);
	while(list->elements.size() != size) {
		const std::size_t n = std::min(size - list->elements.size(), game_logic::EVALUATION_WORK_CHUNK);
		game_logic::count_evaluation_work(n);
		list->elements.resize(list->elements.size() + n);
	}
	list->view_own_elements();
	*elements = list->begin;
	return variant_access::adopt(list.release());
}

namespace
{
// The terms of an int sequence, for the vector to construct from as a range:
// that writes each element once, with no capacity test between them.
class int_term_iterator
{
public:
	typedef std::random_access_iterator_tag iterator_category;
	typedef variant value_type;
	typedef std::ptrdiff_t difference_type;
	typedef const variant *pointer;
	typedef variant reference;

	int_term_iterator(int64_t first, int64_t step, std::size_t i) : first_(first), step_(step), i_(i) {}

	variant operator*() const { return variant(int(first_ + int64_t(i_) * step_)); }
	int_term_iterator &operator++()
	{
		++i_;
		return *this;
	}
	int_term_iterator &operator--()
	{
		--i_;
		return *this;
	}
	int_term_iterator &operator+=(difference_type n)
	{
		i_ += n;
		return *this;
	}
	difference_type operator-(const int_term_iterator &o) const { return difference_type(i_ - o.i_); }
	bool operator==(const int_term_iterator &o) const { return i_ == o.i_; }
	bool operator!=(const int_term_iterator &o) const { return i_ != o.i_; }

private:
	int64_t first_, step_;
	std::size_t i_;
};
} // namespace

variant new_int_sequence(int64_t first, int64_t step, std::size_t size)
{
	// Made a chunk at a time, each counted against the evaluation's budget:
	// a long sequence may end on its way.
	std::unique_ptr<variant_list> list(new variant_list);
	if(size <= game_logic::EVALUATION_WORK_CHUNK) {
		game_logic::count_evaluation_work(size);
		list->elements.assign(int_term_iterator(first, step, 0), int_term_iterator(first, step, size));
		list->view_own_elements();
		return variant_access::adopt(list.release());
	}
	list->elements.reserve(size);
	for(std::size_t i = 0; i != size;) {
		const std::size_t n = std::min(size - i, game_logic::EVALUATION_WORK_CHUNK);
		game_logic::count_evaluation_work(n);
		list->elements.insert(list->elements.end(), int_term_iterator(first, step, i),
		                      int_term_iterator(first, step, i + n));
		i += n;
	}
	list->view_own_elements();
	return variant_access::adopt(list.release());
}

void grow_list_within_limit(std::vector<variant> &list)
{
	const size_t limit = preferences::max_value_size();
	check_value_size(uint64_t(list.size()) + 1, "a list");
	list.reserve(std::min(std::max(2 * list.size(), size_t(16)), limit));
}
