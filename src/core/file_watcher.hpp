#pragma once
// File-change notification: edited data files take effect without a
// restart. A handler registered for a path runs on the main thread, from
// sys::dispatch_file_changes, after the file has been written and closed or
// replaced by a rename (an editor's atomic save). Once replaced, the path is
// watched for every write call: each write to it runs the handlers again.
// One watcher thread waits on inotify; handlers never run on it.
//
// Everything here is called on the main thread. Handlers may register more
// handlers. A handler that throws leaves dispatch_file_changes with its
// exception; the handlers behind it in that dispatch do not run.

#include <functional>
#include <string>

namespace sys
{
// Registers handler for path; the path is watched from the moment this
// returns. Registering a handler twice makes it run twice per change. A path
// that cannot be watched is reported once, "COULD NOT LISTEN ON FILE <path>".
void watch_file(const std::string &path, std::function<void()> handler);

// Runs the handlers of the files changed since the last dispatch.
void dispatch_file_changes();

// The watcher's scope: its destructor forgets every handler and stops the
// watcher thread.
class filesystem_manager
{
public:
	filesystem_manager();
	~filesystem_manager();
	filesystem_manager(const filesystem_manager &) = delete;
	filesystem_manager &operator=(const filesystem_manager &) = delete;
};
} // namespace sys
