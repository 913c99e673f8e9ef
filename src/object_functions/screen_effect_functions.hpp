#pragma once
// screen_flash, title, shake_screen, distortion and text: screen-wide
// effects, which belong to the scene drawer and outlast the object that
// started them, and the text an object carries.
//
// The screen-wide effects go to the scene host (object_functions/scene_host.hpp).

#include <string>
#include <utility>
#include <vector>

#include "graphics/color_utils.hpp"
#include "objects/entity.hpp"
#include "objects/level_view.hpp"
#include "objects/object_commands.hpp"
#include "values/variant.hpp"

class screen_flash_command : public entity_command_callable
{
public:
	screen_flash_command(const graphics::color_transform &color, const graphics::color_transform &delta, int duration)
	    : color_(color), delta_(delta), duration_(duration)
	{
	}
	void execute(level_view &lvl, entity &obj) const override;

private:
	graphics::color_transform color_, delta_;
	int duration_;
};

class title_command : public entity_command_callable
{
public:
	title_command(const std::string &text, int duration) : text_(text), duration_(duration) {}
	void execute(level_view &lvl, entity &obj) const override;

private:
	std::string text_;
	int duration_;
};

class shake_screen_command : public entity_command_callable
{
public:
	shake_screen_command(int x_offset, int y_offset, int x_velocity, int y_velocity)
	    : x_offset_(x_offset), y_offset_(y_offset), x_velocity_(x_velocity), y_velocity_(y_velocity)
	{
	}
	void execute(level_view &lvl, entity &obj) const override;

private:
	int x_offset_, y_offset_, x_velocity_, y_velocity_;
};

// alpha and fade in thousandths; alpha 0 removes the object's blur.
class blur_command : public custom_object_command_callable
{
public:
	blur_command(int alpha, int fade, int granularity) : alpha_(alpha), fade_(fade), granularity_(granularity) {}
	void execute(level_view &lvl, custom_object &obj) const override;

private:
	int alpha_, fade_, granularity_;
};

// Replaces the receiver's vector texts by those of the descriptions; the
// receiver is the target, or the object running the command when null.
class vector_text_command : public custom_object_command_callable
{
public:
	vector_text_command(const entity_ptr &target, std::vector<variant> texts)
	    : target_(target), texts_(std::move(texts))
	{
	}
	void execute(level_view &lvl, custom_object &obj) const override;

private:
	entity_ptr target_;
	std::vector<variant> texts_;
};

class clear_vector_text_command : public custom_object_command_callable
{
public:
	explicit clear_vector_text_command(const entity_ptr &target) : target_(target) {}
	void execute(level_view &lvl, custom_object &obj) const override;

private:
	entity_ptr target_;
};

// align: -1 left, 0 centred, 1 right.
class text_command : public custom_object_command_callable
{
public:
	text_command(const std::string &text, const std::string &font, int size, int align)
	    : text_(text), font_(font), size_(size), align_(align)
	{
	}
	void execute(level_view &lvl, custom_object &obj) const override;

private:
	std::string text_, font_;
	int size_, align_;
};
