#include "core/termination.hpp"

#include <signal.h>

namespace termination
{
namespace
{
volatile sig_atomic_t request_seen = 0;

struct sigaction previous_term, previous_int;

// Only notes the request, then hands it on as before.
void on_request(int sig)
{
	request_seen = 1;
	const struct sigaction &previous = sig == SIGTERM ? previous_term : previous_int;
	if(!(previous.sa_flags & SA_SIGINFO) && previous.sa_handler != SIG_DFL && previous.sa_handler != SIG_IGN &&
	   previous.sa_handler != nullptr) {
		previous.sa_handler(sig);
	} else if(previous.sa_handler == SIG_DFL) {
		// Nobody else takes it: it ends the program as it would have.
		::signal(sig, SIG_DFL);
		::raise(sig);
	}
}
} // namespace

void watch_for_requests()
{
	struct sigaction action {
	};
	action.sa_handler = on_request;
	sigemptyset(&action.sa_mask);
	action.sa_flags = SA_RESTART;
	sigaction(SIGTERM, &action, &previous_term);
	sigaction(SIGINT, &action, &previous_int);
}

bool requested()
{
	return request_seen != 0;
}
} // namespace termination
