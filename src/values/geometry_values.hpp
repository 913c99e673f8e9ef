#pragma once
// Points and rects as values: lists of integers, read by the list rules of
// point and rect.

#include <string>

#include "core/geometry.hpp"

class variant;

// Coordinates read from documents lie within +/-MAX_DOCUMENT_COORDINATE, so
// that sums and differences of a few of them (corners, sizes, a layer's
// origin plus its cells) stay well inside an int.
const int MAX_DOCUMENT_COORDINATE = 1 << 24;

// node[key] as an integer, or `fallback` when the key is absent; a value
// outside the bound is a failed check that names the key, the value and the
// document's position.
int document_coordinate(const variant &node, const std::string &key, int fallback);
// A rect from a list of integers, by the list rule, each checked like
// document_coordinate; `what` names it in the message.
rect document_rect(const variant &v, const std::string &what);

// A list of integers, by the list rule; any other kind is a type error.
point point_from_variant(const variant &v);
rect rect_from_variant(const variant &v);

// [x, y]
variant point_to_variant(const point &p);
// The inclusive corners [x, y, x2-1, y2-1].
variant rect_to_variant(const rect &r);
