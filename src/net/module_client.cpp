/*
 * Runs one module server operation at a time as a small state machine. A public call sets state_
 * and sends a request; process() polls the connection, whose callbacks land in on_response or
 * on_error, and handle_reply then acts on the state the request was sent in. A summary that names
 * icons not yet on disk starts a second request before the first operation ends; otherwise a reply
 * returns the state to IDLE. Results and errors collect in values_ and module_info_, which
 * get_value exposes to scripts.
 */
#include "net/module_client.hpp"

#include <iostream>
#include <utility>
#include <vector>

#include "core/asserts.hpp"
#include "core/base64.hpp"
#include "core/filesystem.hpp"
#include "core/module.hpp"
#include "core/preferences.hpp"
#include "core/string_utils.hpp"
#include "net/module_package.hpp"
#include "values/json_parser.hpp"
#include "values/type_error.hpp"
#include "values/variant_map_type.hpp"

namespace module
{
// The key goes into the path unchecked, so it must have passed is_glob_key first, as the keys in
// take_summary and wanted_globs_ have.
std::string glob_image_path(const std::string &key)
{
	return preferences::user_data_path() + "/tmp_images/" + key + ".png";
}

client::client() : client(preferences::module_server_host(), preferences::module_server_port()) {}

client::client(const std::string &host, const std::string &port, boost::asio::io_context *service)
    : state_(IDLE), connection_(new http_client(host, port, -1, service))
{
	// Must come before get_status(), because the limit applies only to requests begun after it is
	// set.
	connection_->set_timeout_ms(REQUEST_TIMEOUT_MS);
	get_status();
}

client::~client()
{
	// Pending requests die with the connection, without a callback.
	connection_.reset();
}

bool client::process()
{
	if(state_ == IDLE) {
		return false;
	}
	// The connection may end the operation; it stays alive for the call.
	const http_client_ptr connection = connection_;
	connection->process();
	return true;
}

void client::send(const std::string &method_path, const std::string &body)
{
	// The callbacks hold a plain pointer to this client, so they must not outlive it; the
	// destructor drops the connection for that reason.
	connection_->send_request(
	    method_path, body, [this](const std::string &text) { on_response(text); },
	    [this](const std::string &message) { on_error(message); },
	    [this](int done, int total, bool response) { on_progress(done, total, response); });
}

void client::refuse(const std::string &message)
{
	std::cerr << "MODULE CLIENT: " << message << "\n";
	values_["error"] = variant(message);
	state_ = IDLE;
}

void client::get_status()
{
	values_.clear();
	state_ = GET_STATUS;
	send("GET /get_summary", "");
}

void client::install_module(const std::string &module_id)
{
	values_.clear();
	// Kept for the reply, where it is both the id the package must carry and the name of the
	// folder it is installed into.
	module_id_ = module_id;
	if(!is_valid_module_id(module_id)) {
		refuse("ILLEGAL MODULE ID: " + module_id);
		return;
	}
	state_ = INSTALL;
	send("GET /download_module?module_id=" + module_id, "");
}

void client::rate_module(const std::string &module_id, int rating, const std::string &review)
{
	if(!is_valid_module_id(module_id)) {
		refuse("ILLEGAL MODULE ID: " + module_id);
		return;
	}
	variant_map_type body;
	body[variant("type")] = variant("rate");
	body[variant("module_id")] = variant(module_id);
	body[variant("rating")] = variant(rating);
	if(!review.empty()) {
		body[variant("review")] = variant(review);
	}
	state_ = RATE;
	send("POST /rate_module", variant(std::move(body)).write_json(true));
}

void client::on_progress(int done, int total, bool response)
{
	if(!response) {
		return;
	}
	// Whole kilobytes, rounded down: 1535 bytes show as 1.
	values_["kbytes_transferred"] = variant(done / 1024);
	values_["kbytes_total"] = variant(total / 1024);
}

void client::on_error(const std::string &message)
{
	values_["error"] = variant(message);
	state_ = IDLE;
}

void client::on_response(const std::string &body)
{
	std::cerr << "GOT RESPONSE: " << printable_text(body, true) << "\n";
	// Remembered because handle_reply may move state_ on to QUERY_GLOBS.
	const int state = state_;
	bool chained = false;
	try {
		const assert_recover_scope recover;
		// If this throws, chained stays false, so the operation ends even when the state had
		// already changed.
		handle_reply(json::parse(body, json::JSON_PARSE_PLAIN));
		// Only a summary that names missing icons goes on to a second request.
		chained = state == GET_STATUS && state_ == QUERY_GLOBS;
	} catch(const json::parse_error &e) {
		fail_reply(e.error_message());
	} catch(const validation_failure_exception &e) {
		fail_reply(e.msg);
	} catch(const type_error &e) {
		fail_reply(e.message);
	}
	if(!chained) {
		state_ = IDLE;
	}
}

void client::fail_reply(const std::string &why)
{
	std::cerr << "MODULE CLIENT: " << why << "\n";
	// Scripts get this fixed text while the detailed reason goes only to the log; on_response
	// resets the state afterwards.
	values_["error"] = variant("Could not parse response");
}

void client::handle_reply(const variant &reply)
{
	ASSERT_MSG(reply.is_map(), "THE REPLY IS NOT A MAP");
	const variant status = reply["status"];
	if(!status.is_string() || status.as_string() != "ok") {
		values_["error"] = reply["message"];
		std::cerr << "SET ERROR: " << printable_text(reply.write_json(true), true) << "\n";
		return;
	}
	switch(state_) {
	case INSTALL: {
		const variant package = reply["module"];
		// Checked before anything is written, so a package of another module cannot replace this
		// one. The folder passed next needs its trailing slash, which install_package insists on.
		check_package_id(package, module_id_);
		install_package(package, preferences::dlc_path() + "/" + module_id_ + "/");
		break;
	}
	case GET_STATUS:
		take_summary(reply["summary"]);
		break;
	case QUERY_GLOBS:
		store_globs(reply);
		break;
	case RATE:
		break;
	default:
		ASSERT_MSG(false, "UNKNOWN MODULE CLIENT STATE");
	}
}

void client::take_summary(const variant &summary)
{
	ASSERT_MSG(summary.is_map(), "THE SUMMARY IS NOT A MAP");
	// Changes go into this copy while the loop walks the original; records without a usable icon
	// key stay in it as they came.
	variant info = summary;
	std::vector<variant> wanted;
	std::set<std::string> asked;
	for(const auto &entry : summary.as_map()) {
		if(!entry.second.is_map()) {
			continue;
		}
		const variant icon = entry.second["icon"];
		if(!icon.is_string() || !is_glob_key(icon.as_string())) {
			continue;
		}
		const std::string &key = icon.as_string();
		if(!sys::file_exists(glob_image_path(key))) {
			wanted.emplace_back(key);
			asked.insert(key);
		}
		variant record = entry.second;
		record.add_attr(variant("icon"), variant("#" + key + ".png"));
		info.add_attr(entry.first, record);
	}
	// Stored before the icons are requested, so the summary remains available if that second
	// request fails.
	module_info_ = info;
	if(wanted.empty()) {
		std::cerr << "FINISH GET. SET STATUS\n";
		return;
	}
	wanted_globs_ = std::move(asked);
	variant_map_type body;
	body[variant("type")] = variant("query_globs");
	body[variant("keys")] = variant(&wanted);
	// on_response sees this state after a summary and keeps the operation open instead of going
	// idle.
	state_ = QUERY_GLOBS;
	send("POST /query_globs", variant(std::move(body)).write_json(true));
}

void client::store_globs(const variant &reply) const
{
	for(const auto &entry : reply.as_map()) {
		// Only the icons asked for: a reply names no other file.
		if(!entry.first.is_string() || !wanted_globs_.count(entry.first.as_string()) || !entry.second.is_string()) {
			continue;
		}
		const std::string &key = entry.first.as_string();
		// A failed write is only logged: the remaining icons are still stored and no error is set.
		if(!sys::write_file(glob_image_path(key), decode_base64(entry.second.as_string()))) {
			std::cerr << "MODULE CLIENT: COULD NOT WRITE THE ICON " << key << "\n";
		}
	}
}

variant client::get_value(const std::string &key) const
{
	if(key == "is_complete") {
		return variant::from_bool(state_ == IDLE);
	} else if(key == "module_info") {
		return module_info_;
	} else if(key == "downloaded_modules") {
		std::vector<std::string> dirs;
		sys::list_directory(preferences::dlc_path(), nullptr, &dirs, 1);
		std::vector<variant> names;
		for(const std::string &dir : dirs) {
			names.emplace_back(dir);
		}
		return variant(&names);
	}
	const auto it = values_.find(key);
	return it == values_.end() ? variant() : it->second;
}
} // namespace module
