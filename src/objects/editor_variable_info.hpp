#pragma once
// The editor information of an object type, read from the "editor_info"
// node of its document: the palette category, a classification, help, event
// names and the variables the level editor shows and edits, each with its
// kind, limits and texts. The object type builds it once, when it is
// constructed; everything else only reads it.

#include <memory>
#include <string>
#include <vector>

#include "core/decimal.hpp"
#include "values/formula_fwd.hpp"
#include "values/variant.hpp"

class editor_variable_info
{
public:
	// How the variable is edited, from the node's "type" text.
	enum variable_kind { VAR_NUMBER, VAR_X, VAR_Y, VAR_LEVEL, VAR_LABEL, VAR_TEXT, VAR_BOOLEAN, VAR_ENUM, VAR_POINTS };

	// Reads one variable node. Type errors of the accessors, the formula
	// error of a bad "value" and the failed checks of the limits and the
	// enum values all propagate to the caller.
	explicit editor_variable_info(const variant &node);

	// The node that reads back as this variable, without help and formula.
	variant write() const;

	const std::string &name() const { return name_; }
	variable_kind type() const { return kind_; }
	const std::vector<std::string> &enum_values() const { return enum_values_; }
	const std::string &info() const { return info_; }
	const std::string &help() const { return help_; }
	const game_logic::const_formula_ptr &value_formula() const { return value_formula_; }
	bool is_decimal() const { return is_decimal_; }
	decimal min_value() const { return min_value_; }
	decimal max_value() const { return max_value_; }
	// Whether the value is a place in the level: an x, a y or points.
	bool is_position() const { return kind_ == VAR_X || kind_ == VAR_Y || kind_ == VAR_POINTS; }

private:
	std::string name_;
	variable_kind kind_;
	std::vector<std::string> enum_values_;
	std::string info_;
	std::string help_;
	game_logic::const_formula_ptr value_formula_;
	bool is_decimal_;
	decimal min_value_;
	decimal max_value_;
};

class editor_entity_info
{
public:
	// Reads the "editor_info" node; "category" is required.
	explicit editor_entity_info(const variant &node);

	variant write() const;

	const std::string &category() const { return category_; }
	const std::string &classification() const { return classification_; }
	const std::vector<editor_variable_info> &vars() const { return vars_; }
	const std::vector<std::string> &events() const { return events_; }
	const std::string &help() const { return help_; }

	// The first variable of that name, or null.
	const editor_variable_info *get_var_info(const std::string &var_name) const;

private:
	std::string category_;
	std::string classification_;
	std::vector<editor_variable_info> vars_;
	std::vector<std::string> events_;
	std::string help_;
};

typedef std::shared_ptr<const editor_entity_info> const_editor_entity_info_ptr;
