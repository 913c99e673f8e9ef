#pragma once
// The engine's one door to files and directories. Paths are byte strings
// with '/' as separator, taken relative to the working directory; nothing
// expands "~" or environment variables.
//
// Failures are reported through results (empty text, 0, false), never by
// exceptions. The operations keep no state, so any thread may call them.

#include <cstdint>
#include <map>
#include <string>
#include <vector>

namespace sys
{
// The hook through which every read passes; resolves nothing.
std::string find_file(const std::string &path);
// True when the path, links followed, is a regular file or a directory that
// can be opened for reading. A FIFO, a device or a socket is not a file the
// engine reads: false for those.
bool file_exists(const std::string &path);
// True when something is at the path (links followed) that is neither a
// regular file nor a directory: a FIFO, a device, a socket.
bool is_special_file(const std::string &path);
bool is_directory(const std::string &path);
// The directory, created (one level, mode 0770) when missing; "" when it
// can be neither opened nor created.
std::string get_dir(const std::string &path);
// Seconds since the epoch; 0 (after a message) when the status call fails.
int64_t file_mod_time(const std::string &path);
// What tells one state of a file from the next: every write, in place or by
// replacing the file, gives another stamp. Equal for two missing files.
struct file_stamp {
	bool exists = false;
	uint64_t device = 0, inode = 0;
	int64_t size = 0, modified_ns = 0, changed_ns = 0;
	bool operator==(const file_stamp &o) const
	{
		return exists == o.exists && device == o.device && inode == o.inode && size == o.size &&
		       modified_ns == o.modified_ns && changed_ns == o.changed_ns;
	}
	bool operator!=(const file_stamp &o) const { return !(*this == o); }
};
// The stamp of the file at the path now (links followed); quiet.
file_stamp get_file_stamp(const std::string &path);

// The whole file as raw bytes; "" when it cannot be read. Only a regular
// file (links followed) is read, never a device or a pipe, and none larger
// than the content file size limit (core/preferences.hpp); a refusal
// writes one line naming the file to standard error.
std::string read_file(const std::string &path);
// The same, telling a missing or unreadable file from an empty one.
[[nodiscard]] bool read_file(const std::string &path, std::string &contents);
// Writes the whole file, creating missing directories. The data goes to a
// temporary file in the same directory which then replaces the target, so
// the target is either the old or the new content, never a truncated mix;
// the directory is flushed after the rename, so the new content survives a
// power cut. A symbolic link, live or dangling, stays and its target is
// written. Temporary files left by killed processes are removed. False when
// anything failed (the target is then untouched), after one line on
// standard error naming the path and the system's reason.
[[nodiscard]] bool write_file(const std::string &path, const std::string &data);
// A new file written piece by piece, for data too large to hold whole. It
// goes straight to its path (missing directories made; an existing file or
// a link there is refused): no temporary file, and nothing is flushed to
// disk. Meant for a folder that is made whole and then moved into place:
// sync_file_system once for all its files, then the rename.
class file_appender
{
public:
	file_appender() = default;
	~file_appender();
	file_appender(const file_appender &) = delete;
	file_appender &operator=(const file_appender &) = delete;

	// False, after one line on standard error, when it cannot be made.
	[[nodiscard]] bool open(const std::string &path);
	[[nodiscard]] bool append(const char *data, size_t size);
	// False when a write or the close failed.
	[[nodiscard]] bool close();

private:
	int fd_ = -1;
	std::string path_;
};
// Flushes to disk everything written to the file system that holds the
// path: one sync for a whole tree of files.
bool sync_file_system(const std::string &path);
// Makes the renames and new entries in a directory survive a power cut.
bool sync_directory(const std::string &dir);

// True when the path exists and, links followed, lies inside the directory
// ("" is the working directory).
bool path_resolves_inside(const std::string &path, const std::string &dir);
// Copies a file; a missing or unreadable source leaves the destination
// untouched and gives false.
bool copy_file(const std::string &from, const std::string &to);
int rename_file(const std::string &old_path, const std::string &new_path);
int remove_file(const std::string &path);

// Appends the entries of a directory (hidden ones excluded) to the lists
// given, then sorts each non-empty list. Mode non-zero gives bare names,
// mode 0 full paths.
void list_directory(const std::string &dir, std::vector<std::string> *files, std::vector<std::string> *dirs, int mode);
// Deletes a directory and everything in it, hidden entries (names that
// begin with '.') included. Symbolic links inside are removed as links,
// never followed; a path that is itself a link is left alone. True when the
// directory is gone.
bool remove_directory_tree(const std::string &dir);
// Maps prefix + bare file name to full path for every file under `dir`.
void map_file_names_under_dir(const std::string &dir, std::map<std::string, std::string> &file_map,
                              const std::string &prefix);

bool is_path_absolute(const std::string &path);
std::string normalize_path(const std::string &path);
std::string compute_relative_path(const std::string &source_dir, const std::string &target);
std::string clean_path_separators(const std::string &path);
} // namespace sys
