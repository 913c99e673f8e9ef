#include "ingame/controls_dialog.hpp"

#include <iostream>

void show_controls_dialog()
{
	std::cerr << "THE KEY-BINDING DIALOG IS NOT AVAILABLE: THE KEYS STAY AS THEY ARE\n";
}
