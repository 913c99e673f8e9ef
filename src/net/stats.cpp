#include "net/stats.hpp"

#include <algorithm>
#include <atomic>
#include <cctype>
#include <exception>
#include <functional>
#include <iostream>
#include <map>
#include <memory>
#include <ratio>
#include <thread>
#include <utility>

#include "core/asserts.hpp"
#include "core/core_services.hpp"
#include "core/filesystem.hpp"
#include "core/module.hpp"
#include "core/prediction.hpp"
#include "core/preferences.hpp"
#include "core/thread.hpp"
#include "net/http_client.hpp"
#include "values/checksum.hpp"

namespace
{
// How long a crash report waits for the upload thread before the process
// goes down regardless.
const uint32_t CRASH_UPLOAD_WAIT_MS = 5000;
// How long shutdown gives the upload queue in all before it drops what is
// left: a silent server must not hold the program's end.
const uint32_t SHUTDOWN_UPLOAD_WAIT_MS = 3000;
// An idle upload thread wakes this often even without a flush.
const uint32_t UPLOAD_IDLE_WAIT_MS = 600000;

enum class sending_state {
	// No upload thread has run yet: documents wait for one.
	UNDECIDED,
	// A thread has been started and has not yet read the settings.
	STARTING,
	SENDING,
	// Sending is off or the thread has ended: documents stay queued, unsent.
	OFF,
};

struct stats_state {
	// Guards every field below except upload_thread, which belongs to the
	// thread that constructs stats_manager.
	threading::mutex stats_mutex;
	threading::condition stats_condition;
	threading::condition ended_condition;

	std::map<std::string, std::vector<variant>> pending_stats;
	// (path suffix, document text)
	std::vector<std::pair<std::string, std::string>> upload_queue;
	bool upload_quit_requested = false;
	// Once quitting, the moment (steady clock ticks) after which nothing more
	// is sent; 0 for none. Read by the upload thread between polls.
	std::atomic<std::chrono::steady_clock::rep> quit_deadline{std::chrono::steady_clock::rep(0)};
	bool upload_thread_ended = false;
	sending_state sending = sending_state::UNDECIDED;
	std::thread::id upload_thread_id;

	std::unique_ptr<threading::thread> upload_thread;
};

stats_state &state()
{
	static stats_state s;
	return s;
}

// The current level says its id through core_services' current_level_id,
// which it sets while it is current.
std::string current_level_id()
{
	const auto &hook = core_services::instance().current_level_id;
	const std::string id = hook ? hook() : std::string();
	ASSERT_MSG(!id.empty(), "Tried to query current level when there is none");
	return id;
}

// The progress line both transfers print.
void report_progress(int sent, int total, bool)
{
	std::cerr << "SENT " << sent << "/" << total << "\n";
}

// True once a quit with a deadline was asked for and the deadline passed.
bool past_quit_deadline()
{
	const auto deadline = state().quit_deadline.load();
	return deadline != 0 && std::chrono::steady_clock::now().time_since_epoch().count() > deadline;
}

void set_quit_deadline(uint32_t ms)
{
	const auto at = std::chrono::steady_clock::now() + std::chrono::milliseconds(ms);
	state().quit_deadline = at.time_since_epoch().count();
}

// Polls a client of this thread's own until its request ends, or until
// `stop` says to (false: the request is then dropped with the client); a
// short sleep between polls keeps an idle wait off the processor.
bool run_until(http_client &client, const bool &finished, const std::function<bool()> &stop)
{
	while(!finished) {
		if(stop()) {
			return false;
		}
		client.process();
		if(!finished) {
			std::this_thread::sleep_for(std::chrono::milliseconds(1));
		}
	}
	return true;
}

// The statistics server answers an upload it took with {"status": "ok"},
// laid out as it likes; anything else is a refusal. Read without building
// values: those belong to the main thread.
bool is_accepted_reply(const std::string &reply)
{
	std::string compact;
	for(char c : reply) {
		if(c != ' ' && c != '\t' && c != '\r' && c != '\n') {
			compact += c;
		}
	}
	return compact == "{\"status\":\"ok\"}";
}

// A reply for the log: one line, cut short.
std::string one_line(std::string text)
{
	const size_t LIMIT = 300;
	if(text.size() > LIMIT) {
		text = text.substr(0, LIMIT) + "...";
	}
	std::replace_if(
	    text.begin(), text.end(), [](char c) { return c == '\n' || c == '\r'; }, ' ');
	return text;
}

void send_one_upload(const std::string &host, const std::string &port,
                     const std::pair<std::string, std::string> &document)
{
	bool finished = false;
	try {
		http_client client(host, port, -1);
		client.send_request(
		    "POST /cgi-bin/" + document.first, document.second,
		    [&](const std::string &response) {
			    if(is_accepted_reply(response)) {
				    std::cerr << "UPLOAD COMPLETE\n";
			    } else {
				    std::cerr << "UPLOAD FAILED: the server answered: " << one_line(response) << "\n";
			    }
			    finished = true;
		    },
		    [&](const std::string &error) {
			    std::cerr << "UPLOAD FAILED: " << error << "\n";
			    finished = true;
		    },
		    report_progress);
		if(!run_until(client, finished, past_quit_deadline)) {
			std::cerr << "UPLOAD ABANDONED AT SHUTDOWN: " << document.first << "\n";
		}
	} catch(const std::exception &e) {
		std::cerr << "UPLOAD FAILED: " << e.what() << "\n";
	}
}

void upload_stats_thread()
{
	stats_state &s = state();
	std::string host, port;
	bool on = false;
	{
		threading::lock l(s.stats_mutex);
		s.upload_thread_id = std::this_thread::get_id();
		host = preferences::stats_upload_host();
		port = preferences::stats_upload_port();
		on = preferences::send_stats() && !host.empty();
		s.sending = on ? sending_state::SENDING : sending_state::OFF;
	}

	for(;;) {
		std::vector<std::pair<std::string, std::string>> batch;
		{
			threading::lock l(s.stats_mutex);
			if(on && !s.upload_quit_requested && s.upload_queue.empty()) {
				s.stats_condition.wait_timeout(s.stats_mutex, UPLOAD_IDLE_WAIT_MS);
			}
			if(on && s.upload_quit_requested && !s.upload_queue.empty() && past_quit_deadline()) {
				std::cerr << "STATS: " << s.upload_queue.size() << " UPLOADS DROPPED AT SHUTDOWN\n";
				s.upload_queue.clear();
			}
			if(!on || (s.upload_quit_requested && s.upload_queue.empty())) {
				s.sending = sending_state::OFF;
				s.upload_thread_ended = true;
				s.ended_condition.notify_all();
				return;
			}
			batch.swap(s.upload_queue);
		}
		for(size_t i = 0; i != batch.size(); ++i) {
			if(past_quit_deadline()) {
				std::cerr << "STATS: " << batch.size() - i << " UPLOADS DROPPED AT SHUTDOWN\n";
				break;
			}
			send_one_upload(host, port, batch[i]);
		}
	}
}

// Queues the last document, then asks the upload thread to quit within
// `deadline_ms` and wakes it. The document goes first: a thread that finds
// the request with the queue empty ends at once, and what was queued after
// that would never be sent. Answers whether a sending thread other than
// this one may still be waited for.
bool ask_upload_quit(uint32_t deadline_ms)
{
	stats_state &s = state();
	prepare_stats_upload();
	threading::lock l(s.stats_mutex);
	s.upload_quit_requested = true;
	set_quit_deadline(deadline_ms);
	s.stats_condition.notify_one();
	// The upload thread cannot wait for itself.
	return (s.sending == sending_state::STARTING || s.sending == sending_state::SENDING) &&
	       s.upload_thread_id != std::this_thread::get_id();
}

// Everything flush_and_quit_stats does short of joining: asks the thread to
// quit within the shutdown deadline and wakes it. False when no thread runs.
bool request_upload_quit()
{
	if(!state().upload_thread) {
		return false;
	}
	ask_upload_quit(SHUTDOWN_UPLOAD_WAIT_MS);
	return true;
}

std::string without_user_data_path(std::string text)
{
	const std::string &path = preferences::user_data_path();
	if(path.empty()) {
		return text;
	}
	for(size_t pos = text.find(path); pos != std::string::npos; pos = text.find(path, pos)) {
		text.replace(pos, path.size(), "");
	}
	return text;
}

bool is_plain_file_name(const std::string &name)
{
	if(name.empty() || name == "." || name == "..") {
		return false;
	}
	for(char c : name) {
		const bool ok = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '.' ||
		                c == '_' || c == '-' || c == '+';
		if(!ok) {
			return false;
		}
	}
	return true;
}
} // namespace

// Runs on the failing thread just before the process aborts, so it waits a
// bounded time and never joins the thread it may be running on.
void record_crash(const std::string &level_id, const std::string &msg)
{
	variant_map_type record;
	record[variant("type")] = variant("crash");
	record[variant("msg")] = variant(msg);
	record_stats(variant(std::move(record)), level_id);

	// Nothing to wait for without a sending thread.
	if(!ask_upload_quit(CRASH_UPLOAD_WAIT_MS)) {
		return;
	}
	stats_state &s = state();

	const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(CRASH_UPLOAD_WAIT_MS);
	threading::lock l(s.stats_mutex);
	while(!s.upload_thread_ended) {
		const auto left =
		    std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now());
		if(left.count() <= 0) {
			std::cerr << "STATS UPLOAD DID NOT FINISH IN TIME\n";
			break;
		}
		s.ended_condition.wait_timeout(s.stats_mutex, static_cast<uint32_t>(left.count()));
	}
}

stats_entry::stats_entry(const std::string &type) : stats_entry(type, current_level_id()) {}

stats_entry::stats_entry(const std::string &type, const std::string &level_id) : level_id_(level_id)
{
	values_[variant("type")] = variant(type);
}

stats_entry::~stats_entry()
{
	record_stats(variant(std::move(values_)), level_id_);
}

stats_entry &stats_entry::set(const std::string &name, const variant &value)
{
	values_[variant(name)] = value;
	return *this;
}

stats_entry &stats_entry::add_player_pos(const point *midpoint)
{
	current_level_id();
	if(midpoint) {
		set("x", variant(midpoint->x));
		set("y", variant(midpoint->y));
	}
	return *this;
}

void record_stats(const variant &value, const std::string &level_id)
{
	if(prediction::predicting()) {
		return;
	}
	stats_state &s = state();
	threading::lock l(s.stats_mutex);
	s.pending_stats[level_id].push_back(value);
}

void record_stats(const variant &value)
{
	record_stats(value, current_level_id());
}

void prepare_stats_upload()
{
	stats_state &s = state();
	threading::lock l(s.stats_mutex);
	if(s.pending_stats.empty()) {
		return;
	}

	variant_map_type document;
	document[variant("type")] = variant("stats");
	document[variant("version")] = variant(preferences::version());
	document[variant("module")] = variant(module::get_module_name());
	document[variant("module_version")] = variant(module::get_module_version());
	document[variant("user_id")] = variant(preferences::get_unique_user_id());
	if(is_verified_session()) {
		document[variant("signature")] = variant(get_data_signature());
	}

	std::vector<variant> levels;
	for(auto &level : s.pending_stats) {
		variant_map_type entry;
		entry[variant("level")] = variant(level.first);
		entry[variant("stats")] = variant(&level.second);
		level.second.clear();
		levels.push_back(variant(std::move(entry)));
	}
	document[variant("levels")] = variant(&levels);
	s.upload_queue.emplace_back("upload-tarnwick", variant(std::move(document)).write_json(true));
}

void flush_stats()
{
	prepare_stats_upload();
	stats_state &s = state();
	threading::lock l(s.stats_mutex);
	s.stats_condition.notify_one();
}

void flush_and_quit_stats()
{
	stats_state &s = state();
	if(!request_upload_quit()) {
		return;
	}
	bool on_upload_thread = false;
	{
		threading::lock l(s.stats_mutex);
		on_upload_thread = s.upload_thread_id == std::this_thread::get_id();
	}
	if(on_upload_thread) {
		// A thread cannot wait for itself to end.
		return;
	}
	s.upload_thread.reset();
}

stats_manager::stats_manager()
{
	stats_state &s = state();
	if(s.upload_thread) {
		return;
	}
	{
		threading::lock l(s.stats_mutex);
		s.upload_quit_requested = false;
		s.quit_deadline = 0;
		s.upload_thread_ended = false;
		s.sending = sending_state::STARTING;
		s.upload_thread_id = std::thread::id();
	}
	s.upload_thread.reset(new threading::thread(upload_stats_thread));
}

stats_manager::~stats_manager()
{
	flush_and_quit_stats();
}

namespace
{
// One download, worked out on the thread that asks for it.
struct download_request {
	std::string host, port, path;
	// Where the reply goes; empty when the request cannot be made.
	std::string file;
};

// %XX for every byte but the letters, digits and "-._~" of a query value.
std::string query_value(const std::string &text)
{
	static const char *const HEX = "0123456789ABCDEF";
	std::string out;
	for(unsigned char c : text) {
		if(std::isalnum(c) || c == '-' || c == '.' || c == '_' || c == '~') {
			out += char(c);
		} else {
			out += '%';
			out += HEX[c >> 4];
			out += HEX[c & 15];
		}
	}
	return out;
}

download_request make_download_request(const std::string &level_id)
{
	download_request request;
	request.host = preferences::stats_download_host();
	if(request.host.empty()) {
		std::cerr << "DOWNLOAD ERROR: no statistics download host is set\n";
		return request;
	}
	const std::string name = level_id.substr(level_id.find_last_of('/') + 1);
	if(!is_plain_file_name(name)) {
		std::cerr << "DOWNLOAD ERROR: level id is not a plain file name: " << level_id << "\n";
		return request;
	}
	const std::string dir_path = preferences::user_data_path() + "stats/";
	const std::string dir = sys::get_dir(dir_path);
	if(dir.empty()) {
		std::cerr << "DOWNLOAD ERROR: cannot make the folder " << without_user_data_path(dir_path) << "\n";
		return request;
	}
	request.port = preferences::stats_download_port();
	request.path = preferences::stats_download_prefix() + name + "?module=" + query_value(module::get_module_name()) +
	               "&module_version=" + query_value(module::get_module_version()) + "&level=" + query_value(name);
	request.file = dir + "/" + name;
	return request;
}

// Runs the request on this thread; `stop` ends it early as a failure.
bool run_download(const download_request &request, const std::function<bool()> &stop)
{
	if(request.file.empty()) {
		return false;
	}
	bool finished = false, failed = false;
	try {
		http_client client(request.host, request.port, -1);
		client.send_request(
		    "GET " + request.path, "",
		    [&](const std::string &response) {
			    finished = true;
			    if(!sys::write_file(request.file, response)) {
				    std::cerr << "DOWNLOAD ERROR: cannot write the statistics of "
				              << request.file.substr(request.file.rfind('/') + 1) << "\n";
				    failed = true;
				    return;
			    }
			    std::cerr << "DOWNLOAD COMPLETE\n";
		    },
		    [&](const std::string &error) {
			    std::cerr << "DOWNLOAD ERROR: " << error << "\n";
			    finished = failed = true;
		    },
		    report_progress);
		const auto deadline =
		    std::chrono::steady_clock::now() + std::chrono::milliseconds(stats_download::DOWNLOAD_WAIT_MS);
		if(!run_until(client, finished, [&] { return stop() || std::chrono::steady_clock::now() > deadline; })) {
			std::cerr << "DOWNLOAD ERROR: no answer within " << stats_download::DOWNLOAD_WAIT_MS << " ms, or stopped\n";
			failed = true;
		}
	} catch(const std::exception &e) {
		std::cerr << "DOWNLOAD ERROR: " << e.what() << "\n";
		failed = true;
	}
	return !failed;
}
} // namespace

bool download_stats(const std::string &level_id)
{
	return run_download(make_download_request(level_id), [] { return false; });
}

stats_download::stats_download(const std::string &level_id)
{
	const download_request request = make_download_request(level_id);
	worker_.reset(new threading::thread([this, request] {
		succeeded_ = run_download(request, [this] { return cancelled_.load(); });
		finished_ = true;
	}));
	if(!worker_->joinable()) {
		finished_ = true;
	}
}

stats_download::~stats_download()
{
	cancelled_ = true;
	worker_.reset();
}

std::vector<std::string> take_stats_uploads()
{
	stats_state &s = state();
	std::vector<std::pair<std::string, std::string>> queue;
	{
		threading::lock l(s.stats_mutex);
		queue.swap(s.upload_queue);
	}
	std::vector<std::string> documents;
	for(auto &entry : queue) {
		documents.push_back(std::move(entry.second));
	}
	return documents;
}
