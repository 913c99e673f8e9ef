/*
 * Turns document text into a variant by trying the descent reader first and handing what it
 * declines to the general reader. Each route first interns the document's name, because the
 * readers take a pointer to it and not a copy. The name set and its mutex are the state that calls
 * on different threads share. The offset helpers work out error positions from the text alone.
 */
#include "values/json_parser.hpp"

#include <algorithm>
#include <cstddef>
#include <set>

#include "core/thread.hpp"
#include "values/json_descent_reader.hpp"
#include "values/json_general_reader.hpp"
#include "values/record_position.hpp"

namespace json
{
namespace
{
// Every document name ever parsed. Positions point at these copies, so the
// set never shrinks. The lock is held only for the insertion.
const std::string *intern_document_name(const std::string &name)
{
	static threading::mutex mutex;
	static std::set<std::string> document_names;
	threading::lock lock(mutex);
	const auto inserted = document_names.insert(name);
	// Only a name's first insertion registers it; a repeat yields the same pointer, since set
	// nodes stay put as the set grows.
	if(inserted.second) {
		record_positions::register_name(&*inserted.first);
	}
	return &*inserted.first;
}
} // namespace

parse_error::parse_error(const std::string &msg) : message(msg), line_number(-1), column_number(-1) {}

parse_error::parse_error(const std::string &msg, const std::string &file, int line, int column)
    : message(msg), file_name(file), line_number(line), column_number(column)
{
}

std::string parse_error::error_message() const
{
	// A line of -1 marks an error made without a position.
	if(line_number == -1) {
		return "PARSE ERROR: " + file_name + ": " + message;
	}
	return "PARSE ERROR: " + file_name + ": line " + std::to_string(line_number) + " col " +
	       std::to_string(column_number) + ": " + message;
}

variant parse_internal(const std::string &doc, const std::string &name, JSON_PARSE_OPTIONS options, macro_table *macros,
                       const game_logic::formula_callable *callable)
{
	const std::string *const interned = intern_document_name(name);
	variant value;
	// On false the general reader starts again from the whole text.
	if(read_by_descent(doc, interned, (options & JSON_PARSE_PREPROCESS) != 0, value)) {
		return value;
	}
	return read_by_general_reader(doc, interned, options, macros, callable);
}

namespace readers
{
bool read_common(const std::string &doc, const std::string &name, JSON_PARSE_OPTIONS options, variant *out)
{
	return read_by_descent(doc, intern_document_name(name), (options & JSON_PARSE_PREPROCESS) != 0, *out);
}

variant read_general(const std::string &doc, const std::string &name, JSON_PARSE_OPTIONS options, macro_table *macros,
                     const game_logic::formula_callable *callable)
{
	return read_by_general_reader(doc, intern_document_name(name), options, macros, callable);
}
} // namespace readers

variant parse(const std::string &doc, JSON_PARSE_OPTIONS options)
{
	return parse_internal(doc, "", options, nullptr, nullptr);
}

int line_of_offset(const std::string &doc, std::size_t offset)
{
	// An offset past the end counts every newline; a newline at the offset itself is not counted.
	offset = std::min(offset, doc.size());
	int line = 1;
	for(std::size_t i = 0; i != offset; ++i) {
		line += doc[i] == '\n' ? 1 : 0;
	}
	return line;
}

int column_of_offset(const std::string &doc, std::size_t offset)
{
	// With no break found, -1 acts as one just before the text: in "ab\ncd" offset 0 gives 0 + 1 +
	// 1 = 2, and offset 3 gives 3 + 1 - 2 = 2.
	long line_break = -1;
	// The search starts at the offset itself, so a break there gives column 1.
	for(std::size_t i = std::min(offset + 1, doc.size()); i-- > 0;) {
		if(doc[i] == '\n' || doc[i] == '\r') {
			line_break = static_cast<long>(i);
			break;
		}
	}
	return static_cast<int>(static_cast<long>(offset) + 1 - line_break);
}
} // namespace json
