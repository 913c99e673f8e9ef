#pragma once
// The statistics server's data on disk, in its working folder, kept so
// that no crash loses an upload the server has acknowledged:
//
//   "stats-1.json" .. "stats-5.json"   the data documents, newest first
//   "stats-uploads-N.log"              the journal: every acknowledged
//                                      upload since the newest document,
//                                      one compact document a line
//   "stats-next-N.json"                a written document whose rotation
//                                      into "stats-1.json" has not ended
//
// A write covers the journals up to its number N: its document goes whole
// to "stats-next-N.json" (written beside the others and renamed into
// place), then the journals up to N go, then the older documents rotate
// and the new one becomes "stats-1.json". Each step leaves a state that
// start-up reads back to the same data: the newest whole document (the
// pending one first) and the journals after it.
//
// The journal is appended to on the server's thread; commit() runs on the
// writer's thread and touches only files; nothing here is shared between
// the two but the file system.

#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

namespace stats_data_files
{
const int KEPT_DATA_FILES = 5;
// "stats-N.json".
std::string data_file_name(int n);

// What start-up finds.
struct found_files {
	// The document to read: the pending one when there is one, else
	// "stats-1.json" .. "stats-5.json" in turn; empty when none exists.
	std::vector<std::string> documents;
	// The pending document's number, or -1.
	int64_t pending = -1;
	// The journals' numbers, oldest first.
	std::vector<int64_t> journals;
};
found_files find_files();
std::string journal_file_name(int64_t n);
std::string pending_file_name(int64_t n);

// The end of a write whose document is `text`, covering the journals up
// to `n` (on any thread). False when the document could not be written:
// nothing else changed then. The steps after that report their failures
// on standard error and go on.
bool commit(const std::string &text, int64_t n);
// The steps of commit after the document is written, for a pending one
// found at start-up.
void finish_commit(int64_t n);

// The journal the server appends to.
class journal
{
public:
	// Appends to journal `n` from its first append on.
	explicit journal(int64_t n);
	~journal();
	journal(const journal &) = delete;
	journal &operator=(const journal &) = delete;

	// One line; false, said on standard error, when it could not be written
	// whole.
	bool append(const std::string &line);
	// Closes this journal and starts the next: the number a write of the
	// data as it is now covers.
	int64_t roll();
	// Bytes appended since the last roll.
	uint64_t size() const { return size_; }

private:
	int64_t n_;
	std::FILE *file_ = nullptr;
	uint64_t size_ = 0;
};
} // namespace stats_data_files
