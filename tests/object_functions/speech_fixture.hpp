#pragma once
// A running fixture level with two objects and the real speech host, whose
// frames take a scripted player's input: each frame's events are queued
// once the frame before it is over (the first batch when the test starts).
// Instead of drawing, a frame records what the top box shows; a run that
// outlasts its input is ended by a quit request.

#include <gtest/gtest.h>

#include <SDL.h>

#include <deque>
#include <string>
#include <utility>
#include <vector>

#include "graphics/bitmap_font.hpp"
#include "ingame/level_speech_host.hpp"
#include "ingame/speech_dialog.hpp"
#include "input/controls.hpp"
#include "level/screen_position.hpp"
#include "object_function_test_support.hpp"
#include "object_functions/fast_forward.hpp"
#include "objects/object_cycle_fixture.hpp"
#include "objects/playable_custom_object.hpp"
#include "support/fixture_level.hpp"
#include "values/json_parser.hpp"

namespace speech_fixture
{
inline SDL_Event key_event(int key)
{
	SDL_Event e{};
	e.type = SDL_KEYDOWN;
	e.key.keysym.sym = static_cast<SDLKey>(key);
	return e;
}

inline void drain_events()
{
	SDL_Event e;
	while(SDL_PollEvent(&e)) {
	}
}

class scripted_host : public level_speech_host
{
public:
	struct shown {
		std::vector<std::string> lines, options;
		const entity *speaker;
		bool left;
		int cycle;
	};

	void queue(std::vector<std::vector<SDL_Event>> frames)
	{
		frames_.assign(frames.begin(), frames.end());
		push_next();
	}
	void draw_frame(level_view &lvl) override
	{
		level &l = dynamic_cast<level &>(lvl);
		const auto top = std::dynamic_pointer_cast<speech_dialog>(l.current_speech_dialog());
		if(top) {
			frames.push_back(
			    shown{top->lines(), top->options(), top->speaker().get(), top->speaker_on_left(), l.cycle()});
		}
		if(frames.size() > 200) {
			SDL_Event quit{};
			quit.type = SDL_QUIT;
			SDL_PushEvent(&quit);
			return;
		}
		push_next();
	}

	std::vector<shown> frames;

private:
	void push_next()
	{
		if(frames_.empty()) {
			return;
		}
		for(SDL_Event e : frames_.front()) {
			SDL_PushEvent(&e);
		}
		frames_.pop_front();
	}
	std::deque<std::vector<SDL_Event>> frames_;
};
} // namespace speech_fixture

class SpeechFixture : public ObjectTypeFixture
{
protected:
	void SetUp() override
	{
		ObjectTypeFixture::SetUp();
		file("data/objects/ghost.cfg",
		     "{id: 'ghost', animation: [{id: 'normal', " + std::string(object_cycle_fixture::CELL) + "}]}");
		// Choices are measured in the font "default".
		graphical_font::init(json::parse(
		    "{font: [{id: 'default', texture: 'font_sheet.png', chars: [{chars: 'abc', rect: [0, 0, 7, 9]}]}]}"));
		level_.reset(new test_support::fixture_level(rect(0, 0, 640, 480)));
		level_->set_as_current_level();
		// The objects near the view run: the level's top-left. One local
		// player, as a level starts.
		last_draw_position() = screen_position();
		controls::new_level(0, 1, 0);
		previous_host_ = current_speech_host();
		current_speech_host() = &host_;
		speech_fixture::drain_events();
		reset_fast_forward();
		me_ = make(100, 100);
		other_ = make(300, 100);
	}
	void TearDown() override
	{
		speech_fixture::drain_events();
		reset_fast_forward();
		current_speech_host() = previous_host_;
		level::clear_current_level();
		me_.reset();
		other_.reset();
		level_.reset();
		ObjectTypeFixture::TearDown();
	}

	object_cycle_fixture::logged_object_ptr make(int x, int y)
	{
		object_cycle_fixture::logged_object_ptr obj(new object_cycle_fixture::logged_object("ghost", x, y));
		level_->add_character(obj);
		return obj;
	}
	void add_player()
	{
		const custom_object_ptr base(new custom_object("ghost", 100, 100, true));
		const entity_ptr p(new playable_custom_object(*base));
		p->set_label("player");
		level_->add_character(p);
	}
	// The formula's value, executed on me_.
	void run(const std::string &text) { me_->execute_command(object_function_test::compile(text)->execute(*me_)); }
	std::string answer() const { return me_->get_value("answer").to_debug_string(); }

	boost::intrusive_ptr<test_support::fixture_level> level_;
	speech_fixture::scripted_host host_;
	speech_host *previous_host_ = nullptr;
	object_cycle_fixture::logged_object_ptr me_, other_;
};
