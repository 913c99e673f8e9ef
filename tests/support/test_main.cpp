// The test programs' entry: the engine wired as every program of it is
// (app/service_wiring), then GoogleTest.

#include <gtest/gtest.h>

#include "app/service_wiring.hpp"

int main(int argc, char **argv)
{
	wire_services();
	::testing::InitGoogleTest(&argc, argv);
	return RUN_ALL_TESTS();
}
