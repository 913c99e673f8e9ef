#include "values/variant_map_type.hpp"

#include <algorithm>
#include <cstring>
#include <new>

// Entries move between array slots as bytes: a value's share of its record
// is not tied to the value's address, so the bytes at the new place are the
// same value and the old place is simply forgotten. The two kinds whose
// addresses are registered (object_loading and delayed values) are the
// exception: a range holding either moves entry by entry, by copying the
// key (it is const, and a copy only takes a share) and moving the value,
// then destroying the old slot.

namespace
{
bool registered_kind(const variant &v)
{
	return v.type() == variant::VARIANT_TYPE_CALLABLE_LOADING || v.type() == variant::VARIANT_TYPE_DELAYED;
}

// Whether the entries [first, last) may move as bytes.
bool movable_as_bytes(const variant_map_type::value_type *first, const variant_map_type::value_type *last)
{
	for(; first != last; ++first) {
		if(registered_kind(first->first) || registered_kind(first->second)) {
			return false;
		}
	}
	return true;
}

// Moves n entries from `from` to the raw slots at `to` (which may overlap);
// afterwards the slots at `from` that `to` does not cover are raw.
void relocate(variant_map_type::value_type *to, variant_map_type::value_type *from, std::size_t n)
{
	if(n == 0 || to == from) {
		return;
	}
	if(movable_as_bytes(from, from + n)) {
		std::memmove(static_cast<void *>(to), static_cast<const void *>(from),
		             n * sizeof(variant_map_type::value_type));
		return;
	}
	// Entry by entry, in the order that never overwrites an entry not yet
	// moved.
	if(to < from) {
		for(std::size_t i = 0; i != n; ++i) {
			new(to + i) variant_map_type::value_type(from[i].first, std::move(from[i].second));
			from[i].~pair();
		}
	} else {
		for(std::size_t i = n; i-- != 0;) {
			new(to + i) variant_map_type::value_type(from[i].first, std::move(from[i].second));
			from[i].~pair();
		}
	}
}
} // namespace

variant_map_type::variant_map_type(const variant_map_type &m)
{
	const size_type n = m.size();
	if(n == 0) {
		return;
	}
	entries_ = static_cast<value_type *>(memory_pool::allocate(n * sizeof(value_type)));
	capacity_ = uint32_t(n);
	for(const value_type &entry : m) {
		new(entries_ + size_) value_type(entry);
		++size_;
	}
}

variant_map_type::variant_map_type(std::initializer_list<value_type> entries)
{
	insert(entries.begin(), entries.end());
}

variant_map_type::~variant_map_type()
{
	free_array();
	delete tree_;
}

variant_map_type &variant_map_type::operator=(const variant_map_type &m)
{
	if(this != &m) {
		variant_map_type copy(m);
		swap(copy);
	}
	return *this;
}

void variant_map_type::clear()
{
	free_array();
	delete tree_;
	tree_ = nullptr;
}

void variant_map_type::free_array()
{
	if(entries_ == nullptr) {
		return;
	}
	// Detached first: destroying a value may run code that looks at maps.
	value_type *entries = entries_;
	const size_type size = size_, capacity = capacity_;
	entries_ = nullptr;
	size_ = capacity_ = 0;
	for(size_type i = 0; i != size; ++i) {
		entries[i].~value_type();
	}
	memory_pool::deallocate(entries, capacity * sizeof(value_type));
}

variant_map_type::size_type variant_map_type::array_lower_bound(const variant &key) const
{
	const key_compare less;
	size_type first = 0, n = size_;
	while(n != 0) {
		const size_type half = n / 2;
		if(less(entries_[first + half].first, key)) {
			first += half + 1;
			n -= half + 1;
		} else {
			n = half;
		}
	}
	return first;
}

const variant *variant_map_type::tree_find_value(const variant &key) const
{
	const auto found = tree_->find(key);
	return found == tree_->end() ? nullptr : &found->second;
}

variant_map_type::iterator variant_map_type::lower_bound(const variant &key)
{
	if(tree_) {
		return iterator(tree_->lower_bound(key), tree_);
	}
	return iterator(entries_ + array_lower_bound(key));
}

variant_map_type::iterator variant_map_type::upper_bound(const variant &key)
{
	if(tree_) {
		return iterator(tree_->upper_bound(key), tree_);
	}
	size_type at = array_lower_bound(key);
	if(at != size_ && !key_compare()(key, entries_[at].first)) {
		++at;
	}
	return iterator(entries_ + at);
}

void variant_map_type::assign_entry_elsewhere(const variant &key, variant &&value)
{
	insert_or_assign(key, std::move(value));
}

void variant_map_type::reserve(size_type n)
{
	if(tree_ == nullptr && n > capacity_) {
		reallocate(uint32_t(std::min<size_type>(n, UINT32_MAX)));
	}
}

void variant_map_type::shrink_to_fit()
{
	if(tree_ == nullptr && capacity_ / 2 > size_) {
		reallocate(size_);
	}
}

void variant_map_type::reallocate(uint32_t capacity)
{
	value_type *moved = nullptr;
	if(capacity != 0) {
		moved = static_cast<value_type *>(memory_pool::allocate(capacity * sizeof(value_type)));
		relocate(moved, entries_, size_);
	}
	if(entries_ != nullptr) {
		memory_pool::deallocate(entries_, capacity_ * sizeof(value_type));
	}
	entries_ = moved;
	capacity_ = capacity;
}

variant_map_type::value_type *variant_map_type::insert_at(size_type at, variant &&key, variant &&value)
{
	if(size_ == capacity_) {
		const uint32_t capacity = capacity_ == 0 ? 1 : capacity_ * 2;
		auto *grown = static_cast<value_type *>(memory_pool::allocate(capacity * sizeof(value_type)));
		relocate(grown, entries_, at);
		relocate(grown + at + 1, entries_ + at, size_ - at);
		if(entries_ != nullptr) {
			memory_pool::deallocate(entries_, capacity_ * sizeof(value_type));
		}
		entries_ = grown;
		capacity_ = capacity;
	} else {
		relocate(entries_ + at + 1, entries_ + at, size_ - at);
	}
	new(entries_ + at) value_type(std::move(key), std::move(value));
	++size_;
	return entries_ + at;
}

void variant_map_type::take_sorted(std::pair<variant, variant> *first, size_type n)
{
	if(n == 0) {
		return;
	}
	static_assert(sizeof(value_type) == sizeof(std::pair<variant, variant>), "entries of both kinds are alike");
	entries_ = static_cast<value_type *>(memory_pool::allocate(n * sizeof(value_type)));
	std::memcpy(static_cast<void *>(entries_), static_cast<const void *>(first), n * sizeof(value_type));
	// All-zero bytes are a null value.
	std::memset(static_cast<void *>(first), 0, n * sizeof(value_type));
	size_ = capacity_ = uint32_t(n);
}

void variant_map_type::make_tree()
{
	auto *tree = new tree_type;
	for(size_type i = 0; i != size_; ++i) {
		tree->emplace_hint(tree->end(), entries_[i].first, std::move(entries_[i].second));
	}
	free_array();
	tree_ = tree;
}

variant_map_type::iterator variant_map_type::erase(const_iterator at)
{
	return erase(at, std::next(at));
}

variant_map_type::iterator variant_map_type::erase(const_iterator first, const_iterator last)
{
	if(tree_) {
		return iterator(tree_->erase(first.node_, last.node_), tree_);
	}
	const size_type from = size_type(first.entry_ - entries_), to = size_type(last.entry_ - entries_);
	if(from == to) {
		return iterator(entries_ + from);
	}
	if(to != size_ && size_ >= TREE_THRESHOLD) {
		// Removing keys one by one from the front must not shift the rest
		// each time.
		const variant first_key = entries_[from].first, resume = entries_[to].first;
		make_tree();
		const auto stop = tree_->find(resume);
		return iterator(tree_->erase(tree_->find(first_key), stop), tree_);
	}
	for(size_type i = from; i != to; ++i) {
		entries_[i].~value_type();
	}
	relocate(entries_ + from, entries_ + to, size_ - to);
	size_ -= uint32_t(to - from);
	return iterator(entries_ + from);
}

variant_map_type::size_type variant_map_type::erase(const variant &key)
{
	const iterator found = find(key);
	if(found == end()) {
		return 0;
	}
	erase(found);
	return 1;
}

bool operator==(const variant_map_type &a, const variant_map_type &b)
{
	return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin());
}
