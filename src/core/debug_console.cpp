#include "core/debug_console.hpp"

#include <SDL.h>

#include "core/preferences.hpp"

namespace debug_console
{
namespace
{
const size_t MAX_MESSAGES = 8;
const size_t MAX_MESSAGE_LENGTH = 100;
const size_t CUT_MESSAGE_LENGTH = 90;
const size_t MAX_GRAPH_SAMPLES = 999;

std::deque<std::string> &message_list()
{
	static std::deque<std::string> list;
	return list;
}

std::map<std::string, std::deque<graph_sample>> &graph_map()
{
	static std::map<std::string, std::deque<graph_sample>> graphs;
	return graphs;
}
} // namespace

void add_message(const std::string &text)
{
	if(!preferences::debug() || SDL_WasInit(SDL_INIT_VIDEO) == 0) {
		return;
	}
	std::deque<std::string> &list = message_list();
	list.push_back(text.size() > MAX_MESSAGE_LENGTH ? text.substr(0, CUT_MESSAGE_LENGTH) + "..." : text);
	if(list.size() > MAX_MESSAGES) {
		list.pop_front();
	}
}

const std::deque<std::string> &messages()
{
	return message_list();
}

void add_graph_sample(const std::string &id, int cycle, decimal value)
{
	std::deque<graph_sample> &samples = graph_map()[id];
	if(!samples.empty() && samples.back().cycle == cycle) {
		samples.back().value = value;
		return;
	}
	samples.push_back(graph_sample{cycle, value});
	if(samples.size() > MAX_GRAPH_SAMPLES) {
		samples.pop_front();
	}
}

const std::map<std::string, std::deque<graph_sample>> &graphs()
{
	return graph_map();
}
} // namespace debug_console
