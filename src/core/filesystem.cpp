#include "core/filesystem.hpp"

#include <algorithm>
#include <atomic>
#include <cctype>
#include <cerrno>
#include <climits>
#include <csignal>
#include <cstdlib>
#include <cstring>
#include <initializer_list>
#include <iostream>
#include <memory>

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include "core/preferences.hpp"
#include "core/string_utils.hpp"

namespace sys
{
namespace
{
const mode_t DIRECTORY_MODE = 0770;
const std::string::size_type MAX_SCANNED_PATH = 1024;

// Closes a descriptor on every road out of a function.
class fd_closer
{
public:
	explicit fd_closer(int fd) : fd_(fd) {}
	~fd_closer()
	{
		if(fd_ >= 0) {
			::close(fd_);
		}
	}
	fd_closer(const fd_closer &) = delete;
	fd_closer &operator=(const fd_closer &) = delete;

private:
	int fd_;
};

class dir_closer
{
public:
	explicit dir_closer(DIR *dir) : dir_(dir) {}
	~dir_closer()
	{
		if(dir_) {
			::closedir(dir_);
		}
	}
	dir_closer(const dir_closer &) = delete;
	dir_closer &operator=(const dir_closer &) = delete;

private:
	DIR *dir_;
};

std::string join_path(const std::string &dir, const std::string &name)
{
	if(dir.empty() || dir.back() == '/') {
		return dir + name;
	}
	return dir + "/" + name;
}

[[nodiscard]] bool write_all(int fd, const char *data, std::string::size_type size)
{
	while(size > 0) {
		const ssize_t written = ::write(fd, data, size);
		if(written < 0) {
			if(errno == EINTR) {
				continue;
			}
			return false;
		}
		data += written;
		size -= static_cast<std::string::size_type>(written);
	}
	return true;
}

// Creates the missing directories above `path`, going up until a directory
// opens or can be made and then back down. Path parts are taken as they
// are: " sp" is a directory with a leading space.
void create_parent_directories(const std::string &path)
{
	const bool absolute = !path.empty() && path[0] == '/';
	std::vector<std::string> components = split(path, '/', REMOVE_EMPTY);
	if(!components.empty()) {
		components.pop_back();
	}
	const auto joined = [&]() { return (absolute ? "/" : "") + join(components, '/'); };

	std::vector<std::string> dropped;
	while(!components.empty()) {
		if(!get_dir(joined()).empty()) {
			break;
		}
		dropped.push_back(components.back());
		components.pop_back();
	}
	if(components.empty()) {
		return;
	}
	while(!dropped.empty()) {
		components.push_back(dropped.back());
		dropped.pop_back();
		get_dir(joined());
	}
}

std::string directory_of(const std::string &path)
{
	const std::string::size_type slash = path.rfind('/');
	return slash == std::string::npos ? std::string() : path.substr(0, slash + 1);
}

// A symbolic link is written through, live or dangling, so that saving
// never turns a link into a plain file: the path at the end of the chain of
// links, or the path itself. A chain longer than the system allows (a loop)
// gives the path itself, whose rename then replaces the link.
std::string resolve_write_target(const std::string &path)
{
	const int MAX_LINKS = 40;
	std::string current = path;
	for(int hop = 0; hop != MAX_LINKS; ++hop) {
		struct stat st;
		if(::lstat(current.c_str(), &st) != 0 || !S_ISLNK(st.st_mode)) {
			return current;
		}
		std::string target(PATH_MAX, '\0');
		const ssize_t n = ::readlink(current.c_str(), &target[0], target.size());
		if(n <= 0 || size_t(n) >= target.size()) {
			return path;
		}
		target.resize(size_t(n));
		current = target[0] == '/' ? target : directory_of(current) + target;
	}
	return path;
}

const char TEMPORARY_MARK[] = ".tmp";

// The temporary files of writes to `name` are "." + name + ".tmp<pid>_<n>"
// in the same directory; the leading '.' keeps them out of listings.
std::string temporary_prefix(const std::string &name)
{
	return "." + name + TEMPORARY_MARK;
}

std::string temporary_name_for(const std::string &target)
{
	static std::atomic<unsigned> counter{0};
	const std::string dir = directory_of(target);
	const std::string name = target.substr(dir.size());
	return dir + temporary_prefix(name) + std::to_string(::getpid()) + "_" + std::to_string(counter++);
}

// A write killed between creating its temporary file and the rename leaves
// the file behind; the next write to the same target removes those of
// processes that no longer run. Files of this process may belong to a write
// under way on another thread and are left alone.
void remove_stale_temporaries(const std::string &target)
{
	const std::string dir = directory_of(target);
	const std::string prefix = temporary_prefix(target.substr(dir.size()));
	DIR *handle = ::opendir(dir.empty() ? "." : dir.c_str());
	if(!handle) {
		return;
	}
	dir_closer closer(handle);
	const long self = long(::getpid());
	while(const dirent *entry = ::readdir(handle)) {
		const char *name = entry->d_name;
		if(std::strncmp(name, prefix.c_str(), prefix.size()) != 0) {
			continue;
		}
		char *end = nullptr;
		const long pid = std::strtol(name + prefix.size(), &end, 10);
		if(pid <= 0 || end == name + prefix.size() || *end != '_' || pid == self) {
			continue;
		}
		if(::kill(pid_t(pid), 0) != 0 && errno == ESRCH) {
			::unlink((dir + name).c_str());
		}
	}
}

void report_write_failure(const std::string &path, const char *step, int error)
{
	std::cerr << "write_file: could not write '" << path << "' (" << step << "): " << std::strerror(error) << "\n";
}

// Writes data into a fresh temporary file and moves it over `target`. Any
// failure removes the temporary file, leaves the target as it was and
// reports one line naming `path` and the reason.
bool replace_file_contents(const std::string &path, const std::string &target, const std::string &data)
{
	// A leftover file of an earlier process that had this id takes the
	// name: try the next.
	const int MAX_ATTEMPTS = 100;
	std::string temp;
	int fd = -1;
	for(int attempt = 0; attempt != MAX_ATTEMPTS && fd < 0; ++attempt) {
		temp = temporary_name_for(target);
		fd = ::open(temp.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
		if(fd < 0 && errno != EEXIST) {
			break;
		}
	}
	if(fd < 0) {
		report_write_failure(path, "creating a temporary file", errno);
		return false;
	}
	const char *step = nullptr;
	int error = 0;
	const auto fail = [&](const char *what) {
		if(!step) {
			step = what;
			error = errno;
		}
	};
	struct stat old_status;
	if(::stat(target.c_str(), &old_status) == 0 && S_ISREG(old_status.st_mode)) {
		// Replacing a file keeps its permissions.
		if(::fchmod(fd, old_status.st_mode & 07777) != 0) {
			fail("keeping the permissions");
		}
	}
	if(!step && !write_all(fd, data.data(), data.size())) {
		fail("writing");
	}
	if(!step && ::fsync(fd) != 0) {
		fail("flushing to disk");
	}
	if(::close(fd) != 0) {
		fail("closing");
	}
	if(!step && ::rename(temp.c_str(), target.c_str()) != 0) {
		fail("renaming the temporary file over it");
	}
	if(step) {
		::unlink(temp.c_str());
		report_write_failure(path, step, error);
		return false;
	}
	if(!sync_directory(directory_of(target))) {
		report_write_failure(path, "flushing the directory to disk", errno);
		return false;
	}
	return true;
}

bool list_entries(const std::string &dir, std::vector<std::string> *files, std::vector<std::string> *dirs, int mode)
{
	DIR *handle = ::opendir(dir.c_str());
	if(!handle) {
		return false;
	}
	dir_closer closer(handle);
	while(const dirent *entry = ::readdir(handle)) {
		if(entry->d_name[0] == '.') {
			continue;
		}
		const std::string full_path = join_path(dir, entry->d_name);
		struct stat st;
		if(::stat(full_path.c_str(), &st) != 0) {
			continue;
		}
		std::vector<std::string> *list = S_ISREG(st.st_mode) ? files : S_ISDIR(st.st_mode) ? dirs : nullptr;
		if(list) {
			list->push_back(mode ? std::string(entry->d_name) : full_path);
		}
	}
	return true;
}

// Removes the directory `name` under the open directory `parent_fd`, with
// every entry in it, hidden ones included (a folder left holding a ".keep"
// would stay behind). The directory is opened without following links, and
// entries are examined without following them, so a link can never lead the
// removal elsewhere.
bool remove_tree_at(int parent_fd, const char *name)
{
	const int fd = ::openat(parent_fd, name, O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
	if(fd < 0) {
		return false;
	}
	DIR *handle = ::fdopendir(fd);
	if(!handle) {
		::close(fd);
		return false;
	}
	{
		dir_closer closer(handle);
		std::vector<std::string> files, subdirs;
		while(const dirent *entry = ::readdir(handle)) {
			const char *entry_name = entry->d_name;
			struct stat st;
			if(std::strcmp(entry_name, ".") == 0 || std::strcmp(entry_name, "..") == 0 ||
			   ::fstatat(fd, entry_name, &st, AT_SYMLINK_NOFOLLOW) != 0) {
				continue;
			}
			// Links, sockets and pipes go as they are, like files.
			(S_ISDIR(st.st_mode) ? subdirs : files).push_back(entry_name);
		}
		for(const std::string &file : files) {
			::unlinkat(fd, file.c_str(), 0);
		}
		for(const std::string &subdir : subdirs) {
			remove_tree_at(fd, subdir.c_str());
		}
	}
	return ::unlinkat(parent_fd, name, AT_REMOVEDIR) == 0;
}

bool equal_ignoring_case(const std::string &a, std::string::size_type length, const std::string &b)
{
	for(std::string::size_type i = 0; i != length; ++i) {
		if(std::toupper(static_cast<unsigned char>(a[i])) != std::toupper(static_cast<unsigned char>(b[i]))) {
			return false;
		}
	}
	return true;
}

// The names of a path's directories and file, without empty and "."
// ones; an absolute path starts with "/".
std::vector<std::string> path_components(const std::string &path)
{
	std::vector<std::string> parts;
	if(!path.empty() && path[0] == '/') {
		parts.push_back("/");
	}
	std::string::size_type start = 0;
	while(start <= path.size()) {
		std::string::size_type slash = path.find('/', start);
		if(slash == std::string::npos) {
			slash = path.size();
		}
		const std::string part = path.substr(start, slash - start);
		if(!part.empty() && part != ".") {
			parts.push_back(part);
		}
		start = slash + 1;
	}
	return parts;
}

const char *error_name(int error)
{
	switch(error) {
	case ENOENT:
		return "ENOENT";
	case EBADF:
		return "EBADF";
	case EACCES:
		return "EACCES";
	case EFAULT:
		return "EFAULT";
	case ENOTDIR:
		return "ENOTDIR";
	default:
		return nullptr;
	}
}
} // namespace

std::string find_file(const std::string &path)
{
	return path;
}

bool file_exists(const std::string &path)
{
	// Non-blocking, so that asking about a FIFO never waits for a writer.
	const int fd = ::open(find_file(path).c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
	if(fd < 0) {
		return false;
	}
	fd_closer closer(fd);
	struct stat st;
	return ::fstat(fd, &st) == 0 && (S_ISREG(st.st_mode) || S_ISDIR(st.st_mode));
}

bool is_special_file(const std::string &path)
{
	struct stat st;
	return ::stat(find_file(path).c_str(), &st) == 0 && !S_ISREG(st.st_mode) && !S_ISDIR(st.st_mode);
}

bool is_directory(const std::string &path)
{
	DIR *dir = ::opendir(path.c_str());
	if(!dir) {
		return false;
	}
	::closedir(dir);
	return true;
}

std::string get_dir(const std::string &path)
{
	std::cerr << "get_dir(): " << path << std::endl;
	if(is_directory(path)) {
		return path;
	}
	if(::mkdir(path.c_str(), DIRECTORY_MODE) != 0) {
		std::cerr << "could not open or create directory: " << path << "\n";
		return std::string();
	}
	return is_directory(path) ? path : std::string();
}

int64_t file_mod_time(const std::string &path)
{
	struct stat st;
	if(::stat(path.c_str(), &st) == 0) {
		return static_cast<int64_t>(st.st_mtime);
	}
	const int error = errno;
	std::cerr << "file_mod_time FAILED for '" << path << "': ";
	if(const char *name = error_name(error)) {
		std::cerr << name << "\n";
	} else {
		std::cerr << "UNKNOWN ERROR " << error << "\n";
	}
	return 0;
}

file_stamp get_file_stamp(const std::string &path)
{
	file_stamp stamp;
	struct stat st;
	if(::stat(path.c_str(), &st) != 0) {
		return stamp;
	}
	stamp.exists = true;
	stamp.device = uint64_t(st.st_dev);
	stamp.inode = uint64_t(st.st_ino);
	stamp.size = int64_t(st.st_size);
	stamp.modified_ns = int64_t(st.st_mtim.tv_sec) * 1000000000 + st.st_mtim.tv_nsec;
	stamp.changed_ns = int64_t(st.st_ctim.tv_sec) * 1000000000 + st.st_ctim.tv_nsec;
	return stamp;
}

bool read_file(const std::string &path, std::string &contents)
{
	contents.clear();
	const std::string found = find_file(path);
	// Opened without blocking, so that a FIFO cannot hang the read; only a
	// regular file is read, as checked on the open descriptor, so that a
	// link to a device or a pipe is refused as well.
	const int fd = ::open(found.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
	if(fd < 0) {
		return false;
	}
	fd_closer closer(fd);
	struct stat st;
	if(::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
		std::cerr << "read_file: refusing '" << found << "': not a regular file\n";
		return false;
	}
	const uint64_t limit = preferences::max_content_file_size();
	if(uint64_t(st.st_size) > limit) {
		std::cerr << "read_file: refusing '" << found << "': " << st.st_size << " bytes is past the file size limit of "
		          << limit << " (--max-file-size=BYTES)\n";
		return false;
	}
	if(st.st_size > 0) {
		contents.reserve(static_cast<std::string::size_type>(st.st_size));
	}
	char buffer[65536];
	for(;;) {
		const ssize_t got = ::read(fd, buffer, sizeof(buffer));
		if(got == 0) {
			return true;
		}
		if(got < 0) {
			if(errno == EINTR) {
				continue;
			}
			contents.clear();
			return false;
		}
		// The file may grow while it is read.
		if(contents.size() + uint64_t(got) > limit) {
			std::cerr << "read_file: refusing '" << found << "': it grew past the file size limit of " << limit
			          << " while being read\n";
			contents.clear();
			return false;
		}
		contents.append(buffer, static_cast<std::string::size_type>(got));
	}
}

std::string read_file(const std::string &path)
{
	std::string contents;
	// A file that cannot be read reads as "": the two-argument form has
	// already emptied the text then.
	return read_file(path, contents) ? contents : std::string();
}

bool write_file(const std::string &path, const std::string &data)
{
	create_parent_directories(path);
	const std::string target = resolve_write_target(path);
	if(target != path) {
		create_parent_directories(target);
	}
	remove_stale_temporaries(target);
	return replace_file_contents(path, target, data);
}

// Without this a power cut may bring back the old name of a rename.
bool sync_directory(const std::string &dir)
{
	const int fd = ::open(dir.empty() ? "." : dir.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
	if(fd < 0) {
		return false;
	}
	const bool ok = ::fsync(fd) == 0 || errno == EINVAL;
	::close(fd);
	return ok;
}

bool sync_file_system(const std::string &path)
{
	const int fd = ::open(path.empty() ? "." : path.c_str(), O_RDONLY | O_CLOEXEC);
	if(fd < 0) {
		return false;
	}
	const bool ok = ::syncfs(fd) == 0;
	::close(fd);
	return ok;
}

file_appender::~file_appender()
{
	if(fd_ >= 0) {
		::close(fd_);
	}
}

bool file_appender::open(const std::string &path)
{
	if(fd_ >= 0 && !close()) {
		return false;
	}
	create_parent_directories(path);
	path_ = path;
	fd_ = ::open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0666);
	if(fd_ < 0) {
		report_write_failure(path, "creating it", errno);
		return false;
	}
	return true;
}

bool file_appender::append(const char *data, size_t size)
{
	if(fd_ < 0) {
		return false;
	}
	if(!write_all(fd_, data, size)) {
		report_write_failure(path_, "writing", errno);
		return false;
	}
	return true;
}

bool file_appender::close()
{
	if(fd_ < 0) {
		return true;
	}
	const int fd = fd_;
	fd_ = -1;
	if(::close(fd) != 0) {
		report_write_failure(path_, "closing", errno);
		return false;
	}
	return true;
}

bool path_resolves_inside(const std::string &path, const std::string &dir)
{
	char *resolved_path = ::realpath(path.c_str(), nullptr);
	char *resolved_dir = ::realpath(dir.empty() ? "." : dir.c_str(), nullptr);
	bool inside = false;
	if(resolved_path && resolved_dir) {
		std::string root(resolved_dir);
		if(root.back() != '/') {
			root += '/';
		}
		inside = std::strncmp(resolved_path, root.c_str(), root.size()) == 0;
	}
	std::free(resolved_path);
	std::free(resolved_dir);
	return inside;
}

bool copy_file(const std::string &from, const std::string &to)
{
	std::string contents;
	return read_file(from, contents) && write_file(to, contents);
}

int rename_file(const std::string &old_path, const std::string &new_path)
{
	return ::rename(old_path.c_str(), new_path.c_str());
}

int remove_file(const std::string &path)
{
	return ::unlink(path.c_str());
}

void list_directory(const std::string &dir, std::vector<std::string> *files, std::vector<std::string> *dirs, int mode)
{
	if(!list_entries(dir, files, dirs, mode)) {
		return;
	}
	for(std::vector<std::string> *list : {files, dirs}) {
		if(list && !list->empty()) {
			std::sort(list->begin(), list->end());
		}
	}
}

bool remove_directory_tree(const std::string &dir)
{
	return !dir.empty() && remove_tree_at(AT_FDCWD, dir.c_str());
}

void map_file_names_under_dir(const std::string &dir, std::map<std::string, std::string> &file_map,
                              const std::string &prefix)
{
	if(dir.empty() || dir.size() > MAX_SCANNED_PATH) {
		return;
	}
	std::vector<std::string> files, dirs;
	list_directory(dir, &files, &dirs, 1);
	for(const std::string &file : files) {
		file_map[prefix + file] = join_path(dir, file);
	}
	for(const std::string &subdir : dirs) {
		map_file_names_under_dir(join_path(dir, subdir), file_map, prefix);
	}
}

bool is_path_absolute(const std::string &path)
{
	const auto separator = [&](std::string::size_type i) {
		return i < path.size() && (path[i] == '/' || path[i] == '\\');
	};
	if(separator(0)) {
		return true;
	}
	return path.size() >= 3 && c_isalpha(path[0]) && path[1] == ':' && separator(2);
}

std::string normalize_path(const std::string &path)
{
	if(is_path_absolute(path)) {
		return path;
	}
	std::string result;
	std::string::size_type start = 0;
	for(;;) {
		const std::string::size_type slash = path.find('/', start);
		const std::string piece = path.substr(start, slash == std::string::npos ? std::string::npos : slash - start);
		if(piece != ".") {
			result += piece + "/";
		}
		if(slash == std::string::npos) {
			break;
		}
		start = path.find_first_not_of('/', slash);
		if(start == std::string::npos) {
			start = path.size();
		}
	}
	return result;
}

std::string compute_relative_path(const std::string &source_dir, const std::string &target)
{
	// Whole directory names are compared (ignoring case): "/p/q" is no part
	// of "/p/qr", and two relative paths meet in the working directory.
	const std::vector<std::string> from = path_components(source_dir), to = path_components(target);
	size_t common = 0;
	while(common < from.size() && common < to.size() && from[common].size() == to[common].size() &&
	      equal_ignoring_case(from[common], from[common].size(), to[common])) {
		++common;
	}
	std::string result;
	for(size_t i = common; i < from.size(); ++i) {
		result += "../";
	}
	for(size_t i = common; i < to.size(); ++i) {
		result += to[i] + "/";
	}
	if(!result.empty()) {
		result.pop_back();
	}
	return result;
}

std::string clean_path_separators(const std::string &path)
{
	std::string slashed = path;
	std::replace(slashed.begin(), slashed.end(), '\\', '/');
	std::string result;
	result.reserve(slashed.size());
	for(std::string::size_type i = 0; i < slashed.size(); ++i) {
		result += slashed[i];
		if(slashed[i] == '/' && i + 1 < slashed.size() && slashed[i + 1] == '/') {
			++i;
		}
	}
	if(!result.empty() && result.back() == '/') {
		result.pop_back();
	}
	return result;
}
} // namespace sys
