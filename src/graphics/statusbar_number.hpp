#pragma once
// The rolling digits of the status bar: a value in hundredths drawn as its
// whole part, each digit on its way to the next whole number scrolled up by
// the fraction, from the digit images of "statusbar.png".

namespace graphics
{
struct blit_queue;
}

// Sets the queue's texture and appends the digits' quads, 18 pixels apart
// from x. The digit count is clamped to 0..10 (nothing for 0).
void draw_statusbar_number(graphics::blit_queue &target, int value, int ndigits, int x, int y);
