#pragma once
// The one "data/achievements.cfg" of the test process. The engine reads the
// definitions once per process, at the first look-up: every suite that
// needs definitions installs this same text, so whichever asks first, all
// of them see the ids they use.

#include "values/json_file.hpp"

namespace test_support
{
inline void install_achievements_document()
{
	json::set_file_contents("data/achievements.cfg",
	                        "{achievement: [{id: 'gem', name: 'Gem', description: 'Find it', points: 2.9},"
	                        " {id: 'key', name: 'Key', description: 'Open', of_id: true},"
	                        " {id: 'gem', name: 'Gem II', description: 'Again', points: 5},"
	                        " {id: 'speech_test_gem', name: 'Gem', description: 'Found'}]}");
}
} // namespace test_support
