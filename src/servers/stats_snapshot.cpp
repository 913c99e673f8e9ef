/*
 * Turns the aggregated statistics into JSON text in two steps. stats_tables::take_snapshot copies
 * the keys and level ids and shares each scope's types by pointer, so its cost grows with records
 * and levels, not rows. write_text then hands each scope to document_writer, which nests the lists
 * of types, tables and rows. It dereferences the scope pointers unchecked, so take_snapshot must
 * leave none of them null.
 */
#include "servers/stats_snapshot.hpp"

#include <map>
#include <ostream>

#include "values/variant.hpp"

namespace
{
// A key of the data document: the JSON text of the list of its three
// strings.
std::string written_key(const stats_key &key)
{
	std::vector<variant> list;
	for(const std::string &part : key) {
		list.emplace_back(part);
	}
	// write_key quotes this text once more, so the list's own quotes come out escaped;
	// stats_data_reader::read_key parses it back.
	return variant(&list).write_json(false);
}

// The text writer of the data document: the layout of the document
// writer's indented form, so that files read the same as ever.
class document_writer
{
public:
	explicit document_writer(std::ostream &s) : s_(s) {}

	// Starts a new line but writes no comma: the caller puts one first where another entry
	// precedes.
	void write_key(const std::string &text, const std::string &indent)
	{
		s_ << "\n" << indent;
		variant(text).write_json(s_);
		s_ << ": ";
	}
	void write_types(const type_stats_map &types, const std::string &indent)
	{
		// A type's name follows its tables in the text; the reader takes the fields in any order.
		write_list(types, indent, [this](const type_stats_map::value_type &type, const std::string &field) {
			write_key("tables", field);
			write_list(type.second.tables, field, [this](const auto &table, const std::string &table_field) {
				write_key("entries", table_field);
				write_list(table.second, table_field, [this](const auto &row, const std::string &row_field) {
					write_key("key", row_field);
					row.first.write_json_pretty(s_, row_field);
					s_ << ",";
					write_key("value", row_field);
					row.second.value.write_json_pretty(s_, row_field);
				});
				s_ << ",";
				write_key("name", table_field);
				variant(table.first).write_json(s_);
			});
			s_ << ",";
			write_key("total", field);
			stats_tables::total_value(type.second.total).write_json(s_);
			s_ << ",";
			write_key("type", field);
			variant(type.first).write_json(s_);
		});
	}

private:
	// A list of maps, each map's entries written by write_entries (map
	// element, indent of its entries).
	template <typename Items, typename Write>
	void write_list(const Items &items, const std::string &indent, const Write &write_entries)
	{
		if(items.empty()) {
			s_ << "[]";
			return;
		}
		// Each nested list goes two tabs deeper: with types at indent 2, a type's fields stand at
		// 4, a table's at 6 and a row's at 8.
		const std::string inner = indent + "\t", field = inner + "\t";
		s_ << "[";
		size_t left = items.size();
		for(const auto &item : items) {
			s_ << "\n" << inner << "{";
			write_entries(item, field);
			// `left` reaches 0 at the last item, so no comma trails there, which strict JSON
			// forbids.
			s_ << "\n" << inner << "}" << (--left ? "," : "");
		}
		s_ << "\n" << indent << "]";
	}

	std::ostream &s_;
};
} // namespace

void stats_snapshot::write_text(std::ostream &s) const
{
	if(records_.empty()) {
		s << "{}";
		return;
	}
	document_writer writer(s);
	s << "{";
	size_t left = records_.size();
	for(const record &r : records_) {
		writer.write_key(written_key(r.key), "\t");
		s << "{";
		writer.write_key(stats_tables::GLOBAL_SCOPE_NAME, "\t\t");
		writer.write_types(*r.global, "\t\t");
		for(const auto &level : r.levels) {
			s << ",";
			writer.write_key(level.first, "\t\t");
			writer.write_types(*level.second, "\t\t");
		}
		s << "\n\t}" << (--left ? "," : "");
	}
	s << "\n}";
}

stats_snapshot stats_tables::take_snapshot() const
{
	// Stands in for a null scope, which is then written as an empty list.
	static const std::shared_ptr<const type_stats_map> none = std::make_shared<const type_stats_map>();
	stats_snapshot snapshot;
	snapshot.records_.reserve(stats_data_.size());
	for(const auto &entry : stats_data_) {
		stats_snapshot::record record;
		record.key = entry.first;
		// Sharing the pointer raises its use count, which makes stats_tables::writable copy the
		// scope before changing it.
		record.global = entry.second.global ? entry.second.global : none;
		record.levels.reserve(entry.second.levels.size());
		for(const auto &level : entry.second.levels) {
			record.levels.emplace_back(level.first, level.second.types ? level.second.types : none);
		}
		snapshot.records_.push_back(std::move(record));
	}
	return snapshot;
}
