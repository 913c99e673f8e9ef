#pragma once
// An allocator for standard containers that takes its arrays from a memory
// source of the engine's own: Source::take(bytes) and
// Source::give_back(p, bytes), both static, the second given the bytes the
// first was asked for. Stateless: any two compare alike.

#include <cstddef>
#include <new>

template <class T, class Source> class array_allocator
{
public:
	using value_type = T;

	array_allocator() = default;
	template <class U> array_allocator(const array_allocator<U, Source> &) noexcept {}

	T *allocate(std::size_t n)
	{
		if(n > std::size_t(-1) / sizeof(T)) {
			throw std::bad_array_new_length();
		}
		return static_cast<T *>(Source::take(n * sizeof(T)));
	}
	void deallocate(T *p, std::size_t n) noexcept { Source::give_back(p, n * sizeof(T)); }

	template <class U> bool operator==(const array_allocator<U, Source> &) const noexcept { return true; }
	template <class U> bool operator!=(const array_allocator<U, Source> &) const noexcept { return false; }
};
