#pragma once
// What a level draws over itself in screen space: its heads-up displays in
// order, the touch controls and the top speech dialog. The scene drawer
// draws them after the level and its flashes.

class level;

void draw_level_overlays(const level &lvl);
