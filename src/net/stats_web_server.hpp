#pragma once
// The statistics server: it aggregates the play statistics that games upload
// by their modules' table definitions (net/stats_tables) and answers
// queries, on HTTP:
//
//   POST {"type": "stats", ...the upload document...}      { "status": "ok" }
//   POST {"type": "upload_table_definitions", "module": ID, "definition":
//         [...], "token": TEXT}                             { "status": "ok" }
//   GET  ?type=status                  module id -> "OK" or its last failure
//   GET  ?version=V&module=M&module_version=MV&level=L    the types list
//
// Refused requests get {"status": "error", "message": ...}. The files, in
// the working directory:
//   "stats-definitions.json"  module id -> definitions list, rewritten by
//                             every accepted definitions upload
//   "data/stats-server.json"  the definitions read at start when the first
//                             does not exist
//   "stats-owners.json"       the digest of each module's publisher token
//   "stats-1.json" .. "stats-5.json"  the aggregated data, newest first
// The data is written every WRITE_INTERVAL_S seconds and when the server is
// asked to stop; the text is made on the server's thread and the files are
// rotated and written on a worker, so requests wait only for the text.
//
// Publishing definitions: the first accepted definitions upload of a module
// id must come from this machine, and answers with a publisher token
// ("token") of this server; every later one must carry it, from wherever
// it comes. Tokens are kept only as digests and never logged.

#include <atomic>
#include <memory>
#include <string>

#include <boost/asio/steady_timer.hpp>

#include "core/thread.hpp"
#include "net/publisher_token.hpp"
#include "net/stats_tables.hpp"
#include "net/web_server.hpp"
#include "values/variant.hpp"

class stats_web_server : public http::web_server
{
public:
	static constexpr int WRITE_INTERVAL_S = 3600;
	static const char *const DEFINITIONS_FILE;
	static const char *const DEFAULT_DEFINITIONS_FILE;
	static const char *const OWNERS_FILE;
	// The newest data file.
	static const char *const DATA_FILE;

	// Reads the definitions and, when `data_file` exists, the data it
	// holds, then listens. A file that does not read fails an assertion
	// naming it; an address that cannot be listened on throws
	// boost::system::system_error.
	stats_web_server(boost::asio::io_context &io_service, int port, const std::string &listen_address,
	                 const std::string &data_file);
	// Waits for a data write still running.
	~stats_web_server() override;

	void handle_post(socket_ptr socket, variant doc, const header_map &headers) override;
	void handle_get(socket_ptr socket, const std::string &url, const argument_map &args) override;

	// The reply to a POST body from a client on this machine (`local`) or
	// elsewhere; never fails: a refused request gives the error reply.
	variant answer_post(const variant &doc, bool local);

	// Rotates the data files and writes the data as it is now, on a worker
	// (waiting for an earlier write first); `wait`: and waits for it.
	void write_data(bool wait);

	const stats_tables &tables() const { return tables_; }

private:
	void heartbeat();
	variant upload_definitions(const variant &doc, bool local);
	void join_writer();

	stats_tables tables_;
	publisher_token::store owners_;
	boost::asio::steady_timer timer_;
	int nheartbeat_;
	std::unique_ptr<threading::thread> writer_;
};
