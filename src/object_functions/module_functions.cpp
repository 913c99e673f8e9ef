// The module functions of object scripts: a title screen made of objects can
// browse a module server, install, rate and uninstall modules, and start the
// game anew with another module; and attach and detach sub-levels of the
// running level.
//
//   module_client()                          a client of the default server
//   module_pump(client)                      moves its operation on
//   module_install(client, id)               downloads and installs a module
//   module_uninstall(id)                     removes a downloaded module
//   module_rate(client, id, stars, review?)  rates a module 1 to 5 stars
//   module_launch(id)                        restarts at the module's title
//   add_level_module(lvl, x, y), remove_level_module(lvl)
//
// Ids pass the one module id rule when the function is evaluated, before
// they reach a request or a path. Network work happens only inside the
// commands of module_pump. Installing never starts a module: only
// module_launch does, when a script asks for it on the player's choice.

#include <string>
#include <utility>
#include <vector>

#include "core/asserts.hpp"
#include "core/module.hpp"
#include "formula/formula_expression.hpp"
#include "formula/formula_function.hpp"
#include "formula/function_table.hpp"
#include "net/module_client.hpp"
#include "object_functions/function_arguments.hpp"
#include "object_functions/level_commands.hpp"
#include "object_functions/object_function_table.hpp"
#include "objects/custom_object_type.hpp"
#include "objects/entity.hpp"
#include "objects/level_view.hpp"
#include "objects/object_commands.hpp"
#include "values/formula_callable.hpp"
#include "values/module_loader.hpp"
#include "values/variant.hpp"

using game_logic::formula_callable;
using game_logic::function_expression;
using game_logic::function_table_entry;
using game_logic::plain_function;
using game_logic::register_function_table;

namespace
{
// The module client an argument holds; an assertion names the function
// otherwise.
module::client_ptr client_argument(const variant &v, const char *function)
{
	// The callable test comes first, so mutable_callable is asked only of values that hold an
	// object. A callable of another class gives null and fails the assertion in the same way.
	module::client *c = v.is_callable() ? dynamic_cast<module::client *>(v.mutable_callable()) : nullptr;
	ASSERT_MSG(c != nullptr, "BAD ARGUMENT GIVEN TO ", function, ": ", v.write_json_for_message());
	// The returned pointer takes its own hold on the client, so callers may pass a temporary
	// variant that goes away at the end of their statement.
	return module::client_ptr(c);
}

// Returns a copy, because id refers to the string inside v and callers pass temporaries.
std::string module_id_argument(const variant &v)
{
	const std::string &id = v.as_string();
	// Failing here, during evaluation, means no command is ever built with such an id.
	ASSERT_MSG(module::is_valid_module_id(id), "ILLEGAL MODULE ID: ", id);
	return id;
}

// Each execution gives the client one call of process, so an operation moves on only as often as a
// script returns this command. Holding a client_ptr keeps the client there between evaluation and
// execution.
class module_pump_command : public entity_command_callable
{
public:
	explicit module_pump_command(module::client_ptr client) : client_(std::move(client)) {}
	void execute(level_view &, entity &) const override { client_->process(); }

private:
	module::client_ptr client_;
};

// Starts the installation on the client; later module_pump commands on the same client carry it
// forward. The client must have no operation under way, which scripts can read from its
// is_complete field. Nothing here checks that.
class module_install_command : public entity_command_callable
{
public:
	module_install_command(module::client_ptr client, std::string module_id)
	    : client_(std::move(client)), module_id_(std::move(module_id))
	{
	}
	void execute(level_view &, entity &) const override { client_->install_module(module_id_); }

private:
	module::client_ptr client_;
	std::string module_id_;
};

class module_uninstall_command : public entity_command_callable
{
public:
	explicit module_uninstall_command(std::string module_id) : module_id_(std::move(module_id)) {}
	void execute(level_view &, entity &) const override { module::uninstall_downloaded_module(module_id_); }

private:
	std::string module_id_;
};

// Like an installation, a rating is an operation of the client: execution begins it, and it needs
// the same client to be pumped afterwards. The rating was checked to be 1 to 5 before the command
// was made.
class module_rate_command : public entity_command_callable
{
public:
	module_rate_command(module::client_ptr client, std::string module_id, int rating, std::string review)
	    : client_(std::move(client)), module_id_(std::move(module_id)), rating_(rating), review_(std::move(review))
	{
	}
	void execute(level_view &, entity &) const override { client_->rate_module(module_id_, rating_, review_); }

private:
	module::client_ptr client_;
	std::string module_id_;
	int rating_;
	std::string review_;
};

// Swaps the loaded modules while the level that runs the command still exists. The steps depend on
// their order: check that the module is there, save the stack, reload, refresh the object file
// paths, and only then ask for the title screen.
class module_launch_command : public entity_command_callable
{
public:
	explicit module_launch_command(std::string module_id) : module_id_(std::move(module_id)) {}
	void execute(level_view &lvl, entity &) const override
	{
		// Looked up at execution and not when the function is evaluated, since a module can be
		// installed or removed in between. It comes before anything is changed, so a failure
		// leaves the loaded modules alone.
		ASSERT_MSG(!module::find_module_dir(module_id_).empty(), "MODULE NOT INSTALLED: ", module_id_);
		// A module that fails to load leaves the stack as it was.
		const std::vector<module::module_record> stack = module::loaded_modules();
		// The stack saved above is a copy, not a reference; a reference would follow the changes
		// made by reload and leave nothing to restore.
		try {
			module::reload(module_id_);
		} catch(...) {
			// loaded_modules gives access to the live list, so this assignment puts the earlier
			// modules back, whatever kind of exception was thrown.
			module::loaded_modules() = stack;
			// Passing the exception on also skips the two steps below, so a failed launch neither
			// refreshes the paths nor leaves the current level.
			throw;
		}
		// Has to follow the reload, as object files are looked up through the modules now loaded,
		// and to precede the title screen, whose objects come from the new stack.
		custom_object_type::reload_file_paths();
		// This only places a request with the level. The switch comes at the game loop's next
		// portal check, so the command returns into the level that is still running.
		level_commands::of(lvl).enter_title_screen_of_new_modules();
	}

private:
	std::string module_id_;
};

// Holds the sub-level's name and offset until execution, when the level is found through the view.
// Running it on a view that is no level fails an assertion.
class add_level_module_command : public entity_command_callable
{
public:
	add_level_module_command(std::string lvl, int xoffset, int yoffset)
	    : level_(std::move(lvl)), xoffset_(xoffset), yoffset_(yoffset)
	{
	}
	void execute(level_view &lvl, entity &) const override
	{
		// The final true asks for copies of the sub-level's objects as well, not just the
		// sub-level itself.
		level_commands::of(lvl).add_sub_level(level_, xoffset_, yoffset_, true);
	}

private:
	std::string level_;
	int xoffset_, yoffset_;
};

// Counterpart of add_level_module_command. It carries only the name, so it has to be the same name
// the sub-level was added under.
class remove_level_module_command : public entity_command_callable
{
public:
	explicit remove_level_module_command(std::string lvl) : level_(std::move(lvl)) {}
	void execute(level_view &lvl, entity &) const override { level_commands::of(lvl).remove_sub_level(level_); }

private:
	std::string level_;
};

variant module_client_function(const function_expression &, const formula_callable &)
{
	// Every evaluation makes a separate client, and a new client starts fetching the module
	// summary at once. A script should therefore call this once and keep the result, not call it
	// each frame.
	return variant(new module::client());
}

variant module_pump_function(const function_expression &f, const formula_callable &variables)
{
	// The name is passed along only for the assertion message, so a script author can see which
	// call got the wrong value.
	return variant(new module_pump_command(client_argument(f.args()[0]->evaluate(variables), "module_pump")));
}

variant module_install_function(const function_expression &f, const formula_callable &variables)
{
	// The client is checked before the id is evaluated, so when both are wrong the message is
	// about the client.
	module::client_ptr client = client_argument(f.args()[0]->evaluate(variables), "module_install");
	std::string id = module_id_argument(f.args()[1]->evaluate(variables));
	return variant(new module_install_command(std::move(client), std::move(id)));
}

variant module_uninstall_function(const function_expression &f, const formula_callable &variables)
{
	return variant(new module_uninstall_command(f.args()[0]->evaluate(variables).as_string()));
}

variant module_rate_function(const function_expression &f, const formula_callable &variables)
{
	module::client_ptr client = client_argument(f.args()[0]->evaluate(variables), "module_rate");
	std::string id = module_id_argument(f.args()[1]->evaluate(variables));
	const int rating = int_arg(f, variables, 2);
	// Both ends are allowed: 1 and 5 pass, 0 and 6 fail. Checking at evaluation stops a bad rating
	// before any request is begun.
	ASSERT_MSG(rating >= 1 && rating <= 5, "INVALID RATING: ", rating);
	// A rating without a review carries an empty string, so rate_module gets a review argument in
	// either case.
	std::string review = f.args().size() > 3 ? f.args()[3]->evaluate(variables).as_string() : std::string();
	return variant(new module_rate_command(std::move(client), std::move(id), rating, std::move(review)));
}

variant module_launch_function(const function_expression &f, const formula_callable &variables)
{
	// Only the form of the id is checked here; whether such a module is installed is checked when
	// the command is executed.
	return variant(new module_launch_command(module_id_argument(f.args()[0]->evaluate(variables))));
}

variant add_level_module_function(const function_expression &f, const formula_callable &variables)
{
	// Adding and removing both turn their argument into text with string_cast, so the same script
	// value names the same sub-level in both.
	std::string lvl = f.args()[0]->evaluate(variables).string_cast();
	const int x = int_arg(f, variables, 1);
	const int y = int_arg(f, variables, 2);
	return variant(new add_level_module_command(std::move(lvl), x, y));
}

variant remove_level_module_function(const function_expression &f, const formula_callable &variables)
{
	return variant(new remove_level_module_command(f.args()[0]->evaluate(variables).string_cast()));
}

const char *const MODULE_CLIENT_HELP =
    "module_client(): creates a module client object. The object will immediately start retrieving basic module info "
    "from the server. module_pump() should be called on it every frame. Has the following fields:\n"
    "  is_complete: true iff the current operation is complete and a new operation can be started. When the "
    "module_client is first created it automatically starts an operation to get the summary of modules.\n"
    "  downloaded_modules: a list of downloaded modules that are currently installed.\n"
    "  module_info: info about the modules available on the server.\n"
    "  error: contains an error string if the operation resulted in an error, null otherwise.\n"
    "  kbytes_transferred: number of kbytes transferred in the current operation\n"
    "  kbytes_total: total number of kbytes to transfer to complete the operation.";

// The counts are the least and greatest numbers of arguments. module_rate is the one entry where
// they differ, and its function tests the size before reading the fourth; the others index their
// arguments directly and rely on these numbers.
const function_table_entry module_table[] = {
    {"module_client", 0, 0, plain_function<module_client_function>, MODULE_CLIENT_HELP},
    {"module_pump", 1, 1, plain_function<module_pump_function>,
     "module_pump(module_client): pumps module client events. Should be called every cycle."},
    {"module_install", 2, 2, plain_function<module_install_function>,
     "module_install(module_client, string module_id): begins downloading the given module and installing it. This "
     "should only be called when module_client.is_complete = true (i.e. there is no operation currently underway)"},
    {"module_uninstall", 1, 1, plain_function<module_uninstall_function>,
     "module_uninstall(string module_id): uninstalls the given module"},
    {"module_rate", 3, 4, plain_function<module_rate_function>,
     "module_rate(module_client, string module_id, int num_stars (1-5), (optional) string review): begins a request "
     "to rate the given module with the given number of stars, optionally with a review."},
    {"module_launch", 1, 1, plain_function<module_launch_function>,
     "module_launch(string module_id): launch the game using the given module."},
    {"add_level_module", 3, 3, plain_function<add_level_module_function>,
     "add_level_module(string lvl, int xoffset, int yoffset): adds the level module with the given level id at the "
     "given offset"},
    {"remove_level_module", 1, 1, plain_function<remove_level_module_function>,
     "remove_level_module(string lvl): removes the given level module"},
};
// Initialising this constant registers the table at program start-up, so no other code here has to
// call a set-up function.
const int module_registered = register_function_table(OBJECT_FUNCTIONS_MODULE, module_table);
} // namespace
