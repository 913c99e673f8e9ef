#include "values/list_filling.hpp"

#include "values/variant_records.hpp"

variant new_filled_list(std::size_t size, variant **elements)
{
	auto *list = new variant_list;
	list->elements.resize(size);
	list->view_own_elements();
	*elements = list->begin;
	return variant_access::adopt(list);
}

variant new_int_sequence(int64_t first, int64_t step, std::size_t size)
{
	auto *list = new variant_list;
	list->elements.reserve(size);
	for(std::size_t i = 0; i != size; ++i) {
		list->elements.emplace_back(int(first + int64_t(i) * step));
	}
	list->view_own_elements();
	return variant_access::adopt(list);
}
