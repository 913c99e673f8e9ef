#pragma once
// Measures the time the game waits for remote controls: the outermost live
// timer adds the milliseconds it lived to a total that the game loop keeps
// out of its frame schedule. Main thread only.

class controls_wait_timer
{
public:
	controls_wait_timer();
	~controls_wait_timer();
	controls_wait_timer(const controls_wait_timer &) = delete;
	controls_wait_timer &operator=(const controls_wait_timer &) = delete;

	// Milliseconds spent inside outermost timers since the program started.
	static int total_millis();

private:
	unsigned start_;
	bool outermost_;
};
