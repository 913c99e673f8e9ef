#pragma once
// Alt+S: the frame is saved as "screenshot.png" in the user data directory
// and, when a screenshot upload host is configured, posted there as base64
// text by a background task. The result reaches the console: "Uploaded
// screenshot to <url>" or "error uploading screenshot".

#include <string>

#include <boost/shared_ptr.hpp>

// Shared between the main thread and the upload job. The main thread reads
// it only in done_upload_screenshot, after the task pump has joined the
// job's thread, so no lock guards it.
struct upload_screenshot_info {
	std::string result; // the server's reply, or the error text
	bool error = false;
	bool done = false;

	// The HTTP reply: writes "finished(<error 0 or 1>, <text>)" to standard
	// error and marks the upload done.
	void finished(const std::string &text, bool error);
};

// Saves the screenshot and, with an upload host set, submits the upload.
// False when the file could not be saved; nothing is sent then.
bool save_and_upload_screenshot();

// The upload job, on a worker thread: posts the file's base64 text to
// "POST /cgi-bin/upload-screenshot.pl" and waits, sleeping between polls,
// until the reply, an error or the time limit.
void upload_screenshot(const std::string &path, boost::shared_ptr<upload_screenshot_info> info);
// The completion, on the main thread: reads the reply's "url".
void done_upload_screenshot(boost::shared_ptr<upload_screenshot_info> info);
