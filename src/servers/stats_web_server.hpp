#pragma once
// The statistics server: it aggregates the play statistics that games upload
// by their modules' table definitions (servers/stats_tables) and answers
// queries, on HTTP:
//
//   POST {"type": "stats", ...the upload document...}      { "status": "ok" }
//   POST {"type": "upload_table_definitions", "module": ID, "definition":
//         [...], "token": TEXT}                             { "status": "ok" }
//   GET  ?type=status                  module id -> "OK" or its last failure
//   GET  ?version=V&module=M&module_version=MV&level=L    the types list
//
// Refused requests get {"status": "error", "message": ...}; so do uploads
// of modules without definitions. An upload may be at most
// `max_upload_bytes` long (413 otherwise). The files, in the working
// directory:
//   "stats-definitions.json"  module id -> definitions list, rewritten by
//                             every accepted definitions upload
//   "data/stats-server.json"  the definitions read at start when the first
//                             does not exist
//   "stats-owners.json"       the digest of each module's publisher token
//   the data documents and the journal of servers/stats_data_files
// An upload is in the journal before it is acknowledged. The data is
// written every WRITE_INTERVAL_S seconds (or sooner, once the journal holds
// JOURNAL_WRITE_BYTES), and when the server is asked to stop, whenever it
// changed: the server's thread takes a snapshot (no row copied) and a
// worker builds the text and writes the files, so requests wait only for
// the snapshot.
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
#include "net/web_server.hpp"
#include "servers/publisher_token.hpp"
#include "servers/stats_data_files.hpp"
#include "servers/stats_snapshot.hpp"
#include "servers/stats_tables.hpp"
#include "values/variant.hpp"

class stats_web_server : public http::web_server
{
public:
	static constexpr int WRITE_INTERVAL_S = 3600;
	static constexpr uint64_t JOURNAL_WRITE_BYTES = uint64_t(64) << 20;
	static constexpr size_t DEFAULT_MAX_UPLOAD_BYTES = size_t(2) << 20;
	static const char *const DEFINITIONS_FILE;
	static const char *const DEFAULT_DEFINITIONS_FILE;
	static const char *const OWNERS_FILE;

	// Reads the definitions and the data (from `data_file` when it is not
	// empty, else the newest whole data document), replays the journal, then
	// listens. A file that does not read fails an assertion naming it (an
	// older data document is read in place of a newest one that does not);
	// an address that cannot be listened on throws
	// boost::system::system_error.
	stats_web_server(boost::asio::io_context &io_service, int port, const std::string &listen_address,
	                 const std::string &data_file = "", const stats_tables::limits &limits = stats_tables::limits());
	// Waits for a data write still running.
	~stats_web_server() override;

	void handle_post(socket_ptr socket, variant doc, const header_map &headers) override;
	void handle_get(socket_ptr socket, const std::string &url, const argument_map &args) override;

	// The reply to a POST body from a client on this machine (`local`) or
	// elsewhere; never fails: a refused request gives the error reply.
	variant answer_post(const variant &doc, bool local);

	// Writes the data as it is now on a worker (waiting for an earlier write
	// first); `wait`: and waits for it.
	void write_data(bool wait);
	// The same, only when anything changed since the last write.
	void write_data_if_changed(bool wait);
	// Uploads longer than this (and below the body limit of every server)
	// are refused.
	void set_max_upload_bytes(size_t bytes);

	const stats_tables &tables() const { return tables_; }

private:
	void read_data();
	void heartbeat();
	variant upload_definitions(const variant &doc, bool local);
	variant upload_stats(const variant &doc);
	void join_writer();

	stats_tables tables_;
	stats_data_files::layout layout_;
	publisher_token::store owners_;
	boost::asio::steady_timer timer_;
	int nheartbeat_;
	std::unique_ptr<stats_data_files::journal> journal_;
	bool changed_ = false;
	// The data the writer writes; released on this thread once it is done.
	std::unique_ptr<stats_snapshot> snapshot_;
	std::atomic<bool> writing_{false};
	std::unique_ptr<threading::thread> writer_;
};
