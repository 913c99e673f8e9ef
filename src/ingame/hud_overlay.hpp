#pragma once
// What a level draws over itself in screen space: its heads-up displays in
// order, the touch controls and the top speech dialog. The level reaches
// this through its overlay hook, which this component installs when the
// program starts.

class level;

void draw_level_overlays(const level &lvl);
