#pragma once
// Reads the statistics data document a row at a time: only one row's key
// and value are ever a document tree, so that reading back data takes about
// the memory the data takes (the records of values are pooled and kept for
// reuse, so a tree of the whole document would stay in the process as free
// blocks).
//
// It reads the form the server writes (stats_snapshot): strict JSON, a map
// of records, each a map of scopes, each the types list of
// stats_tables::write_type_stats. A text of any other form is left to the
// general document reader.

#include <cstdint>
#include <map>
#include <string>

#include "servers/stats_tables.hpp"

namespace stats_data_reader
{
// The data of the text into `data`; false, with `data` left as it was,
// when the text is not of the written form.
bool read(const std::string &text, std::map<stats_key, stats_record> &data);

// A record's key in the data document (the JSON text of the list of its
// three strings, or the document writer's own form of such a list), read
// without running anything; fails an assertion for any other.
stats_key read_key(const variant &key);
// A total: an int, or past the ints a decimal.
int64_t read_total(const variant &total);

// The value built anew: no document position nor anything else of the
// reading that made it, which data kept for the whole run need not hold.
variant fresh_copy(const variant &v);
} // namespace stats_data_reader
