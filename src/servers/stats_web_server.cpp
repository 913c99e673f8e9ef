/*
 * Serves module statistics over HTTP from tables held in memory and keeps them across stops. At
 * start the table definitions are read first, then the newest data document that reads, then the
 * journals it does not cover. An accepted stats upload is counted in the tables and appended to
 * the current journal, while GET queries are answered from the same tables. A timer beats about
 * once a second and starts a full write when data changed: a snapshot is taken on the service
 * thread and a worker thread writes it out. The utility at the end reads the options, builds the
 * server and runs the event loop until a signal asks for a last write.
 */
#include "servers/stats_web_server.hpp"

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <csignal>
#include <cstdlib>
#include <functional>
#include <iostream>
#include <malloc.h>
#include <map>
#include <new>
#include <sstream>
#include <utility>
#include <vector>

#include <boost/asio/signal_set.hpp>
#include <boost/system/system_error.hpp>

#include "core/asserts.hpp"
#include "core/filesystem.hpp"
#include "core/preferences.hpp"
#include "core/service_ports.hpp"
#include "core/test_registry.hpp"
#include "net/listen_options.hpp"
#include "servers/server_documents.hpp"
#include "values/json_file.hpp"
#include "values/json_parser.hpp"
#include "values/type_error.hpp"
#include "values/variant_map_type.hpp"

// Rewritten as a whole by each accepted definitions upload; while it holds a document, the default
// file below is not consulted.
const char *const stats_web_server::DEFINITIONS_FILE = "stats-definitions.json";
const char *const stats_web_server::DEFAULT_DEFINITIONS_FILE = "data/stats-server.json";
const char *const stats_web_server::OWNERS_FILE = "stats-owners.json";

namespace
{
// The one reply text of an accepted request without a token.
const char *const OK_REPLY = "{ \"status\": \"ok\" }";
// A module formula may build no list, map or text longer than this.
const size_t SERVER_MAX_VALUE_SIZE = 1000000;

// Only a reply equal to the plain ok gets the fixed text. One that also carries a message or a
// token differs from it and is written out in full.
std::string reply_text(const variant &reply)
{
	return reply == server_documents::ok_reply() ? std::string(OK_REPLY) : reply.write_json(true);
}

// %XX escapes of a query value, decoded; anything else as it stands.
std::string decode_query_value(const std::string &text)
{
	std::string out;
	out.reserve(text.size());
	for(size_t i = 0; i < text.size(); ++i) {
		// The bound asks for two characters after the percent sign, so a cut-off "%4" at the end
		// stays as it is. Decoding is a single pass: "a%20b" gives "a b", and "%2541" gives "%41",
		// which is not decoded again.
		if(text[i] == '%' && i + 2 < text.size() && std::isxdigit(static_cast<unsigned char>(text[i + 1])) &&
		   std::isxdigit(static_cast<unsigned char>(text[i + 2]))) {
			out += char(std::strtol(text.substr(i + 1, 2).c_str(), nullptr, 16));
			i += 2;
		} else {
			out += text[i];
		}
	}
	return out;
}

// An argument that is absent and one that is empty both come back as the empty string, so callers
// cannot tell them apart.
std::string argument(const http::web_server::argument_map &args, const std::string &name)
{
	const auto found = args.find(name);
	return found == args.end() ? std::string() : decode_query_value(found->second);
}

int64_t microseconds_since(std::chrono::steady_clock::time_point start)
{
	return std::chrono::duration_cast<std::chrono::microseconds>(std::chrono::steady_clock::now() - start).count();
}
} // namespace

// The order matters: definitions come before the data, and read_data() must have made journal_
// before the first heartbeat(), which asks for its size. With neither definitions file present the
// server starts without definitions.
stats_web_server::stats_web_server(boost::asio::io_context &io_service, int port, const std::string &listen_address,
                                   const std::string &data_file, const stats_tables::limits &limits)
    : http::web_server(io_service, port, listen_address), layout_(data_file), owners_(OWNERS_FILE), timer_(io_service),
      nheartbeat_(0)
{
	set_max_upload_bytes(DEFAULT_MAX_UPLOAD_BYTES);
	tables_.set_limits(limits);
	variant definitions = server_documents::read_file_document(DEFINITIONS_FILE);
	if(definitions.is_null() && sys::file_exists(DEFAULT_DEFINITIONS_FILE)) {
		try {
			definitions = json::parse_from_file(DEFAULT_DEFINITIONS_FILE);
		} catch(const json::parse_error &e) {
			// Turns the parse error into a failed assertion, the kind of failure the utility
			// reports as a start that did not happen.
			ASSERT_MSG(false, "COULD NOT READ ", DEFAULT_DEFINITIONS_FILE, ": ", e.error_message());
		}
	}
	if(!definitions.is_null()) {
		tables_.read_all_table_definitions(definitions);
	}
	read_data();
	// What reading built up and let go goes back to the system: the data
	// read takes about what it took before the stop.
	malloc_trim(0);
	heartbeat();
}

// Rebuilds the tables in three steps: one whole document, the end of an interrupted write, then
// the journals that document does not cover. With no document at all the loop is skipped and the
// tables start empty. On return journal_ is set and ready for uploads.
void stats_web_server::read_data()
{
	const stats_data_files::found_files found = stats_data_files::find_files(layout_);
	std::vector<std::string> documents = found.documents;
	if(layout_.named()) {
		// The named file (or its write that did not end) and no older one:
		// a file that is missing is an empty start, one that does not read
		// is refused.
		const std::string &named = layout_.data_file_name(1);
		// With a named file the numbered documents are dropped from the list. A pending write goes
		// in first because it is newer than the named file it was to replace.
		documents.clear();
		if(found.pending >= 0) {
			documents.push_back(layout_.pending_file_name(found.pending));
		}
		if(!server_documents::nothing_at(named)) {
			documents.push_back(named);
		} else if(documents.empty()) {
			std::cerr << "NO DATA FILE " << named << " YET: STARTING WITHOUT DATA; THE FIRST WRITE MAKES IT\n";
		}
	}
	// The newest document that reads whole; an older one only after saying
	// why the newer did not.
	for(size_t i = 0; i != documents.size(); ++i) {
		const std::string &name = documents[i];
		std::cerr << "READING STATS FROM " << name << "\n";
		try {
			const assert_recover_scope recover;
			std::string text;
			ASSERT_MSG(server_documents::read_file_text(name, text), "COULD NOT READ ", name, ": IT IS GONE");
			// The text is first offered to the tables directly; only when they decline it is it
			// parsed into a document and read from there.
			if(!tables_.read_stats_text(text)) {
				tables_.read_stats(server_documents::parse_document(text, name));
			}
			std::cerr << "FINISHED READING STATS FROM " << name << "\n";
			// One document is enough: each holds the full statistics, so reading an older one too
			// would count samples twice.
			break;
		} catch(const validation_failure_exception &e) {
			// The last candidate has nothing behind it, so its failure ends the start. With three
			// documents, failures at 0 and 1 move on, while at 2 the sum equals the size and the
			// assertion fails.
			ASSERT_MSG(i + 1 != documents.size(), e.msg);
			std::cerr << e.msg << "READING AN OLDER DOCUMENT: THE UPLOADS SINCE IT ARE LOST\n";
		} catch(const type_error &e) {
			ASSERT_MSG(i + 1 != documents.size(), "COULD NOT READ ", name, ": ", e.message);
			std::cerr << "COULD NOT READ " << name << ": " << e.message
			          << "\nREADING AN OLDER DOCUMENT: THE UPLOADS SINCE IT ARE LOST\n";
		}
	}
	// A write that stopped after its document was whole ends now.
	if(found.pending >= 0) {
		stats_data_files::finish_commit(found.pending, layout_);
	}
	// Finds a number above the pending write and every journal found. With pending 4 and journals
	// 3, 4, 5 and 6, the first two are skipped, 5 and 6 are replayed, and the new journal gets 7.
	int64_t next = found.pending + 1;
	for(int64_t n : found.journals) {
		next = std::max(next, n + 1);
		// A write is numbered by the last journal its snapshot covers, so these uploads are
		// already in the document and replaying them would count them again.
		if(n <= found.pending) {
			continue;
		}
		const std::string name = stats_data_files::journal_file_name(n);
		std::istringstream lines(sys::read_file(name));
		std::string line;
		int replayed = 0;
		for(int number = 1; std::getline(lines, line); ++number) {
			try {
				// Entered anew for each line, so that one upload that fails is reported with its
				// line number and the rest are still replayed.
				const assert_recover_scope recover;
				tables_.process_stats_upload(json::parse(line, json::JSON_PARSE_PLAIN));
				++replayed;
			} catch(const json::parse_error &e) {
				std::cerr << name << " " << number << ": A TORN UPLOAD, LEFT OUT: " << e.error_message() << "\n";
			} catch(const validation_failure_exception &e) {
				std::cerr << name << " " << number << ": " << e.msg;
			} catch(const type_error &e) {
				std::cerr << name << " " << number << ": " << e.message << "\n";
			}
		}
		std::cerr << "REPLAYED " << replayed << " UPLOADS FROM " << name << "\n";
		// Replayed uploads are in the tables but in no document yet; the flag lets the next
		// periodic write take them in.
		changed_ = changed_ || replayed > 0;
	}
	journal_.reset(new stats_data_files::journal(next));
}

// The worker uses this object and its snapshot, so it has to end before the members go. Nothing is
// written here: a caller that wants the latest data in a document calls
// write_data_if_changed(true) first.
stats_web_server::~stats_web_server()
{
	timer_.cancel();
	join_writer();
}

// The request body limit from the preferences is the ceiling: a larger value is cut down to it
// without notice.
void stats_web_server::set_max_upload_bytes(size_t bytes)
{
	set_max_body_bytes(std::min<uint64_t>(bytes, preferences::max_request_body_size()));
}

void stats_web_server::heartbeat()
{
	// A worker that has cleared writing_ is at its end, so this join does not hold up requests.
	// One still writing is left for a later beat.
	if(writer_ && !writing_) {
		join_writer();
	}
	++nheartbeat_;
	// Two triggers: the regular interval, or a journal grown to JOURNAL_WRITE_BYTES. Neither
	// starts a second write while one is under way, and unchanged data is not written.
	if(!writer_ && (nheartbeat_ % WRITE_INTERVAL_S == 0 || journal_->size() >= JOURNAL_WRITE_BYTES)) {
		write_data_if_changed(false);
	}
	// The second is counted from the end of this beat's work, so slow beats push later ones back.
	// Cancelling the timer hands the callback an error, which ends the chain.
	timer_.expires_after(std::chrono::seconds(1));
	timer_.async_wait([this](const boost::system::error_code &error) {
		if(!error) {
			heartbeat();
		}
	});
}

// The snapshot may be freed only after the join, since the worker reads it through a plain
// pointer. Does no harm when no write was started.
void stats_web_server::join_writer()
{
	if(writer_) {
		writer_->join();
		writer_.reset();
	}
	snapshot_.reset();
}

// With `wait` set, the call returns only when no write is running any more, even if nothing
// changed since the last one began.
void stats_web_server::write_data_if_changed(bool wait)
{
	if(changed_) {
		write_data(wait);
	} else if(wait) {
		join_writer();
	}
}

// Snapshot and journal roll happen on the calling thread with no upload handled in between, so the
// snapshot holds just what the journals up to `covered` hold. Uploads that arrive during the write
// go to the next journal.
void stats_web_server::write_data(bool wait)
{
	join_writer();
	const auto start = std::chrono::steady_clock::now();
	std::cerr << "WRITING DATA...\n";
	snapshot_.reset(new stats_snapshot(tables_.take_snapshot()));
	const int64_t covered = journal_->roll();
	// Cleared before the worker starts, not after it ends: an upload accepted during the write
	// sets it again and is not in this snapshot.
	changed_ = false;
	std::cerr << ("STATS SNAPSHOT TAKEN IN " + std::to_string(microseconds_since(start)) + "us\n");
	// Must precede the thread. Set afterwards, it could overwrite the false of a worker that had
	// already finished, and heartbeat() would then take the write as running for good.
	writing_ = true;
	const stats_snapshot *snapshot = snapshot_.get();
	const std::function<void()> work = [this, snapshot, covered, start] {
		std::ostringstream stream;
		snapshot->write_text(stream);
		const std::string text = stream.str();
		// `covered` goes along with the text so that a later start knows which journals this
		// document makes needless.
		if(stats_data_files::commit(text, covered, layout_)) {
			std::cerr << ("WROTE STATS IN " + std::to_string(microseconds_since(start)) + "us (" +
			              std::to_string(text.size()) + " bytes)\n");
		}
		writing_ = false;
	};
	writer_.reset(new threading::thread(work));
	if(!writer_->joinable()) {
		// No worker to be had: the write is done here rather than not at all.
		work();
	}
	if(wait) {
		join_writer();
	}
}

// `doc` can be any JSON value, hence the map check before its type is looked up.
void stats_web_server::handle_post(socket_ptr socket, variant doc, const header_map &)
{
	const variant reply = answer_post(doc, from_this_machine(socket));
	// A refused definitions upload is told in a 200 reply, which the
	// publishing utility reads; every other refusal is a 400.
	const bool refused =
	    reply["status"] == variant("error") && !(doc.is_map() && doc["type"] == variant("upload_table_definitions"));
	send_reply(socket, refused ? "400 Bad Request" : "200 OK", "text/json", reply_text(reply));
}

// Turns failed assertions and type errors from either upload kind into an error reply, so a bad
// request does not reach the event loop as an exception. `local` matters only to definitions
// uploads.
variant stats_web_server::answer_post(const variant &doc, bool local)
{
	try {
		const assert_recover_scope recover;
		ASSERT_MSG(doc.is_map(), "REQUEST IS NOT A MAP");
		const variant type = doc["type"];
		ASSERT_MSG(type.is_string(), "REQUEST \"type\" IS NOT A STRING");
		if(type.as_string() == "stats") {
			return upload_stats(doc);
		} else if(type.as_string() == "upload_table_definitions") {
			return upload_definitions(doc, local);
		}
		ASSERT_MSG(false, "Unknown message type");
	} catch(const validation_failure_exception &e) {
		return server_documents::error_reply(e.msg);
	} catch(const type_error &e) {
		return server_documents::error_reply(e.message);
	}
	return variant();
}

// An upload the tables reject by throwing is neither journalled nor marked as a change. The
// journal gets it as one line, because read_data() replays line by line.
variant stats_web_server::upload_stats(const variant &doc)
{
	const stats_tables::upload_outcome outcome = tables_.process_stats_upload(doc);
	// Set before the journal is tried: if the append fails, the upload is still in the tables and
	// the next data write keeps it.
	changed_ = true;
	// Acknowledged only once it would survive a crash of the server.
	ASSERT_MSG(journal_->append(doc.write_json(false)),
	           "THE UPLOAD IS COUNTED BUT NOT JOURNALLED: A STOP BEFORE THE NEXT DATA WRITE LOSES IT");
	variant reply = server_documents::ok_reply();
	if(outcome.refused_rows || outcome.refused_levels) {
		reply.add_attr(variant("message"),
		               variant("THE MODULE'S TABLES ARE FULL: " + std::to_string(outcome.refused_rows) +
		                       " NEW ROWS AND " + std::to_string(outcome.refused_levels) +
		                       " NEW LEVELS ARE NOT KEPT; THE SAMPLES ARE COUNTED"));
	}
	return reply;
}

// The first definitions of a module must come from this machine and are answered with a new token;
// later ones may come from anywhere but need that token, even locally. All checks run before
// anything changes, then the owners file, the definitions file and the tables are updated in that
// order.
variant stats_web_server::upload_definitions(const variant &doc, bool local)
{
	const variant module = doc["module"];
	ASSERT_MSG(module.is_string() && !module.as_string().empty(), "\"module\" IS NOT A MODULE ID");
	const std::string &id = module.as_string();
	const variant token = doc["token"];
	const bool owned = owners_.has_owner(id);
	ASSERT_MSG(!owned || (token.is_string() && owners_.check(id, token.as_string())), "STATS DEFINITIONS OF ", id,
	           " BELONG TO ANOTHER PUBLISHER: THEIR UPLOADS NEED ITS PUBLISHER TOKEN");
	ASSERT_MSG(owned || local, "THE FIRST STATS DEFINITIONS OF ", id, " ARE TAKEN ONLY FROM THIS MACHINE");

	const variant definition = doc["definition"];
	stats_tables::check_table_definitions(definition);
	// The file holds the definitions of all modules, so the new one is put among the present ones
	// and the whole is written.
	const variant documents = tables_.get_table_definitions().add_attr(module, definition);

	std::string new_token;
	if(!owned) {
		new_token = owners_.issue(id);
		if(!owners_.save()) {
			// Without this the module would count as owned by a token that its publisher never
			// received.
			owners_.forget(id);
			ASSERT_MSG(false, "COULD NOT WRITE ", OWNERS_FILE);
		}
	}
	// If this write fails on a first upload, the fresh ownership is taken back in memory and on
	// disk, so the publisher can try again without a token.
	if(!sys::write_file(DEFINITIONS_FILE, documents.write_json(true))) {
		if(!owned) {
			owners_.forget(id);
			if(!owners_.save()) {
				std::cerr << "COULD NOT PUT BACK " << OWNERS_FILE << "\n";
			}
		}
		ASSERT_MSG(false, "COULD NOT WRITE ", DEFINITIONS_FILE);
	}
	// Last, so that the tables take up a definition only once a restart would find it on disk too.
	tables_.read_table_definitions(id, definition);

	variant reply = server_documents::ok_reply();
	// The token is handed out only in this reply; updates by the owner do not repeat it.
	if(!owned) {
		reply.add_attr(variant("token"), variant(new_token));
	}
	return reply;
}

void stats_web_server::handle_get(socket_ptr socket, const std::string &url, const argument_map &args)
{
	// Queries come to "/", the editor's downloads to "/stats/" and a level.
	if(url != "/" && url.compare(0, 7, "/stats/") != 0) {
		send_reply(socket, "404 Not Found", "text/json",
		           server_documents::error_reply("Unknown path").write_json(true));
		return;
	}
	variant reply;
	if(argument(args, "type") == "status") {
		variant_map_type status;
		for(const auto &entry : tables_.get_module_status()) {
			// An empty status text means the module has nothing to report and is shown as "OK".
			status[variant(entry.first)] = variant(entry.second.empty() ? std::string("OK") : entry.second);
		}
		reply = variant(std::move(status));
	} else {
		reply = tables_.query_stats(argument(args, "version"), argument(args, "module"),
		                            argument(args, "module_version"), argument(args, "level"));
	}
	send_msg(socket, "text/json", reply.write_json(true), "");
}

namespace
{
struct stats_server_options {
	// Empty: the newest whole data document.
	std::string data_file;
	int port = service_ports::STATS_SERVER;
	// Loopback, so other machines can connect only when an address is given.
	std::string listen_address = "127.0.0.1";
	stats_tables::limits limits;
	size_t max_upload_bytes = stats_web_server::DEFAULT_MAX_UPLOAD_BYTES;
};

// A whole decimal number from 1 to `most`, or false after the line saying
// what is wrong.
bool read_count(const std::string &option, const std::string &value, unsigned long long most, size_t &out)
{
	char *end = nullptr;
	// strtoull sets errno on overflow but does not clear it on success, so an old ERANGE would
	// refuse a good number.
	errno = 0;
	const unsigned long long n = std::strtoull(value.c_str(), &end, 10);
	// strtoull accepts a minus sign and wraps around: "-18446744073709551615" would read as 1. The
	// end pointer catches trailing text such as "12k".
	if(value.empty() || value[0] == '-' || *end != '\0' || errno == ERANGE || n < 1 || n > most) {
		std::cerr << "ERROR: " << option << " NEEDS A WHOLE NUMBER FROM 1 TO " << most << ": '" << value << "'\n";
		return false;
	}
	out = size_t(n);
	return true;
}

// The options, or false after the line saying what is wrong.
bool read_options(const std::vector<std::string> &args, stats_server_options &options)
{
	for(size_t i = 0; i < args.size(); ++i) {
		// Refers to the element, not to the index, so it still names the option in messages after
		// `i` has moved on to the value.
		const std::string &arg = args[i];
		const bool last = i + 1 == args.size();
		const listen_options::reading listen = listen_options::read(args, i, options.port, &options.listen_address);
		if(listen.option != listen_options::reading::none) {
			if(!listen.has_value) {
				std::cerr << "ERROR: " << arg << " specified without "
				          << (listen.option == listen_options::reading::port ? "port" : "address") << "\n";
				return false;
			}
			if(!listen.port_ok) {
				std::cerr << "ERROR: PORT MUST LIE IN THE RANGE 1-65535: '" << args[i] << "'\n";
				return false;
			}
		} else if(arg == "--file") {
			if(last) {
				std::cerr << "ERROR: " << arg << " specified without filename\n";
				return false;
			}
			options.data_file = args[++i];
			const std::string why = server_documents::unreadable_reason(options.data_file);
			if(!why.empty()) {
				std::cerr << "stats_server(): not started: COULD NOT READ " << options.data_file << ": " << why << "\n";
				return false;
			}
		} else if(arg == "--max-versions" || arg == "--max-levels" || arg == "--max-rows" ||
		          arg == "--max-upload-rows" || arg == "--max-upload-size") {
			if(last) {
				std::cerr << "ERROR: " << arg << " specified without a number\n";
				return false;
			}
			const std::string &value = args[++i];
			const uint64_t body_limit = preferences::max_request_body_size();
			stats_tables::limits &limits = options.limits;
			// The four counts share one ceiling; the upload size, the last branch, is bounded by
			// the request body limit instead.
			const bool ok = arg == "--max-versions"      ? read_count(arg, value, 1000000000, limits.max_versions)
			                : arg == "--max-levels"      ? read_count(arg, value, 1000000000, limits.max_levels)
			                : arg == "--max-rows"        ? read_count(arg, value, 1000000000, limits.max_rows)
			                : arg == "--max-upload-rows" ? read_count(arg, value, 1000000000, limits.max_upload_rows)
			                                             : read_count(arg, value, body_limit, options.max_upload_bytes);
			if(!ok) {
				return false;
			}
		} else {
			std::cerr << "ERROR: UNRECOGNIZED ARGUMENT: '" << arg << "'\n";
			return false;
		}
	}
	return true;
}
} // namespace

// Runs the statistics server until SIGTERM or SIGINT, which write the data
// first: "-p N" or "--port N" (5000 by default), "--file F" (the data
// document, read at start and written by every write, in place of
// "stats-1.json" .. "stats-5.json"; a missing one starts without data),
// "--listen-address A" (loopback by default), "--max-versions N",
// "--max-levels N" and "--max-rows N" (what each module keeps),
// "--max-upload-rows N" (the rows one upload may add) and
// "--max-upload-size BYTES" (2 MiB by default). A start that fails says
// why in one line and ends with status 1.
UTILITY(stats_server)
{
	// Covers the whole run, so that a failed assertion is thrown and can be caught below.
	const assert_recover_scope recover;
	stats_server_options options;
	if(!read_options(args, options)) {
		throw test::utility_failure{1};
	}
	// Only ever lowers the limit: a preference of 500 stays, one of 5000000 becomes 1000000.
	preferences::set_max_value_size(std::min(preferences::max_value_size(), SERVER_MAX_VALUE_SIZE));

	boost::asio::io_context io_service;
	std::unique_ptr<stats_web_server> server;
	try {
		const assert_quiet_scope quiet;
		server.reset(
		    new stats_web_server(io_service, options.port, options.listen_address, options.data_file, options.limits));
	} catch(const boost::system::system_error &e) {
		std::cerr << "stats_server(): cannot listen on " << options.listen_address << " port " << options.port << ": "
		          << e.what() << "\n";
		throw test::utility_failure{1};
	} catch(const validation_failure_exception &e) {
		std::string why = readable_failure(e.msg);
		// A failure text may span several lines; the report is to be one.
		std::replace(why.begin(), why.end(), '\n', ' ');
		std::cerr << "stats_server(): not started: " << why << "\n";
		throw test::utility_failure{1};
	}
	// The constructor set the default size, so the option is applied after it. No request has been
	// handled yet, as the event loop is not running.
	server->set_max_upload_bytes(options.max_upload_bytes);
	boost::asio::signal_set signals(io_service, SIGINT, SIGTERM);
	// Runs as an ordinary handler of the event loop, not inside the signal itself, so it may write
	// files and wait for a thread. The loop is stopped only after the write has ended.
	signals.async_wait([&](const boost::system::error_code &error, int signal) {
		if(error) {
			return;
		}
		std::cerr << "stats_server(): " << (signal == SIGINT ? "SIGINT" : "SIGTERM") << ": writing the data\n";
		server->write_data_if_changed(true);
		io_service.stop();
	});
	std::cerr << "stats_server(): Serving on " << options.listen_address << " port " << options.port << "\n";
	// run() returns normally after stop(), which leaves the loop. A failed assertion that escapes
	// a handler costs that handler only, and the loop goes back to serving.
	for(;;) {
		try {
			io_service.run();
			break;
		} catch(const validation_failure_exception &) {
			// The message is written; the service runs on.
			std::cerr << "stats_server(): a handler failed\n";
		}
		io_service.restart();
	}
	// Ends the server, and with it any worker still writing, before the last line is printed.
	server.reset();
	std::cerr << "stats_server(): stopped\n";
}
