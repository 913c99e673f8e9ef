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
// "message"). The folder holds:
//   "module-data.json"    the summary: module id -> summary record
//   ID + ".cfg"           the last accepted package of each module
//   ".glob/" + md5        the icons, named after the md5 of their bytes
//   "module-owners.json"  the digest of each module's publisher token
//   "module-raters.json"  who rated the current version of each module
// Every change reaches the disk before the reply: downloads and ratings as
// well as uploads, each file replaced whole through sys::write_file.
//
// Publishing: the first accepted upload of an id answers with a publisher
// token ("token"), which every later upload of that id must carry. An upload
// is checked whole (owner, id, version, package) before any file is
// written, and a failed write puts back the files already replaced, so a
// refused upload changes nothing. Ratings: one per module version and
// client address; a review is kept as its text alone, at most
// MAX_REVIEW_BYTES.

#include <map>
#include <set>
#include <string>

#include "net/publisher_token.hpp"
#include "net/web_server.hpp"
#include "values/variant.hpp"

class module_web_server : public http::web_server
{
public:
	static constexpr size_t MAX_REVIEW_BYTES = 2000;

	// Serves the folder `path` (created when missing; "" is the working
	// folder), reading what an earlier run left there. Files that cannot be
	// read as their documents fail an assertion naming them.
	module_web_server(const std::string &path, boost::asio::io_context &io_service, int port,
	                  const std::string &listen_address = "127.0.0.1");

	void handle_post(socket_ptr socket, variant doc, const header_map &headers) override;
	void handle_get(socket_ptr socket, const std::string &url, const argument_map &args) override;

	// The folder, ending in '/'.
	const std::string &path() const { return path_; }

private:
	// The reply document of a POST body from the address; the state and the
	// files change as the request says. Never fails: a refused request
	// gives the error reply.
	variant answer_post(const variant &doc, const std::string &address);
	variant upload(const variant &doc);
	variant rate(const variant &doc, const std::string &address);
	variant query_globs(const variant &doc) const;
	// The package text of a module, or false when the id is unsafe or has
	// no package.
	bool read_package(const std::string &id, std::string &text) const;
	void count_download(const std::string &id);

	std::string raters_text(const std::map<std::string, std::set<std::string>> &raters) const;

	std::string path_;
	// module id -> summary record.
	variant data_;
	publisher_token::store owners_;
	// module id -> digests of the addresses that rated its current version.
	std::map<std::string, std::set<std::string>> raters_;
	// The summary reply, made again only after a change.
	std::string summary_reply_;
};
