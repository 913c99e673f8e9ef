#pragma once
// Puts the hex maps in place for the lower subsystems that see them only
// through interfaces: the level's factory of hex layers and the tile
// services of the hex formula functions. Start-up calls it once; so do
// tests. Calling it again changes nothing.

namespace hex
{
void install_hex_maps();
}
