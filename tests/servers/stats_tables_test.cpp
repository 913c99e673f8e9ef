#include "servers/stats_tables.hpp"

#include <gtest/gtest.h>

#include <sstream>
#include <string>

#include "core/asserts.hpp"
#include "servers/stats_snapshot.hpp"
#include "values/json_parser.hpp"

namespace
{
// A small module's tables: deaths counted over all levels, by x per level,
// the highest y by a value formula, deaths per user (the sample's own
// "user_id" before the upload's), and quits counted by place.
const char *const DEFINITIONS = R"~([
	{name: "die", tables: [
		{name: "deaths", global_scope: true},
		{name: "by_x", key: "x"},
		{name: "max_y", global_scope: true, value: "if(value = null or sample.y > value, sample.y, value)"},
		{name: "users", key: "user_id", init_value: 0},
	]},
	{name: "quit", tables: [{name: "where", key: "[x, y]", value: "(value or 0) + 1", global_scope: true}]},
])~";

variant doc(const std::string &text)
{
	return json::parse(text, json::JSON_PARSE_PLAIN);
}

// An upload document of module "m".
variant upload(const std::string &version, int user_id, const std::string &levels,
               const std::string &module_version = "1.0.0")
{
	return doc("{type: 'stats', version: '" + version + "', module: 'm', module_version: '" + module_version +
	           "', user_id: " + std::to_string(user_id) + ", levels: " + levels + "}");
}

// A types list in short: "type=total table{key:value,...} ..." per type.
std::string summary(const variant &types)
{
	std::string text;
	for(const variant &type : types.as_list()) {
		text += (text.empty() ? "" : " ") + type["type"].as_string() + "=" + type["total"].write_json(false);
		for(const variant &table : type["tables"].as_list()) {
			text += " " + table["name"].as_string() + "{";
			bool first = true;
			for(const variant &entry : table["entries"].as_list()) {
				text += (first ? "" : ",") + entry["key"].write_json(false) + ":" + entry["value"].write_json(false);
				first = false;
			}
			text += "}";
		}
	}
	return text;
}

// The failure message of `work`, or "" when it did not fail; what it wrote
// on standard error goes to `err` when given.
template <typename Work> std::string failure_of(Work work, std::string *err = nullptr)
{
	const assert_recover_scope recover;
	::testing::internal::CaptureStderr();
	std::string message;
	try {
		work();
	} catch(const validation_failure_exception &e) {
		message = e.msg.empty() ? "(empty message)" : e.msg;
	}
	const std::string written = ::testing::internal::GetCapturedStderr();
	if(err) {
		*err = written;
	}
	return message;
}

class StatsTables : public ::testing::Test
{
protected:
	void SetUp() override { tables_.read_table_definitions("m", doc(DEFINITIONS)); }
	std::string rows(const std::string &version, const std::string &level,
	                 const std::string &module_version = "1.0.0") const
	{
		return summary(tables_.query_stats(version, "m", module_version, level));
	}
	stats_tables tables_;
};

// The uploads and the rows they give in each record and scope.
TEST_F(StatsTables, UploadsAggregateIntoTheirScopes)
{
	tables_.process_stats_upload(upload("1.0", 7, R"~([
		{level: "a.cfg", stats: [{type: "die", x: 1, y: 5}, {type: "die", x: 2, y: 3}, {type: "quit", x: 1, y: 1}]},
		{level: "b.cfg", stats: [{type: "die", x: 1, y: 9, user_id: 99}]},
	])~"));
	tables_.process_stats_upload(upload("1.1", 8, R"~([
		{level: "a.cfg", stats: [{type: "die", x: 1, y: 1}, {type: "report", value: 3}]},
	])~"));
	// The empty engine version is the record of all versions: fed once.
	tables_.process_stats_upload(upload("", 9, R"~([{level: "a.cfg", stats: [{type: "die", x: 1, y: 0}]}])~"));
	// Skipped: level elements and samples of the wrong form, and levels
	// without samples.
	tables_.process_stats_upload(upload("1.0", 7, R"~([
		"a.cfg", {level: 3, stats: [{type: "die"}]}, {level: "a.cfg"}, {level: "a.cfg", stats: {}},
		{level: "a.cfg", stats: [3, {x: 1}, {type: 4}]},
	])~"));
	// Another module version is another record.
	tables_.process_stats_upload(upload("1.0", 7, R"~([{level: "a.cfg", stats: [{type: "quit"}]}])~", "2.0"));

	struct expected {
		const char *version, *level, *rows;
	};
	const expected cases[] = {
	    {"1.0", "", "die=3 deaths{null:3} max_y{null:9} quit=1 where{[1,1]:1}"},
	    {"1.0", "a.cfg", "die=2 by_x{1:1,2:1} deaths{null:2} max_y{null:5} users{7:2} quit=1 where{[1,1]:1}"},
	    {"1.0", "b.cfg", "die=1 by_x{1:1} deaths{null:1} max_y{null:9} users{99:1}"},
	    {"1.1", "", "die=1 deaths{null:1} max_y{null:1} report=1"},
	    {"1.1", "a.cfg", "die=1 by_x{1:1} deaths{null:1} max_y{null:1} users{8:1} report=1"},
	    {"", "", "die=5 deaths{null:5} max_y{null:9} quit=1 where{[1,1]:1} report=1"},
	    {"", "a.cfg",
	     "die=4 by_x{1:3,2:1} deaths{null:4} max_y{null:5} users{7:2,8:1,9:1} quit=1 where{[1,1]:1} report=1"},
	    {"", "b.cfg", "die=1 by_x{1:1} deaths{null:1} max_y{null:9} users{99:1}"},
	    {"1.0", "c.cfg", ""},
	    {"2.0", "", ""},
	};
	for(const expected &c : cases) {
		EXPECT_EQ(rows(c.version, c.level), c.rows) << "version '" << c.version << "', level '" << c.level << "'";
	}
	EXPECT_EQ(rows("1.0", "a.cfg", "2.0"), "quit=1 where{[null,null]:1}");
	EXPECT_EQ(tables_.get_module_status().at("m"), "");
}

// A sample whose formula fails refuses its whole upload: nothing of it is
// counted, the module's status says which sample failed and when, and the
// module keeps its tables for its later uploads.
TEST_F(StatsTables, FailingSampleRefusesItsUpload)
{
	tables_.read_table_definitions("m", doc(R"~([{name: "die", tables: [
		{name: "count", global_scope: true},
		{name: "ratio", key: "if(z = 0, [z][5], 100 / z)", global_scope: true},
	]}])~"));
	tables_.process_stats_upload(upload("1.0", 1, R"~([{level: "a.cfg", stats: [{type: "die", z: 4}]}])~"));
	const std::string data = tables_.write_stats().write_json(false);
	std::string err;
	const std::string message = failure_of(
	    [&] {
		    tables_.process_stats_upload(upload(
		        "1.0", 1,
		        R"~([{level: "b.cfg", stats: [{type: "die", z: 1}, {type: "die", z: 0}, {type: "die", z: 2}]}])~"));
	    },
	    &err);
	EXPECT_NE(err.find("ERROR IN MODULE PROCESSING FOR m\n"), std::string::npos) << err;
	EXPECT_NE(message.find("THE UPLOAD IS REFUSED, NOTHING OF IT KEPT: level b.cfg, sample 2: TABLE ratio: KEY FORMULA "
	                       "if(z = 0, [z][5], 100 / z) "),
	          std::string::npos)
	    << message;
	EXPECT_EQ(tables_.write_stats().write_json(false), data);
	const std::string status = tables_.get_module_status().at("m");
	EXPECT_EQ(status.find("TABLE ratio: KEY FORMULA if(z = 0, [z][5], 100 / z) "), 0u) << status;
	EXPECT_NE(status.find(" (level b.cfg, sample 2, at 20"), std::string::npos) << status;
	EXPECT_EQ(status.back(), ')') << status;

	tables_.process_stats_upload(upload("1.0", 1, R"~([{level: "a.cfg", stats: [{type: "die", z: 2}]}])~"));
	EXPECT_EQ(rows("1.0", ""), "die=2 count{null:2} ratio{25:1,50:1}");
	EXPECT_EQ(rows("1.0", "b.cfg"), "");
	// The status keeps the last failure.
	EXPECT_EQ(tables_.get_module_status().at("m"), status);
}

// Samples that cannot be walked as a list refuse the upload and show in
// the module's status; none of the document's levels count.
TEST_F(StatsTables, SamplesThatAreNoListRefuseTheUpload)
{
	for(const char *stats : {"'die'", "{type: 'die'}", "3"}) {
		stats_tables tables;
		tables.read_table_definitions("m", doc(DEFINITIONS));
		std::string err;
		const std::string message = failure_of(
		    [&] {
			    tables.process_stats_upload(
			        upload("1.0", 1,
			               std::string("[{level: 'b.cfg', stats: [{type: 'quit', x: 1, y: 1}]}, "
			                           "{level: 'a.cfg', stats: ") +
			                   stats + "}]"));
		    },
		    &err);
		EXPECT_NE(err.find("ERROR IN MODULE PROCESSING FOR m\n"), std::string::npos) << stats << ": " << err;
		EXPECT_NE(message.find("THE \"stats\" OF LEVEL a.cfg ARE NOT A LIST"), std::string::npos) << message;
		EXPECT_EQ(
		    tables.get_module_status().at("m").find("THE \"stats\" OF LEVEL a.cfg ARE NOT A LIST (level a.cfg, at "),
		    0u)
		    << stats;
		EXPECT_EQ(summary(tables.query_stats("1.0", "m", "1.0.0", "b.cfg")), "") << stats;
	}
}

// Module formulas cannot hold the server: runaway work ends at the
// sample's time budget, deep recursion at the guard.
TEST_F(StatsTables, RunawayFormulasEndAtTheirLimits)
{
	tables_.read_table_definitions("m", doc(R"~([{name: "die", tables: [
		{name: "slow", value: "sum(map(range(sample.n), fold(range(1000), a + b)))"},
	]}])~"));
	failure_of([&] {
		tables_.process_stats_upload(upload("1.0", 1, R"~([{level: "a.cfg", stats: [{type: "die", n: 100000}]}])~"));
	});
	EXPECT_NE(tables_.get_module_status().at("m").find("Formula evaluation took longer than 0.1 s"), std::string::npos)
	    << tables_.get_module_status().at("m");

	tables_.read_table_definitions("m", doc(R"~([{name: "die", tables: [
		{name: "deep", key: "def f(n) f(n + 1); f(x)"},
	]}])~"));
	failure_of([&] {
		tables_.process_stats_upload(upload("1.0", 1, R"~([{level: "a.cfg", stats: [{type: "die", x: 0}]}])~"));
	});
	EXPECT_NE(tables_.get_module_status().at("m").find("Formula recursion too deep"), std::string::npos)
	    << tables_.get_module_status().at("m");
	EXPECT_EQ(rows("1.0", ""), "");
}

// Definitions that do not read, and uploads of the wrong form, fail and
// change nothing.
TEST_F(StatsTables, RefusedInputChangesNothing)
{
	tables_.process_stats_upload(upload("1.0", 7, R"~([{level: "a.cfg", stats: [{type: "die", x: 1, y: 2}]}])~"));
	const std::string data = tables_.write_stats().write_json(false);
	const std::string definitions = tables_.get_table_definitions().write_json(false);

	const struct {
		const char *definitions, *message;
	} bad_definitions[] = {
	    {"[{name: 'die', tables: [{name: 'x', key: '1 +'}]}]", "(empty message)"},
	    {"[{tables: []}]", "(empty message)"},
	    {"[{name: 'die', tables: [{key: 'x'}]}]", "(empty message)"},
	    {"{name: 'die'}", "TABLE DEFINITIONS ARE NOT A LIST"},
	    {"[{name: 'die', tables: {}}]", "THE TABLES OF TYPE die ARE NOT A LIST"},
	};
	for(const auto &c : bad_definitions) {
		const std::string message = failure_of([&] { tables_.read_table_definitions("m", doc(c.definitions)); });
		EXPECT_NE(message, "") << c.definitions;
		if(std::string(c.message) != "(empty message)") {
			EXPECT_NE(message.find(c.message), std::string::npos) << message;
		}
	}
	EXPECT_EQ(tables_.get_table_definitions().write_json(false), definitions);

	const struct {
		std::string upload;
		const char *message;
	} bad_uploads[] = {
	    {"[1]", "UPLOAD IS NOT A MAP"},
	    {"{module: 'm', module_version: '1', levels: []}", "UPLOAD NEEDS STRINGS"},
	    {"{version: 1, module: 'm', module_version: '1', levels: []}", "UPLOAD NEEDS STRINGS"},
	    {"{version: '1.0', module: 'm', module_version: '1.0.0', user_id: 'me', levels: []}",
	     "UPLOAD \"user_id\" \"me\" IS NOT A NUMBER"},
	    {"{version: '1.0', module: 'm', module_version: '1.0.0', user_id: [1], levels: []}", "IS NOT A NUMBER"},
	    {"{version: '1.0', module: 'm', module_version: '1.0.0', levels: {}}", "UPLOAD \"levels\" IS NOT A LIST"},
	    {"{version: '1.0', module: 'nobody', module_version: '1.0.0', levels: [{level: 'a.cfg', stats: [{type: "
	     "'die'}]}]}",
	     "NO STATISTICS TABLES ARE DEFINED FOR MODULE nobody: ITS UPLOADS ARE NOT KEPT"},
	    {"{version: '1.0', module: 'm', module_version: '" + std::string(65, '1') + "', levels: []}",
	     "MAY HOLD AT MOST 64 BYTES"},
	};
	for(const auto &c : bad_uploads) {
		const std::string message = failure_of([&] { tables_.process_stats_upload(doc(c.upload)); });
		EXPECT_NE(message.find(c.message), std::string::npos) << c.upload << ": " << message;
	}
	// Neither do queries of keys and levels nobody uploaded.
	EXPECT_EQ(rows("9.9", "nowhere.cfg"), "");
	EXPECT_EQ(tables_.query_stats("", "", "", "").write_json(false), "[]");
	EXPECT_EQ(tables_.write_stats().write_json(false), data);
	EXPECT_EQ(rows("1.0", "a.cfg"), "die=1 by_x{1:1} deaths{null:1} max_y{null:2} users{7:1}");
}

// The data document reads back to the same document, texts that look like
// directives staying texts, and a document of the wrong form is refused.
TEST_F(StatsTables, DataDocumentReadsBackAsWritten)
{
	tables_.read_table_definitions("m", doc(R"~([{name: "die", tables: [
		{name: "seen", key: "x", value: "sample", global_scope: true},
	]}])~"));
	tables_.process_stats_upload(doc(R"~({type: 'stats', version: "1.0 'q' \"d\" \\", module: 'm',
		module_version: '@eval 1', user_id: 3, levels: [
		{level: '@include /etc/passwd', stats: [{type: 'die', x: '@eval 2 + 2'}, {type: 'die', x: 5}]},
		{level: 'b.cfg', stats: [{type: 'report'}]},
	]})~"));
	const std::string written = tables_.write_stats().write_json(true);

	// Its keys are the JSON texts of the three strings.
	EXPECT_EQ(json::parse(written, json::JSON_PARSE_PLAIN).get_keys()[1].as_string(),
	          R"~(["1.0 'q' \"d\" \\","m","@eval 1"])~");
	stats_tables again;
	again.read_stats(json::parse(written, json::JSON_PARSE_PLAIN));
	EXPECT_EQ(again.write_stats().write_json(true), written);
	EXPECT_EQ(summary(again.query_stats("1.0 'q' \"d\" \\", "m", "@eval 1", "@include /etc/passwd")),
	          "die=2 seen{5:{\"type\":\"die\",\"x\":5},\"@eval 2 + 2\":{\"type\":\"die\",\"x\":\"@eval 2 + 2\"}}");

	const char *const broken[] = {
	    "[1]",
	    "{'x': {_GLOBAL_: []}}",
	    "{'@eval 1 + 2': {_GLOBAL_: []}}",
	    "{'@eval [\"a\", \"b\"]': {_GLOBAL_: []}}",
	    "{'@eval [\"a\", \"b\", \"c\"]': {_GLOBAL_: {}}}",
	    "{'@eval [\"a\", \"b\", \"c\"]': {_GLOBAL_: [{type: 'die', total: 'many'}]}}",
	};
	// The document writer's own form of such a key reads too.
	stats_tables older;
	older.read_stats(doc("{\"@eval ['1', 'm', '2']\": {_GLOBAL_: [{type: 'die', total: 4}]}}"));
	EXPECT_EQ(summary(older.query_stats("1", "m", "2", "")), "die=4");
	for(const char *text : broken) {
		EXPECT_NE(failure_of([&] { again.read_stats(doc(text)); }), "") << text;
	}
	EXPECT_EQ(again.write_stats().write_json(true), written);
}

// A formula that fails, or reads a name its scope does not define, refuses
// its upload and shows in the status with the table and its text.
TEST_F(StatsTables, FormulaFailuresNameTheFormula)
{
	const struct {
		const char *table, *status;
	} cases[] = {
	    {"{name: 't', key: '[sample.x / 32, sample.y / 32]'}",
	     "TABLE t: KEY FORMULA [sample.x / 32, sample.y / 32] reads \"sample\", which the sample does not have"},
	    {"{name: 't', key: 'x', value: 'value + y'}", "TABLE t: VALUE FORMULA value + y reads \"y\" (a value formula "
	                                                  "sees only \"value\" and \"sample\")"},
	    {"{name: 't', key: '[x][5]'}", "TABLE t: KEY FORMULA [x][5] "},
	    {"{name: 't', value: 'sample'}", "TABLE t: A ROW HOLDS MORE THAN 128 VALUES"},
	    {"{name: 't', value: 'def(a) a'}", "TABLE t: A ROW HOLDS AN OBJECT OR A FUNCTION"},
	};
	for(const auto &c : cases) {
		SCOPED_TRACE(c.table);
		stats_tables tables;
		tables.read_table_definitions("m", doc(std::string("[{name: 'die', tables: [") + c.table + "]}]"));
		std::string many;
		for(int i = 0; i != 200; ++i) {
			many += std::to_string(i) + ",";
		}
		std::string err;
		EXPECT_NE(failure_of(
		              [&] {
			              tables.process_stats_upload(upload(
			                  "1.0", 1, "[{level: 'a.cfg', stats: [{type: 'die', x: 3, list: [" + many + "]}]}]"));
		              },
		              &err),
		          "");
		EXPECT_NE(err.find("ERROR IN MODULE PROCESSING FOR m"), std::string::npos);
		EXPECT_EQ(tables.get_module_status().at("m").find(c.status), 0u) << tables.get_module_status().at("m");
		EXPECT_EQ(summary(tables.query_stats("1.0", "m", "1.0.0", "a.cfg")), "");
	}
	// Names the scopes do define: the sample's own, even when null, the
	// upload's user id, and a position left out for want of a player.
	stats_tables tables;
	tables.read_table_definitions("m", doc("[{name: 'die', tables: [{name: 't', key: '[x, y, user_id, z]', value: "
	                                       "'(value or 0) + sample.n'}]}]"));
	tables.process_stats_upload(upload("1.0", 5, "[{level: 'a.cfg', stats: [{type: 'die', z: null, n: 2}]}]"));
	EXPECT_EQ(summary(tables.query_stats("1.0", "m", "1.0.0", "a.cfg")), "die=1 t{[null,null,5,null]:2}");
	EXPECT_EQ(tables.get_module_status().at("m"), "");
}

// The worked example of docs/statistics.md.
TEST_F(StatsTables, TheDocumentedExample)
{
	tables_.read_table_definitions("M", doc(R"~([
		{name: "quit", tables: [
			{name: "quits", global_scope: true},
			{name: "where", key: "[x / 32, y / 32]"},
		]},
		{name: "load", tables: [
			{name: "slowest", global_scope: true, value: "if(value = null or sample.time > value, sample.time, value)"},
		]},
	])~"));
	for(const char *stats : {"[{type: 'load', time: 120}, {type: 'quit', x: 40, y: 70}]",
	                         "[{type: 'load', time: 80}, {type: 'quit', x: 50, y: 90}]"}) {
		tables_.process_stats_upload(doc(std::string("{version: '1.2', module: 'M', module_version: '1.0.0', ") +
		                                 "user_id: 1, levels: [{level: 'a.cfg', stats: " + stats + "}]}"));
	}
	EXPECT_EQ(tables_.query_stats("", "M", "1.0.0", "a.cfg").write_json(false),
	          "[{\"tables\":[{\"entries\":[{\"key\":null,\"value\":120}],\"name\":\"slowest\"}],\"total\":2,"
	          "\"type\":\"load\"},{\"tables\":[{\"entries\":[{\"key\":null,\"value\":2}],\"name\":\"quits\"},"
	          "{\"entries\":[{\"key\":[1,2],\"value\":2}],\"name\":\"where\"}],\"total\":2,\"type\":\"quit\"}]");
}

// Each module keeps at most its limits, and no upload removes what others
// recorded: past the version bound an upload is refused whole; past the
// level, row or per-upload row bound the new levels and rows are refused
// while the samples are counted and the rows held go on counting.
TEST_F(StatsTables, ModulesKeepWithinTheirLimits)
{
	tables_.read_table_definitions("m", doc("[{name: 'die', tables: [{name: 'by_x', key: 'x'}]}]"));
	stats_tables::limits limits;
	limits.max_versions = 3;
	limits.max_levels = 4;
	limits.max_rows = 6;
	limits.max_upload_rows = 4;
	tables_.set_limits(limits);
	const auto die_in = [&](const std::string &level, const std::string &xs, const std::string &version = "1.0") {
		std::string samples;
		for(const char x : xs) {
			samples += std::string(samples.empty() ? "" : ", ") + "{type: 'die', x: " + x + "}";
		}
		return tables_.process_stats_upload(upload(version, 1, "[{level: '" + level + "', stats: [" + samples + "]}]"));
	};
	// Each level is an entry under both records, the version's and all
	// versions'; each row too.
	die_in("a", "1");
	die_in("b", "1");
	EXPECT_EQ(tables_.level_count("m"), 4u);
	EXPECT_EQ(tables_.row_count("m"), 4u);
	// A third level has no room: its samples count over all levels only.
	EXPECT_EQ(die_in("c", "1").refused_levels, 2u);
	EXPECT_EQ(rows("1.0", "c"), "");
	EXPECT_EQ(rows("1.0", ""), "die=3");
	// Two more rows fill the module; then only rows held change.
	EXPECT_EQ(die_in("a", "2").refused_rows, 0u);
	const stats_tables::upload_outcome full = die_in("a", "231");
	EXPECT_EQ(full.refused_rows, 2u);
	EXPECT_EQ(rows("1.0", "a"), "die=5 by_x{1:2,2:2}");
	EXPECT_EQ(rows("1.0", "b"), "die=1 by_x{1:1}");
	EXPECT_EQ(tables_.row_count("m"), 6u);

	// One upload adds at most max_upload_rows rows.
	limits.max_rows = 100;
	tables_.set_limits(limits);
	EXPECT_EQ(die_in("b", "56789").refused_rows, 6u);
	EXPECT_EQ(rows("1.0", "b"), "die=6 by_x{1:1,5:1,6:1}");
	EXPECT_EQ(rows("", "b"), "die=6 by_x{1:1,5:1,6:1}");

	// A third version record (an engine version whose record over all
	// versions is held) is taken, a fourth refused with nothing changed.
	EXPECT_EQ(die_in("a", "1", "1.1").refused_levels, 1u);
	const std::string data = tables_.write_stats().write_json(false);
	EXPECT_NE(failure_of([&] { die_in("a", "1", "1.2"); })
	              .find("MODULE m HOLDS 3 VERSION RECORDS, THE MOST IT MAY: AN UPLOAD OF ANOTHER ENGINE OR MODULE "
	                    "VERSION (\"1.2\", \"1.0.0\") IS REFUSED"),
	          std::string::npos);
	EXPECT_EQ(tables_.write_stats().write_json(false), data);
	EXPECT_EQ(tables_.version_count("m"), 3u);

	// What is read back is kept whole, also past lower limits.
	stats_tables again;
	again.read_table_definitions("m", doc("[{name: 'die', tables: [{name: 'by_x', key: 'x'}]}]"));
	limits.max_versions = limits.max_levels = limits.max_rows = 1;
	again.set_limits(limits);
	again.read_stats(tables_.write_stats());
	EXPECT_EQ(again.write_stats().write_json(false), data);

	// Samples of types the module does not define count, under a bounded
	// number of names.
	std::string samples;
	for(size_t i = 0; i != stats_tables::MAX_OTHER_TYPES + 5; ++i) {
		samples += "{type: 'other" + std::to_string(i) + "'},";
	}
	tables_.process_stats_upload(upload("1.0", 1, "[{level: 'a', stats: [" + samples + "]}]"));
	EXPECT_EQ(tables_.query_stats("1.0", "m", "1.0.0", "a").num_elements(), int(stats_tables::MAX_OTHER_TYPES) + 1);
}

// A data document as the server writes it reads back a row at a time to
// the same data; a text of another form is left to the general reader.
TEST_F(StatsTables, WrittenTextReadsBackRowByRow)
{
	tables_.process_stats_upload(upload("1.0", 7, R"~([
		{level: "a.cfg", stats: [{type: "die", x: 1, y: 5}, {type: "quit", x: "\"q\" \\", y: [1, {z: null}]}]},
		{level: "b \"c\".cfg", stats: [{type: "die", x: 2, y: 3}, {type: "report"}]},
	])~"));
	std::ostringstream text;
	tables_.take_snapshot().write_text(text);
	stats_tables again;
	ASSERT_TRUE(again.read_stats_text(text.str()));
	EXPECT_EQ(again.write_stats().write_json(true), tables_.write_stats().write_json(true));
	EXPECT_EQ(again.row_count("m"), tables_.row_count("m"));
	EXPECT_TRUE(again.read_stats_text("{}"));
	EXPECT_EQ(again.write_stats().write_json(false), "{}");
	for(const char *other : {"{'x': {}}", "{\"[\\\"1\\\",\\\"m\\\",\\\"2\\\"]\": {_GLOBAL_: []}}", "[1]",
	                         "{\"a\": ", "{\"[\\\"1\\\"]\": {\"_GLOBAL_\": []}}"}) {
		EXPECT_FALSE(again.read_stats_text(other)) << other;
	}
}

// A snapshot keeps the data as it was while uploads go on; they change the
// data, not the snapshot.
TEST_F(StatsTables, SnapshotsStayAsTaken)
{
	tables_.process_stats_upload(upload("1.0", 7, "[{level: 'a.cfg', stats: [{type: 'die', x: 1, y: 5}]}]"));
	const std::string before = tables_.write_stats().write_json(true);
	const stats_snapshot snapshot = tables_.take_snapshot();
	tables_.process_stats_upload(upload("1.0", 7, "[{level: 'a.cfg', stats: [{type: 'die', x: 1, y: 9}]}]"));
	tables_.process_stats_upload(upload("1.0", 7, "[{level: 'b.cfg', stats: [{type: 'quit', x: 1, y: 9}]}]"));
	std::ostringstream text;
	snapshot.write_text(text);
	EXPECT_EQ(json::parse(text.str(), json::JSON_PARSE_PLAIN).write_json(true), before);
	EXPECT_EQ(rows("1.0", "a.cfg"), "die=2 by_x{1:2} deaths{null:2} max_y{null:9} users{7:2}");
	EXPECT_NE(tables_.write_stats().write_json(true), before);
}

// The status names every module with definitions and each one's last
// failure; all definitions files read, or none.
TEST_F(StatsTables, ModuleStatusAndDefinitionFiles)
{
	tables_.read_all_table_definitions(doc("{other: [], third: [{name: 'die'}]}"));
	EXPECT_EQ(tables_.get_table_definitions().get_keys().write_json(false), "[\"m\",\"other\",\"third\"]");
	EXPECT_NE(failure_of([&] {
		          tables_.read_all_table_definitions(doc("{fourth: [], fifth: [{name: 'die', tables: "
		                                                 "[{name: 't', key: '('}]}]}"));
	          }),
	          "");
	EXPECT_FALSE(tables_.get_table_definitions().has_key("fourth"));

	tables_.read_table_definitions("other", doc("[{name: 'die', tables: [{name: 't', key: '[x][5]'}]}]"));
	failure_of([&] {
		tables_.process_stats_upload(
		    doc("{type: 'stats', version: '1', module: 'other', module_version: '', levels: [{level: 'a', stats: "
		        "[{type: 'die', x: 3}]}]}"));
	});
	const auto status = tables_.get_module_status();
	EXPECT_EQ(status.size(), 3u);
	EXPECT_EQ(status.at("m"), "");
	EXPECT_NE(status.at("other"), "");
	EXPECT_EQ(status.at("third"), "");
}
} // namespace
