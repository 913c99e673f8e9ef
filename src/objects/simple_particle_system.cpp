/*
 * Runs systems of animated, textured particles and draws each system as one triangle strip. The
 * factory parses a node into an info shared by its systems, while each system works on its own
 * copy of the parameters, which scripts read and write by key. Particles born in the same cycle
 * form a generation; particles_ holds them in generation order, oldest first, so the member counts
 * in generations_ must always add up to its size. Ageing, velocity schedules and drawing all walk
 * the two lists side by side. A cycle removes expired generations, moves the remaining particles
 * and then spawns new ones.
 */
#include "objects/simple_particle_system.hpp"

#include <GL/glew.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <utility>

#include "core/asserts.hpp"
#include "core/geometry.hpp"
#include "graphics/raster.hpp"
#include "objects/entity.hpp"
#include "objects/frame.hpp"

namespace
{
// The position in this table is the parameter's index, so its order must match the factory's index
// constants and the table of defaults below.
const char *const parameter_keys[simple_particle_system_factory::NUM_PARAMETERS] = {
    "spawn_rate",
    "spawn_rate_random",
    "system_time_to_live",
    "time_to_live",
    "min_x",
    "max_x",
    "min_y",
    "max_y",
    "velocity_x",
    "velocity_y",
    "velocity_x_random",
    "velocity_y_random",
    "velocity_magnitude",
    "velocity_magnitude_random",
    "velocity_rotate",
    "velocity_rotate_random",
    "accel_x",
    "accel_y",
    "pre_pump_cycles",
    "delta_r",
    "delta_g",
    "delta_b",
    "delta_a",
};
const int parameter_defaults[simple_particle_system_factory::NUM_PARAMETERS] = {
    1, 0, -1, 50, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0,
};

// A random offset below n (0 .. |n| - 1, as rand() is never negative).
int random_below(int n)
{
	// n must not be 0, which would divide by zero; callers test their range first.
	return rand() % n;
}

const bool registered = [] {
	particle_system_factory::register_kind("simple", [](const variant &node) {
		return const_particle_system_factory_ptr(new simple_particle_system_factory(node));
	});
	return true;
}();
} // namespace

particle_animation::particle_animation(const variant &node)
    : id(node["id"].as_string()), texture(graphics::texture::get(node["image"].as_string(), 0)),
      duration(node["duration"].as_int(0)), reverse(node["reverse"].as_bool(false)), loops(node["loops"].as_bool(false))
{
	const rect image_rect =
	    node.has_key("rect") ? rect(node["rect"].as_list_int())
	                         : rect(node["x"].as_int(0), node["y"].as_int(0), node["w"].as_int(0), node["h"].as_int(0));
	width = image_rect.w() * node["scale"].as_int(2);
	height = image_rect.h() * node["scale"].as_int(2);
	const int nframes = std::max(1, node["frames"].as_int(1));
	// Numbers only; the frame reads their values.
	node["frames_per_row"].as_int(0);
	node["pad"].as_int(0);

	const frame layout(node);
	// At least 1, so that a texture without a size does not cause a division by zero below.
	const float tw = static_cast<float>(std::max(1, texture.width()));
	const float th = static_cast<float>(std::max(1, texture.height()));
	const std::vector<frame::frame_info> &infos = layout.frame_layout();
	// The frame may lay out fewer images than the node asks for; the smaller number counts.
	for(int i = 0; i < nframes && i < static_cast<int>(infos.size()); ++i) {
		const frame::frame_info &f = infos[i];
		areas.push_back({static_cast<float>(f.area.x()) / tw, static_cast<float>(f.area.y()) / th,
		                 static_cast<float>(f.area.x2()) / tw, static_cast<float>(f.area.y2()) / th, 2 * f.x_adjust,
		                 2 * f.y_adjust, 2 * f.x2_adjust, 2 * f.y2_adjust});
	}
}

// With 4 frames of duration 3, age 7 shows frame 2. Age 20 gives f = 6: without loops the last
// frame, 3, stays; with loops it is frame 2; with reverse as well, 6 % 8 lies in the backward half
// and gives 4 - 1 - 2 = 1. Reverse has no effect unless loops is set.
int particle_animation::frame_at(int age) const
{
	const int c = static_cast<int>(areas.size());
	if(duration < 1 || c == 0) {
		return 0;
	}
	const int f = age / duration;
	if(f < 0) {
		return 0;
	}
	if(f < c) {
		return f;
	}
	if(!loops) {
		return c - 1;
	}
	if(reverse && f % (2 * c) >= c) {
		return c - 1 - f % c;
	}
	return f % c;
}

int simple_particle_system_factory::parameter_index(const std::string &key)
{
	for(int i = 0; i != NUM_PARAMETERS; ++i) {
		if(key == parameter_keys[i]) {
			return i;
		}
	}
	return -1;
}

simple_particle_system_factory::simple_particle_system_factory(const variant &node)
{
	std::shared_ptr<info> made(new info);
	parameters &p = made->params;
	for(int i = 0; i != NUM_PARAMETERS; ++i) {
		p.values[i] = node[parameter_keys[i]].as_int(parameter_defaults[i]);
	}
	if(node.has_key("velocity_x_schedule")) {
		p.velocity_x_schedule = node["velocity_x_schedule"].as_list_int();
	}
	if(node.has_key("velocity_y_schedule")) {
		p.velocity_y_schedule = node["velocity_y_schedule"].as_list_int();
	}
	// Unless the node says otherwise, having either schedule is enough to give each particle a
	// random place in it.
	p.random_schedule =
	    node["random_schedule"].as_bool(!p.velocity_x_schedule.empty() || !p.velocity_y_schedule.empty());
	for(const variant &entry : node["animation"].as_list()) {
		made->frames_.emplace_back(entry);
	}
	info_ = made;
}

particle_system_ptr simple_particle_system_factory::create(const entity &) const
{
	return particle_system_ptr(new simple_particle_system(info_));
}

// The info is const, so params_ is a copy: countdowns and script changes stay within this system.
// Holding info_ also keeps alive the animations that the particles point to.
simple_particle_system::simple_particle_system(std::shared_ptr<const simple_particle_system_factory::info> info)
    : info_(std::move(info)), factory_(*info_), params_(factory_.params)
{
}

bool simple_particle_system::is_destroyed() const
{
	// A negative spawn rate thus ends a system gently: it lives on until its last particle has
	// gone.
	return ended_ || (params_.values[simple_particle_system_factory::SPAWN_RATE] < 0 && particles_.empty());
}

bool simple_particle_system::should_save() const
{
	return params_.values[simple_particle_system_factory::SPAWN_RATE] >= 0;
}

void simple_particle_system::process(const entity &owner)
{
	++cycle_;
	// Ends the system when the countdown reaches exactly 0; the default of -1 starts below that
	// and only moves away from it.
	if(--params_.values[simple_particle_system_factory::SYSTEM_TIME_TO_LIVE] == 0) {
		ended_ = true;
	}
	// The nested calls find cycle_ above 1 and so do not pump again. With pre_pump_cycles at 3 the
	// first call makes four steps, and the nested ones count against the system's time to live
	// too.
	if(cycle_ == 1) {
		for(int i = 0; i < params_.values[simple_particle_system_factory::PRE_PUMP_CYCLES]; ++i) {
			process(owner);
		}
	}
	step(owner);
}

namespace
{
// Replaces the term of the previous cycle of a velocity schedule by the
// current one.
template <typename Generations, typename Particles, typename Member>
void follow_schedule(const std::vector<int> &schedule, int cycle, const Generations &generations, Particles &particles,
                     Member velocity)
{
	const unsigned n = static_cast<unsigned>(schedule.size());
	if(n == 0) {
		return;
	}
	// Advances through all particles while the outer loop goes by generation, which works only
	// because both lists have the same order.
	auto p = particles.begin();
	for(const auto &g : generations) {
		const int age = cycle - g.created;
		for(int i = 0; i != g.members; ++i, ++p) {
			// Schedule 5, 8, 2 with random 0: age 1 adds 5, age 2 adds 8 and takes off 5, age 3
			// adds 2 and takes off 8, age 4 starts over with 5. The other parts of the velocity
			// are left alone. The sum is unsigned because a large random value plus the age could
			// overflow an int.
			const unsigned k = static_cast<unsigned>(age) + static_cast<unsigned>(p->random);
			(*p).*velocity += static_cast<float>(schedule[(k - 1) % n]);
			// At age 1 no earlier term has been added, so there is none to take off.
			if(age > 1) {
				(*p).*velocity -= static_cast<float>(schedule[(k - 2) % n]);
			}
		}
	}
}
} // namespace

void simple_particle_system::step(const entity &owner)
{
	typedef simple_particle_system_factory f;
	const int *v = params_.values;

	// A generation at or past its time to live leaves, also when a script
	// has lowered the time to live below its age.
	while(!generations_.empty() && cycle_ - generations_.front().created >= v[f::TIME_TO_LIVE]) {
		// Particles and their generation must leave together, or the later counts would refer to
		// the wrong particles.
		particles_.erase(particles_.begin(), particles_.begin() + generations_.front().members);
		generations_.pop_front();
	}

	const float accel_x = static_cast<float>(v[f::ACCEL_X]) / 1000.0f * (owner.face_right() ? 1.0f : -1.0f);
	const float accel_y = static_cast<float>(v[f::ACCEL_Y]) / 1000.0f;
	for(particle &p : particles_) {
		// Moves by the velocity from before this cycle's acceleration and schedule terms, which
		// show from the next cycle on.
		p.x += p.velocity_x;
		p.y += p.velocity_y;
		p.velocity_x += accel_x;
		p.velocity_y += accel_y;
	}
	follow_schedule(params_.velocity_x_schedule, cycle_, generations_, particles_, &particle::velocity_x);
	follow_schedule(params_.velocity_y_schedule, cycle_, generations_, particles_, &particle::velocity_y);

	// The rate is in thousandths of a particle per cycle: at 1500 the first cycle spawns 1 and
	// keeps 500, the second has 2000 and spawns 2.
	int total = v[f::SPAWN_RATE];
	if(v[f::SPAWN_RATE_RANDOM] > 0) {
		total += random_below(v[f::SPAWN_RATE_RANDOM]);
	}
	if(total > 0) {
		total += spawn_remainder_;
	}
	spawn_remainder_ = total % 1000;
	const int count = total / 1000;
	// Returning here keeps empty generations off the list.
	if(count <= 0) {
		return;
	}
	generations_.push_back(generation{count, cycle_});
	for(int i = 0; i != count; ++i) {
		spawn(owner);
	}
}

void simple_particle_system::spawn(const entity &owner)
{
	typedef simple_particle_system_factory f;
	const int *v = params_.values;
	particle p;
	const int px = owner.x(), py = owner.y();
	// Facing left, the spawn range is mirrored within the owner's frame. With x 100, width 40,
	// min_x 5 and max_x 15 it begins at 105 facing right and at 125 facing left; the random offset
	// added further down spans 10 pixels either way.
	p.x = static_cast<float>(owner.face_right() ? px + v[f::MIN_X] : px + owner.current_frame().width() - v[f::MAX_X]);
	p.y = static_cast<float>(py + v[f::MIN_Y]);

	p.velocity_x = static_cast<float>(v[f::VELOCITY_X]) / 1000.0f;
	if(v[f::VELOCITY_X_RANDOM] > 0) {
		p.velocity_x += static_cast<float>(random_below(v[f::VELOCITY_X_RANDOM])) / 1000.0f;
	}
	p.velocity_y = static_cast<float>(v[f::VELOCITY_Y]) / 1000.0f;
	if(v[f::VELOCITY_Y_RANDOM] > 0) {
		p.velocity_y += static_cast<float>(random_below(v[f::VELOCITY_Y_RANDOM])) / 1000.0f;
	}

	// An extra velocity of random size and direction, added to the plain one. Angles are in
	// degrees from the positive y axis toward positive x: a magnitude of 2000 at angle 90 adds
	// about 2 to velocity_x and almost nothing to velocity_y.
	int m = v[f::VELOCITY_MAGNITUDE];
	if(v[f::VELOCITY_MAGNITUDE_RANDOM] > 0) {
		m += random_below(v[f::VELOCITY_MAGNITUDE_RANDOM]);
	}
	if(m != 0) {
		int angle = v[f::VELOCITY_ROTATE];
		if(v[f::VELOCITY_ROTATE_RANDOM] != 0) {
			angle += random_below(v[f::VELOCITY_ROTATE_RANDOM]);
		}
		const float theta = static_cast<float>(angle / 360.0 * 3.14 * 2);
		const float speed = static_cast<float>(m / 1000.0);
		p.velocity_x += std::sin(theta) * speed;
		p.velocity_y += std::cos(theta) * speed;
	}

#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wsign-compare"
	// Without an animation the modulo below would divide by zero.
	ASSERT_GT(factory_.frames_.size(), 0);
#pragma GCC diagnostic pop
	p.anim = &factory_.frames_[static_cast<unsigned>(rand()) % factory_.frames_.size()];

	if(v[f::MAX_X] - v[f::MIN_X] > 0) {
		// Drawn in thousandths of a pixel, so particles do not line up on whole pixels.
		p.x += static_cast<float>(random_below((v[f::MAX_X] - v[f::MIN_X]) * 1000)) / 1000.0f;
	}
	if(v[f::MAX_Y] - v[f::MIN_Y] > 0) {
		p.y += static_cast<float>(random_below((v[f::MAX_Y] - v[f::MIN_Y]) * 1000)) / 1000.0f;
	}
	// Done after the magnitude part has been added, so that part is mirrored as well.
	if(!owner.face_right()) {
		p.velocity_x = -p.velocity_x;
	}
	// The particle's offset into the velocity schedules; 0 makes each particle begin at the first
	// term.
	p.random = params_.random_schedule ? rand() : 0;
	particles_.push_back(p);
}

unsigned char simple_particle_system::fade_alpha(int delta_a, int age)
{
	// With delta_a at 10, age 10 gives 156, and from age 26 on the value is held at 0.
	return static_cast<unsigned char>(std::max(0, 256 - delta_a * age) & 0xff);
}

void simple_particle_system::draw(const rect &, const entity &owner) const
{
	if(particles_.empty()) {
		return;
	}
	// One texture serves the whole batch, so the animations of a system need to share an image.
	particles_.front().anim->texture.set_as_current_texture();
	std::vector<float> &vertices = graphics::global_vertex_array();
	std::vector<float> &coords = graphics::global_texcoords_array();
	std::vector<unsigned char> &colors = graphics::global_vertex_color_array();
	vertices.clear();
	coords.clear();
	colors.clear();
	// Mirrors the quad about the particle's x: with width 32, left 2 and right 4, a particle at
	// 100 covers 102 to 128 facing right and 98 to 72 facing left.
	const float d = owner.face_right() ? 1.0f : -1.0f;
	const int delta_a = params_.values[simple_particle_system_factory::DELTA_A];

	auto p = particles_.begin();
	for(const generation &g : generations_) {
		const int age = cycle_ - g.created;
		for(int i = 0; i != g.members; ++i, ++p) {
			const particle_animation &a = *p->anim;
			// Skips colours and vertices alike, and the loop header still advances p, so the
			// arrays and the generations stay in step.
			if(a.areas.empty()) {
				continue;
			}
			const particle_animation::frame_area &fa = a.areas[a.frame_at(age)];
			if(delta_a != 0) {
				const unsigned char alpha = fade_alpha(delta_a, age);
				// One colour for each of the six vertices added below.
				for(int n = 0; n != 6; ++n) {
					colors.insert(colors.end(), {255, 255, 255, alpha});
				}
			}
			const float x1 = p->x + d * static_cast<float>(fa.left);
			const float x2 = p->x + d * static_cast<float>(a.width - fa.right);
			const float y1 = p->y + static_cast<float>(fa.top);
			const float y2 = p->y + static_cast<float>(a.height - fa.bottom);
			const float s1 = graphics::texture::get_coord_x(fa.s1), s2 = graphics::texture::get_coord_x(fa.s2);
			const float t1 = graphics::texture::get_coord_y(fa.t1), t2 = graphics::texture::get_coord_y(fa.t2);
			// The first and last corners are doubled. The repeats form triangles without area,
			// which join separate quads into a single strip.
			vertices.insert(vertices.end(), {x1, y1, x1, y1, x2, y1, x1, y2, x2, y2, x2, y2});
			coords.insert(coords.end(), {s1, t1, s1, t1, s2, t1, s1, t2, s2, t2, s2, t2});
		}
	}
	if(delta_a != 0) {
		glEnableClientState(GL_COLOR_ARRAY);
		glColorPointer(4, GL_UNSIGNED_BYTE, 0, colors.data());
	}
	glVertexPointer(2, GL_FLOAT, 0, vertices.data());
	glTexCoordPointer(2, GL_FLOAT, 0, coords.data());
	graphics::draw_arrays(GL_TRIANGLE_STRIP, 0, static_cast<int>(vertices.size() / 2));
	if(delta_a != 0) {
		glDisableClientState(GL_COLOR_ARRAY);
	}
	// Drawing with a colour array leaves the current colour undefined, so it is set back to white.
	glColor4f(1.0f, 1.0f, 1.0f, 1.0f);
}

variant simple_particle_system::get_value(const std::string &key) const
{
	const int i = simple_particle_system_factory::parameter_index(key);
	// Reads the live values: system_time_to_live, for example, gives what is left of the
	// countdown.
	return i < 0 ? variant() : variant(params_.values[i]);
}

void simple_particle_system::set_value(const std::string &key, const variant &value)
{
	const int i = simple_particle_system_factory::parameter_index(key);
	// Unknown keys are ignored.
	if(i >= 0) {
		params_.values[i] = value.as_int(0);
	}
}
