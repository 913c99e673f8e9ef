#pragma once
// Where the camera looked when the last frame was drawn. The game loop's camera
// moves it; the level chooses its active objects around it and scripts read
// and set it as "camera_position".

// A camera. Copied by value: every copy moves on its own.
struct screen_position {
	bool init = false;
	int x = 0, y = 0;             // top-left of the view, hundredths of a pixel
	int focus_x = 0, focus_y = 0; // feet of the followed object last update
	int shake_x_offset = 0, shake_y_offset = 0;
	int shake_x_vel = 0, shake_y_vel = 0;
	int flip_rotate = 0; // thousandths of a quarter turn
	int reserved = -1;
	float zoom = 1.0f;
};

screen_position &last_draw_position();

// A position in hundredths of a pixel, as objects and the camera keep
// theirs, to the whole pixel at or below it.
inline int pixel_floor(int centi)
{
	return centi >= 0 ? centi / 100 : -((-centi + 99) / 100);
}
