#pragma once
// The process-wide table of object event names and ids.
//
// Handlers are stored in vectors indexed by event id, so raising an event
// costs an index rather than a string comparison. The built-in events have
// the fixed ids below; every other name gets the next free id the first time
// anyone asks for it and keeps it until the process exits. Ids of such names
// depend on the order of first requests, so no file ever stores an id.
//
// Game thread only: growing the table takes no lock.

#include <string>

enum OBJECT_EVENT_ID {
	OBJECT_EVENT_ANY,
	OBJECT_EVENT_START_LEVEL,
	OBJECT_EVENT_PLAYER_DEATH,
	OBJECT_EVENT_LOAD,
	OBJECT_EVENT_LOAD_CHECKPOINT,
	OBJECT_EVENT_CREATE,
	OBJECT_EVENT_DONE_CREATE,
	OBJECT_EVENT_BECOME_ACTIVE,
	OBJECT_EVENT_SURFACE_DAMAGE,
	OBJECT_EVENT_ENTER_ANIM,
	OBJECT_EVENT_END_ANIM,
	OBJECT_EVENT_COLLIDE_LEVEL,
	OBJECT_EVENT_COLLIDE_HEAD,
	OBJECT_EVENT_COLLIDE_FEET,
	OBJECT_EVENT_COLLIDE_DAMAGE,
	OBJECT_EVENT_COLLIDE_SIDE,
	OBJECT_EVENT_STUCK,
	OBJECT_EVENT_JUMPED_ON,
	OBJECT_EVENT_GET_HIT,
	OBJECT_EVENT_PROCESS,
	OBJECT_EVENT_TIMER,
	OBJECT_EVENT_ENTER_WATER,
	OBJECT_EVENT_EXIT_WATER,
	OBJECT_EVENT_CHANGE_SOLID_DIMENSIONS_FAIL,
	OBJECT_EVENT_ADD_OBJECT_FAIL,
	OBJECT_EVENT_CHANGE_ANIMATION_FAILURE,
	OBJECT_EVENT_DIE,
	OBJECT_EVENT_INTERACT,
	OBJECT_EVENT_CHILD_SPAWNED,
	OBJECT_EVENT_SPAWNED,
	OBJECT_EVENT_DRAW,
	OBJECT_EVENT_BEGIN_DIALOG,
	OBJECT_EVENT_COSMIC_SHIFT,
	OBJECT_EVENT_SCHEDULE_FINISHED,
	OBJECT_EVENT_OUTSIDE_LEVEL,
	NUM_OBJECT_BUILTIN_EVENT_IDS,
};

// The id of the name (exact, case-sensitive); a new name is given the next
// free id.
int object_event_id_from_name(const std::string &name);

// The name of an id this table handed out (0 to the number of names - 1).
const std::string &object_event_name_from_id(int id);
