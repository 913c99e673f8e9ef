/*
 * Runs parse_port over a table of accepted and refused texts, checking both its result and the
 * port it leaves behind.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "core/service_ports.hpp"

// Every server and utility reads its port option through this one check.
TEST(ServicePorts, APortIsOneToFiveDigitsFrom1To65535)
{
	struct port_case {
		std::string text;
		bool ok;
		int port;
	};
	// Leading zeros are read as decimal, so "08080" gives 8080; signs, blanks and trailing letters
	// are refused, not skipped.
	for(const port_case &c : std::vector<port_case>{{"1", true, 1},
	                                                {"65535", true, 65535},
	                                                {"08080", true, 8080},
	                                                {"0", false, 7},
	                                                {"65536", false, 7},
	                                                {"", false, 7},
	                                                {"123456", false, 7},
	                                                {"80x", false, 7},
	                                                {"-80", false, 7},
	                                                {" 80", false, 7}}) {
		// Refused rows expect this 7 back: a failed parse must leave the caller's port as it was.
		int port = 7;
		EXPECT_EQ(service_ports::parse_port(c.text, port), c.ok) << "'" << c.text << "'";
		EXPECT_EQ(port, c.port) << "'" << c.text << "'";
	}
}
