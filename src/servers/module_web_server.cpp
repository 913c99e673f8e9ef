/*
 * Serves module packages over HTTP and keeps their summary, ratings, download counts and publisher
 * tokens in files under one folder. GET requests return the cached summary or a package; POST
 * requests rate a module, fetch globs or upload a package. An upload is checked on this thread,
 * has its package unpacked on a worker, and comes back through the io_context to be stored and
 * answered. Uploads and ratings build their new state aside, write it to disk and only then
 * replace the members, so memory and files agree after a failure. Download counts change in memory
 * first and are written later by a timer.
 */
#include "servers/module_web_server.hpp"

#include <cerrno>
#include <csignal>
#include <cstdint>
#include <iostream>
#include <memory>
#include <new>
#include <utility>
#include <vector>

#include <boost/asio/post.hpp>
#include <boost/asio/signal_set.hpp>
#include <boost/system/system_error.hpp>

#include "core/asserts.hpp"
#include "core/base64.hpp"
#include "core/filesystem.hpp"
#include "core/md5.hpp"
#include "core/module.hpp"
#include "core/preferences.hpp"
#include "core/service_ports.hpp"
#include "core/test_registry.hpp"
#include "net/listen_options.hpp"
#include "net/module_package.hpp"
#include "servers/server_documents.hpp"
#include "values/json_parser.hpp"
#include "values/variant_map_type.hpp"

namespace
{
const int BASE64_LINE = 64;
const char *const DATA_FILE = "module-data.json";
const char *const OWNERS_FILE = "module-owners.json";
const char *const RATERS_FILE = "module-raters.json";
const char *const GLOB_FOLDER = ".glob/";
// The keys a summary record copies from its package.
const char *const DESCRIPTION_KEYS[] = {"version", "name", "description", "author", "dependencies"};

// Makes the folder a prefix that file names can be appended to directly: "mods" becomes "mods/"
// and an empty path "./".
std::string folder_path(const std::string &path)
{
	if(path.empty()) {
		return "./";
	}
	return path.back() == '/' ? path : path + "/";
}

// A version is a list of ints, compared element by element.
bool is_version(const variant &v)
{
	// An empty list is refused, so a version has at least one number to compare.
	if(!v.is_list() || v.num_elements() == 0) {
		return false;
	}
	for(const variant &e : v.as_list()) {
		if(!e.is_int()) {
			return false;
		}
	}
	return true;
}

// Replaces the files in order. When one cannot be written, those already
// replaced get their old content back (or go, when they were new), and an
// assertion fails naming the file.
void write_files(const std::vector<std::pair<std::string, std::string>> &files)
{
	struct old_file {
		std::string path;
		bool existed;
		std::string contents;
	};
	std::vector<old_file> done;
	for(const auto &file : files) {
		old_file old{file.first, false, std::string()};
		// The old content is held in memory before the file is replaced, since it is the only
		// source for putting it back.
		old.existed = sys::read_file(file.first, old.contents);
		if(!sys::write_file(file.first, file.second)) {
			// Saved at once, because the file calls that put things back can change errno.
			const int error = errno;
			for(auto it = done.rbegin(); it != done.rend(); ++it) {
				// Runs from the newest replacement to the oldest: if the third file fails, the
				// second is put back and then the first. A file that did not exist before is
				// removed; a failure here is only reported, so the rest still get their turn.
				if(it->existed ? !sys::write_file(it->path, it->contents) : sys::remove_file(it->path) != 0) {
					std::cerr << "COULD NOT PUT BACK " << it->path << "\n";
				}
			}
			ASSERT_MSG(false, "FAILED TO WRITE FILE: ", file.first, ": ", error);
		}
		done.push_back(std::move(old));
	}
}

// A copy of the map with the key set; the map itself stays as it was.
variant with_key(variant map, const std::string &key, const variant &value)
{
	return map.add_attr(variant(key), value);
}
} // namespace

// path_ must be ready before owners_, whose file name is built from it.
module_web_server::module_web_server(const std::string &path, boost::asio::io_context &io_service, int port,
                                     const std::string &listen_address)
    : http::web_server(io_service, port, listen_address), path_(folder_path(path)), owners_(path_ + OWNERS_FILE),
      download_flush_(io_service), alive_(std::make_shared<char>(0)), workers_(1)
{
	data_ = server_documents::read_file_document(path_ + DATA_FILE);
	// A null document starts the server with an empty summary; any other document that is not a
	// map stops it.
	if(data_.is_null()) {
		data_ = variant(variant_map_type());
	}
	ASSERT_MSG(data_.is_map(), "COULD NOT READ ", path_, DATA_FILE, ": not a map");
	const variant raters = server_documents::read_file_document(path_ + RATERS_FILE);
	ASSERT_MSG(raters.is_null() || raters.is_map(), "COULD NOT READ ", path_, RATERS_FILE, ": not a map");
	if(raters.is_map()) {
		for(const auto &entry : raters.as_map()) {
			ASSERT_MSG(entry.first.is_string() && entry.second.is_list(), "COULD NOT READ ", path_, RATERS_FILE,
			           ": not a map of lists");
			// The lists become sets, so a rater listed twice counts once.
			for(const std::string &rater : entry.second.as_list_string()) {
				raters_[entry.first.as_string()].insert(rater);
			}
		}
	}
}

module_web_server::~module_web_server()
{
	// The order matters. Expiring the token first makes completions still queued in the io_context
	// skip this object. Joining then waits for a check that is already running, while stop() drops
	// those not yet started. The last flush runs with alive_ empty, so a failed write does not arm
	// the timer again.
	alive_.reset();
	workers_.stop();
	workers_.join();
	flush_downloads();
}

// Takes the map as an argument so that callers can write a changed copy before it replaces
// raters_.
std::string module_web_server::raters_text(const std::map<std::string, std::set<std::string>> &raters) const
{
	variant_map_type doc;
	for(const auto &entry : raters) {
		std::vector<variant> list;
		for(const std::string &rater : entry.second) {
			list.emplace_back(rater);
		}
		doc[variant(entry.first)] = variant(&list);
	}
	return variant(std::move(doc)).write_json(true);
}

void module_web_server::handle_get(socket_ptr socket, const std::string &url, const argument_map &args)
{
	std::cerr << "URL: (" << url << ")\n";
	if(url == "/get_summary") {
		// The text is built once and reused. Whatever changes data_ must clear it, as
		// count_download(), upload() and rate() do, or clients would keep getting the old summary.
		if(summary_reply_.empty()) {
			variant_map_type reply;
			reply[variant("status")] = variant("ok");
			reply[variant("summary")] = data_;
			summary_reply_ = variant(std::move(reply)).write_json(true);
		}
		send_msg(socket, "text/json", summary_reply_, "");
		return;
	}
	const auto id = args.find("module_id");
	if(url != "/download_module" || id == args.end()) {
		send_reply(socket, "404 Not Found", "text/json",
		           server_documents::error_reply("Unknown path").write_json(true));
		return;
	}
	std::string package;
	if(!read_package(id->second, package)) {
		send_msg(socket, "text/json", server_documents::error_reply("No such module").write_json(true), "");
		return;
	}
	// The stored package is already JSON text, so it is put into the reply as it stands, without
	// being parsed and written again.
	std::string reply = "{\n\"status\": \"ok\",\n\"module\": ";
	reply.reserve(reply.size() + package.size() + 2);
	reply += package;
	reply += "\n}";
	package = std::string();
	// Counted once the package has left, so the count's write does not
	// hold up the transfer, and a download that failed is not counted.
	const std::string module_id = id->second;
	send_msg(socket, "text/json", reply, "", [this, module_id](const boost::system::error_code &error) {
		if(!error) {
			count_download(module_id);
		}
	});
}

bool module_web_server::read_package(const std::string &id, std::string &text) const
{
	// The id becomes part of a file name, so it is checked before the path is built; an invalid id
	// and an unreadable file both give false.
	return module::is_valid_module_id(id) && sys::read_file(path_ + id + ".cfg", text);
}

void module_web_server::count_download(const std::string &id)
{
	// Points into data_, so the assignment below changes the summary in place. The lookup is
	// repeated here because the reply may finish long after the request came in.
	variant *entry = data_.get_attr_mutable(variant(id));
	if(!entry || !entry->is_map()) {
		return;
	}
	*entry = with_key(*entry, "num_downloads", variant((*entry)["num_downloads"].as_int() + 1));
	summary_reply_.clear();
	// The first unwritten download arms the timer and later ones just add to the count, so fifty
	// downloads within one interval cost one write.
	if(!downloads_unwritten_) {
		downloads_unwritten_ = true;
		arm_download_flush();
	}
}

void module_web_server::arm_download_flush()
{
	// Setting a new expiry cancels a wait still pending, whose handler then gets an error and does
	// nothing.
	download_flush_.expires_after(std::chrono::milliseconds(DOWNLOAD_FLUSH_MS));
	std::weak_ptr<char> alive = alive_;
	download_flush_.async_wait([this, alive](const boost::system::error_code &error) {
		// The handler can run after the server is gone, so the token is tested before any member
		// is touched.
		if(!error && !alive.expired()) {
			flush_downloads();
		}
	});
}

// Called by the timer, by the stop signal and by the destructor. The flag is cleared only after a
// successful write, so a failed one leaves the counts due.
void module_web_server::flush_downloads()
{
	if(!downloads_unwritten_) {
		return;
	}
	if(!sys::write_file(path_ + DATA_FILE, data_.write_json(true))) {
		// Kept in memory, and tried again in a second.
		std::cerr << "COULD NOT WRITE THE DOWNLOAD COUNTS TO " << path_ << DATA_FILE << "\n";
		if(alive_) {
			arm_download_flush();
		}
		return;
	}
	downloads_unwritten_ = false;
}

void module_web_server::handle_post(socket_ptr socket, variant doc, const header_map &)
{
	const bool local = from_this_machine(socket);
	if(doc.is_map() && doc["type"].is_string() && doc["type"].as_string() == "upload_module") {
		// An upload is answered later, from finish_upload(), or at once if its first checks fail;
		// the other messages are answered before this method returns.
		start_upload(socket, doc, local);
		return;
	}
	// With the error argument a peer that has already gone yields an empty address here instead of
	// an exception.
	boost::system::error_code error;
	const auto peer = socket->remote_endpoint(error);
	const std::string address = error ? std::string() : peer.address().to_string();
	send_msg(socket, "text/json", answer_post(doc, address).write_json(true), "");
}

variant module_web_server::answer_post(const variant &doc, const std::string &address)
{
	try {
		// Within this scope a failed assertion arrives as an exception, which the handler below
		// turns into an error reply, so a bad request does not end the service.
		const assert_recover_scope recover;
		ASSERT_MSG(doc.is_map(), "REQUEST IS NOT A MAP");
		const std::string &type = doc["type"].as_string();
		if(type == "query_globs") {
			return query_globs(doc);
		} else if(type == "rate") {
			return rate(doc, address);
		}
		ASSERT_MSG(false, "Unknown message type");
	} catch(const validation_failure_exception &e) {
		return server_documents::error_reply(e.msg);
	}
	return variant();
}

void module_web_server::start_upload(const socket_ptr &socket, const variant &doc, bool local)
{
	std::shared_ptr<module::package_check> check;
	pending_upload pending;
	try {
		const assert_recover_scope recover;
		pending = check_upload(doc, local);
		pending.socket = socket;
		check = std::make_shared<module::package_check>(pending.module);
	} catch(const validation_failure_exception &e) {
		send_msg(socket, "text/json", server_documents::error_reply(e.msg).write_json(true), "");
		return;
	}
	// The worker's completion carries this number rather than the upload itself, which stays in
	// pending_uploads_ on this thread.
	const int number = ++last_upload_number_;
	// The id is reserved before the work is posted, so a second upload of the same module is
	// refused until finish_upload() releases it. It must also be read before the next line moves
	// pending away.
	ids_being_checked_.insert(pending.id);
	pending_uploads_[number] = std::move(pending);
	// The worker sees only the check, which holds plain data: values and
	// their counts stay on this thread.
	std::weak_ptr<char> alive = alive_;
	// Taken out now so that the worker can post its result without touching the server object.
	boost::asio::io_context &service = io_service();
	boost::asio::post(workers_, [this, alive, number, check, &service]() {
		// Empty means the check passed; finish_upload() relies on that.
		std::string failure;
		try {
			const assert_recover_scope recover;
			check->run();
		} catch(const validation_failure_exception &e) {
			failure = e.msg;
		} catch(const std::bad_alloc &) {
			failure = "OUT OF MEMORY WHILE UNPACKING THE PACKAGE";
		}
		// Goes back to the io_context's thread, since storing the module changes data_, raters_
		// and owners_, which have no lock.
		boost::asio::post(service, [this, alive, number, failure]() {
			if(!alive.expired()) {
				finish_upload(number, failure);
			}
		});
	});
}

void module_web_server::finish_upload(int number, const std::string &failure)
{
	const auto found = pending_uploads_.find(number);
	if(found == pending_uploads_.end()) {
		return;
	}
	const pending_upload pending = std::move(found->second);
	// The slot and the id are released before the result is looked at, so a failed upload can be
	// tried again straight away. The entry is moved out first because erasing destroys it.
	pending_uploads_.erase(found);
	ids_being_checked_.erase(pending.id);
	variant reply;
	if(!failure.empty()) {
		reply = server_documents::error_reply(failure);
	} else {
		const auto start = std::chrono::steady_clock::now();
		try {
			const assert_recover_scope recover;
			reply = upload(pending);
		} catch(const validation_failure_exception &e) {
			reply = server_documents::error_reply(e.msg);
		}
		const auto ms =
		    std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - start).count();
		std::cerr << ("UPLOAD OF " + pending.id + " STORED IN " + std::to_string(ms) + "ms\n");
	}
	send_msg(pending.socket, "text/json", reply.write_json(true), "");
}

// Makes the cheap checks before any unpacking and changes nothing on the server. The ownership
// found here still holds when upload() runs, because the id is reserved in the meantime and only
// an upload issues a token.
module_web_server::pending_upload module_web_server::check_upload(const variant &doc, bool local) const
{
	const variant module = doc["module"];
	ASSERT_MSG(module.is_map(), "MODULE PACKAGE IS NOT A MAP");
	const variant id_value = module["id"];
	ASSERT_MSG(id_value.is_string() && module::is_valid_module_id(id_value.as_string()), "ILLEGAL MODULE ID");
	const std::string id = id_value.as_string();
	ASSERT_MSG(!ids_being_checked_.count(id), "AN UPLOAD OF ", id, " IS BEING CHECKED: TRY AGAIN IN A MOMENT");
	// Bounds the packages held in memory while they wait for the single worker thread.
	ASSERT_MSG(pending_uploads_.size() < MAX_UPLOADS_CHECKED, "THE SERVER IS CHECKING ", MAX_UPLOADS_CHECKED,
	           " UPLOADS: TRY AGAIN IN A MOMENT");

	// The token is never part of a message.
	const variant token = doc["token"];
	const bool owned = owners_.has_owner(id);
	ASSERT_MSG(!owned || (token.is_string() && owners_.check(id, token.as_string())), "MODULE ", id,
	           " BELONGS TO ANOTHER PUBLISHER: ITS UPLOADS NEED ITS PUBLISHER TOKEN");
	// Whoever uploads a module that has no owner yet becomes its owner: for
	// one already on the server that is whoever runs the server.
	const bool on_server = data_[id].is_map() || sys::file_exists(path_ + id + ".cfg");
	// A new id is open to anyone and an owned one needs its token, as checked above. A module
	// already stored without an owner can be claimed only from the server's own machine.
	ASSERT_MSG(owned || !on_server || local, "MODULE ", id,
	           " IS ON THE SERVER WITHOUT A PUBLISHER TOKEN: ITS FIRST TOKEN GOES ONLY TO AN UPLOAD FROM THIS MACHINE");

	const variant version = module["version"];
	ASSERT_MSG(is_version(version), "VERSION ", version.write_json_for_message(), " IS NOT A LIST OF INTEGERS");
	const variant old = data_[id];
	if(old.is_map()) {
		const variant old_version = old["version"];
		// Strictly newer: after [1, 2] a second [1, 2] is refused, while [1, 3] and [2, 0] pass.
		ASSERT_MSG(version > old_version, "VERSION ", version.write_json(true), " IS NOT NEWER THAN EXISTING VERSION ",
		           old_version.write_json(true));
	}
	const variant data_size = module["data_size"];
	const uint64_t limit = preferences::max_package_size();
	// The type is tested first, so the value is read as an int only when it is one, and the sign
	// before the conversion to unsigned.
	ASSERT_MSG(data_size.is_int() && data_size.as_int() >= 0 && uint64_t(data_size.as_int()) <= limit,
	           "MODULE PACKAGE DATA SIZE ", data_size.write_json_for_message(), " IS NOT A SIZE UP TO ", limit);
	const variant icon = module["icon"];
	ASSERT_MSG(icon.is_null() || icon.is_string(), "MODULE ICON IS NOT A BASE64 TEXT");

	pending_upload pending;
	pending.id = id;
	pending.module = module;
	pending.owned = owned;
	return pending;
}

variant module_web_server::upload(const pending_upload &pending)
{
	const std::string &id = pending.id;
	const variant &module = pending.module;
	const bool owned = pending.owned;
	std::vector<variant> history;
	// Read again rather than kept from check_upload(), because downloads and ratings may have
	// changed the entry while the package was being checked.
	const variant old = data_[id];
	if(old.is_map()) {
		if(old["previous_versions"].is_list()) {
			history = old["previous_versions"].as_list();
		}
		variant summary = old;
		// The entry loses its own history before it joins the list, which keeps the list flat: a
		// third upload stores [first, second], not a second that contains the first.
		history.push_back(summary.remove_attr(variant("previous_versions")));
	}

	variant_map_type record;
	for(const char *key : DESCRIPTION_KEYS) {
		record[variant(key)] = module[key];
	}
	record[variant("previous_versions")] = variant(&history);
	// Counts, ratings and reviews start afresh with each version; the old figures stay in the
	// history entry.
	record[variant("num_downloads")] = variant(0);
	record[variant("num_ratings")] = variant(0);
	record[variant("sum_ratings")] = variant(0);
	std::vector<variant> no_reviews;
	record[variant("reviews")] = variant(&no_reviews);

	std::vector<std::pair<std::string, std::string>> files;
	const variant icon = module["icon"];
	if(!icon.is_null()) {
		const std::string bytes = decode_base64(icon.as_string());
		// The file is named by the digest of its content, so modules with the same icon share one
		// file and an existing one need not be written.
		const std::string key = md5_hex_digest(bytes);
		record[variant("icon")] = variant(key);
		if(!sys::file_exists(path_ + GLOB_FOLDER + key)) {
			files.emplace_back(path_ + GLOB_FOLDER + key, bytes);
		}
	}
	files.emplace_back(path_ + id + ".cfg", module.write_json(true));

	std::string new_token;
	if(!owned) {
		// issue() changes owners_ in memory at once, so that text() includes the new token; this
		// is why a failed write must call forget().
		new_token = owners_.issue(id);
		files.emplace_back(owners_.path(), owners_.text());
	}
	std::map<std::string, std::set<std::string>> raters = raters_;
	// Dropping the module's raters lets the same addresses rate the new version. This works on a
	// copy, so raters_ is intact if the write fails.
	if(raters.erase(id)) {
		files.emplace_back(path_ + RATERS_FILE, raters_text(raters));
	}
	const variant data = with_key(data_, id, variant(std::move(record)));
	// The summary goes last, after the package and icon files it refers to.
	files.emplace_back(path_ + DATA_FILE, data.write_json(true));
	try {
		write_files(files);
	} catch(const validation_failure_exception &) {
		if(!owned) {
			owners_.forget(id);
		}
		throw;
	}

	data_ = data;
	// The file just written holds the latest counts too, so nothing is left to flush; a timer
	// still running finds the flag clear and returns.
	downloads_unwritten_ = false;
	raters_.swap(raters);
	summary_reply_.clear();
	variant reply = server_documents::ok_reply();
	// The token is returned only by the upload that made the sender the owner; the publisher needs
	// it for later versions.
	if(!owned) {
		reply = with_key(reply, "token", variant(new_token));
	}
	return reply;
}

variant module_web_server::rate(const variant &doc, const std::string &address)
{
	const std::string &id = doc["module_id"].as_string();
	const variant entry = data_[id];
	ASSERT_MSG(entry.is_map(), "UNKNOWN MODULE ID: ", id);
	const int rating = doc["rating"].as_int();
	ASSERT_MSG(rating >= 1 && rating <= 5, "ILLEGAL RATING");
	const variant review = doc["review"];
	ASSERT_MSG(review.is_null() || review.is_string(), "ILLEGAL REVIEW: NOT A TEXT");
	ASSERT_MSG(review.is_null() || review.as_string().size() <= MAX_REVIEW_BYTES, "ILLEGAL REVIEW: LONGER THAN ",
	           MAX_REVIEW_BYTES, " BYTES");
	// Only a hash of the address is stored, which is enough to recognise a second rating from it.
	const std::string rater = publisher_token::hash(address);
	const auto rated = raters_.find(id);
	ASSERT_MSG(rated == raters_.end() || !rated->second.count(rater), "MODULE ", id,
	           " IS ALREADY RATED FROM THIS ADDRESS");

	// The count and the sum are kept instead of an average: with 2 ratings summing to 7, a rating
	// of 4 gives 3 and 11.
	variant updated = with_key(entry, "num_ratings", variant(entry["num_ratings"].as_int() + 1));
	updated = with_key(updated, "sum_ratings", variant(entry["sum_ratings"].as_int() + rating));
	if(!review.is_null()) {
		std::vector<variant> reviews;
		if(entry["reviews"].is_list()) {
			reviews = entry["reviews"].as_list();
		}
		variant_map_type kept;
		kept[variant("review")] = review;
		reviews.emplace_back(std::move(kept));
		updated = with_key(updated, "reviews", variant(&reviews));
	}
	std::map<std::string, std::set<std::string>> raters = raters_;
	raters[id].insert(rater);
	const variant data = with_key(data_, id, updated);
	// Both files go through one call, so a rating is not recorded without its rater, nor a rater
	// without the rating.
	write_files({{path_ + RATERS_FILE, raters_text(raters)}, {path_ + DATA_FILE, data.write_json(true)}});

	data_ = data;
	downloads_unwritten_ = false;
	raters_.swap(raters);
	summary_reply_.clear();
	return server_documents::ok_reply();
}

variant module_web_server::query_globs(const variant &doc) const
{
	variant reply = server_documents::ok_reply();
	for(const std::string &key : doc["keys"].as_list_string()) {
		// Keys that are not valid glob keys are left out of the reply without an error, and no
		// path is built from them.
		if(module::is_glob_key(key)) {
			reply =
			    with_key(reply, key, variant(encode_base64(sys::read_file(path_ + GLOB_FOLDER + key), BASE64_LINE)));
		}
	}
	return reply;
}

namespace
{
struct module_server_options {
	std::string path = ".";
	int port = service_ports::MODULE_SERVER;
	std::string listen_address = "127.0.0.1";
};

module_server_options read_options(const std::vector<std::string> &args)
{
	module_server_options options;
	for(size_t i = 0; i < args.size(); ++i) {
		const std::string &arg = args[i];
		// The port and address options are tried first; whatever is not one of them must be
		// "--path".
		const listen_options::reading listen = listen_options::read(args, i, options.port, &options.listen_address);
		if(listen.option != listen_options::reading::none) {
			ASSERT_MSG(listen.has_value, "NEED ARGUMENT AFTER ", arg);
			ASSERT_MSG(listen.port_ok, "module_server(): Port must lie in the range 1-65535.");
			continue;
		}
		ASSERT_MSG(arg == "--path", "UNRECOGNIZED ARGUMENT: ", arg);
		ASSERT_MSG(i + 1 < args.size(), "NEED ARGUMENT AFTER ", arg);
		options.path = args[++i];
	}
	return options;
}
} // namespace

// Runs the module server until SIGTERM or SIGINT, which write the download
// counts first: "--path FOLDER"
// (the working folder by default), "-p N" or "--port N" (23456 by default)
// and "--listen-address A" (loopback by default).
UTILITY(module_server)
{
	const assert_recover_scope recover;
	const module_server_options options = read_options(args);
	boost::asio::io_context io_service;
	std::unique_ptr<module_web_server> server;
	try {
		// The constructor reads the data files and opens the port, so both kinds of failure
		// surface here and are reported with their cause.
		server.reset(new module_web_server(options.path, io_service, options.port, options.listen_address));
	} catch(const boost::system::system_error &e) {
		ASSERT_MSG(false, "module_server(): cannot listen on ", options.listen_address, " port ", options.port, ": ",
		           e.what());
	} catch(const json::parse_error &e) {
		ASSERT_MSG(false, "module_server(): ", e.error_message());
	}
	// A clean stop writes the download counts first.
	boost::asio::signal_set signals(io_service, SIGINT, SIGTERM);
	signals.async_wait([&](const boost::system::error_code &error, int signal) {
		if(error) {
			return;
		}
		std::cerr << "module_server(): " << (signal == SIGINT ? "SIGINT" : "SIGTERM") << ": writing the data\n";
		server->flush_downloads();
		// Makes run() return in the loop below, which then destroys the server and ends the
		// utility.
		io_service.stop();
	});
	std::cerr << "module_server(): Serving " << server->path() << " on " << options.listen_address << " port "
	          << options.port << "\n";
	for(;;) {
		try {
			// Returns normally once stopped. An assertion that escapes a handler leaves through
			// the catch instead, and the loop goes round to serve on.
			io_service.run();
			// Destroyed while io_service still exists, since the server's timer and sockets belong
			// to it.
			server.reset();
			std::cerr << "module_server(): stopped\n";
			return;
		} catch(const validation_failure_exception &) {
			// The message is written; the service runs on.
			std::cerr << "module_server(): a handler failed\n";
		}
		io_service.restart();
	}
}
