#pragma once
// How far a level has come in making its objects, for a screen that shows
// the progress of a long load. The level reports; the application decides
// whether and how to show it.

namespace level_load_progress
{
// Objects made between two reports: a few milliseconds of making, so that a
// screen can follow, and few enough calls that their cost is lost in it.
constexpr int REPORT_EVERY = 256;

// Whether anyone is told: level_services' load_progress is filled.
bool wanted();
// Tells level_services' load_progress, if filled, of (made, total). A level
// reports while it makes the objects of its document, with the objects made
// so far and the objects in the document: once with 0 before the first,
// after every REPORT_EVERY objects, and once with the total at the end.
void report(int made, int total);
} // namespace level_load_progress
