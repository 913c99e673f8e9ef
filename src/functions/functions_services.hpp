#pragma once
// What the script functions of values ask of the folders above them. Each
// member says who fills it and when; an empty member means the service is
// not there.
//
// The folder's other seams are interfaces: pathfinding::level_view, which
// the level derives from (functions/path_level_view.hpp), the hex tiles
// (functions/hex_services.hpp) and the dialogs (functions/dialog_services.hpp).

#include <functional>

namespace pathfinding
{
class level_view;
}

struct functions_services {
	// The running level, or null between levels, for the path and graph
	// functions. Set by level::set_as_current_level, emptied by
	// level::clear_current_level. Empty: no level is current.
	std::function<const pathfinding::level_view *()> current_level;

	// The one set of the process. Main thread.
	static functions_services &instance();
};
