/*
 * Simulates clouds of coloured dots and draws each cloud as one batch of OpenGL points. A factory
 * parses the node once into an info that all its systems share read-only; a system copies only the
 * rate and the position values, which set_value() may change. process() removes dead dots, moves
 * the others and then spawns new ones, and draw() turns their 1/1024 pixel positions into whole
 * pixels. A dot's colour comes from its own bytes, changed each cycle, or from the info's colour
 * list.
 */
#include "objects/point_particle_system.hpp"

#include <GL/glew.h>

#include <algorithm>
#include <cstdlib>
#include <utility>

#include "core/asserts.hpp"
#include "core/geometry.hpp"
#include "core/preferences.hpp"
#include "formula/formula.hpp"
#include "graphics/raster.hpp"
#include "objects/entity.hpp"

namespace
{
// The initialiser is run for its side effect, registering the kind during static initialisation;
// the bool only gives it something to initialise.
const bool registered = [] {
	particle_system_factory::register_kind("point", [](const variant &node) {
		return const_particle_system_factory_ptr(new point_particle_system_factory(node));
	});
	return true;
}();

point_particle_system_factory::rgba unpack(uint32_t value)
{
	// Red is the top byte and alpha the lowest: 0xff000080 becomes 255, 0, 0, 128.
	return {{static_cast<uint8_t>(value >> 24), static_cast<uint8_t>(value >> 16), static_cast<uint8_t>(value >> 8),
	         static_cast<uint8_t>(value)}};
}

uint8_t byte_of(const variant &node, const char *key, int default_value)
{
	// The cast keeps the value modulo 256, which is what makes negative deltas work: -2 is stored
	// as 254, and when process() adds it to 100 the sum 354 is cut back to 98.
	return static_cast<uint8_t>(node[key].as_int(default_value));
}

// rand() below n when n is not 0.
int random_offset(int n)
{
	return n != 0 ? rand() % n : 0;
}
} // namespace

const point_particle_system_factory::rgba &point_particle_system_factory::info::color_for(int time_to_live) const
{
	const size_t last = colors.size() - 1;
	// A step of 0 must not reach the division below. It arises when the longest life is shorter
	// than the number of colour intervals, as 3 / 4 with five colours.
	if(color_step == 0 || time_to_live < 0) {
		return time_to_live < 0 ? colors.front() : colors.back();
	}
	// With three colours and a longest life of 50 the step is 25: 50 cycles left give index 2, the
	// first colour listed, 30 give 1, and 10 give 0, the last listed. The step is rounded down, so
	// the index can run past the end: 11 with five colours has step 2 and index 5, held at 4.
	return colors[std::min<size_t>(static_cast<unsigned>(time_to_live) / color_step, last)];
}

point_particle_system_factory::point_particle_system_factory(const variant &node)
{
	std::shared_ptr<info> made(new info);
	info &p = *made;
	p.generation_rate_millis = node["generation_rate_millis"].as_int(0);
	p.pos_x = node["pos_x"].as_int(0) * 1024;
	p.pos_y = node["pos_y"].as_int(0) * 1024;
	p.pos_x_rand = node["pos_x_rand"].as_int(0) * 1024;
	p.pos_y_rand = node["pos_y_rand"].as_int(0) * 1024;
	p.velocity_x = node["velocity_x"].as_int(0);
	p.velocity_y = node["velocity_y"].as_int(0);
	p.velocity_x_rand = node["velocity_x_rand"].as_int(0);
	p.velocity_y_rand = node["velocity_y_rand"].as_int(0);
	p.accel_x = node["accel_x"].as_int(0);
	p.accel_y = node["accel_y"].as_int(0);
	p.time_to_live = node["time_to_live"].as_int(0);
	p.longest_time_to_live = p.time_to_live + node["time_to_live_rand"].as_int(0);
	p.dot_size = node["dot_size"].as_int(1) * (preferences::double_scale() ? 2 : 1);
	p.dot_rounded = node["dot_rounded"].as_bool(false);

	if(node.has_key("colors")) {
		for(const variant &c : node["colors"].as_list()) {
			p.colors.push_back(unpack(static_cast<uint32_t>(strtoul(c.as_string().c_str(), nullptr, 16))));
		}
	}
	if(node.has_key("colors_expression")) {
		const variant result = game_logic::formula(node["colors_expression"]).execute();
		for(const variant &c : result.as_list()) {
			ASSERT_MSG(c.is_list() && c.num_elements() == 4, "UNEXPECTED colors_expression: ", c.to_debug_string());
			// Components are added unmasked: one out of range carries over.
			const uint32_t value = (static_cast<uint32_t>(c[0].as_int(0)) << 24) +
			                       (static_cast<uint32_t>(c[1].as_int(0)) << 16) +
			                       (static_cast<uint32_t>(c[2].as_int(0)) << 8) + static_cast<uint32_t>(c[3].as_int(0));
			p.colors.push_back(unpack(value));
		}
	}
	// Reversed so that the index grows with the time left, as color_for() computes it. Colours
	// from both keys are in the one list by now, those of "colors" listed first.
	std::reverse(p.colors.begin(), p.colors.end());
	if(p.colors.size() >= 2) {
		p.color_step = static_cast<unsigned>(p.longest_time_to_live) / static_cast<unsigned>(p.colors.size() - 1);
	}

	p.red = byte_of(node, "red", 0);
	p.green = byte_of(node, "green", 0);
	p.blue = byte_of(node, "blue", 0);
	p.alpha = byte_of(node, "alpha", 255);
	p.red_rand = byte_of(node, "red_rand", 0);
	p.green_rand = byte_of(node, "green_rand", 0);
	p.blue_rand = byte_of(node, "blue_rand", 0);
	p.alpha_rand = byte_of(node, "alpha_rand", 0);
	p.red_delta = byte_of(node, "red_delta", 0);
	p.green_delta = byte_of(node, "green_delta", 0);
	p.blue_delta = byte_of(node, "blue_delta", 0);
	p.alpha_delta = byte_of(node, "alpha_delta", 0);
	info_ = made;
}

particle_system_ptr point_particle_system_factory::create(const entity &) const
{
	return particle_system_ptr(new point_particle_system(info_));
}

point_particle_system::point_particle_system(std::shared_ptr<const point_particle_system_factory::info> info)
    : info_(std::move(info)), generation_rate_millis_(info_->generation_rate_millis), pos_x_(info_->pos_x),
      pos_x_rand_(info_->pos_x_rand), pos_y_(info_->pos_y), pos_y_rand_(info_->pos_y_rand)
{
}

void point_particle_system::process(const entity &owner)
{
	const point_particle_system_factory::info &p = *info_;
	accumulator_ += generation_rate_millis_;
	// A dot whose time reached 0 in the previous cycle was still there to be drawn after it; it is
	// dropped here, before anything moves.
	dots_.erase(std::remove_if(dots_.begin(), dots_.end(), [](const dot &d) { return d.time_to_live <= 0; }),
	            dots_.end());
	// The owner's present facing decides the sign, so when it turns, dots already in flight
	// accelerate the other way too.
	const double accel_x = (owner.face_right() ? p.accel_x : -p.accel_x) / 1000.0;
	const double accel_y = p.accel_y / 1000.0;
	for(dot &d : dots_) {
		d.x += d.velocity_x;
		d.y += d.velocity_y;
		// The position above used the old velocity. The new one is cut toward zero to a whole
		// number: 10 with an accel_x of 1500 gives 11.5 and is stored as 11.
		d.velocity_x = static_cast<int16_t>(static_cast<int>(d.velocity_x + accel_x));
		d.velocity_y = static_cast<int16_t>(static_cast<int>(d.velocity_y + accel_y));
		d.r = static_cast<uint8_t>(d.r + p.red_delta);
		d.g = static_cast<uint8_t>(d.g + p.green_delta);
		d.b = static_cast<uint8_t>(d.b + p.blue_delta);
		d.a = static_cast<uint8_t>(d.a + p.alpha_delta);
		--d.time_to_live;
	}
	// Thousandths of a dot carry over: at a rate of 2500 the first cycle spawns 2 and keeps 500,
	// the next has 3000 and spawns 3. Spawning after the move loop leaves new dots at their
	// birthplace for their first draw.
	while(accumulator_ >= 1000) {
		spawn(owner);
		accumulator_ -= 1000;
	}
}

void point_particle_system::spawn(const entity &owner)
{
	const point_particle_system_factory::info &p = *info_;
	dot d;
	d.time_to_live = p.time_to_live;
	if(p.longest_time_to_live != p.time_to_live) {
		// The upper end is exclusive: with 20 and a longest life of 30 a dot gets 20 to 29 cycles.
		d.time_to_live += random_offset(p.longest_time_to_live - p.time_to_live);
	}
	d.velocity_x = static_cast<int16_t>(p.velocity_x + random_offset(p.velocity_x_rand));
	d.velocity_y = static_cast<int16_t>(p.velocity_y + random_offset(p.velocity_y_rand));
	// The owner's position is taken once, at birth; the dot does not follow the owner afterwards.
	d.x = owner.x() * 1024 + pos_x_ + random_offset(pos_x_rand_);
	d.y = owner.y() * 1024 + pos_y_ + random_offset(pos_y_rand_);
	d.r = static_cast<uint8_t>(p.red + random_offset(p.red_rand));
	d.g = static_cast<uint8_t>(p.green + random_offset(p.green_rand));
	d.b = static_cast<uint8_t>(p.blue + random_offset(p.blue_rand));
	d.a = static_cast<uint8_t>(p.alpha + random_offset(p.alpha_rand));
	dots_.push_back(d);
}

point_particle_system_factory::rgba point_particle_system::color_of(const dot &d) const
{
	// A list with a single colour is passed over in favour of the dot's own bytes.
	if(info_->colors.size() >= 2) {
		return info_->color_for(d.time_to_live);
	}
	return {{d.r, d.g, d.b, d.a}};
}

void point_particle_system::draw(const rect &, const entity &) const
{
	if(dots_.empty()) {
		return;
	}
	const point_particle_system_factory::info &p = *info_;
	// Shared by all systems to save allocations and refilled by each call, so two threads must not
	// draw at once.
	static std::vector<GLshort> vertices;
	static std::vector<GLubyte> colors;
	vertices.resize(dots_.size() * 2);
	colors.resize(dots_.size() * 4);
	for(size_t i = 0; i != dots_.size(); ++i) {
		const dot &d = dots_[i];
		vertices[i * 2] = static_cast<GLshort>(d.x / 1024);
		vertices[i * 2 + 1] = static_cast<GLshort>(d.y / 1024);
		const point_particle_system_factory::rgba c = color_of(d);
		std::copy(c.begin(), c.end(), colors.begin() + i * 4);
	}
	glColor4f(1.0f, 1.0f, 1.0f, 1.0f);
	// The dots carry colours but no texture coordinates, so texturing and its array are switched
	// off for this call and on again after it.
	glDisable(GL_TEXTURE_2D);
	glDisableClientState(GL_TEXTURE_COORD_ARRAY);
	glEnableClientState(GL_COLOR_ARRAY);
	if(p.dot_rounded) {
		glEnable(GL_POINT_SMOOTH);
	}
	glPointSize(static_cast<GLfloat>(p.dot_size));
	glVertexPointer(2, GL_SHORT, 0, vertices.data());
	glColorPointer(4, GL_UNSIGNED_BYTE, 0, colors.data());
	graphics::draw_arrays(GL_POINTS, 0, static_cast<int>(dots_.size()));
	glDisableClientState(GL_COLOR_ARRAY);
	glEnableClientState(GL_TEXTURE_COORD_ARRAY);
	glEnable(GL_TEXTURE_2D);
	if(p.dot_rounded) {
		glDisable(GL_POINT_SMOOTH);
	}
	glColor4f(1.0f, 1.0f, 1.0f, 1.0f);
}

variant point_particle_system::get_value(const std::string &) const
{
	return variant();
}

void point_particle_system::set_value(const std::string &key, const variant &value)
{
	// Only this system's copies change, not the shared info. Positions are given in pixels and
	// affect dots spawned from then on; "generation_rate" has the same unit as the node's
	// "generation_rate_millis".
	if(key == "generation_rate") {
		generation_rate_millis_ = value.as_int(0);
	} else if(key == "pos_x") {
		pos_x_ = value.as_int(0) * 1024;
	} else if(key == "pos_y") {
		pos_y_ = value.as_int(0) * 1024;
	} else if(key == "pos_x_rand") {
		pos_x_rand_ = value.as_int(0) * 1024;
	} else if(key == "pos_y_rand") {
		pos_y_rand_ = value.as_int(0) * 1024;
	}
}
