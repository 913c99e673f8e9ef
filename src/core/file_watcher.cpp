#include "core/file_watcher.hpp"

#include <poll.h>
#include <sys/eventfd.h>
#include <sys/inotify.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstddef>
#include <cstdint>
#include <deque>
#include <initializer_list>
#include <iostream>
#include <map>
#include <memory>
#include <utility>
#include <vector>

#include "core/asserts.hpp"
#include "core/thread.hpp"

// The watcher thread only ever sees paths: handler objects are copied and run
// on the main thread alone, so a handler may hold values whose reference
// counts are not atomic. Lines the watcher thread writes are built first and
// written in one piece.

namespace sys
{
namespace
{
using file_handler = std::function<void()>;

struct watcher_state {
	threading::mutex file_handlers_mutex;
	// Guarded by file_handlers_mutex: the handlers per path, and which paths
	// each inotify watch descriptor stands for. One file under two spellings
	// ("a.cfg", "./a.cfg") gets one descriptor, which then stands for both.
	std::map<std::string, std::vector<file_handler>> file_handlers;
	std::map<int, std::vector<std::string>> watches;

	threading::mutex pending_file_handlers_mutex;
	// Guarded by pending_file_handlers_mutex: paths whose handlers are due,
	// in the order the changes arrived.
	std::deque<std::string> changed_paths;

	// Main thread only. The descriptors are made before the thread starts and
	// closed after it has been joined.
	std::unique_ptr<threading::thread> watcher_thread;
	int inotify_fd = -1;
	int wake_fd = -1;

	~watcher_state() { stop(); }
	void stop();
};

watcher_state &state()
{
	static watcher_state s;
	return s;
}

void wake(int fd)
{
	const uint64_t one = 1;
	[[maybe_unused]] const ssize_t written = write(fd, &one, sizeof(one));
}

// With file_handlers_mutex held. A new path is watched for close-after-write;
// a watch renewed after a rename over the file is watched for every write
// call.
int add_watch(watcher_state &s, const std::string &path, uint32_t events)
{
	const int wd = inotify_add_watch(s.inotify_fd, path.c_str(), events);
	if(wd > 0) {
		std::vector<std::string> &paths = s.watches[wd];
		if(std::find(paths.begin(), paths.end(), path) == paths.end()) {
			paths.push_back(path);
		}
	}
	return wd;
}

void handle_event(watcher_state &s, const inotify_event &ev)
{
	std::vector<std::string> paths;
	{
		threading::lock l(s.file_handlers_mutex);
		const auto it = s.watches.find(ev.wd);
		if(it != s.watches.end()) {
			paths = it->second;
		}
	}
	for(const std::string &path : paths) {
		std::cerr << "LINUX FILE MOD: " + path + "\n";
	}
	std::vector<std::string> due;
	{
		threading::lock l(s.file_handlers_mutex);
		if(ev.mask & IN_IGNORED) {
			// The kernel dropped the watch: the file was deleted or replaced by
			// a rename. Watch whatever now has the names; failing is silent.
			s.watches.erase(ev.wd);
			for(const std::string &path : paths) {
				add_watch(s, path, IN_MODIFY);
			}
		}
		for(const std::string &path : paths) {
			const auto it = s.file_handlers.find(path);
			const std::size_t handlers = it != s.file_handlers.end() ? it->second.size() : 0;
			std::cerr << "FILE HANDLERS: " + std::to_string(handlers) + "\n";
			if(handlers != 0) {
				due.push_back(path);
			}
		}
	}
	if(!due.empty()) {
		threading::lock l(s.pending_file_handlers_mutex);
		s.changed_paths.insert(s.changed_paths.end(), due.begin(), due.end());
	}
}

void read_events(watcher_state &s, int inotify_fd)
{
	alignas(inotify_event) char buf[4096];
	const ssize_t n = read(inotify_fd, buf, sizeof(buf));
	if(n <= 0) {
		if(n == 0 || (errno != EAGAIN && errno != EINTR)) {
			std::cerr << "READ FAILURE IN FILE NOTIFY\n";
		}
		return;
	}
	for(ssize_t at = 0; at + static_cast<ssize_t>(sizeof(inotify_event)) <= n;) {
		const auto *ev = reinterpret_cast<const inotify_event *>(buf + at);
		handle_event(s, *ev);
		at += sizeof(inotify_event) + ev->len;
	}
}

// Runs until the handler table is empty. Waits at most a second at a time;
// the main thread also wakes it through wake_fd when it stops the watcher.
void file_watch_thread(int inotify_fd, int wake_fd)
{
	watcher_state &s = state();
	for(;;) {
		{
			threading::lock l(s.file_handlers_mutex);
			if(s.file_handlers.empty()) {
				return;
			}
		}
		pollfd fds[2] = {{inotify_fd, POLLIN, 0}, {wake_fd, POLLIN, 0}};
		if(poll(fds, 2, 1000) <= 0) {
			continue;
		}
		if(fds[1].revents & POLLIN) {
			uint64_t count;
			[[maybe_unused]] const ssize_t got = read(wake_fd, &count, sizeof(count));
		}
		if(fds[0].revents & POLLIN) {
			read_events(s, inotify_fd);
		}
	}
}

void watcher_state::stop()
{
	{
		threading::lock l(file_handlers_mutex);
		file_handlers.clear();
	}
	if(watcher_thread) {
		wake(wake_fd);
		watcher_thread.reset();
	}
	for(int *fd : {&inotify_fd, &wake_fd}) {
		if(*fd >= 0) {
			close(*fd);
			*fd = -1;
		}
	}
	{
		threading::lock l(file_handlers_mutex);
		watches.clear();
	}
	// Forgotten handlers must not run if a watcher starts again.
	threading::lock l(pending_file_handlers_mutex);
	changed_paths.clear();
}
} // namespace

void watch_file(const std::string &path, std::function<void()> handler)
{
	ASSERT_MSG(handler, "empty file handler for ", path);
	watcher_state &s = state();
	if(!s.watcher_thread) {
		s.inotify_fd = inotify_init1(IN_NONBLOCK | IN_CLOEXEC);
		s.wake_fd = eventfd(0, EFD_NONBLOCK | EFD_CLOEXEC);
	}
	{
		threading::lock l(s.file_handlers_mutex);
		std::vector<file_handler> &handlers = s.file_handlers[path];
		if(handlers.empty() && add_watch(s, path, IN_CLOSE_WRITE) <= 0) {
			std::cerr << "COULD NOT LISTEN ON FILE " + path + "\n";
		}
		handlers.push_back(std::move(handler));
	}
	if(!s.watcher_thread) {
		const int inotify_fd = s.inotify_fd, wake_fd = s.wake_fd;
		s.watcher_thread =
		    std::make_unique<threading::thread>([inotify_fd, wake_fd] { file_watch_thread(inotify_fd, wake_fd); });
	}
}

void dispatch_file_changes()
{
	watcher_state &s = state();
	if(!s.watcher_thread) {
		return;
	}
	std::deque<std::string> paths;
	{
		threading::lock l(s.pending_file_handlers_mutex);
		paths.swap(s.changed_paths);
	}
	std::vector<file_handler> handlers;
	for(const std::string &path : paths) {
		threading::lock l(s.file_handlers_mutex);
		const auto it = s.file_handlers.find(path);
		if(it != s.file_handlers.end()) {
			handlers.insert(handlers.end(), it->second.begin(), it->second.end());
		}
	}
	// A handler that throws ends the dispatch: the ones behind it in this
	// dispatch are dropped with the list.
	for(const file_handler &handler : handlers) {
		std::cerr << "CALLING FILE MOD HANDLER\n";
		handler();
	}
}

filesystem_manager::filesystem_manager() {}

filesystem_manager::~filesystem_manager()
{
	state().stop();
}
} // namespace sys
