/*
 * Serves the play statistics over HTTP and keeps them on disk. A POST passes through answer_post,
 * which either feeds a sample document to tables_ or hands new table definitions to
 * upload_definitions; a GET only reads tables_. Everything in the class runs on the thread that
 * runs the io_context, where a one-second timer counts up to the hourly write. The one other
 * thread is the writer, which gets finished text and touches files alone, so no lock is needed.
 * The utility at the end reads the options, builds the server and runs it until a signal has had
 * the data written.
 */
#include "net/stats_web_server.hpp"

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <chrono>
#include <csignal>
#include <cstdlib>
#include <cstring>
#include <iostream>
#include <utility>
#include <vector>

#include <boost/asio/signal_set.hpp>
#include <boost/system/system_error.hpp>

#include "core/asserts.hpp"
#include "core/filesystem.hpp"
#include "core/preferences.hpp"
#include "core/service_ports.hpp"
#include "core/test_registry.hpp"
#include "net/server_documents.hpp"
#include "values/json_file.hpp"
#include "values/json_parser.hpp"
#include "values/type_error.hpp"
#include "values/variant_map_type.hpp"

const char *const stats_web_server::DEFINITIONS_FILE = "stats-definitions.json";
const char *const stats_web_server::DEFAULT_DEFINITIONS_FILE = "data/stats-server.json";
const char *const stats_web_server::OWNERS_FILE = "stats-owners.json";
const char *const stats_web_server::DATA_FILE = "stats-1.json";

namespace
{
// The one reply text of an accepted request without a token.
const char *const OK_REPLY = "{ \"status\": \"ok\" }";
// Also the highest number in a data file name, as numbering starts at 1.
const int KEPT_DATA_FILES = 5;
// A module formula may build no list, map or text longer than this.
const size_t SERVER_MAX_VALUE_SIZE = 1000000;

// For 1 this must give the same name as DATA_FILE: rotation moves that file away and
// write_data_files then creates it anew.
std::string data_file_name(int n)
{
	return "stats-" + std::to_string(n) + ".json";
}

// Compares the whole value, so a reply that also carries a token is not mistaken for the plain one
// and is written out in full.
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
		// Both digits must lie inside the text: "%41" gives "A", while "100%" and "%4" stay as
		// they are. A '+' is not turned into a blank.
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

// A missing argument and an empty one look the same to the caller; for "level" both mean the
// statistics over all levels.
std::string argument(const http::web_server::argument_map &args, const std::string &name)
{
	const auto found = args.find(name);
	return found == args.end() ? std::string() : decode_query_value(found->second);
}

// Moves stats-N.json to stats-(N+1).json for N = 4 down to 1, the oldest
// dropped; stops at the first move that fails, so that no file is moved
// over one that is still there.
void rotate_data_files()
{
	const std::string oldest = data_file_name(KEPT_DATA_FILES);
	if(sys::file_exists(oldest) && sys::remove_file(oldest) != 0) {
		std::cerr << "COULD NOT REMOVE " << oldest << ": " << std::strerror(errno) << "\n";
		return;
	}
	// Going downwards, each target name has already been vacated: with files 1, 2 and 3 present, 3
	// becomes 4, 2 becomes 3 and 1 becomes 2. Upwards, 1 would land on 2 before that one had
	// moved. Gaps in the numbering are skipped.
	for(int n = KEPT_DATA_FILES - 1; n >= 1; --n) {
		const std::string from = data_file_name(n);
		if(sys::file_exists(from) && sys::rename_file(from, data_file_name(n + 1)) != 0) {
			std::cerr << "COULD NOT MOVE " << from << " TO " << data_file_name(n + 1) << ": " << std::strerror(errno)
			          << "\n";
			return;
		}
	}
}

// Runs on the worker, so it must use nothing of the server object. `start` is when write_data
// began, so the time logged includes making the text and waiting for an earlier writer.
void write_data_files(const std::string &text, std::chrono::steady_clock::time_point start)
{
	rotate_data_files();
	if(!sys::write_file(stats_web_server::DATA_FILE, text)) {
		std::cerr << "COULD NOT WRITE " << stats_web_server::DATA_FILE << "\n";
		return;
	}
	const auto us =
	    std::chrono::duration_cast<std::chrono::microseconds>(std::chrono::steady_clock::now() - start).count();
	std::cerr << ("WROTE STATS IN " + std::to_string(us) + "us\n");
}

bool is_loopback(const http::web_server::socket_ptr &socket)
{
	boost::system::error_code error;
	const auto peer = socket->remote_endpoint(error);
	if(error) {
		return false;
	}
	const auto address = peer.address();
	if(address.is_v6() && address.to_v6().is_v4_mapped()) {
		return boost::asio::ip::make_address_v4(boost::asio::ip::v4_mapped, address.to_v6()).is_loopback();
	}
	return address.is_loopback();
}
} // namespace

// The base class is already listening when this body runs, but no handler is called until the
// io_context runs, so no request sees half-loaded tables.
stats_web_server::stats_web_server(boost::asio::io_context &io_service, int port, const std::string &listen_address,
                                   const std::string &data_file)
    : http::web_server(io_service, port, listen_address), owners_(OWNERS_FILE), timer_(io_service), nheartbeat_(0)
{
	variant definitions = server_documents::read_file_document(DEFINITIONS_FILE);
	if(definitions.is_null() && sys::file_exists(DEFAULT_DEFINITIONS_FILE)) {
		try {
			definitions = json::parse_from_file(DEFAULT_DEFINITIONS_FILE);
		} catch(const json::parse_error &e) {
			// Turns the parse error into an assertion failure that names the file.
			ASSERT_MSG(false, "COULD NOT READ ", DEFAULT_DEFINITIONS_FILE, ": ", e.error_message());
		}
	}
	if(!definitions.is_null()) {
		tables_.read_all_table_definitions(definitions);
	}
	// `data_file` is only read. Writes go to DATA_FILE whatever was given here, and a file that is
	// missing means starting with no data.
	if(sys::file_exists(data_file)) {
		std::cerr << "READING STATS FROM " << data_file << "\n";
		tables_.read_stats(server_documents::read_file_document(data_file));
		std::cerr << "FINISHED READING STATS FROM " << data_file << "\n";
	}
	heartbeat();
}

stats_web_server::~stats_web_server()
{
	timer_.cancel();
	// The worker does not use this object, but a write once begun is allowed to finish.
	join_writer();
}

void stats_web_server::heartbeat()
{
	// The constructor's call makes the count 1, so nothing is written at start; the 3600th call,
	// about an hour later, is the first to write.
	if(++nheartbeat_ % WRITE_INTERVAL_S == 0) {
		write_data(false);
	}
	// Armed only after the write above, so the time it takes is added to the interval and
	// heartbeats never pile up.
	timer_.expires_after(std::chrono::seconds(1));
	timer_.async_wait([this](const boost::system::error_code &error) {
		if(!error) {
			heartbeat();
		}
	});
}

void stats_web_server::join_writer()
{
	if(writer_) {
		writer_->join();
		// An empty writer_ means there is nothing to join, which makes a second call harmless.
		writer_.reset();
	}
}

void stats_web_server::write_data(bool wait)
{
	const auto start = std::chrono::steady_clock::now();
	std::cerr << "WRITING DATA...\n";
	// The text is the copy the worker writes: it shares nothing with the
	// values this thread goes on changing.
	auto text = std::make_shared<const std::string>(tables_.write_stats().write_json(true));
	const auto made =
	    std::chrono::duration_cast<std::chrono::microseconds>(std::chrono::steady_clock::now() - start).count();
	std::cerr << ("STATS TEXT MADE IN " + std::to_string(made) + "us (" + std::to_string(text->size()) + " bytes)\n");
	// Two workers at once would rotate the same files under each other. If the earlier one is
	// still busy, the server's thread waits here.
	join_writer();
	// The lambda shares ownership of the text and copies `start`, so it depends on neither this
	// call's locals nor the server.
	writer_.reset(new threading::thread([text, start] { write_data_files(*text, start); }));
	if(wait) {
		join_writer();
	}
}

void stats_web_server::handle_post(socket_ptr socket, variant doc, const header_map &)
{
	send_msg(socket, "text/json", reply_text(answer_post(doc, is_loopback(socket))), "");
}

variant stats_web_server::answer_post(const variant &doc, bool local)
{
	try {
		// Lets a failed assertion below arrive as an exception that becomes the error reply.
		const assert_recover_scope recover;
		ASSERT_MSG(doc.is_map(), "REQUEST IS NOT A MAP");
		const variant type = doc["type"];
		ASSERT_MSG(type.is_string(), "REQUEST \"type\" IS NOT A STRING");
		if(type.as_string() == "stats") {
			tables_.process_stats_upload(doc);
			return server_documents::ok_reply();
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

// Everything is checked first, then the owner is saved, then the definitions file, and only then
// do the tables in memory change. A refusal or failed write on the way therefore leaves the
// definitions in use as they were.
variant stats_web_server::upload_definitions(const variant &doc, bool local)
{
	const variant module = doc["module"];
	ASSERT_MSG(module.is_string() && !module.as_string().empty(), "\"module\" IS NOT A MODULE ID");
	const std::string &id = module.as_string();
	const variant token = doc["token"];
	const bool owned = owners_.has_owner(id);
	// An owned module needs its token even from this machine; being local counts only while there
	// is no owner.
	ASSERT_MSG(!owned || (token.is_string() && owners_.check(id, token.as_string())), "STATS DEFINITIONS OF ", id,
	           " BELONG TO ANOTHER PUBLISHER: THEIR UPLOADS NEED ITS PUBLISHER TOKEN");
	ASSERT_MSG(owned || local, "THE FIRST STATS DEFINITIONS OF ", id, " ARE TAKEN ONLY FROM THIS MACHINE");

	const variant definition = doc["definition"];
	// Checked before any file is touched, so that a list that does not read can neither claim the
	// module nor reach the definitions file.
	stats_tables::check_table_definitions(definition);
	const variant documents = tables_.get_table_definitions().add_attr(module, definition);

	std::string new_token;
	if(!owned) {
		new_token = owners_.issue(id);
		if(!owners_.save()) {
			// Without this the module would stay owned in memory under a token that nobody was
			// given.
			owners_.forget(id);
			ASSERT_MSG(false, "COULD NOT WRITE ", OWNERS_FILE);
		}
	}
	if(!sys::write_file(DEFINITIONS_FILE, documents.write_json(true))) {
		// The client gets an error and no token, so the new ownership is withdrawn from memory and
		// file, and the module can be claimed again.
		if(!owned) {
			owners_.forget(id);
			if(!owners_.save()) {
				std::cerr << "COULD NOT PUT BACK " << OWNERS_FILE << "\n";
			}
		}
		ASSERT_MSG(false, "COULD NOT WRITE ", DEFINITIONS_FILE);
	}
	tables_.read_table_definitions(id, definition);

	variant reply = server_documents::ok_reply();
	// The only time the token is sent; later accepted uploads get the plain reply.
	if(!owned) {
		reply.add_attr(variant("token"), variant(new_token));
	}
	return reply;
}

// The path is ignored, and any "type" other than "status" is taken as a query. Failures are not
// caught here: the base class answers them with a 500.
void stats_web_server::handle_get(socket_ptr socket, const std::string &, const argument_map &args)
{
	variant reply;
	if(argument(args, "type") == "status") {
		variant_map_type status;
		for(const auto &entry : tables_.get_module_status()) {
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
	std::string data_file = stats_web_server::DATA_FILE;
	int port = service_ports::STATS_SERVER;
	std::string listen_address = "127.0.0.1";
};

// The options, or false after the line saying what is wrong.
bool read_options(const std::vector<std::string> &args, stats_server_options &options)
{
	for(size_t i = 0; i < args.size(); ++i) {
		const std::string &arg = args[i];
		// An option that takes a value steps `i` onto it, so it must not be the last argument. A
		// repeated option replaces the earlier value.
		const bool last = i + 1 == args.size();
		if(arg == "-p" || arg == "--port") {
			if(last) {
				std::cerr << "ERROR: " << arg << " specified without port\n";
				return false;
			}
			const std::string &value = args[++i];
			if(!service_ports::parse_port(value, options.port)) {
				std::cerr << "ERROR: PORT MUST LIE IN THE RANGE 1-65535: '" << value << "'\n";
				return false;
			}
		} else if(arg == "--file") {
			if(last) {
				std::cerr << "ERROR: " << arg << " specified without filename\n";
				return false;
			}
			options.data_file = args[++i];
			// A file named explicitly must exist, whereas the default one may be missing.
			if(!sys::file_exists(options.data_file)) {
				std::cerr << "COULD NOT OPEN " << options.data_file << "\n";
				return false;
			}
		} else if(arg == "--listen-address") {
			if(last) {
				std::cerr << "ERROR: " << arg << " specified without address\n";
				return false;
			}
			options.listen_address = args[++i];
		} else {
			std::cerr << "ERROR: UNRECOGNIZED ARGUMENT: '" << arg << "'\n";
			return false;
		}
	}
	return true;
}
} // namespace

// Runs the statistics server until SIGTERM or SIGINT, which write the data
// first: "-p N" or "--port N" (5000 by default), "--file F" (the data read
// at start; "stats-1.json" by default) and "--listen-address A" (loopback
// by default).
UTILITY(stats_server)
{
	const assert_recover_scope recover;
	stats_server_options options;
	ASSERT_MSG(read_options(args, options), "stats_server(): not started");
	// Only ever lowers the limit: a preference of 500000 stays, one of 5000000 becomes 1000000.
	preferences::set_max_value_size(std::min(preferences::max_value_size(), SERVER_MAX_VALUE_SIZE));

	boost::asio::io_context io_service;
	std::unique_ptr<stats_web_server> server;
	try {
		server.reset(new stats_web_server(io_service, options.port, options.listen_address, options.data_file));
	} catch(const boost::system::system_error &e) {
		ASSERT_MSG(false, "stats_server(): cannot listen on ", options.listen_address, " port ", options.port, ": ",
		           e.what());
	}
	boost::asio::signal_set signals(io_service, SIGINT, SIGTERM);
	// Waits for one signal only. The references stay valid because the io_context runs inside this
	// function.
	signals.async_wait([&](const boost::system::error_code &error, int signal) {
		if(error) {
			return;
		}
		std::cerr << "stats_server(): " << (signal == SIGINT ? "SIGINT" : "SIGTERM") << ": writing the data\n";
		// Waits for the worker, so the file is done before the service stops.
		server->write_data(true);
		io_service.stop();
	});
	std::cerr << "stats_server(): Serving on " << options.listen_address << " port " << options.port << "\n";
	// A normal return of run() ends the loop; a failed assertion that escapes a handler only
	// starts another round.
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
	// The server's timer and sockets belong to io_service, so it must go first; doing it here also
	// puts the last line after the writer is joined.
	server.reset();
	std::cerr << "stats_server(): stopped\n";
}
