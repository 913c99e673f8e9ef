#pragma once
// 2x pixel-art scalers. Each takes a 32-bit surface and returns a new surface
// of twice its width and height in the same byte layout; the source is never
// changed. They keep no shared state, so any thread may call them.

#include <cstdint>

namespace graphics
{
class surface;

// The engine's scaler: where two colours meet, a block's corners take the
// neighbouring colour or the byte-wise minimum of both (used on texture
// upload when pretty scaling is on).
surface scale_surface(const surface &src);
// The Eagle rule: a corner takes the colour of its three outer neighbours
// when they agree.
surface scale_surface_eagle(const surface &src);
// scale_surface plus 2xSaI-style rules for the cases it leaves plain.
surface scale_surface_v1(const surface &src);
// Alpha-weighted blends beside diagonal lines.
surface scale_surface_weighted(const surface &src);

// 1 when a differs from c or d, minus 1 when b differs from c or d.
int neighbour_vote(uint32_t a, uint32_t b, uint32_t c, uint32_t d);

// The word whose every byte is the smaller of the two words' bytes.
uint32_t min_bytes(uint32_t x, uint32_t y);
} // namespace graphics
