// Built-in test of telling absolute paths from relative ones, run by "--tests".

#include "core/filesystem.hpp"

#include "core/test_registry.hpp"

#include <initializer_list>
#include <memory>

namespace sys
{
UNIT_TEST(absolute_path_test1)
{
	for(const char *relative : {"images", "images/", "./images"}) {
		CHECK(!is_path_absolute(relative), relative);
	}
	for(const char *absolute :
	    {"/home", "/home/worker", "c:\\home", "c:\\", "\\", "\\home", "\\\\.\\", "\\\\unc\\test", "c:/home", "c:/"}) {
		CHECK(is_path_absolute(absolute), absolute);
	}
}
} // namespace sys
