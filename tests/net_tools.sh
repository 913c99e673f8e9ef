# Sourced by the end-to-end scripts that run servers on loopback.

# A loopback port that was free a moment ago.
free_port() { python3 -c 'import socket; s=socket.socket(); s.bind(("127.0.0.1", 0)); print(s.getsockname()[1])'; }

# Waits until URL answers (up to 10 s); false when it never does.
wait_for_url() {
	for _ in $(seq 100); do
		curl -s -m 1 -o /dev/null "$1" && return 0
		sleep 0.1
	done
	return 1
}
