#pragma once
// The statistics server's data on disk, kept so that no crash loses an
// upload the server has acknowledged. In its working folder:
//
//   "stats-1.json" .. "stats-5.json"   the data documents, newest first
//   "stats-uploads-N.log"              the journal: every acknowledged
//                                      upload since the newest document,
//                                      one compact document a line
//   "stats-next-N.json"                a written document whose rotation
//                                      into "stats-1.json" has not ended
//
// A server given a data file of its own name F (`layout`) keeps F, F.2 ..
// F.5 and F.next-N, beside F, in place of the documents; its journal stays
// in the working folder.
//
// A write covers the journals up to its number N: its document goes whole
// to the pending file (written beside the others and renamed into place),
// then the journals up to N go, then the older documents rotate and the
// new one becomes the newest. Each step leaves a state that start-up reads
// back to the same data: the newest whole document (the pending one first)
// and the journals after it.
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

// The names of the data documents.
class layout
{
public:
	// The default names; with `newest` not empty, that file and the names
	// made from it.
	explicit layout(const std::string &newest = "");
	// The nth newest document, from 1.
	std::string data_file_name(int n) const;
	// The document of write `n` before it becomes the newest.
	std::string pending_file_name(int64_t n) const;
	// The number of a pending document's name (a path as pending_file_name
	// gives), or -1 for another name.
	int64_t pending_number(const std::string &path) const;
	// The folder the documents lie in ("." by default, else ending in '/'),
	// and the path of a name listed there.
	const std::string &folder() const { return folder_; }
	std::string path_of(const std::string &name) const;
	bool named() const { return !newest_.empty(); }

private:
	std::string newest_, folder_;
};

// The default names: "stats-N.json", "stats-next-N.json".
std::string data_file_name(int n);
std::string pending_file_name(int64_t n);
std::string journal_file_name(int64_t n);

// What start-up finds.
struct found_files {
	// The documents to read in turn: the pending one when there is one,
	// then the data documents that exist, newest first.
	std::vector<std::string> documents;
	// The pending document's number, or -1.
	int64_t pending = -1;
	// The journals' numbers, oldest first.
	std::vector<int64_t> journals;
};
found_files find_files(const layout &names = layout());

// The end of a write whose document is `text`, covering the journals up
// to `n` (on any thread). False when the document could not be written:
// nothing else changed then. The steps after that report their failures
// on standard error and go on.
bool commit(const std::string &text, int64_t n, const layout &names = layout());
// The steps of commit after the document is written, for a pending one
// found at start-up.
void finish_commit(int64_t n, const layout &names = layout());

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
