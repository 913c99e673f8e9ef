/*
 * Runs the command-line utilities that talk to the module and statistics servers. They share one
 * course: the arguments become an options value, transfer sends the request, accepted_reply judges
 * the answer, and only then is a result printed or installed. Each body runs inside
 * run_client_utility, so a step at any depth can fail an assertion and still end as one error line
 * with status 1. Both uploads look up and store publisher tokens under the same kind, host, port
 * and module id, so a token kept by one run is found by the next.
 */
#include "net/module_utilities.hpp"

#include <exception>
#include <functional>
#include <iostream>
#include <new>
#include <thread>
#include <utility>

#include "core/asserts.hpp"
#include "core/filesystem.hpp"
#include "core/module.hpp"
#include "core/preferences.hpp"
#include "core/service_ports.hpp"
#include "core/string_utils.hpp"
#include "core/test_registry.hpp"
#include "net/held_tokens.hpp"
#include "net/http_client.hpp"
#include "net/listen_options.hpp"
#include "net/module_package.hpp"
#include "values/json_file.hpp"
#include "values/json_parser.hpp"
#include "values/variant.hpp"
#include "values/variant_map_type.hpp"

namespace module_utilities
{
namespace
{
// How long the wait outlasts the request's own time limit before it gives
// up by itself.
const int WAIT_MARGIN_MS = 2000;
// Between two polls of a transfer.
const std::chrono::milliseconds POLL_PAUSE(2);

// Explicit ASCII ranges keep the answer independent of the locale. Since ':', '/' and blanks are
// refused, a host cannot bring a port or a path along with it.
bool is_host_char(char c)
{
	return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '.' || c == '-' ||
	       c == '_';
}

server default_module_server()
{
	return server{preferences::module_server_host(), preferences::module_server_port()};
}

// The value after the option at i, which it moves past.
const std::string &option_value(const std::vector<std::string> &args, size_t &i)
{
	// Checked before i moves, so the message still names the option and an option given as the
	// last word never reads past the end.
	ASSERT_MSG(i + 1 < args.size(), "NEED ARGUMENT AFTER ", args[i]);
	return args[++i];
}

bool is_option(const std::string &arg)
{
	return !arg.empty() && arg[0] == '-';
}

// "--server HOST", "-p PORT" or "--port PORT" at i, which it moves past;
// false for any other word. The port is checked with the host once the
// whole command line is read.
bool take_server_option(const std::vector<std::string> &args, size_t &i, server &to)
{
	if(args[i] == "--server") {
		to.host = option_value(args, i);
		return true;
	}
	int port = 0;
	// Once a value was read, i stands on it, so args[i] below is the port text. That text is what
	// is kept; the number in `port` is dropped, and check_server parses the text again.
	const listen_options::reading read = listen_options::read(args, i, port, nullptr);
	if(read.option == listen_options::reading::none) {
		return false;
	}
	ASSERT_MSG(read.has_value, "NEED ARGUMENT AFTER ", args[i]);
	to.port = args[i];
	return true;
}

// The module id of an upload utility: the one argument that is no option.
void take_module_id(options &result, const std::string &arg, bool &have_id)
{
	// have_id makes a second id an error instead of letting it replace the first.
	ASSERT_MSG(!have_id && !is_option(arg), "UNRECOGNIZED ARGUMENT: ", arg);
	ASSERT_MSG(module::is_valid_module_id(arg), "ILLEGAL ARGUMENT: ", arg);
	result.module_id = arg;
	have_id = true;
}

// The reply document when it is a map whose "status" is "ok"; otherwise an
// assertion begins with `refusal` and shows the reply's "message" as JSON,
// or says the reply is malformed.
variant accepted_reply(const std::string &text, const char *refusal)
{
	variant reply;
	try {
		reply = json::parse(text, json::JSON_PARSE_PLAIN);
	} catch(const json::parse_error &e) {
		// The assertion leaves by exception under run_client_utility, so an unparsed reply never
		// reaches the checks below.
		ASSERT_MSG(false, refusal, "MALFORMED REPLY: NO DOCUMENT: ", e.error_message());
	}
	ASSERT_MSG(reply.is_map(), refusal, "MALFORMED REPLY: NO MAP: ", text.substr(0, 200));
	const variant status = reply["status"];
	ASSERT_MSG(status.is_string(), refusal, "MALFORMED REPLY: NO \"status\": ", text.substr(0, 200));
	if(status.as_string() != "ok") {
		// Written as JSON, the message can be shown whatever type the server gave it.
		ASSERT_MSG(false, refusal, reply["message"].write_json(true));
	}
	return reply;
}

// Prints the reply of an upload and keeps the token it may hold for that
// server; an upload that failed or was refused ends the utility before
// anything is printed.
void finish_upload(const transfer_result &result, const char *kind, const options &o)
{
	ASSERT_MSG(result.ok, "UPLOAD FAILED: ", result.text);
	const variant reply = accepted_reply(result.text, "UPLOAD REFUSED: ");
	// printable_reply goes first because it must parse the reply as it came and find the token in
	// it; printable_text then works on the masked text.
	std::cout << "UPLOAD COMPLETE " << printable_text(printable_reply(result.text), true) << std::endl;
	const variant token = reply["token"];
	// A reply without a token is a normal success: there is nothing new to keep.
	if(!token.is_string()) {
		return;
	}
	if(held_tokens::keep(kind, o.to.host, o.to.port, o.module_id, token.as_string())) {
		std::cerr << "PUBLISHER TOKEN OF " << o.module_id << " STORED IN " << held_tokens::path() << "\n";
		return;
	}
	// Without it the module could never be published here again: the
	// user gets it once, as the utility's result.
	std::cout << "COULD NOT STORE THE PUBLISHER TOKEN IN " << held_tokens::path() << "; KEEP IT FOR LATER UPLOADS OF "
	          << o.module_id << ": " << token.as_string() << std::endl;
	// The upload itself went through, but the utility still ends with status 1, so a calling
	// script notices that the token needs attention.
	ASSERT_MSG(false, "COULD NOT STORE THE PUBLISHER TOKEN IN ", held_tokens::path());
}

// The upload body with the token held for that server, when there is one.
std::string upload_body(variant_map_type body, const char *kind, const options &o)
{
	// An empty result means that no token is held, and the body then goes out with no "token" key
	// at all, as on a first upload.
	const std::string token = held_tokens::find(kind, o.to.host, o.to.port, o.module_id);
	if(!token.empty()) {
		body[variant("token")] = variant(token);
	}
	return variant(std::move(body)).write_json(true);
}
} // namespace

void check_server(const server &s)
{
	// An empty host has no character for the loop to refuse, so it is ruled out here.
	bool host_ok = !s.host.empty();
	for(char c : s.host) {
		host_ok = host_ok && is_host_char(c);
	}
	int port = 0;
	const bool port_ok = service_ports::parse_port(s.port, port);
	ASSERT_MSG(host_ok && port_ok, "ILLEGAL SERVER: HOST '", s.host, "' PORT '", s.port, "'");
}

server parse_server_url(const std::string &url)
{
	const preferences::url_info info = preferences::parse_url(url);
	const server result{info.host, info.port};
	check_server(result);
	return result;
}

options read_list_arguments(const std::vector<std::string> &args)
{
	// A URL given with "--server" replaces both host and port of this default, unlike the publish
	// and install form, where "--server" sets the host alone and the port stays until "-p" changes
	// it.
	options result{default_module_server(), std::string()};
	for(size_t i = 0; i < args.size(); ++i) {
		ASSERT_MSG(args[i] == "--server", "UNRECOGNIZED ARGUMENT: ", args[i]);
		result.to = parse_server_url(option_value(args, i));
	}
	// Needed for the default server, which has not been through parse_server_url.
	check_server(result.to);
	return result;
}

options read_publish_arguments(const std::vector<std::string> &args)
{
	options result{default_module_server(), std::string()};
	bool have_id = false;
	for(size_t i = 0; i < args.size(); ++i) {
		const std::string &arg = args[i];
		if(!take_server_option(args, i, result.to)) {
			take_module_id(result, arg, have_id);
		}
	}
	// Tested after the loop because options may stand before or after the id.
	ASSERT_MSG(have_id, "MUST SPECIFY MODULE ID");
	check_server(result.to);
	return result;
}

options read_install_arguments(const std::vector<std::string> &args)
{
	options result{default_module_server(), std::string()};
	for(size_t i = 0; i < args.size(); ++i) {
		const std::string &arg = args[i];
		if(!take_server_option(args, i, result.to)) {
			// An empty word is no option to is_option, so it is refused separately; the quotes
			// make it visible in the message.
			ASSERT_MSG(!arg.empty() && !is_option(arg), "UNRECOGNIZED ARGUMENT: '", arg, "'");
			result.module_id = arg;
		}
	}
	ASSERT_MSG(!result.module_id.empty(), "MUST SPECIFY MODULE ID");
	ASSERT_MSG(module::is_valid_module_id(result.module_id), "ILLEGAL ARGUMENT: ", result.module_id);
	check_server(result.to);
	return result;
}

options read_publish_stats_arguments(const std::vector<std::string> &args)
{
	options result{server{preferences::stats_upload_host(), preferences::stats_upload_port()}, std::string()};
	bool have_id = false;
	for(size_t i = 0; i < args.size(); ++i) {
		if(args[i] == "--server") {
			result.to = parse_server_url(option_value(args, i));
		} else {
			take_module_id(result, args[i], have_id);
		}
	}
	ASSERT_MSG(have_id, "MUST SPECIFY MODULE ID");
	// Comes before check_server so that an unset statistics host gets its own explanation instead
	// of "ILLEGAL SERVER".
	ASSERT_MSG(!result.to.host.empty(), "NO STATISTICS SERVER: THE STATISTICS UPLOAD HOST IS NOT SET; GIVE --server");
	check_server(result.to);
	return result;
}

transfer_result transfer(const server &to, const std::string &method_path, const std::string &body, int timeout_ms)
{
	// The callbacks write to these two locals by reference. They are declared before the client
	// and so outlive it.
	bool done = false;
	transfer_result result{false, std::string()};
	const http_client_ptr client(new http_client(to.host, to.port, -1, nullptr));
	client->set_timeout_ms(timeout_ms);
	client->send_request(
	    method_path, body,
	    [&](const std::string &reply) {
		    result = transfer_result{true, reply};
		    done = true;
	    },
	    [&](const std::string &error) {
		    result = transfer_result{false, error};
		    done = true;
	    },
	    [](int so_far, int total, bool response) {
		    std::cerr << (response ? "RECEIVED " : "SENT ") << so_far << "/" << total << "\n";
	    });
	// With the default limit of 30000 ms the loop gives up after 32 seconds, which leaves the
	// client time to report its own timeout through the error callback first.
	const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeout_ms + WAIT_MARGIN_MS);
	while(!done) {
		client->process();
		// Looking again right after process() lets a reply that arrived in the last poll win over
		// the deadline, and saves a pause.
		if(done) {
			break;
		}
		if(std::chrono::steady_clock::now() > deadline) {
			result = transfer_result{false, "NO REPLY FROM " + to.host + ":" + to.port + " WITHIN " +
			                                    std::to_string(timeout_ms / 1000) + " SECONDS"};
			break;
		}
		std::this_thread::sleep_for(POLL_PAUSE);
	}
	return result;
}

std::string printable_reply(const std::string &reply)
{
	variant doc;
	try {
		doc = json::parse(reply, json::JSON_PARSE_PLAIN);
	} catch(const json::parse_error &) {
		return reply;
	}
	// An empty token must not reach the loop below: it would be found at every position, and the
	// replacing would never end.
	if(!doc.is_map() || !doc["token"].is_string() || doc["token"].as_string().empty()) {
		return reply;
	}
	const std::string token = doc["token"].as_string();
	// The mask goes into the raw text, not into doc, so the rest of the reply is printed as the
	// server wrote it.
	std::string text = reply;
	for(size_t at = text.find(token); at != std::string::npos; at = text.find(token, at)) {
		text.replace(at, token.size(), "(stored)");
	}
	return text;
}

void run_client_utility(const std::function<void()> &work)
{
	std::string failure;
	try {
		// Both scopes end with the try block, so they are gone before the failure is reported.
		const assert_recover_scope recover;
		const assert_quiet_scope quiet;
		work();
		return;
	} catch(const validation_failure_exception &e) {
		failure = readable_failure(e.msg);
	} catch(const std::bad_alloc &) {
		failure = "OUT OF MEMORY";
	} catch(const std::exception &e) {
		failure = e.what();
	}
	// Flushed first so that results already printed come before the error line when both streams
	// go to one terminal.
	std::cout << std::flush;
	std::cerr << "ERROR: " << printable_text(failure) << std::endl;
	// Thrown after the handlers, so none of them can catch it.
	throw test::utility_failure{1};
}

UTILITY(publish_module)
{
	run_client_utility([&] {
		const options o = read_publish_arguments(args);
		variant_map_type body;
		body[variant("type")] = variant("upload_module");
		// A folder that cannot be packed fails here, before anything is sent.
		body[variant("module")] = module::build_package(o.module_id);
		const std::string text = upload_body(std::move(body), held_tokens::MODULE_SERVER, o);
		finish_upload(transfer(o.to, "POST /module_upload", text), held_tokens::MODULE_SERVER, o);
	});
}

UTILITY(install_module)
{
	run_client_utility([&] {
		const options o = read_install_arguments(args);
		// The id goes into the query unescaped; read_install_arguments has already held it to the
		// module id rule.
		const transfer_result result = transfer(o.to, "GET /download_module?module_id=" + o.module_id, "");
		ASSERT_MSG(result.ok, "COULD NOT DOWNLOAD MODULE FROM ", o.to.host, ":", o.to.port, ": ", result.text);
		const variant reply = accepted_reply(result.text, "COULD NOT DOWNLOAD MODULE: ");
		const variant package = reply["module"];
		// The folder below is named after the id asked for, not the one in the package, so the two
		// must agree before anything is written.
		module::check_package_id(package, o.module_id);
		const std::string folder = preferences::dlc_path() + "/" + o.module_id + "/";
		module::install_package(package, folder);
		std::cout << "INSTALLED " << o.module_id << " IN " << folder << std::endl;
	});
}

UTILITY(publish_module_stats)
{
	run_client_utility([&] {
		const options o = read_publish_stats_arguments(args);
		const std::string file = "modules/" + o.module_id + "/stats-server.json";
		ASSERT_MSG(sys::file_exists(file), "DID NOT FIND STATS FILE DEFINITION AT ", file);
		variant definition;
		try {
			// The author's local file is parsed with preprocessing, whereas server replies are
			// parsed plain.
			definition = json::parse_from_resolved_file(file, json::JSON_PARSE_PREPROCESS);
		} catch(const json::parse_error &e) {
			ASSERT_MSG(false, "COULD NOT READ ", file, ": ", e.error_message());
		}
		variant_map_type body;
		body[variant("type")] = variant("upload_table_definitions");
		body[variant("module")] = variant(o.module_id);
		body[variant("definition")] = definition;
		const std::string text = upload_body(std::move(body), held_tokens::STATS_SERVER, o);
		finish_upload(transfer(o.to, "POST /stats", text), held_tokens::STATS_SERVER, o);
	});
}

UTILITY(list_modules)
{
	run_client_utility([&] {
		const options o = read_list_arguments(args);
		const transfer_result result = transfer(o.to, "GET /get_summary", "");
		ASSERT_MSG(result.ok, "COULD NOT LIST MODULES FROM ", o.to.host, ":", o.to.port, ": ", result.text);
		const variant reply = accepted_reply(result.text, "COULD NOT LIST MODULES: ");
		// Checked before printing, so a malformed reply leaves nothing on standard output.
		ASSERT_MSG(reply["summary"].is_map(), "COULD NOT LIST MODULES: MALFORMED REPLY: NO \"summary\" MAP");
		std::cout << "RESPONSE:\n\n" << printable_text(result.text, true) << std::flush;
	});
}
} // namespace module_utilities
