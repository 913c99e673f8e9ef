#pragma once
// A preview of a list of animations: the current one played scaled up by
// the largest whole factor that fits the widget above a yellow label of its
// id, one time step per draw. After one play more than its "max plays", the
// widget moves on to the next animation, starting over after the last. The editors show an object's animations this
// way. Main thread only.

#include <memory>
#include <vector>

#include "gui/label.hpp"
#include "gui/widget.hpp"
#include "values/formula_callable.hpp"
#include "values/variant.hpp"

class frame;

namespace gui
{
class animation_widget : public virtual widget
{
public:
	// The widget keys (they give the size), then "animation" (a list of
	// animation documents, or one) and "max_sequence_plays" (20).
	animation_widget(const variant &document, game_logic::formula_callable *environment);
	// A list of animation documents, or a map with an "animation" list.
	animation_widget(int w, int h, const variant &node);
	~animation_widget() override;

	// The label of the animation shown now; null without animations.
	const label_ptr &current_label() const { return label_; }
	// The animation shown now; null without animations.
	const frame *current_frame() const { return frame_.get(); }
	size_t current_index() const { return current_; }
	int plays() const { return plays_; }
	int cycle() const { return cycle_; }

protected:
	// Draws the current animation and its label and advances it one step.
	// Without animations, nothing.
	void handle_draw() const override;

private:
	void start();
	void show_current() const;

	std::vector<variant> animations_;
	mutable label_ptr label_;
	mutable std::unique_ptr<frame> frame_;
	mutable int cycle_ = 0;
	mutable int plays_ = 0;
	int max_plays_ = 20;
	mutable size_t current_ = 0;
};
} // namespace gui
