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

std::deque<std::string> &message_list()
{
	static std::deque<std::string> list;
	return list;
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
} // namespace debug_console
