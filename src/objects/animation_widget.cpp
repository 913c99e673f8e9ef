/*
 * Plays a list of animations in turn as a scaled preview with a label. Drawing also drives time:
 * handle_draw advances cycle_, plays_ and current_, and calls show_current to build the next frame
 * and label, which is why these members are mutable.
 */
#include "objects/animation_widget.hpp"

#include <algorithm>

#include <GL/glew.h>
#include <SDL.h>

#include "core/asserts.hpp"
#include "core/reference_counted_object.hpp"
#include "gui/widget_factory.hpp"
#include "objects/frame.hpp"

namespace gui
{
namespace
{
const SDL_Color YELLOW = {255, 255, 0, 255};

std::vector<variant> animations_of(const variant &v)
{
	const variant &animation = v["animation"];
	if(animation.is_list()) {
		return animation.as_list();
	}
	if(animation.is_null()) {
		return std::vector<variant>();
	}
	return std::vector<variant>(1, animation);
}

std::vector<variant> animations_of_node(const variant &node)
{
	if(node.is_map() && node.has_key("animation")) {
		return node["animation"].as_list();
	}
	ASSERT_MSG(node.is_list(), "animation_widget: passed in node must be either a list of animations or a map "
	                           "containing an \"animation\" list.");
	return node.as_list();
}

const widget_factory::registration row("animation_widget", widget_factory::construct<animation_widget>);
} // namespace

animation_widget::animation_widget(const variant &v, game_logic::formula_callable *e)
    : widget(v, e), animations_(animations_of(v)), max_plays_(v["max_sequence_plays"].as_int(20))
{
	start();
}

animation_widget::animation_widget(int w, int h, const variant &node) : animations_(animations_of_node(node))
{
	// The size must be set before start, because show_current places the label by the widget's
	// width and height.
	set_dim(w, h);
	start();
}

animation_widget::~animation_widget() {}

void animation_widget::start()
{
	plays_ = 0;
	current_ = 0;
	show_current();
}

void animation_widget::show_current() const
{
	if(current_ >= animations_.size()) {
		return;
	}
	frame_.reset(new frame(animations_[current_]));
	label_.reset(new label(frame_->id(), YELLOW, 16));
	// Relative to the widget's corner; handle_draw translates by the widget's position before
	// drawing the label.
	label_->set_loc((width() - label_->width()) / 2, height() - label_->height());
}

void animation_widget::handle_draw() const
{
	if(!frame_) {
		return;
	}
	const int preview_w = width(), preview_h = height() - label_->height();
	const int frame_w = frame_->width(), frame_h = frame_->height();
	// A frame of no size is not drawn.
	const int scale = frame_w > 0 && frame_h > 0 ? std::min(preview_w / frame_w, preview_h / frame_h) : 0;
	// A 100 by 104 preview and a 30 by 40 frame give min(3, 2) = 2. A frame larger than the
	// preview gives 0 and is not drawn, but its time still runs below.
	if(scale > 0) {
		// The frame scales about the centre of its unscaled box, so the box
		// is centred as the scaled image is.
		frame_->draw(x() + (preview_w - frame_w) / 2, y() + (preview_h - frame_h) / 2, true, false, cycle_, 0.0f,
		             float(scale));
	}
	if(++cycle_ >= frame_->duration()) {
		cycle_ = 0;
		// With max_plays_ at 20, plays_ counts to 20 and the 21st finished play moves on. The
		// modulo cannot divide by zero, since a frame exists only if the list has an entry.
		if(++plays_ > max_plays_) {
			plays_ = 0;
			current_ = (current_ + 1) % animations_.size();
			show_current();
		}
	}
	glPushMatrix();
	// Clearing the lowest bit rounds the position down to an even number, 7 to 6.
	glTranslatef(GLfloat(x() & ~1), GLfloat(y() & ~1), 0.0f);
	label_->draw();
	glPopMatrix();
}
} // namespace gui
