#pragma once
// A pass over many thousands of game objects misses the cache on nearly
// every record it meets: the records, some 700 bytes each, do not stay in
// the cache from one pass to the next. Such a pass asks for the record a
// few objects ahead, so that its lines are on the way while the objects
// before it are worked. A pass over fewer finds the records in the cache
// still, and asking would only cost it.

#include <cstddef>

#include "formula/formula_variable_storage.hpp"
#include "objects/custom_object.hpp"

// The offset of a member of a class with virtual functions but no virtual
// base is as fixed as any other.
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Winvalid-offsetof"
constexpr size_t entity::seldom_read_offset()
{
	return offsetof(entity, label_);
}
constexpr size_t custom_object::cycle_read_offset()
{
	return offsetof(custom_object, previous_y_);
}
#pragma GCC diagnostic pop

// The fewest objects in a pass for which asking ahead pays.
constexpr size_t PREFETCH_FROM_OBJECTS = 2048;

// The fewest objects in a pass whose records outgrow the last-level cache
// (taken to be 8 MB). That cache cannot keep them until the next pass, so
// the pass asks for them without keeping them: they then do not push out
// what the rest of the cycle reads again, such as the level's per-object
// arrays. A smaller pass keeps its records, which the next pass finds
// still in that cache.
constexpr size_t STREAM_FROM_OBJECTS = (size_t(8) << 20) / sizeof(custom_object);

// Asks for the lines of e's record that a cycle reads: all but those that
// lie wholly among the members it seldom reads, in the middle of a
// custom_object's record (as far as a custom_object's reaches; asking past
// the end of a smaller one is harmless: a prefetch never faults). Reads
// nothing, changes nothing. Always inlined: a function that only asks
// ahead is taken to do nothing, and a call of it left out. Locality is
// __builtin_prefetch's: 3 keeps the lines in every cache, 0 asks for them
// without keeping them.
template <int locality> __attribute__((always_inline)) inline void prefetch_record(const entity *e)
{
	const char *const at = reinterpret_cast<const char *>(e);
	// Whole lines: a custom_object's record begins one (its operator new).
	constexpr size_t seldom_begin = entity::seldom_read_offset();
	constexpr size_t read_again = custom_object::cycle_read_offset() / 64 * 64;
	static_assert(seldom_begin <= read_again && read_again < sizeof(custom_object),
	              "the record's parts are out of order");
	for(size_t offset = 0; offset < seldom_begin; offset += 64) {
		__builtin_prefetch(at + offset, 0, locality);
	}
	for(size_t offset = read_again; offset < sizeof(custom_object); offset += 64) {
		__builtin_prefetch(at + offset, 0, locality);
	}
}

// Asks for e's record as a pass over that many objects should: keeping it
// in the caches, or, from STREAM_FROM_OBJECTS on, not.
__attribute__((always_inline)) inline void prefetch_record_in_pass(const entity *e, size_t objects)
{
	if(objects >= STREAM_FROM_OBJECTS) {
		prefetch_record<0>(e);
	} else {
		prefetch_record<3>(e);
	}
}

// In a pass over list (of entity references or pointers) at place i: asks for the record
// distance places ahead, when the list is long enough for it to pay. A pass
// that does little with each object asks further ahead. Always inlined, as
// prefetch_record is: a call of this, too, was left out.
template <class List>
__attribute__((always_inline)) inline void prefetch_ahead(const List &list, size_t i, size_t distance)
{
	if(list.size() >= PREFETCH_FROM_OBJECTS && i + distance < list.size()) {
		prefetch_record_in_pass(&*list[i + distance], list.size());
	}
}

// The processing pass's asking ahead at place i: besides the record, the
// object's variables, which nearly every handler reads, in two steps (the
// storage, then its values), each taken a place or two later than the line
// that names it was asked for, so that reading the pointer seldom waits.
template <class List> inline void prefetch_processing_ahead(const List &list, size_t i)
{
	if(list.size() < PREFETCH_FROM_OBJECTS) {
		return;
	}
	if(i + 4 < list.size()) {
		prefetch_record_in_pass(&*list[i + 4], list.size());
	}
	if(i + 2 < list.size()) {
		// The line of the values' pointer (the storage's start lies on its
		// record's last line, asked for with the record).
		if(game_logic::formula_variable_storage *vars = list[i + 2]->vars()) {
			__builtin_prefetch(&vars->values(), 0, 3);
		}
	}
	if(i + 1 < list.size()) {
		if(game_logic::formula_variable_storage *vars = list[i + 1]->vars()) {
			__builtin_prefetch(vars->values().data(), 0, 3);
		}
	}
}
