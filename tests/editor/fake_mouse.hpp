#pragma once
// The mouse the editor reads while it lives: a place in drawing pixels and
// the button mask.

#include "editor/editor.hpp"

class fake_mouse
{
public:
	fake_mouse()
	{
		editor::mouse_reader() = [this](int *x, int *y) { return read(x, y); };
	}
	~fake_mouse() { editor::mouse_reader() = nullptr; }
	fake_mouse(const fake_mouse &) = delete;
	fake_mouse &operator=(const fake_mouse &) = delete;
	int x = 0, y = 0, buttons = 0;

private:
	int read(int *mx, int *my) const
	{
		*mx = x;
		*my = y;
		return buttons;
	}
};
