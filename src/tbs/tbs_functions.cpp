// The turn-based client functions of object scripts: an object holds a
// connection to a turn-based server, sends it messages and hears the replies
// as events.
//
//   tbs_client(host, port, session = -1)  a client of that server
//   tbs_send(client, msg)                 posts msg as JSON; the reply comes
//                                         as "message_received" (arg.message)
//                                         or "connection_error" (arg.error)
//   tbs_process(client)                   polls the client once
//
// The events fire only inside the commands of tbs_process, on the object
// that executed the tbs_send.

#include <string>
#include <utility>

#include "core/asserts.hpp"
#include "core/reference_counted_object.hpp"
#include "formula/formula_expression.hpp"
#include "formula/formula_function.hpp"
#include "formula/function_table.hpp"
#include "object_functions/function_arguments.hpp"
#include "object_functions/object_function_table.hpp"
#include "objects/entity.hpp"
#include "objects/level_view.hpp"
#include "objects/object_commands.hpp"
#include "tbs/tbs_client.hpp"
#include "values/formula_callable.hpp"
#include "values/formula_callable_utils.hpp"
#include "values/variant.hpp"

using game_logic::formula_callable;
using game_logic::function_expression;
using game_logic::function_table_entry;
using game_logic::plain_function;
using game_logic::register_function_table;

namespace
{
// The turn-based client a value holds; an assertion names the function
// otherwise.
tbs::client &client_of(const variant &v, const char *function)
{
	tbs::client *c = v.is_callable() ? dynamic_cast<tbs::client *>(v.mutable_callable()) : nullptr;
	ASSERT_MSG(c != nullptr, "BAD ARGUMENT GIVEN TO ", function, ": ", v.write_json_for_message());
	return *c;
}

class tbs_send_command : public entity_command_callable
{
public:
	tbs_send_command(variant client, variant message) : client_(std::move(client)), message_(std::move(message)) {}
	void execute(level_view &, entity &obj) const override
	{
		tbs::client &client = client_of(client_, "tbs_send");
		const game_logic::map_formula_callable_ptr reply(new game_logic::map_formula_callable);
		const entity_ptr target(&obj);
		client.send_request(message_.write_json(true), reply,
		                    [target, reply](const std::string &event) { target->handle_event(event, reply.get()); });
	}

private:
	variant client_;
	variant message_;
};

class tbs_process_command : public entity_command_callable
{
public:
	explicit tbs_process_command(variant client) : client_(std::move(client)) {}
	void execute(level_view &, entity &) const override { client_of(client_, "tbs_process").process(); }

private:
	variant client_;
};

variant tbs_client_function(const function_expression &f, const formula_callable &variables)
{
	const std::string host = f.args()[0]->evaluate(variables).as_string();
	const int port = int_arg(f, variables, 1);
	const int session = f.args().size() > 2 ? int_arg(f, variables, 2) : -1;
	return variant(new tbs::client(host, std::to_string(port), session));
}

variant tbs_send_function(const function_expression &f, const formula_callable &variables)
{
	variant client = f.args()[0]->evaluate(variables);
	client_of(client, "tbs_send");
	return variant(new tbs_send_command(std::move(client), f.args()[1]->evaluate(variables)));
}

variant tbs_process_function(const function_expression &f, const formula_callable &variables)
{
	variant client = f.args()[0]->evaluate(variables);
	client_of(client, "tbs_process");
	return variant(new tbs_process_command(std::move(client)));
}

const function_table_entry tbs_table[] = {
    {"tbs_client", 2, 3, plain_function<tbs_client_function>,
     "tbs_client(host, port, session=-1): creates a client object to the tbs server"},
    {"tbs_send", 2, 2, plain_function<tbs_send_function>,
     "tbs_send(tbs_client, msg): sends a message through the given tbs_client connection"},
    {"tbs_process", 1, 1, plain_function<tbs_process_function>,
     "tbs_process(tbs_client): processes events for the tbs client"},
};
const int tbs_registered = register_function_table(OBJECT_FUNCTIONS_MODULE, tbs_table);
} // namespace
