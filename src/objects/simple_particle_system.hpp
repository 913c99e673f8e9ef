#pragma once
// simple_particle_system: the "simple" kind of particle system. Animated
// sprites cut from an image are born in generations from a band around the
// owner, live a fixed number of cycles, move, accelerate, may follow
// per-cycle velocity schedules and can fade; everything mirrors with the
// owner's facing.
//
// Particles hold pointers into their animations, which the factory shares
// with its systems: a system outlives its factory safely (a script may hold
// one across a reload of its object type).

#include <deque>
#include <memory>
#include <string>
#include <vector>

#include "graphics/texture.hpp"
#include "objects/particle_system.hpp"
#include "values/variant.hpp"

// One "animation" entry: the frames of one sprite.
struct particle_animation {
	// Texture coordinates of the frame's corners and the insets of the drawn
	// quad, level pixels.
	struct frame_area {
		float s1, t1, s2, t2;
		int left, top, right, bottom;
	};

	std::string id;
	graphics::texture texture;
	std::vector<frame_area> areas;
	int duration = 0;
	bool reverse = false;
	int width = 0, height = 0;
	bool loops = false;

	explicit particle_animation(const variant &node);
	// The frame shown at `age` cycles. A duration below 1 shows the first
	// frame throughout.
	int frame_at(int age) const;
};

class simple_particle_system_factory : public particle_system_factory
{
public:
	// The parameters, in the order of their document keys.
	enum parameter {
		SPAWN_RATE,
		SPAWN_RATE_RANDOM,
		SYSTEM_TIME_TO_LIVE,
		TIME_TO_LIVE,
		MIN_X,
		MAX_X,
		MIN_Y,
		MAX_Y,
		VELOCITY_X,
		VELOCITY_Y,
		VELOCITY_X_RANDOM,
		VELOCITY_Y_RANDOM,
		VELOCITY_MAGNITUDE,
		VELOCITY_MAGNITUDE_RANDOM,
		VELOCITY_ROTATE,
		VELOCITY_ROTATE_RANDOM,
		ACCEL_X,
		ACCEL_Y,
		PRE_PUMP_CYCLES,
		DELTA_R,
		DELTA_G,
		DELTA_B,
		DELTA_A,
		NUM_PARAMETERS
	};
	// The index of a parameter key (a document key and script field), or -1.
	static int parameter_index(const std::string &key);

	struct parameters {
		int values[NUM_PARAMETERS];
		std::vector<int> velocity_x_schedule, velocity_y_schedule;
		bool random_schedule = false;
	};
	// What the systems share with their factory.
	struct info {
		std::vector<particle_animation> frames_;
		parameters params;
	};

	explicit simple_particle_system_factory(const variant &node);
	particle_system_ptr create(const entity &owner) const override;

private:
	std::shared_ptr<const info> info_;
};

class simple_particle_system : public particle_system
{
public:
	struct particle {
		float x, y;
		float velocity_x, velocity_y;
		const particle_animation *anim;
		int random;
	};
	struct generation {
		int members;
		int created;
	};

	explicit simple_particle_system(std::shared_ptr<const simple_particle_system_factory::info> info);

	bool is_destroyed() const override;
	bool should_save() const override;
	void process(const entity &owner) override;
	void draw(const rect &area, const entity &owner) const override;

	variant get_value(const std::string &key) const override;
	void set_value(const std::string &key, const variant &value) override;

	int cycle() const { return cycle_; }
	int spawn_remainder() const { return spawn_remainder_; }
	int parameter(simple_particle_system_factory::parameter p) const { return params_.values[p]; }
	const std::deque<particle> &particles() const { return particles_; }
	const std::deque<generation> &generations() const { return generations_; }
	// The alpha of a particle of that age under a fade of delta_a.
	static unsigned char fade_alpha(int delta_a, int age);

private:
	void step(const entity &owner);
	void spawn(const entity &owner);

	std::shared_ptr<const simple_particle_system_factory::info> info_;
	const simple_particle_system_factory::info &factory_;
	simple_particle_system_factory::parameters params_;
	int cycle_ = 0;
	std::deque<particle> particles_;
	std::deque<generation> generations_;
	int spawn_remainder_ = 0;
	// Set once system_time_to_live has counted down to 0, also during the
	// pre-pump: the system has ended.
	bool ended_ = false;
};
