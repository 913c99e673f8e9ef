/*
 * Names, finds and rotates the statistics documents and appends uploads to numbered journals. The
 * journal number ties the two together: roll() closes journal N and returns N, and commit() given
 * that N stores a document covering the journals up to it. commit() writes the pending file first
 * and leaves the clean-up to finish_commit(), which can also be run alone for a pending file that
 * find_files() reports.
 */
#include "servers/stats_data_files.hpp"

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <iostream>

#include "core/filesystem.hpp"

namespace stats_data_files
{
namespace
{
const char *const JOURNAL_PREFIX = "stats-uploads-";
const char *const JOURNAL_SUFFIX = ".log";
const char *const PENDING_PREFIX = "stats-next-";
const char *const PENDING_SUFFIX = ".json";

// The number of a file named prefix + digits + suffix, or -1.
int64_t numbered(const std::string &name, const std::string &prefix, const std::string &suffix)
{
	// A name as long as prefix and suffix together has no digits, hence the <=. For
	// "stats-uploads-12.log" the prefix takes 14 characters and the suffix 4 of the 20, which
	// leaves "12".
	if(name.size() <= prefix.size() + suffix.size() || name.compare(0, prefix.size(), prefix) != 0 ||
	   name.compare(name.size() - suffix.size(), suffix.size(), suffix) != 0) {
		return -1;
	}
	const std::string digits = name.substr(prefix.size(), name.size() - prefix.size() - suffix.size());
	// Eighteen digits always fit in an int64_t, so std::stoll below cannot throw for range.
	if(digits.size() > 18 || !std::all_of(digits.begin(), digits.end(), [](char c) { return c >= '0' && c <= '9'; })) {
		return -1;
	}
	return std::stoll(digits);
}

// Journals numbered above n stay, since they hold uploads the document does not cover.
void remove_journals_up_to(int64_t n)
{
	for(int64_t j : find_files().journals) {
		const std::string name = journal_file_name(j);
		if(j <= n && sys::remove_file(name) != 0) {
			std::cerr << "COULD NOT REMOVE " << name << ": " << std::strerror(errno) << "\n";
		}
	}
}

// Moves document N to N + 1 for N = 4 down to 1, the oldest dropped;
// stops at the first move that fails, so that no file is moved over one
// that is still there.
void rotate_data_files(const layout &names)
{
	const auto data_file_name = [&names](int n) { return names.data_file_name(n); };
	const std::string oldest = data_file_name(KEPT_DATA_FILES);
	if(sys::file_exists(oldest) && sys::remove_file(oldest) != 0) {
		std::cerr << "COULD NOT REMOVE " << oldest << ": " << std::strerror(errno) << "\n";
		return;
	}
	// Going from the oldest down frees each target before it is needed: 4 moves to 5, then 3 to 4,
	// 2 to 3 and 1 to 2, which leaves name 1 free for the new document.
	for(int n = KEPT_DATA_FILES - 1; n >= 1; --n) {
		const std::string from = data_file_name(n);
		if(sys::file_exists(from) && sys::rename_file(from, data_file_name(n + 1)) != 0) {
			std::cerr << "COULD NOT MOVE " << from << " TO " << data_file_name(n + 1) << ": " << std::strerror(errno)
			          << "\n";
			return;
		}
	}
}
} // namespace

layout::layout(const std::string &newest) : newest_(newest), folder_(".")
{
	const size_t slash = newest.rfind('/');
	if(slash != std::string::npos) {
		// The slash stays in the folder, so path_of() can simply join: "data/s.json" gives
		// "data/", and the listed name "s.json.2" becomes "data/s.json.2".
		folder_ = newest.substr(0, slash + 1);
	}
}

std::string layout::path_of(const std::string &name) const
{
	// No "./" is put in front, because pending_number() compares the path with newest_ as it was
	// given.
	return folder_ == "." ? name : folder_ + name;
}

std::string layout::data_file_name(int n) const
{
	if(newest_.empty()) {
		return "stats-" + std::to_string(n) + ".json";
	}
	return n == 1 ? newest_ : newest_ + "." + std::to_string(n);
}

std::string layout::pending_file_name(int64_t n) const
{
	return newest_.empty() ? PENDING_PREFIX + std::to_string(n) + PENDING_SUFFIX
	                       : newest_ + ".next-" + std::to_string(n);
}

int64_t layout::pending_number(const std::string &path) const
{
	if(newest_.empty()) {
		return numbered(path, PENDING_PREFIX, PENDING_SUFFIX);
	}
	return numbered(path, newest_ + ".next-", "");
}

std::string data_file_name(int n)
{
	return layout().data_file_name(n);
}

std::string journal_file_name(int64_t n)
{
	return JOURNAL_PREFIX + std::to_string(n) + JOURNAL_SUFFIX;
}

std::string pending_file_name(int64_t n)
{
	return layout().pending_file_name(n);
}

found_files find_files(const layout &names)
{
	found_files found;
	std::vector<std::string> files;
	sys::list_directory(".", &files, nullptr, 1);
	for(const std::string &name : files) {
		const int64_t journal = numbered(name, JOURNAL_PREFIX, JOURNAL_SUFFIX);
		if(journal >= 0) {
			found.journals.push_back(journal);
		}
	}
	// Sorted as numbers, so journal 10 comes after 9, which the order of the names would not give.
	std::sort(found.journals.begin(), found.journals.end());
	files.clear();
	sys::list_directory(names.folder(), &files, nullptr, 1);
	for(const std::string &name : files) {
		// Names that are no pending document count as -1, so the maximum is the highest pending
		// number, or -1 when there is none.
		found.pending = std::max(found.pending, names.pending_number(names.path_of(name)));
	}
	if(found.pending >= 0) {
		found.documents.push_back(names.pending_file_name(found.pending));
	}
	for(int n = 1; n <= KEPT_DATA_FILES; ++n) {
		if(sys::file_exists(names.data_file_name(n))) {
			found.documents.push_back(names.data_file_name(n));
		}
	}
	return found;
}

bool commit(const std::string &text, int64_t n, const layout &names)
{
	// Until this write succeeds the journals are the only record of their uploads, so nothing is
	// removed before it.
	if(!sys::write_file(names.pending_file_name(n), text)) {
		std::cerr << "COULD NOT WRITE " << names.pending_file_name(n) << "\n";
		return false;
	}
	finish_commit(n, names);
	return true;
}

void finish_commit(int64_t n, const layout &names)
{
	// The journals have to go while the document still bears its number. Once it is renamed to the
	// newest name, nothing on disk tells that journals up to n are already in it, and start-up
	// would take their uploads a second time.
	remove_journals_up_to(n);
	rotate_data_files(names);
	const std::string pending = names.pending_file_name(n), newest = names.data_file_name(1);
	if(sys::rename_file(pending, newest) != 0) {
		std::cerr << "COULD NOT MOVE " << pending << " TO " << newest << ": " << std::strerror(errno) << "\n";
	}
}

journal::journal(int64_t n) : n_(n) {}

journal::~journal()
{
	if(file_) {
		std::fclose(file_);
	}
}

bool journal::append(const std::string &line)
{
	const std::string name = journal_file_name(n_);
	if(!file_) {
		// Opened on the first append, so a journal without uploads leaves no file; "ab" keeps
		// whatever the file already holds.
		file_ = std::fopen(name.c_str(), "ab");
		if(!file_) {
			std::cerr << "COULD NOT OPEN " << name << ": " << std::strerror(errno) << "\n";
			return false;
		}
	}
	// One write of the whole line, so that a crash leaves at most a torn
	// last line, which start-up skips.
	const std::string text = line + "\n";
	// The flush passes the line from the stdio buffer to the system before true is returned, so it
	// outlives a crash of the process.
	const bool written = std::fwrite(text.data(), 1, text.size(), file_) == text.size() && std::fflush(file_) == 0;
	if(!written) {
		std::cerr << "COULD NOT WRITE " << name << ": " << std::strerror(errno) << "\n";
		// Later lines go to a file of their own, after what may be a torn
		// line; a write covers both.
		std::fclose(file_);
		file_ = nullptr;
		// The journal number can thus grow without a roll: after a failed append to 7 the next
		// line goes to 8, and a later roll() returns 8, which covers both.
		++n_;
		return false;
	}
	size_ += text.size();
	return true;
}

int64_t journal::roll()
{
	if(file_) {
		std::fclose(file_);
		file_ = nullptr;
	}
	size_ = 0;
	// Returns the number just closed and moves on: at 7 it returns 7 and later lines go to journal
	// 8, which a commit up to 7 leaves alone.
	return n_++;
}
} // namespace stats_data_files
