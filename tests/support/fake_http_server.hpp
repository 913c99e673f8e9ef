#pragma once
// A scripted HTTP server on 127.0.0.1 for client tests. It answers one
// connection per reply, in order, records each request exactly as received,
// and gives up on everything after a few seconds so a test never hangs.

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <cstdlib>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace test_support
{
struct fake_reply {
	// Written as they are, one write per piece, a little apart.
	std::vector<std::string> pieces;
	// Keep the connection open after the reply until the client closes it
	// (or the server stops) instead of closing at once.
	bool hold = false;
};

class fake_http_server
{
public:
	// port 0 takes any free port.
	explicit fake_http_server(std::vector<fake_reply> replies, int port = 0) : replies_(std::move(replies))
	{
		fd_ = socket(AF_INET, SOCK_STREAM, 0);
		const int one = 1;
		setsockopt(fd_, SOL_SOCKET, SO_REUSEADDR, &one, sizeof(one));
		sockaddr_in addr = loopback(port);
		if(bind(fd_, reinterpret_cast<sockaddr *>(&addr), sizeof(addr)) != 0 || listen(fd_, 8) != 0) {
			close(fd_);
			fd_ = -1;
			return;
		}
		socklen_t len = sizeof(addr);
		getsockname(fd_, reinterpret_cast<sockaddr *>(&addr), &len);
		port_ = ntohs(addr.sin_port);
		thread_ = std::thread([this] { serve(); });
	}
	~fake_http_server() { stop(); }
	fake_http_server(const fake_http_server &) = delete;
	fake_http_server &operator=(const fake_http_server &) = delete;

	bool listening() const { return fd_ >= 0; }
	int port() const { return port_; }
	std::string port_text() const { return std::to_string(port_); }

	// Ends every connection and the server.
	void stop()
	{
		stop_ = true;
		if(thread_.joinable()) {
			thread_.join();
		}
		if(fd_ >= 0) {
			close(fd_);
			fd_ = -1;
		}
	}

	std::vector<std::string> requests() const
	{
		std::lock_guard<std::mutex> l(mutex_);
		return requests_;
	}

	// A port on 127.0.0.1 where nothing listens: bound once, then released.
	static int dead_port()
	{
		const int fd = socket(AF_INET, SOCK_STREAM, 0);
		sockaddr_in addr = loopback(0);
		bind(fd, reinterpret_cast<sockaddr *>(&addr), sizeof(addr));
		socklen_t len = sizeof(addr);
		getsockname(fd, reinterpret_cast<sockaddr *>(&addr), &len);
		close(fd);
		return ntohs(addr.sin_port);
	}

	static std::string body_of(const std::string &request)
	{
		const size_t end = request.find("\r\n\r\n");
		return end == std::string::npos ? std::string() : request.substr(end + 4);
	}

private:
	static sockaddr_in loopback(int port)
	{
		sockaddr_in addr{};
		addr.sin_family = AF_INET;
		addr.sin_port = htons(static_cast<uint16_t>(port));
		addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
		return addr;
	}

	// Waits for the descriptor to become readable, in short slices so that
	// stop() is noticed; false on stop or when the limit passes.
	bool wait_readable(int fd, std::chrono::milliseconds limit) const
	{
		const auto deadline = std::chrono::steady_clock::now() + limit;
		while(!stop_ && std::chrono::steady_clock::now() < deadline) {
			pollfd p{fd, POLLIN, 0};
			if(poll(&p, 1, 20) > 0) {
				return true;
			}
		}
		return false;
	}

	std::string read_request(int fd) const
	{
		std::string text;
		char buf[4096];
		for(;;) {
			const size_t end = text.find("\r\n\r\n");
			if(end != std::string::npos) {
				const size_t at = text.find("Content-Length: ");
				const size_t length = at == std::string::npos ? 0 : std::strtoul(text.c_str() + at + 16, nullptr, 10);
				if(text.size() >= end + 4 + length) {
					return text;
				}
			}
			if(!wait_readable(fd, std::chrono::seconds(5))) {
				return text;
			}
			const ssize_t n = recv(fd, buf, sizeof(buf), 0);
			if(n <= 0) {
				return text;
			}
			text.append(buf, static_cast<size_t>(n));
		}
	}

	void serve()
	{
		for(const fake_reply &reply : replies_) {
			if(!wait_readable(fd_, std::chrono::seconds(10))) {
				return;
			}
			const int conn = accept(fd_, nullptr, nullptr);
			if(conn < 0) {
				return;
			}
			const std::string request = read_request(conn);
			{
				std::lock_guard<std::mutex> l(mutex_);
				requests_.push_back(request);
			}
			for(const std::string &piece : reply.pieces) {
				send(conn, piece.data(), piece.size(), MSG_NOSIGNAL);
				std::this_thread::sleep_for(std::chrono::milliseconds(20));
			}
			if(reply.hold) {
				// Until the client closes its end.
				char buf[256];
				while(wait_readable(conn, std::chrono::seconds(10)) && recv(conn, buf, sizeof(buf), 0) > 0) {
				}
			}
			close(conn);
		}
	}

	std::vector<fake_reply> replies_;
	int fd_ = -1;
	int port_ = 0;
	std::atomic<bool> stop_{false};
	mutable std::mutex mutex_;
	std::vector<std::string> requests_;
	std::thread thread_;
};
} // namespace test_support
