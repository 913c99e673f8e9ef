#pragma once
// Compiled tile sheets. While the level compiler runs, every tile definition
// built records one compiled document node per palette it can be drawn with
// (its plain node first); level_object::write_compiled then packs the 16 x 16
// images those nodes use into 1024 x 1024 sheets ("images/tiles-compiled-K.png",
// 4096 slots each, grouped by the zorders the definitions were placed in,
// alpha zorders first) and writes the nodes, 64 to a document, as
// "data/compiled/tiles/N.cfg". A compiled level names each tile by the
// 3-character index of its node; level_object::get_compiled builds those
// definitions from the documents on demand.
//
// The compile state belongs to the main thread and only grows.

// The compile flag: set by the level compiler before any level loads.
bool &compiling_tiles();

// Forgets everything recorded and every compiled definition loaded, for a
// fresh compile in the same process.
void clear_compiled_tiles();
