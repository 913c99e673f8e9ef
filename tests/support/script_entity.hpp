#pragma once
// A frameless entity for tests of object scripts: it answers the values put
// in `values` by name, runs command values the way game objects do, keeps a
// widget list, and dispatches an event to an own handler and then a type
// handler, skipping the second when the first one's commands swallow it.
// `log` collects what log_command commands did to it.

#include <cstdlib>
#include <map>
#include <string>
#include <vector>

#include "formula/formula.hpp"
#include "objects/entity.hpp"
#include "objects/object_commands.hpp"
#include "values/variant.hpp"

namespace test_support
{
class script_entity : public entity
{
public:
	script_entity() : entity(0, 0, true) {}

	std::map<std::string, variant> values;
	// How often each name was read.
	mutable std::map<std::string, int> reads;
	std::vector<std::string> log;
	std::vector<gui::widget_ptr> widgets;
	bool mouse_swallowed = false;
	// Compiled by the test with whatever table it checks.
	game_logic::formula_ptr own_handler, type_handler;

	// Runs the own handler, then, unless its value swallowed the event, the
	// type's handler.
	void fire()
	{
		mouse_swallowed = false;
		for(const game_logic::formula_ptr &handler : {own_handler, type_handler}) {
			if(handler && !execute_command(handler->execute(*this))) {
				break;
			}
		}
	}

	bool execute_command(const variant &command) override
	{
		return execute_object_command(*this, command, &mouse_swallowed);
	}
	variant get_value(const std::string &key) const override
	{
		++reads[key];
		const auto i = values.find(key);
		return i == values.end() ? variant() : i->second;
	}
	void set_value(const std::string &key, const variant &value) override { values[key] = value; }
	void set_widgets(std::vector<gui::widget_ptr> w) override { widgets = std::move(w); }
	gui::widget_ptr get_widget_by_id(const std::string &id) const override
	{
		for(const gui::widget_ptr &w : widgets) {
			if(gui::widget_ptr found = w->get_widget_by_id(id)) {
				return found;
			}
		}
		return gui::widget_ptr();
	}
	bool mouse_event_swallowed() const override { return mouse_swallowed; }

	variant write() const override { return variant(); }
	void draw(int, int) const override {}
	void draw_group() const override {}
	void set_zsub_order(int) override {}
	bool destroyed() const override { return false; }
	bool point_collides(int, int) const override { return false; }
	bool rect_collides(const rect &) const override { return false; }
	// The object has no frame; nothing these tests run asks for one.
	const frame &default_frame() const override { std::abort(); }
	const frame &current_frame() const override { std::abort(); }
	rect draw_rect() const override { return rect(); }
	int time_in_frame() const override { return 0; }
	entity_ptr standing_on() const override { return entity_ptr(); }
	void die_silently() override {}
	bool is_active(const rect &) const override { return true; }
	void set_sound_volume(int) override {}
	int mass() const override { return 1; }
	entity_ptr backup() const override { return entity_ptr(); }
	void resolve_delayed_events() override {}
	std::string debug_description() const override { return "script_entity"; }
	bool exists_at_difficulty(int) const override { return true; }
	bool editor_force_standing() const override { return false; }
	bool get_clip_area(rect *) const override { return false; }
	bool create_object() override { return false; }
	bool use_absolute_screen_coordinates() const override { return false; }
	const const_solid_info_ptr &solid() const override { return none_; }
	const const_solid_info_ptr &platform() const override { return none_; }
	const const_solid_info_ptr none_;
	const light_list &lights() const override { return lights_; }
	void swap_lights(light_list &lights) override { lights_.swap(lights); }
	const_custom_object_type_ptr type() const override { return const_custom_object_type_ptr(); }

private:
	light_list lights_;
};
typedef boost::intrusive_ptr<script_entity> script_entity_ptr;

// Appends its name to the log of the script_entity that executes it.
class log_command : public entity_command_callable
{
public:
	explicit log_command(const std::string &name) : name_(name) {}
	void execute(level_view &, entity &target) const override
	{
		static_cast<script_entity &>(target).log.push_back(name_);
	}

private:
	std::string name_;
};

inline variant logged(const std::string &name)
{
	return variant(new log_command(name));
}
} // namespace test_support
