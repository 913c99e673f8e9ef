#pragma once
// The start difficulty of each segment of a segmented level: an integer in
// the level's variables under "segment_difficulty_start_" and the segment's
// index, written back with the level. The editor's segment panel changes
// it; the editor's view writes it on the segments.

#include <string>

class level;

// "segment_difficulty_start_3" for segment 3.
std::string segment_difficulty_key(int segment);
// The stored value: missing, null or anything but a number reads as 0, a
// decimal is truncated toward zero and true reads as 1.
int segment_start_difficulty(const level &lvl, int segment);
