#pragma once
// Play statistics: records made during play (loading a level, dying,
// quitting, achievements, script reports, crashes), kept per level id, packed
// into one upload document at each flush and sent by the upload thread to the
// statistics server.
//
// Records and flushes happen on the main thread (a crash report on whichever
// thread failed, a level's load record on the thread that builds it); the
// pending records and the upload queue are guarded by one mutex that the
// upload thread shares. Nothing is sent unless the send_stats setting is on
// and an upload host is configured; while sending is off, and once the
// upload thread has ended, flushed documents stay queued and are never sent.
// A download runs on its caller's thread or on a worker of its own
// (stats_download).

#include <atomic>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "core/geometry.hpp"
#include "core/thread.hpp"
#include "values/variant.hpp"
#include "values/variant_map_type.hpp"

// One record, written when the object goes out of scope.
class stats_entry
{
public:
	// A record of that type for the current level (which must exist).
	explicit stats_entry(const std::string &type);
	// The same for the given level id, current or not.
	stats_entry(const std::string &type, const std::string &level_id);
	~stats_entry();
	stats_entry(const stats_entry &) = delete;
	stats_entry &operator=(const stats_entry &) = delete;

	// Stores a value under the name, replacing an earlier one ("type" too).
	stats_entry &set(const std::string &name, const variant &value);
	// Stores "x" and "y", the midpoint of the player, when there is one
	// (midpoint not null); otherwise changes nothing.
	stats_entry &add_player_pos(const point *midpoint);

private:
	std::string level_id_;
	variant_map_type values_;
};

// Appends the value to the records of that level id.
void record_stats(const variant &value, const std::string &level_id);
// The same for the current level (which must exist).
void record_stats(const variant &value);

// The crash report: a record {"type": "crash", "msg": msg} under the level
// id, then a flush, waiting a bounded time for an upload in progress. What
// the fatal road of a failed assertion calls (core_services' record_crash).
void record_crash(const std::string &level_id, const std::string &msg);

// Packs every level's new records into one upload document and queues it;
// nothing when nothing was ever recorded.
void prepare_stats_upload();
// prepare_stats_upload, then wakes the upload thread.
void flush_stats();
// Flushes and waits until the upload thread has sent everything and ended,
// three seconds at most in all: an upload still running then is abandoned
// and those still queued are dropped, each said on standard error. Returns
// at once when no upload thread runs.
void flush_and_quit_stats();

// Runs the upload thread from construction to destruction, which flushes
// and quits.
class stats_manager
{
public:
	stats_manager();
	~stats_manager();
	stats_manager(const stats_manager &) = delete;
	stats_manager &operator=(const stats_manager &) = delete;
};

// Fetches the published statistics of a level into "<user data>/stats/<id>"
// and blocks until done. The request is GET of the download prefix and the
// level's file name, with the module, its version and the level as a query
// that a statistics server answers with the level's rows (over all engine
// versions). False when no download host is set, the id is not a plain
// file name, the folder or the file cannot be written, the request failed
// or DOWNLOAD_WAIT_MS passed.
bool download_stats(const std::string &level_id);

// download_stats on a worker thread, for callers that must not wait: the
// settings are read when it starts, on the starting thread. Destroying it
// drops a download still running and waits for the worker, a few
// milliseconds at most.
class stats_download
{
public:
	static constexpr uint32_t DOWNLOAD_WAIT_MS = 30000;

	explicit stats_download(const std::string &level_id);
	~stats_download();
	stats_download(const stats_download &) = delete;
	stats_download &operator=(const stats_download &) = delete;

	bool finished() const { return finished_; }
	// Once finished: what download_stats would have answered.
	bool succeeded() const { return succeeded_; }

private:
	std::atomic<bool> finished_{false}, succeeded_{false}, cancelled_{false};
	std::unique_ptr<threading::thread> worker_;
};

// The documents queued and not yet taken by the upload thread, taken out of
// the queue: for callers that deliver them themselves.
std::vector<std::string> take_stats_uploads();
