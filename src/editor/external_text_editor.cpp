#include "editor/external_text_editor.hpp"

#include <algorithm>
#include <cctype>
#include <filesystem>
#include <iostream>
#include <map>
#include <random>
#include <set>
#include <sstream>
#include <system_error>
#include <utility>

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <time.h>
#include <unistd.h>

#include <SDL.h>

#include "core/asserts.hpp"
#include "core/debug_console.hpp"
#include "core/thread.hpp"
#include "objects/custom_object_type.hpp"
#include "values/json_file.hpp"
#include "values/variant.hpp"

extern char **environ;

namespace
{
// The longest line taken from a command's output: a longer one is read as
// several lines.
const size_t MAX_LINE = 1023;
// The most of a document's text read from its instance.
const size_t MAX_TEXT = 10000000;
// A command that has not finished by then is ended.
const int COMMAND_TIMEOUT_MS = 5000;
// The pause between two passes of the watcher.
const int PASS_MS = 60;
// An instance that has not registered its server by then is given up.
const Uint32 START_TIMEOUT_MS = 20000;

std::set<external_text_editor *> &all_external_editors()
{
	static std::set<external_text_editor *> editors;
	return editors;
}

Uint32 now_ms()
{
	timespec t;
	clock_gettime(CLOCK_MONOTONIC, &t);
	return Uint32(t.tv_sec * 1000 + t.tv_nsec / 1000000);
}

// Runs the program with its arguments, never through a shell, and waits for
// it. With `out` its standard output is read, up to `limit` bytes (the rest
// is not read and the program is ended); without, its output is dropped.
// False when the program could not be started or ran out of time. A program
// still running when the time is out is ended, unless `still_running` takes
// its process to wait for later.
bool run_command(const std::vector<std::string> &argv, std::string *out, size_t limit = MAX_TEXT,
                 pid_t *still_running = nullptr)
{
	if(argv.empty() || argv.front().empty()) {
		return false;
	}
	int fds[2] = {-1, -1};
	if(out && pipe2(fds, O_CLOEXEC) != 0) {
		return false;
	}
	posix_spawn_file_actions_t actions;
	posix_spawn_file_actions_init(&actions);
	posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
	if(out) {
		posix_spawn_file_actions_adddup2(&actions, fds[1], 1);
	} else {
		posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
	}
	std::vector<char *> args;
	for(const std::string &a : argv) {
		args.push_back(const_cast<char *>(a.c_str()));
	}
	args.push_back(nullptr);
	pid_t pid = -1;
	const int spawned = posix_spawnp(&pid, args[0], &actions, nullptr, args.data(), environ);
	posix_spawn_file_actions_destroy(&actions);
	if(out) {
		close(fds[1]);
	}
	if(spawned != 0) {
		if(out) {
			close(fds[0]);
		}
		return false;
	}
	bool in_time = true;
	const Uint32 deadline = now_ms() + COMMAND_TIMEOUT_MS;
	if(out) {
		char buf[65536];
		while(out->size() < limit) {
			const int left = int(deadline - now_ms());
			pollfd p{fds[0], POLLIN, 0};
			if(left <= 0 || poll(&p, 1, left) == 0) {
				in_time = false;
				break;
			}
			const ssize_t n = read(fds[0], buf, std::min(sizeof(buf), limit - out->size()));
			if(n < 0 && errno == EINTR) {
				continue;
			}
			if(n <= 0) {
				break;
			}
			out->append(buf, size_t(n));
		}
		close(fds[0]);
	}
	// Output beyond the limit, or a hung program: it is not waited out.
	int status = 0;
	for(;;) {
		const pid_t done = waitpid(pid, &status, WNOHANG);
		if(done == pid || (done < 0 && errno != EINTR)) {
			break;
		}
		if(still_running && !out && int(deadline - now_ms()) <= 0) {
			*still_running = pid;
			return true;
		}
		if(!in_time || (out && out->size() >= limit) || int(deadline - now_ms()) <= 0) {
			kill(pid, SIGKILL);
			waitpid(pid, &status, 0);
			in_time = in_time && out && out->size() >= limit;
			break;
		}
		usleep(1000);
	}
	return in_time;
}

// The output as lines of at most MAX_LINE characters, each without its line
// break.
std::vector<std::string> output_lines(const std::string &text)
{
	std::vector<std::string> lines;
	size_t begin = 0;
	while(begin < text.size()) {
		size_t end = text.find('\n', begin);
		const size_t stop = end == std::string::npos ? text.size() : end;
		if(stop - begin > MAX_LINE) {
			lines.push_back(text.substr(begin, MAX_LINE));
			begin += MAX_LINE;
			continue;
		}
		lines.push_back(text.substr(begin, stop - begin));
		begin = stop + 1;
	}
	return lines;
}

std::string collapse_slashes(std::string path)
{
	for(size_t at = path.find("//"); at != std::string::npos; at = path.find("//", at)) {
		path.erase(at, 1);
	}
	return path;
}

// The path as the outside program gets it: absolute and normalised, so it
// never begins with "+" or "-".
std::string absolute_path(const std::string &path)
{
	std::error_code ec;
	std::filesystem::path p = std::filesystem::absolute(path, ec);
	if(ec) {
		p = std::filesystem::path("/") / path;
	}
	return p.lexically_normal().string();
}

std::string upper(std::string s)
{
	for(char &c : s) {
		c = char(std::toupper(static_cast<unsigned char>(c)));
	}
	return s;
}

// Server names begin with this: an instance of another process (or of an
// earlier run) never looks like one of ours.
std::string random_server_prefix()
{
	std::random_device device;
	std::ostringstream s;
	s << "TARNWICK" << std::hex << std::uppercase << device() << device() << "S";
	return s.str();
}

// One document in its own gvim instance.
struct document {
	// The path as the game names it (the first form given): what the object
	// types know the document by. Lookups use it with single slashes.
	std::string path;
	std::string server;
	// What the instance was opened with; its buffer must be this.
	std::string opened_path;
	// Once the instance's server was listed and its buffer was the path.
	bool confirmed = false;
	Uint32 opened_at = 0;
};

class vi_editor : public external_text_editor
{
public:
	explicit vi_editor(const variant &settings);
	~vi_editor() override;

	void open_file(const std::string &path) override;
	void stop() override;
	std::string file_contents(const std::string &path) override;
	int file_value(const std::string &) override { return 0; }
	std::vector<std::string> open_files() const override;

private:
	void watch();
	// One pass of the watcher; its external commands run without the lock.
	void pass(int number);

	// What one pass works on: the documents, the last changed one and the
	// servers seen before, as the lock gave them; the servers listed now
	// (listed tells whether the list command ran and answered), the
	// ".cfg" documents of instances started otherwise by path, what becomes
	// of each document, and the texts read.
	struct pass_state {
		std::map<std::string, document> docs;
		std::string last_changed;
		std::set<std::string> known;
		std::set<std::string> servers;
		bool listed = false;
		std::map<std::string, std::string> found;
		std::set<std::string> dropped, confirmed;
		std::vector<std::string> polled;
		std::map<std::string, std::string> texts, found_texts;
	};
	// The steps of a pass. Under the lock: what it starts from (the
	// foreground openings that ended are reaped on the way), and at the end
	// the stored outcome. Without it: the list of servers, the new
	// instances' documents, each document dropped, confirmed or polled, and
	// the texts of those polled and found.
	pass_state take_state();
	void list_servers(pass_state &p) const;
	void find_other_instances(pass_state &p) const;
	void sort_documents(pass_state &p, bool full) const;
	void read_texts(pass_state &p) const;
	void store(const pass_state &p);
	// The path in the instance's first buffer; "" when it gives none.
	std::string buffer_name(const std::string &server) const;
	// The text of the instance's first buffer, up to a NUL byte; false when
	// it gave none.
	bool buffer_text(const std::string &server, std::string *text) const;

	// The configured command's words: the program and its first arguments.
	std::vector<std::string> command_;
	const std::string prefix_;

	mutable threading::mutex mutex_;
	threading::condition wake_;
	int next_server_number_;
	std::map<std::string, document> file_servers_;
	std::map<std::string, std::string> file_texts_;
	std::string last_changed_file_;
	// Every server name the list command has shown.
	std::set<std::string> known_servers_;
	bool stopping_;
	std::unique_ptr<threading::thread> watcher_;
	// Opening commands that stay in the foreground (such as "gvim -f"):
	// waited for without blocking, by the watcher.
	std::vector<pid_t> foreground_opens_;
};

vi_editor::vi_editor(const variant &settings)
    : prefix_(random_server_prefix()), next_server_number_(0), stopping_(false)
{
	std::istringstream words(settings["command"].as_string_or_default("gvim"));
	for(std::string w; words >> w;) {
		command_.push_back(w);
	}
	if(command_.empty()) {
		command_.push_back("gvim");
	}
	watcher_.reset(new threading::thread([this] { watch(); }));
}

vi_editor::~vi_editor()
{
	stop();
}

void vi_editor::open_file(const std::string &path_in)
{
	const std::string path = collapse_slashes(path_in);
	std::string server, name;
	{
		const threading::lock l(mutex_);
		const auto i = file_servers_.find(path);
		if(i != file_servers_.end()) {
			server = i->second.server;
		} else {
			do {
				name = prefix_ + std::to_string(next_server_number_++);
			} while(known_servers_.count(upper(name)));
		}
	}
	std::vector<std::string> argv = command_;
	if(!server.empty()) {
		argv.resize(1);
		argv.insert(argv.end(), {"--servername", server, "--remote-expr", "foreground()"});
		run_command(argv, nullptr);
		return;
	}
	const std::string opened = absolute_path(path);
	argv.insert(argv.end(), {"--servername", name, "--", opened});
	pid_t still_running = 0;
	run_command(argv, nullptr, MAX_TEXT, &still_running);
	const threading::lock l(mutex_);
	if(still_running > 0) {
		foreground_opens_.push_back(still_running);
	}
	document &d = file_servers_[path];
	d.path = path_in;
	d.server = upper(name);
	d.opened_path = opened;
	d.confirmed = false;
	d.opened_at = now_ms();
}

void vi_editor::stop()
{
	{
		const threading::lock l(mutex_);
		stopping_ = true;
		wake_.notify_all();
	}
	// Destroying the thread object waits for the watcher.
	watcher_.reset();
}

std::string vi_editor::file_contents(const std::string &path)
{
	const threading::lock l(mutex_);
	const auto i = file_texts_.find(collapse_slashes(path));
	return i == file_texts_.end() ? std::string() : i->second;
}

std::vector<std::string> vi_editor::open_files() const
{
	const threading::lock l(mutex_);
	std::vector<std::string> paths;
	for(const auto &d : file_servers_) {
		paths.push_back(d.second.path);
	}
	return paths;
}

void vi_editor::watch()
{
	for(int number = 0;; ++number) {
		{
			const threading::lock l(mutex_);
			if(stopping_) {
				return;
			}
			wake_.wait_timeout(mutex_, PASS_MS);
			if(stopping_) {
				return;
			}
		}
		pass(number);
	}
}

void vi_editor::pass(int number)
{
	pass_state p = take_state();
	const bool full = number % 10 == 0;
	const bool any_unconfirmed =
	    std::any_of(p.docs.begin(), p.docs.end(),
	                [](const std::pair<const std::string, document> &d) { return !d.second.confirmed; });
	// The servers running now: every tenth pass, and while an instance of
	// ours has still to show up.
	if(full || any_unconfirmed) {
		list_servers(p);
	}
	find_other_instances(p);
	sort_documents(p, full);
	read_texts(p);
	store(p);
}

vi_editor::pass_state vi_editor::take_state()
{
	pass_state p;
	const threading::lock l(mutex_);
	p.docs = file_servers_;
	p.last_changed = last_changed_file_;
	p.known = known_servers_;
	foreground_opens_.erase(std::remove_if(foreground_opens_.begin(), foreground_opens_.end(),
	                                       [](pid_t pid) {
		                                       int status = 0;
		                                       return waitpid(pid, &status, WNOHANG) != 0;
	                                       }),
	                        foreground_opens_.end());
	return p;
}

void vi_editor::list_servers(pass_state &p) const
{
	std::string out;
	if(run_command({command_.front(), "--serverlist"}, &out, MAX_TEXT)) {
		p.listed = true;
		for(const std::string &line : output_lines(out)) {
			if(!line.empty()) {
				p.servers.insert(upper(line));
			}
		}
	}
}

void vi_editor::find_other_instances(pass_state &p) const
{
	// Instances started otherwise (by the author, or by an earlier run):
	// each new one is asked once for its document, and one editing a ".cfg"
	// file is taken on as if this process had opened it.
	for(const std::string &server : p.servers) {
		if(p.known.count(server) || server.compare(0, prefix_.size(), prefix_) == 0) {
			continue;
		}
		const std::string name = buffer_name(server);
		if(name.size() > 4 && name.compare(name.size() - 4, 4, ".cfg") == 0) {
			p.found[name] = server;
		}
	}
}

void vi_editor::sort_documents(pass_state &p, bool full) const
{
	for(const auto &entry : p.docs) {
		const std::string &path = entry.first;
		const document &d = entry.second;
		const bool running = p.servers.count(d.server) != 0;
		if(!d.confirmed) {
			if(!running) {
				if(now_ms() - d.opened_at > START_TIMEOUT_MS) {
					std::cerr << "EXTERNAL EDITOR NEVER STARTED FOR " << d.path << "\n";
					p.dropped.insert(path);
				}
				continue;
			}
			const std::string name = buffer_name(d.server);
			if(name.empty()) {
				// Still starting: its buffer is not named yet.
				if(now_ms() - d.opened_at > START_TIMEOUT_MS) {
					p.dropped.insert(path);
				}
				continue;
			}
			if(absolute_path(name) != d.opened_path) {
				// Not the instance we started: a name taken by another.
				std::cerr << "EXTERNAL EDITOR " << d.server << " DOES NOT HOLD " << d.opened_path << "\n";
				p.dropped.insert(path);
				continue;
			}
			std::cerr << "VIM LOADED FILE: " << d.path << " -> " << d.server << "\n";
			p.confirmed.insert(path);
			p.polled.push_back(path);
			continue;
		}
		if(full && p.listed && !running) {
			p.dropped.insert(path);
			continue;
		}
		if(full || path == p.last_changed) {
			p.polled.push_back(path);
		}
	}
}

void vi_editor::read_texts(pass_state &p) const
{
	for(const std::string &path : p.polled) {
		if(!buffer_text(p.docs.at(path).server, &p.texts[path])) {
			p.texts.erase(path);
			p.dropped.insert(path);
		}
	}
	for(const auto &f : p.found) {
		if(!buffer_text(f.second, &p.found_texts[f.first])) {
			p.found_texts.erase(f.first);
		}
	}
}

void vi_editor::store(const pass_state &p)
{
	const threading::lock l(mutex_);
	known_servers_.insert(p.servers.begin(), p.servers.end());
	const auto take_text = [this](const std::string &key, const std::string &text) {
		if(text != file_texts_[key]) {
			std::cerr << "CONTENTS OF " << file_servers_[key].path << " UPDATED..\n";
			file_texts_[key] = text;
			last_changed_file_ = key;
		}
	};
	for(const auto &f : p.found_texts) {
		const std::string key = collapse_slashes(f.first);
		// Open already: the instance it was opened in stays its own.
		if(file_servers_.count(key)) {
			continue;
		}
		document &d = file_servers_[key];
		d.path = f.first;
		d.server = p.found.at(f.first);
		d.opened_path = absolute_path(f.first);
		d.confirmed = true;
		d.opened_at = now_ms();
		std::cerr << "VIM LOADED FILE: " << d.path << " -> " << d.server << "\n";
		take_text(key, f.second);
	}
	for(const auto &entry : p.docs) {
		const auto i = file_servers_.find(entry.first);
		// Changed by the main thread meanwhile: that instance is a new one.
		if(i == file_servers_.end() || i->second.server != entry.second.server) {
			continue;
		}
		if(p.dropped.count(entry.first)) {
			file_servers_.erase(i);
			continue;
		}
		if(p.confirmed.count(entry.first)) {
			i->second.confirmed = true;
		}
		const auto text = p.texts.find(entry.first);
		if(text != p.texts.end()) {
			take_text(entry.first, text->second);
		}
	}
}

std::string vi_editor::buffer_name(const std::string &server) const
{
	std::string out;
	if(!run_command({command_.front(), "--servername", server, "--remote-expr", "simplify(bufname(1))"}, &out,
	                MAX_TEXT)) {
		return std::string();
	}
	const std::vector<std::string> lines = output_lines(out);
	return lines.empty() ? std::string() : lines.front();
}

bool vi_editor::buffer_text(const std::string &server, std::string *text) const
{
	std::string &out = *text;
	out.clear();
	if(!run_command({command_.front(), "--servername", server, "--remote-expr", "getbufline(1, 1, 1000000)"}, &out,
	                MAX_TEXT) ||
	   out.empty()) {
		return false;
	}
	const size_t nul = out.find('\0');
	if(nul != std::string::npos) {
		out.resize(nul);
	}
	return true;
}

std::shared_ptr<external_text_editor> &process_vi_editor()
{
	// The set of editors is made first, so that it outlives the instance at
	// exit (statics go in the reverse order of their making) and the
	// instance's destructor can still leave it.
	all_external_editors();
	static std::shared_ptr<external_text_editor> instance;
	return instance;
}
} // namespace

external_text_editor::external_text_editor() : replace_in_game_editor_(true)
{
	all_external_editors().insert(this);
}

external_text_editor::~external_text_editor()
{
	all_external_editors().erase(this);
}

std::shared_ptr<external_text_editor> external_text_editor::create_vi_editor(const variant &settings)
{
	std::shared_ptr<external_text_editor> result(new vi_editor(settings));
	result->replace_in_game_editor_ = settings["replace_in_game_editor"].as_bool(true);
	return result;
}

std::shared_ptr<external_text_editor> external_text_editor::create_from_settings(const variant &settings)
{
	if(settings["type"].as_string() != "vi") {
		return nullptr;
	}
	std::shared_ptr<external_text_editor> &instance = process_vi_editor();
	if(!instance) {
		instance.reset(new vi_editor(settings));
	}
	instance->replace_in_game_editor_ = settings["replace_in_game_editor"].as_bool(true);
	return instance;
}

void external_text_editor::pump()
{
	for(const std::string &path : open_files()) {
		const std::string text = file_contents(path);
		// Nothing read yet: the game keeps its own text.
		if(text.empty()) {
			continue;
		}
		// Compared with the game's text once per new text, not every frame.
		std::string &seen = seen_texts_[path];
		if(text == seen) {
			continue;
		}
		seen = text;
		if(text == json::get_file_contents(path)) {
			continue;
		}
		try {
			const assert_recover_scope recover;
			custom_object_type::set_file_contents(path, text);
		} catch(...) {
			const std::string message =
			    "COULD NOT RELOAD " + path + " FROM THE EXTERNAL EDITOR: " + threading::current_exception_text();
			std::cerr << message << "\n";
			debug_console::add_message(message);
		}
	}
}

external_text_editor::manager::~manager()
{
	// A copy: stopping does not change the registry, but be safe against it.
	const std::set<external_text_editor *> editors = all_external_editors();
	for(external_text_editor *e : editors) {
		e->stop();
	}
}
