#include "servers/stats_data_reader.hpp"

#include <cctype>
#include <utility>
#include <vector>

#include "core/asserts.hpp"
#include "values/json_parser.hpp"
#include "values/variant_map_type.hpp"

namespace stats_data_reader
{
namespace
{
// How the document writer writes a key that is not a string.
const std::string EVAL_PREFIX = "@eval ";

// The text is not of the written form.
struct other_form {
};

// Walks the text of a strict JSON document, value by value.
class scanner
{
public:
	explicit scanner(const std::string &text) : t_(text) {}

	// Skips blanks; true, and past it, when the next byte is `c`.
	bool take(char c)
	{
		skip_blanks();
		if(p_ < t_.size() && t_[p_] == c) {
			++p_;
			return true;
		}
		return false;
	}
	void expect(char c)
	{
		if(!take(c)) {
			throw other_form();
		}
	}
	bool at_end()
	{
		skip_blanks();
		return p_ == t_.size();
	}
	// The next value, read as a document of its own.
	variant value()
	{
		const size_t begin = skipped_value();
		try {
			return json::parse(t_.substr(begin, p_ - begin), json::JSON_PARSE_PLAIN);
		} catch(const json::parse_error &) {
			throw other_form();
		}
	}
	std::string text()
	{
		// Most texts hold no escape: taken as they stand.
		skip_blanks();
		if(p_ < t_.size() && t_[p_] == '"') {
			const size_t end = t_.find_first_of("\"\\", p_ + 1);
			if(end != std::string::npos && t_[end] == '"') {
				std::string plain = t_.substr(p_ + 1, end - p_ - 1);
				p_ = end + 1;
				return plain;
			}
		}
		const variant v = value();
		if(!v.is_string()) {
			throw other_form();
		}
		return v.as_string();
	}
	// Calls `entry` with each key of a map, which must read its value.
	template <typename Entry> void map(const Entry &entry)
	{
		expect('{');
		if(take('}')) {
			return;
		}
		do {
			const std::string key = text();
			expect(':');
			entry(key);
		} while(take(','));
		expect('}');
	}
	// Calls `element` for each element of a list, which must read it.
	template <typename Element> void list(const Element &element)
	{
		expect('[');
		if(take(']')) {
			return;
		}
		do {
			element();
		} while(take(','));
		expect(']');
	}

private:
	void skip_blanks()
	{
		while(p_ < t_.size() && std::isspace(static_cast<unsigned char>(t_[p_]))) {
			++p_;
		}
	}
	// Past one value (strings, containers and words alike); where it began.
	size_t skipped_value()
	{
		skip_blanks();
		const size_t begin = p_;
		int depth = 0;
		do {
			if(p_ == t_.size()) {
				throw other_form();
			}
			const char c = t_[p_];
			if(c == '"') {
				for(++p_; p_ < t_.size() && t_[p_] != '"'; ++p_) {
					p_ += t_[p_] == '\\' ? 1 : 0;
				}
				if(p_ >= t_.size()) {
					throw other_form();
				}
				++p_;
			} else if(c == '{' || c == '[') {
				++depth;
				++p_;
			} else if(c == '}' || c == ']') {
				if(depth == 0) {
					throw other_form();
				}
				--depth;
				++p_;
			} else if(depth == 0) {
				// A number or a word, up to what ends it.
				while(p_ < t_.size() && (std::isalnum(static_cast<unsigned char>(t_[p_])) || t_[p_] == '-' ||
				                         t_[p_] == '+' || t_[p_] == '.')) {
					++p_;
				}
				if(p_ == begin) {
					throw other_form();
				}
			} else {
				++p_;
			}
		} while(depth > 0);
		return begin;
	}

	const std::string &t_;
	size_t p_ = 0;
};

// A types list, as stats_tables::read_type_stats reads it.
type_stats_map read_types(scanner &s)
{
	type_stats_map types;
	s.list([&] {
		std::string name;
		type_stats stats;
		bool named = false;
		s.map([&](const std::string &field) {
			if(field == "type") {
				name = s.text();
				named = true;
			} else if(field == "total") {
				const variant total = s.value();
				if(!total.is_int() && !total.is_decimal()) {
					throw other_form();
				}
				stats.total = read_total(total);
			} else if(field == "tables") {
				s.list([&] {
					std::string table_name;
					std::map<variant, table_row> rows;
					s.map([&](const std::string &table_field) {
						if(table_field == "name") {
							table_name = s.text();
						} else if(table_field == "entries") {
							s.list([&] {
								variant key, value;
								s.map([&](const std::string &entry_field) {
									variant v = fresh_copy(s.value());
									(entry_field == "key" ? key : value) = std::move(v);
								});
								// The first row of a key wins.
								rows.emplace(std::move(key), table_row{std::move(value)});
							});
						} else {
							s.value();
						}
					});
					auto &table = stats.tables[table_name];
					for(auto &row : rows) {
						table.emplace(row.first, std::move(row.second));
					}
				});
			} else {
				s.value();
			}
		});
		if(!named) {
			throw other_form();
		}
		types[name] = std::move(stats);
	});
	return types;
}
} // namespace

stats_key read_key(const variant &key)
{
	variant list = key;
	if(key.is_string()) {
		std::string text = key.as_string();
		if(text.compare(0, EVAL_PREFIX.size(), EVAL_PREFIX) == 0) {
			text.erase(0, EVAL_PREFIX.size());
		}
		try {
			list = json::parse(text, json::JSON_PARSE_PLAIN);
		} catch(const json::parse_error &e) {
			ASSERT_MSG(false, "STATS KEY ", key.write_json_for_message(), " DOES NOT READ: ", e.error_message());
		}
	}
	ASSERT_MSG(list.is_list() && list.num_elements() == 3, "STATS KEY ", key.write_json_for_message(),
	           " IS NOT A LIST OF THREE STRINGS");
	return list.as_list_string();
}

int64_t read_total(const variant &total)
{
	if(total.is_decimal()) {
		return total.as_decimal().as_int();
	}
	return total.as_int();
}

variant fresh_copy(const variant &v)
{
	if(v.is_string()) {
		return variant(std::string(v.as_string()));
	}
	if(v.is_list()) {
		std::vector<variant> items;
		items.reserve(size_t(v.num_elements()));
		for(const variant &e : v.as_list()) {
			items.push_back(fresh_copy(e));
		}
		return variant(&items);
	}
	if(v.is_map()) {
		variant_map_type entries;
		for(const auto &entry : v.as_map()) {
			entries[fresh_copy(entry.first)] = fresh_copy(entry.second);
		}
		return variant(std::move(entries));
	}
	return v;
}

bool read(const std::string &text, std::map<stats_key, stats_record> &data)
{
	std::map<stats_key, stats_record> read_data;
	try {
		const assert_quiet_scope quiet;
		const assert_recover_scope recover;
		scanner s(text);
		s.map([&](const std::string &key) {
			stats_record record;
			s.map([&](const std::string &scope) {
				scope_ptr types = std::make_shared<type_stats_map>(read_types(s));
				if(scope == stats_tables::GLOBAL_SCOPE_NAME) {
					record.global = std::move(types);
				} else {
					record.levels[scope].types = std::move(types);
				}
			});
			read_data[read_key(variant(key))] = std::move(record);
		});
		if(!s.at_end()) {
			return false;
		}
	} catch(const other_form &) {
		return false;
	} catch(const validation_failure_exception &) {
		// The general reader says what is wrong.
		return false;
	}
	data.swap(read_data);
	return true;
}
} // namespace stats_data_reader
