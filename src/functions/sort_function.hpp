#pragma once
// Sorting of values for scripts: sort(list) by the value order, sort(list,
// criteria) by a predicate over a and b.
//
// The ordering comes from scripts and need not be a strict weak ordering
// (a <= b, answers that change between calls, mixed kinds whose order is
// not transitive), so the sort below never trusts it: every scan is bounded
// by the range, and every partition step strictly shrinks both parts, so it
// stays inside the range and finishes whatever the predicate answers. Only
// the resulting order is then unspecified.
//
// It is an unstable introsort: quicksort around the median of the first,
// middle and last elements, heapsort for a part once the depth passes
// 2 floor(log2 n), and insertion sort for parts of 16 elements or fewer.

#include <cstddef>
#include <utility>

namespace game_logic
{
namespace sort_detail
{
const std::ptrdiff_t SMALL_PART = 16;

template <typename T, typename Less> void insertion_sort(T *first, T *last, Less &less)
{
	if(last - first < 2) {
		return;
	}
	for(T *i = first + 1; i < last; ++i) {
		T value = std::move(*i);
		T *j = i;
		for(; j != first && less(value, *(j - 1)); --j) {
			*j = std::move(*(j - 1));
		}
		*j = std::move(value);
	}
}

template <typename T, typename Less> void sift_down(T *first, std::ptrdiff_t root, std::ptrdiff_t n, Less &less)
{
	for(std::ptrdiff_t child = 2 * root + 1; child < n; child = 2 * root + 1) {
		if(child + 1 < n && less(first[child], first[child + 1])) {
			++child;
		}
		if(!less(first[root], first[child])) {
			return;
		}
		std::swap(first[root], first[child]);
		root = child;
	}
}

template <typename T, typename Less> void heap_sort(T *first, T *last, Less &less)
{
	const std::ptrdiff_t n = last - first;
	for(std::ptrdiff_t i = n / 2; i-- > 0;) {
		sift_down(first, i, n, less);
	}
	for(std::ptrdiff_t end = n - 1; end > 0; --end) {
		std::swap(first[0], first[end]);
		sift_down(first, 0, end, less);
	}
}

// Puts the first, middle and last elements in order among themselves, then
// moves their median (now in the middle) to the front. Ordering them, not
// just picking one, keeps the parts of sorted and reversed input balanced.
template <typename T, typename Less> void pivot_to_front(T *first, T *last, Less &less)
{
	T *a = first;
	T *b = first + (last - first) / 2;
	T *c = last - 1;
	if(less(*b, *a)) {
		std::swap(*a, *b);
	}
	if(less(*c, *b)) {
		std::swap(*b, *c);
		if(less(*b, *a)) {
			std::swap(*a, *b);
		}
	}
	std::swap(*first, *b);
}

// Partitions around *first and returns the pivot's final place p: both
// [first, p) and [p + 1, last) are strictly smaller than the range.
template <typename T, typename Less> T *partition(T *first, T *last, Less &less)
{
	const T &pivot = *first;
	T *i = first + 1;
	T *j = last - 1;
	for(;;) {
		while(i <= j && less(*i, pivot)) {
			++i;
		}
		while(i <= j && less(pivot, *j)) {
			--j;
		}
		if(i >= j) {
			break;
		}
		std::swap(*i, *j);
		++i;
		--j;
	}
	T *p = i - 1;
	std::swap(*first, *p);
	return p;
}

template <typename T, typename Less> void introsort_loop(T *first, T *last, int depth, Less &less)
{
	while(last - first > SMALL_PART) {
		if(depth-- == 0) {
			heap_sort(first, last, less);
			return;
		}
		pivot_to_front(first, last, less);
		T *p = partition(first, last, less);
		// Recurse into the smaller part, loop on the larger: the native stack
		// stays logarithmic.
		if(p - first < last - (p + 1)) {
			introsort_loop(first, p, depth, less);
			first = p + 1;
		} else {
			introsort_loop(p + 1, last, depth, less);
			last = p;
		}
	}
	insertion_sort(first, last, less);
}
} // namespace sort_detail

// Sorts [first, last) so that no element goes before one it is `less` than;
// safe for any predicate (see above). An exception from the predicate
// passes through and leaves the range in an unspecified (valid) state.
template <typename T, typename Less> void introsort(T *first, T *last, Less less)
{
	int depth = 0;
	for(std::ptrdiff_t n = last - first; n > 1; n >>= 1) {
		depth += 2;
	}
	sort_detail::introsort_loop(first, last, depth, less);
}
} // namespace game_logic
