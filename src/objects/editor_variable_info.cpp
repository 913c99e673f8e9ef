/*
 * Reads the editor's description of an object type from its document and writes it back as a
 * document node. An entity holds the category, events and variables, and builds each variable from
 * one entry of its "var" list. Reading and writing share one table of type texts and one pair of
 * default bounds, so a change to either affects both directions. Malformed descriptions stop at an
 * assertion in the constructor.
 */
#include "objects/editor_variable_info.hpp"

#include "core/asserts.hpp"
#include "core/string_utils.hpp"
#include "formula/formula.hpp"
#include "values/variant_utils.hpp"

namespace
{
// The reader falls back to these bounds and write() leaves out a bound equal to its default, so
// changing them changes the meaning of documents that give no bounds.
const decimal default_min_value = decimal::from_int(-100);
const decimal default_max_value = decimal::from_int(100);

// Pairs a kind with its text; the constructor searches by text and write() by kind.
struct kind_name {
	editor_variable_info::variable_kind kind;
	const char *text;
};

// The "type" texts of every kind but the plain number.
const kind_name kind_names[] = {
    {editor_variable_info::VAR_X, "x"},         {editor_variable_info::VAR_Y, "y"},
    {editor_variable_info::VAR_LEVEL, "level"}, {editor_variable_info::VAR_LABEL, "label"},
    {editor_variable_info::VAR_TEXT, "text"},   {editor_variable_info::VAR_BOOLEAN, "boolean"},
    {editor_variable_info::VAR_ENUM, "enum"},   {editor_variable_info::VAR_POINTS, "points"},
};
} // namespace

editor_variable_info::editor_variable_info(const variant &node)
    : name_(node["name"].as_string()), kind_(VAR_NUMBER), info_(node["info"].as_string_or_default()),
      help_(node["help"].as_string_or_default()), value_formula_(game_logic::make_optional_formula(node["value"])),
      is_decimal_(false), min_value_(node["min_value"].as_decimal(default_min_value)),
      max_value_(node["max_value"].as_decimal(default_max_value))
{
	// Checked after the defaults are filled in: a min_value of 100 with no max_value fails, since
	// 100 is not above 100.
	ASSERT_MSG(max_value_ > min_value_, "EDITOR max_value <= min_value: ", node.write_json(true));

	const std::string type = node["type"].as_string_or_default();
	// Decimal is a flag on the plain number kind, not a kind of its own.
	if(type == "decimal") {
		is_decimal_ = true;
	}
	// A text not in the table leaves the kind at VAR_NUMBER without an error.
	for(const kind_name &k : kind_names) {
		if(type == k.text) {
			kind_ = k.kind;
		}
	}

	// The values may be a list or a single text to be split; either way at least one is required.
	if(kind_ == VAR_ENUM) {
		const variant &values = node["enum_values"];
		if(values.is_list()) {
			enum_values_ = values.as_list_string();
		} else {
			enum_values_ = split(values.as_string());
		}
		ASSERT_MSG(!enum_values_.empty(), "IN PROPERTY: ", name_, " ENUM WITH NO VALUES SPECIFIED");
	}
}

variant editor_variable_info::write() const
{
	variant_map_builder res;
	res.add("name", variant(name_));
	if(!info_.empty()) {
		res.add("info", variant(info_));
	}
	if(is_decimal_) {
		res.add("type", variant("decimal"));
	}
	if(min_value_ != default_min_value) {
		res.add("min_value", variant(min_value_));
	}
	if(max_value_ != default_max_value) {
		res.add("max_value", variant(max_value_));
	}
	// Adds nothing for VAR_NUMBER, which is not in the table, so a decimal variable gets its
	// "type" only from the step above.
	for(const kind_name &k : kind_names) {
		if(kind_ == k.kind) {
			res.add("type", variant(k.text));
		}
	}
	if(kind_ == VAR_ENUM) {
		// Under the key the reader takes them from.
		res.add("enum_values", variant(join(enum_values_, ',')));
	}
	return res.build();
}

editor_entity_info::editor_entity_info(const variant &node)
    : category_(node["category"].as_string()), classification_(node["classification"].as_string_or_default()),
      events_(node["events"].as_list_string_optional()), help_(node["help"].as_string_or_default())
{
	// Each entry goes through the variable's own checks, so one bad variable fails the whole
	// entity.
	for(const variant &var : node["var"].as_list()) {
		vars_.emplace_back(var);
	}
}

variant editor_entity_info::write() const
{
	variant_map_builder res;
	res.add("category", variant(category_));
	res.add("classification", variant(classification_));
	for(const editor_variable_info &var : vars_) {
		res.add("var", var.write());
	}
	return res.build();
}

// Returns the first variable of that name, or null if there is none. The pointer refers into
// vars_, so it must not outlive this object.
const editor_variable_info *editor_entity_info::get_var_info(const std::string &var_name) const
{
	for(const editor_variable_info &var : vars_) {
		if(var.name() == var_name) {
			return &var;
		}
	}
	return nullptr;
}
