#pragma once
// The module server: it keeps the published module packages in one folder,
// with a summary of them, and answers the module server protocol on HTTP.
//
//   GET  /get_summary                   {"status": "ok", "summary": ...}
//   GET  /download_module?module_id=ID  {"status": "ok", "module": package}
//   POST {"type": "query_globs", "keys": [...]}       the icons asked for
//   POST {"type": "rate", "module_id": ID, "rating": 1-5, "review": text}
//   POST {"type": "upload_module", "module": package, "token": text}
//
// Every reply is one JSON document with "status" "ok" or "error" (and then
// "message"); a GET of any other path (or of "/download_module" without
// its id) answers 404 with the error "Unknown path". The folder holds:
//   "module-data.json"    the summary: module id -> summary record
//   ID + ".cfg"           the last accepted package of each module
//   ".glob/" + md5        the icons, named after the md5 of their bytes
//   "module-owners.json"  the digest of each module's publisher token
//   "module-raters.json"  who rated the current version of each module
// Uploads and ratings reach the disk before the reply, each file replaced
// whole through sys::write_file. Downloads are counted in memory and
// written at most once a second (DOWNLOAD_FLUSH_MS), and by flush_downloads
// and the destructor: a clean stop loses none, a killed server at most the
// last second's.
//
// Publishing: the first accepted upload of an id answers with a publisher
// token ("token"), which every later upload of that id must carry. A module
// that is on the server's disk without a token (published before tokens,
// or its owners file lost) takes its first token only from an upload from
// this machine. An upload is checked whole (owner, id, version, package)
// before any file is written, and a failed write puts back the files
// already replaced, so a refused upload changes nothing. The costly part
// of the check (unpacking and hashing the package) runs on a worker
// thread while the server goes on serving; at most MAX_UPLOADS_CHECKED
// uploads are checked at once, one per module. Ratings: one per module
// version and client address; a review is kept as its text alone, at most
// MAX_REVIEW_BYTES.

#include <map>
#include <memory>
#include <set>
#include <string>

#include <boost/asio/steady_timer.hpp>
#include <boost/asio/thread_pool.hpp>

#include "net/web_server.hpp"
#include "servers/publisher_token.hpp"
#include "values/variant.hpp"

class module_web_server : public http::web_server
{
public:
	static constexpr size_t MAX_REVIEW_BYTES = 2000;
	static constexpr size_t MAX_UPLOADS_CHECKED = 4;
	static constexpr int DOWNLOAD_FLUSH_MS = 1000;

	// Serves the folder `path` (created when missing; "" is the working
	// folder), reading what an earlier run left there. Files that cannot be
	// read as their documents fail an assertion naming them.
	module_web_server(const std::string &path, boost::asio::io_context &io_service, int port,
	                  const std::string &listen_address = "127.0.0.1");
	// Writes the download counts not yet written; waits for the uploads
	// being checked, which are then dropped unanswered.
	~module_web_server() override;

	// Writes the download counts not yet written (the signal handlers of
	// the utility call it before the server stops).
	void flush_downloads();

	void handle_post(socket_ptr socket, variant doc, const header_map &headers) override;
	void handle_get(socket_ptr socket, const std::string &url, const argument_map &args) override;

	// The folder, ending in '/'.
	const std::string &path() const { return path_; }

private:
	// An upload whose package is being unpacked on the worker.
	struct pending_upload {
		socket_ptr socket;
		std::string id;
		variant module;
		bool owned = false;
	};

	// The reply document of a POST body from the address; the state and the
	// files change as the request says. Never fails: a refused request
	// gives the error reply.
	variant answer_post(const variant &doc, const std::string &address);
	// Checks an upload as far as reading it costs, then has the worker
	// unpack it; the reply follows from finish_upload.
	void start_upload(const socket_ptr &socket, const variant &doc, bool from_this_machine);
	pending_upload check_upload(const variant &doc, bool from_this_machine) const;
	void finish_upload(int number, const std::string &failure);
	variant upload(const pending_upload &pending);
	variant rate(const variant &doc, const std::string &address);
	variant query_globs(const variant &doc) const;
	// The package text of a module, or false when the id is unsafe or has
	// no package.
	bool read_package(const std::string &id, std::string &text) const;
	void count_download(const std::string &id);
	void arm_download_flush();

	std::string raters_text(const std::map<std::string, std::set<std::string>> &raters) const;

	std::string path_;
	// module id -> summary record.
	variant data_;
	publisher_token::store owners_;
	// module id -> digests of the addresses that rated its current version.
	std::map<std::string, std::set<std::string>> raters_;
	// The summary reply, made again only after a change.
	std::string summary_reply_;
	// Download counts in data_ that the data file does not hold yet.
	bool downloads_unwritten_ = false;
	boost::asio::steady_timer download_flush_;
	// Uploads being checked, by number, and the ids they are of.
	std::map<int, pending_upload> pending_uploads_;
	std::set<std::string> ids_being_checked_;
	int last_upload_number_ = 0;
	// Completions hold a weak share: they find it expired once the server is gone.
	std::shared_ptr<char> alive_;
	boost::asio::thread_pool workers_;
};
