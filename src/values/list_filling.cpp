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
