// Test-only command: writes a file of SIZE bytes (a repeating pattern) with
// sys::write_file; exits with 1 when the write reports failure. The kill
// test (tests/write_kill_test.sh) kills it in the middle of big writes.
//
//   write_file_tool PATH SIZE

#include <cstdlib>
#include <iostream>
#include <string>

#include "app/service_wiring.hpp"
#include "core/filesystem.hpp"

int main(int argc, char **argv)
{
	wire_services();
	if(argc != 3) {
		std::cerr << "usage: write_file_tool PATH SIZE\n";
		return 2;
	}
	const std::string pattern = "0123456789abcdef";
	const size_t size = std::strtoull(argv[2], nullptr, 10);
	std::string data;
	data.reserve(size);
	while(data.size() < size) {
		data.append(pattern, 0, std::min(pattern.size(), size - data.size()));
	}
	return sys::write_file(argv[1], data) ? 0 : 1;
}
