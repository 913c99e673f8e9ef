#pragma once
// The statistics data as it was when taken (stats_tables::take_snapshot),
// for writing as the data document on another thread while the tables go
// on changing: it shares the tables' scopes, which the tables copy before
// they change one that a snapshot holds, and it copies no row.
//
// Its owner's thread takes and destroys it (it holds values, whose counts
// belong to that thread); any one thread may write it meanwhile, which
// only reads it.

#include <iosfwd>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "servers/stats_tables.hpp"

class stats_snapshot
{
public:
	// The data document, indented as the document writer indents. Its keys
	// are the JSON texts of the lists of three strings: formula text, the
	// document writer's own form of such keys, cannot hold every string
	// exactly.
	void write_text(std::ostream &s) const;

private:
	friend class stats_tables;
	struct record {
		stats_key key;
		std::shared_ptr<const type_stats_map> global;
		std::vector<std::pair<std::string, std::shared_ptr<const type_stats_map>>> levels;
	};
	std::vector<record> records_;
};
