#pragma once
// The one place where the lower folders' services are filled with the
// higher folders' parts. Each lower folder says in one header what it asks
// of the folders above it and who fills each member:
//   core/core_services.hpp, formula/formula_services.hpp,
//   functions/functions_services.hpp, gui/gui_services.hpp,
//   input/input_services.hpp, objects/objects_services.hpp,
//   object_functions/object_functions_services.hpp,
//   level/level_services.hpp, editor/editor_services.hpp.
// The members not filled here are set and emptied at run time by the one
// subsystem their notes name (the current level, the lock-step session, the
// level's loading screen).

// What every program of the engine has: the game, the test programs, the
// tools and the benchmarks call it first, before anything else runs.
// Calling it again changes nothing.
void wire_services();

// What the game adds at its start-up, after wire_services: the scene host,
// the hex maps, the editor dialogs' panels, the last scene under dialogs and
// the on-screen developer messages. The tests fill what they need of these
// themselves. Calling it again changes nothing.
void wire_game_services();
