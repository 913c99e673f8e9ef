#pragma once
// Object documents edited in an outside text editor and reloaded into the
// running game while they are typed. The editor hands a document to it; a
// watcher thread asks the outside program for the texts of the documents it
// opened; once a frame `pump` gives the changed texts to the object types,
// which reload themselves from them.
//
// The one kind is gvim, driven through its remote-control command line:
// every document gets an instance of its own under a server name that
// carries a random prefix of this process. An instance started otherwise
// (by the author, or by an earlier run) is asked once for its document, and
// taken on when that is a ".cfg" file.

#include <map>
#include <memory>
#include <string>
#include <vector>

class variant;

class external_text_editor
{
public:
	// From the "code_editor" settings: "type" "vi" gives the process's one
	// gvim editor (made from the first such settings; "command", default
	// "gvim", is the program and its first arguments), any other type null.
	// "replace_in_game_editor" (default true) is taken from every call. A
	// missing or non-string "type" is a type error.
	static std::shared_ptr<external_text_editor> create_from_settings(const variant &settings);
	// A gvim editor of its own, outside the process's one; its watcher runs
	// from here on. For the tests of its behaviour.
	static std::shared_ptr<external_text_editor> create_vi_editor(const variant &settings);

	virtual ~external_text_editor();
	external_text_editor(const external_text_editor &) = delete;
	external_text_editor &operator=(const external_text_editor &) = delete;

	// Shows the document, opening it when it is not open yet.
	virtual void open_file(const std::string &path) = 0;
	// Stops the background work and waits for it to end.
	virtual void stop() = 0;
	// The latest text read of an open document; "" before one was read.
	virtual std::string file_contents(const std::string &path) = 0;
	virtual int file_value(const std::string &path) = 0;
	// The documents open now, in path order.
	virtual std::vector<std::string> open_files() const = 0;

	// Main thread, once a frame: a document whose read text differs from
	// the text the game has for it is handed to the object types. A failed
	// reload is reported on standard error and the debug console; the old
	// types stay.
	void pump();

	bool replace_in_game_editor() const { return replace_in_game_editor_; }

	// Held by `main` for its whole run: stops every external editor when it
	// ends, before the static objects go.
	class manager
	{
	public:
		manager() = default;
		~manager();
		manager(const manager &) = delete;
		manager &operator=(const manager &) = delete;
	};

protected:
	external_text_editor();

private:
	bool replace_in_game_editor_;
	// Per document, the text `pump` last looked at.
	std::map<std::string, std::string> seen_texts_;
};
