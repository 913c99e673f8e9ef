#pragma once
// Requests from outside to end the program (SIGTERM, SIGINT), told apart
// from the window being closed. Both reach the game as SDL's quit event;
// only a request from outside must never wait for anybody's answer: it is
// the system (a shutdown, a session ending, a supervisor) that asks, and
// it will not answer a question on the screen.

namespace termination
{
// Watches for the requests, in front of the handlers installed before
// (SDL's, which still run and send the quit event). Called once, after
// SDL_Init.
void watch_for_requests();

// True once such a request arrived.
bool requested();
} // namespace termination
