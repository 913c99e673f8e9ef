#pragma once
// The entries of a map value, in key order (std::less<variant>).
//
// Most maps are built with their keys in order (ranges, folds, written
// documents read back) or are small, and are read far more often than they
// change. Those live in one sorted array: a lookup is a binary search over
// contiguous entries, an int key whose map holds a dense run of ints is
// found at its offset without searching, adding a key beyond the last one
// appends, and freeing the map frees one block. Once an edit lands anywhere
// but the end of a map that has grown past TREE_THRESHOLD entries, the map
// turns into a balanced tree for good, so building a large map in random
// order stays O(n log n).
//
// The interface is the part of std::map the engine uses, with one
// difference: while a map is an array, adding or removing an entry
// invalidates every iterator, pointer and reference into it. Copies of a map
// are always arrays.

#include <cstddef>
#include <cstdint>
#include <initializer_list>
#include <iterator>
#include <map>
#include <new>
#include <stdexcept>
#include <type_traits>
#include <utility>

#include "core/memory_pool.hpp"
#include "core/preferences.hpp"
#include "values/record_position.hpp"
#include "values/variant.hpp"

class variant_map_type
{
public:
	typedef variant key_type;
	typedef variant mapped_type;
	typedef std::pair<const variant, variant> value_type;
	typedef std::less<variant> key_compare;
	typedef std::size_t size_type;
	typedef std::ptrdiff_t difference_type;

	// An array map with at least this many entries becomes a tree on its
	// first edit away from the end; below it, shifting entries is cheaper.
	static constexpr size_type TREE_THRESHOLD = 64;

private:
	typedef std::map<variant, variant, key_compare, memory_pool::allocator<value_type>> tree_type;

	template <bool Const> class basic_iterator
	{
	public:
		typedef std::bidirectional_iterator_tag iterator_category;
		typedef variant_map_type::value_type value_type;
		typedef std::ptrdiff_t difference_type;
		typedef std::conditional_t<Const, const value_type, value_type> *pointer;
		typedef std::conditional_t<Const, const value_type, value_type> &reference;

		basic_iterator() = default;
		// An iterator converts to a const_iterator.
		template <bool C, typename = std::enable_if_t<Const && !C>>
		basic_iterator(const basic_iterator<C> &i) : entry_(i.entry_), node_(i.node_), tree_(i.tree_)
		{
		}

		reference operator*() const { return *entry_; }
		pointer operator->() const { return entry_; }
		basic_iterator &operator++()
		{
			if(tree_ == nullptr) {
				++entry_;
			} else {
				++node_;
				entry_ = node_ == tree_->end() ? nullptr : &*node_;
			}
			return *this;
		}
		basic_iterator operator++(int)
		{
			basic_iterator old = *this;
			++*this;
			return old;
		}
		basic_iterator &operator--()
		{
			if(tree_ == nullptr) {
				--entry_;
			} else {
				--node_;
				entry_ = &*node_;
			}
			return *this;
		}
		basic_iterator operator--(int)
		{
			basic_iterator old = *this;
			--*this;
			return old;
		}
		friend bool operator==(const basic_iterator &a, const basic_iterator &b) { return a.entry_ == b.entry_; }
		friend bool operator!=(const basic_iterator &a, const basic_iterator &b) { return a.entry_ != b.entry_; }

	private:
		friend class variant_map_type;
		template <bool> friend class basic_iterator;

		// An array entry.
		explicit basic_iterator(pointer entry) : entry_(entry) {}
		// A tree node; the end of the tree has no entry.
		basic_iterator(tree_type::iterator node, const tree_type *tree)
		    : entry_(node == tree->end() ? nullptr : &*node), node_(node), tree_(tree)
		{
		}

		pointer entry_ = nullptr;
		tree_type::iterator node_{};
		// Null while the map is an array.
		const tree_type *tree_ = nullptr;
	};

public:
	typedef basic_iterator<false> iterator;
	typedef basic_iterator<true> const_iterator;
	typedef std::reverse_iterator<iterator> reverse_iterator;
	typedef std::reverse_iterator<const_iterator> const_reverse_iterator;

	variant_map_type() noexcept = default;
	variant_map_type(const variant_map_type &m);
	variant_map_type(variant_map_type &&m) noexcept { swap(m); }
	variant_map_type(std::initializer_list<value_type> entries);
	template <typename It> variant_map_type(It first, It last) { insert(first, last); }
	~variant_map_type();

	variant_map_type &operator=(const variant_map_type &m);
	variant_map_type &operator=(variant_map_type &&m) noexcept
	{
		variant_map_type taken(std::move(m));
		swap(taken);
		return *this;
	}
	void swap(variant_map_type &m) noexcept
	{
		std::swap(entries_, m.entries_);
		std::swap(size_, m.size_);
		std::swap(capacity_, m.capacity_);
		std::swap(tree_, m.tree_);
	}

	iterator begin() { return tree_ ? iterator(tree_->begin(), tree_) : iterator(entries_); }
	iterator end() { return tree_ ? iterator(tree_->end(), tree_) : iterator(entries_ + size_); }
	const_iterator begin() const { return const_cast<variant_map_type *>(this)->begin(); }
	const_iterator end() const { return const_cast<variant_map_type *>(this)->end(); }
	const_iterator cbegin() const { return begin(); }
	const_iterator cend() const { return end(); }
	reverse_iterator rbegin() { return reverse_iterator(end()); }
	reverse_iterator rend() { return reverse_iterator(begin()); }
	const_reverse_iterator rbegin() const { return const_reverse_iterator(end()); }
	const_reverse_iterator rend() const { return const_reverse_iterator(begin()); }

	bool empty() const { return size() == 0; }
	size_type size() const { return tree_ ? tree_->size() : size_; }
	void clear();
	// Room for n entries while the map is an array (a tree ignores both).
	// Like every edit of an array, they invalidate iterators.
	void reserve(size_type n);
	// Gives back an array's room beyond twice its entries.
	void shrink_to_fit();
	size_type capacity() const { return tree_ ? size() : capacity_; }

	iterator find(const variant &key)
	{
		if(tree_) {
			return iterator(tree_->find(key), tree_);
		}
		const size_type at = array_find(key);
		return iterator(entries_ + (at == NOT_FOUND ? size_ : at));
	}
	const_iterator find(const variant &key) const { return const_cast<variant_map_type *>(this)->find(key); }
	// The value of the key, or null: a lookup without iterators.
	const variant *find_value(const variant &key) const
	{
		if(tree_) {
			return tree_find_value(key);
		}
		const size_type at = array_find(key);
		return at == NOT_FOUND ? nullptr : &entries_[at].second;
	}
	size_type count(const variant &key) const { return find(key) != end() ? 1 : 0; }
	bool contains(const variant &key) const { return find(key) != end(); }
	iterator lower_bound(const variant &key);
	const_iterator lower_bound(const variant &key) const
	{
		return const_cast<variant_map_type *>(this)->lower_bound(key);
	}
	iterator upper_bound(const variant &key);
	const_iterator upper_bound(const variant &key) const
	{
		return const_cast<variant_map_type *>(this)->upper_bound(key);
	}

	variant &operator[](const variant &key) { return place(variant(key)).first->second; }
	variant &operator[](variant &&key) { return place(std::move(key)).first->second; }
	variant &at(const variant &key)
	{
		const iterator i = find(key);
		if(i == end()) {
			throw std::out_of_range("variant_map_type::at");
		}
		return i->second;
	}
	const variant &at(const variant &key) const { return const_cast<variant_map_type *>(this)->at(key); }

	// Inserting never replaces the value of a key already there.
	std::pair<iterator, bool> insert(const value_type &entry) { return place(variant(entry.first), entry.second); }
	template <typename P, typename = std::enable_if_t<std::is_constructible<value_type, P &&>::value>>
	std::pair<iterator, bool> insert(P &&entry)
	{
		value_type made(std::forward<P>(entry));
		return place(variant(made.first), std::move(made.second));
	}
	// Hints are not needed: adding beyond the last key is the fast case anyway.
	iterator insert(const_iterator, const value_type &entry) { return insert(entry).first; }
	template <typename It> void insert(It first, It last)
	{
		for(; first != last; ++first) {
			insert(*first);
		}
	}
	void insert(std::initializer_list<value_type> entries) { insert(entries.begin(), entries.end()); }
	template <typename... Args> std::pair<iterator, bool> emplace(Args &&...args)
	{
		value_type made(std::forward<Args>(args)...);
		return place(variant(made.first), std::move(made.second));
	}
	template <typename... Args> iterator emplace_hint(const_iterator, Args &&...args)
	{
		return emplace(std::forward<Args>(args)...).first;
	}
	template <typename... Args> std::pair<iterator, bool> try_emplace(const variant &key, Args &&...args)
	{
		return place(variant(key), std::forward<Args>(args)...);
	}
	template <typename... Args> std::pair<iterator, bool> try_emplace(variant &&key, Args &&...args)
	{
		return place(std::move(key), std::forward<Args>(args)...);
	}
	template <typename K, typename... Args> iterator try_emplace(const_iterator, K &&key, Args &&...args)
	{
		return try_emplace(std::forward<K>(key), std::forward<Args>(args)...).first;
	}
	template <typename M> std::pair<iterator, bool> insert_or_assign(const variant &key, M &&value)
	{
		variant v(std::forward<M>(value));
		const auto placed = place(variant(key));
		placed.first->second = std::move(v);
		return placed;
	}
	template <typename M> iterator insert_or_assign(const_iterator, const variant &key, M &&value)
	{
		return insert_or_assign(key, std::forward<M>(value)).first;
	}

	// Adds the entry when the map is an array with room for it, the key is
	// beyond the last one and the map has fewer than `limit` entries: the
	// fast case of assign_entry. False, with nothing changed, otherwise.
	bool append_within(const variant &key, variant &value, uint64_t limit)
	{
		if(tree_ != nullptr || size_ == capacity_ || size_ >= limit ||
		   (size_ != 0 && !key_compare()(entries_[size_ - 1].first, key))) {
			return false;
		}
		new(entries_ + size_) value_type(key, std::move(value));
		++size_;
		return true;
	}
	// assign_entry's other cases, out of line so that callers keep the
	// append small.
	void assign_entry_elsewhere(const variant &key, variant &&value);

	// Makes the map, which must be empty, hold the n entries at `first`,
	// whose keys are strictly ascending and which may move as bytes (no
	// object_loading or delayed value among them), in an array of exactly
	// their number. The entries at `first` are left null.
	void take_sorted(std::pair<variant, variant> *first, size_type n);

	iterator erase(const_iterator at);
	iterator erase(iterator at) { return erase(const_iterator(at)); }
	iterator erase(const_iterator first, const_iterator last);
	size_type erase(const variant &key);

	friend bool operator==(const variant_map_type &a, const variant_map_type &b);
	friend bool operator!=(const variant_map_type &a, const variant_map_type &b) { return !(a == b); }

	// Whether the map has turned into a tree (for tests).
	bool is_tree() const { return tree_ != nullptr; }

private:
	static constexpr size_type NOT_FOUND = ~size_type(0);

	// The array index of the key, or NOT_FOUND.
	size_type array_find(const variant &key) const
	{
		bool found = false;
		const size_type at = array_search(key, found);
		return found ? at : NOT_FOUND;
	}
	// The index of the first key not below `key`; `found` tells whether it is `key`.
	size_type array_search(const variant &key, bool &found) const
	{
		// A run of int keys is usually dense: try the key's offset first.
		if(size_ != 0 && key.is_int() && entries_[0].first.is_int()) {
			const int64_t at = int64_t(key.int_payload()) - entries_[0].first.int_payload();
			if(at >= 0 && uint64_t(at) < size_ && entries_[at].first.is_int() &&
			   entries_[at].first.int_payload() == key.int_payload()) {
				found = true;
				return size_type(at);
			}
		}
		const size_type at = array_lower_bound(key);
		found = at != size_ && !key_compare()(key, entries_[at].first);
		return at;
	}
	size_type array_lower_bound(const variant &key) const;
	const variant *tree_find_value(const variant &key) const;

	// Finds or adds the key, constructing a new value from `args`.
	template <typename... Args> std::pair<iterator, bool> place(variant &&key, Args &&...args)
	{
		if(tree_) {
			const auto placed = tree_->try_emplace(std::move(key), std::forward<Args>(args)...);
			return {iterator(placed.first, tree_), placed.second};
		}
		size_type at = size_;
		// Keys mostly arrive in ascending order: the end is tried first.
		if(size_ != 0 && !key_compare()(entries_[size_ - 1].first, key)) {
			bool found = false;
			at = array_search(key, found);
			if(found) {
				return {iterator(entries_ + at), false};
			}
			if(size_ >= TREE_THRESHOLD) {
				make_tree();
				const auto placed = tree_->try_emplace(std::move(key), std::forward<Args>(args)...);
				return {iterator(placed.first, tree_), placed.second};
			}
		}
		// Formed before any entry moves: the arguments may be entries.
		variant value(std::forward<Args>(args)...);
		return {iterator(insert_at(at, std::move(key), std::move(value))), true};
	}

	value_type *insert_at(size_type at, variant &&key, variant &&value);
	// Moves the entries into a new array of the given capacity.
	void reallocate(uint32_t capacity);
	void make_tree();
	// Destroys the entries of the array and frees it.
	void free_array();

	// Sorted by key, with no key twice; null when empty or a tree.
	value_type *entries_ = nullptr;
	uint32_t size_ = 0, capacity_ = 0;
	tree_type *tree_ = nullptr;
};

inline void swap(variant_map_type &a, variant_map_type &b) noexcept
{
	a.swap(b);
}

// The record of a map value. Private to the value units, like the other
// records (values/variant_records.hpp); defined here so that a lookup
// inlines into the code indexing a map.
struct variant_map : memory_pool::pooled {
	variant_map() = default;
	variant_map(const variant_map &) = delete;
	variant_map &operator=(const variant_map &) = delete;
	~variant_map()
	{
		if(position.word.apart()) {
			record_positions::forget(this);
		}
	}

	int refcount = 0;
	container_position position;
	variant_map_type elements;
};

inline const variant *variant::get_attr_ptr(const variant &key) const
{
	return type_ == VARIANT_TYPE_MAP ? map_->elements.find_value(key) : nullptr;
}

inline variant *variant::get_attr_mutable(const variant &key)
{
	return const_cast<variant *>(get_attr_ptr(key));
}

inline bool variant::add_entry_in_place(const variant &key, variant &value)
{
	if(type_ != VARIANT_TYPE_MAP || map_->refcount != 1 || key.type_ == VARIANT_TYPE_BOOL) {
		return false;
	}
	variant_map_type &entries = map_->elements;
	const uint64_t limit = preferences::max_value_size();
	// The usual step of a map built in key order: one more entry at the end.
	if(!entries.append_within(key, value, limit)) {
		if(uint64_t(entries.size()) + 1 > limit) {
			return false;
		}
		entries.assign_entry_elsewhere(key, std::move(value));
	}
	if(map_->position.word.any()) {
		record_positions::clear(map_, map_->position);
	}
	return true;
}

inline void variant::reserve_entries_in_place(size_t more)
{
	if(type_ == VARIANT_TYPE_MAP && map_->refcount == 1) {
		const uint64_t wanted = uint64_t(map_->elements.size()) + more, limit = preferences::max_value_size();
		map_->elements.reserve(variant_map_type::size_type(wanted < limit ? wanted : limit));
	}
}

inline void variant::trim_entries_in_place()
{
	if(type_ == VARIANT_TYPE_MAP && map_->refcount == 1) {
		map_->elements.shrink_to_fit();
	}
}
