#pragma once
// The event and object-state functions: fire_event, proto_event, schedule,
// set_var, animation, facing, move_to_standing, set_group, group_size and
// cosmic_shift.
//
// Events fired by fire_event nest: a handler may fire further events, whose
// handlers fire more. One counter for the whole program bounds the nesting:
// a delivery at depth MAX_FIRE_EVENT_DEPTH fails its assertion, and so does
// a proto_event evaluated deeper than MAX_PROTO_EVENT_DEPTH; the handler's
// recovery scope turns that into its event error.

const int MAX_FIRE_EVENT_DEPTH = 1000;
const int MAX_PROTO_EVENT_DEPTH = 100;

// The fire_event deliveries under way now.
int event_recursion_depth();
