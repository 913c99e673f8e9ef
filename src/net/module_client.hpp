#pragma once
// The module client: what a running game sees of a module server. It fetches
// the server's summary (and the icons it names), downloads and installs a
// module into the downloaded-modules folder, and rates modules, one request
// at a time, all of it inside its owner's calls of process().
//
// Scripts read it as an object:
//   is_complete         true while no operation is under way
//   module_info         the server's summary (module id -> record), null
//                       until one has arrived; icons renamed "#KEY.png"
//   downloaded_modules  the folders under preferences::dlc_path(), read anew
//   error               the text of the last failure, null when none
//   kbytes_transferred, kbytes_total   progress of the reply being received
//
// Ids are checked against the one module id rule before they reach a
// request or a path: a refused id ends the operation at once with an error.
// An installation takes only a package of the id asked for, and a package
// that fails any check leaves the installed module as it was. Installing
// never loads a module: that waits for the player's choice (module_launch).
// Every request ends within REQUEST_TIMEOUT_MS.

#include <map>
#include <set>
#include <string>

#include <boost/asio/io_context.hpp>
#include <boost/intrusive_ptr.hpp>

#include "net/http_client.hpp"
#include "values/formula_callable.hpp"
#include "values/variant.hpp"

namespace module
{
class client : public game_logic::formula_callable
{
public:
	static const int REQUEST_TIMEOUT_MS = 30000;

	enum state { IDLE = 0, INSTALL = 1, GET_STATUS = 2, QUERY_GLOBS = 3, RATE = 4 };

	// The server of preferences::module_server_host() and module_server_port().
	client();
	// Without a service the connection owns one. The summary request starts
	// at once.
	client(const std::string &host, const std::string &port, boost::asio::io_context *service = nullptr);
	~client() override;

	// Polls the connection once while an operation is under way; false, and
	// nothing polled, while idle.
	bool process();

	void get_status();
	void install_module(const std::string &module_id);
	// An empty review sends none.
	void rate_module(const std::string &module_id, int rating, const std::string &review);

	int current_state() const { return state_; }
	variant get_value(const std::string &key) const override;

private:
	void send(const std::string &method_path, const std::string &body);
	void on_response(const std::string &body);
	void on_error(const std::string &message);
	void on_progress(int done, int total, bool response);
	// Ends the operation with the error at once, without a request.
	void refuse(const std::string &message);
	// A reply that could not be handled, for the reason given.
	void fail_reply(const std::string &why);

	void handle_reply(const variant &reply);
	void take_summary(const variant &summary);
	void store_globs(const variant &reply) const;

	int state_;
	std::string module_id_;
	http_client_ptr connection_;
	std::map<std::string, variant> values_;
	variant module_info_;
	// The icons the glob query asked for.
	std::set<std::string> wanted_globs_;
};

typedef boost::intrusive_ptr<client> client_ptr;

// Where the client keeps a downloaded icon: the image loader's name for it
// is "#" + key + ".png".
std::string glob_image_path(const std::string &key);
} // namespace module
