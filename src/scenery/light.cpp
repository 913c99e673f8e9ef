/*
 * Builds lights from their documents and draws a circle light as an opaque disc with a fading ring
 * around it. A light copies its owner's centre when it is made and again in process(), and draw()
 * works from that copy. The unit-circle tables and the vertex lists are shared by the circle
 * lights, so a draw overwrites the lists of the one before it and the vertex getters show just the
 * last light drawn.
 */
#include "scenery/light.hpp"

#include <GL/glew.h>

#include <cmath>
#include <initializer_list>
#include <utility>

#include "graphics/raster.hpp"
#include "values/variant_map_type.hpp"

int light_fade_width = 64;

namespace
{
const int CIRCLE_STEPS = 32;

struct light_drawing {
	float cosines[CIRCLE_STEPS], sines[CIRCLE_STEPS];
	std::vector<float> disc, ring;
	std::vector<unsigned char> ring_colours;

	light_drawing()
	{
		float angle = 0;
		for(int k = 0; k != CIRCLE_STEPS; ++k) {
			cosines[k] = std::cos(angle);
			sines[k] = std::sin(angle);
			// The last of the 32 points lies at 31 * 0.2 = 6.2 radians, just short of the full
			// turn of about 6.283, so the closing side spans about 0.083.
			angle = float(angle + 0.2);
		}
	}
};

light_drawing &drawing()
{
	static light_drawing d;
	return d;
}
} // namespace

light::~light() {}

light_ptr light::create_light(const light_owner &owner, const variant &node)
{
	if(node["type"].as_string() == "circle") {
		return light_ptr(new circle_light(owner, node));
	}
	return light_ptr();
}

variant light::get_value(const std::string &) const
{
	return variant();
}

circle_light::circle_light(const light_owner &owner, const variant &node) : circle_light(owner, node["radius"].as_int())
{
}

circle_light::circle_light(const light_owner &owner, int radius)
    : light(owner), position_(owner.light_centre()), radius_(radius)
{
}

variant circle_light::write() const
{
	variant_map_type node;
	node[variant("type")] = variant("circle");
	node[variant("radius")] = variant(radius_);
	return variant(std::move(node));
}

void circle_light::process()
{
	// Without an owner the last position is kept, so the light stays where it was.
	if(owner()) {
		position_ = owner()->light_centre();
	}
}

void circle_light::draw(const rect &, const unsigned char colour[4]) const
{
	light_drawing &d = drawing();
	const float px = float(position_.x), py = float(position_.y), r = float(radius_),
	            outer = float(radius_ + light_fade_width);

	d.disc.clear();
	d.disc.push_back(px);
	d.disc.push_back(py);
	for(int k = 0; k != CIRCLE_STEPS; ++k) {
		d.disc.push_back(px + r * d.cosines[k]);
		d.disc.push_back(py + r * d.sines[k]);
	}
	// Repeating the first rim point closes the fan: the centre, 32 rim points and this one make 34
	// vertices.
	d.disc.push_back(d.disc[2]);
	d.disc.push_back(d.disc[3]);
	glColor4ub(colour[0], colour[1], colour[2], 255);
	glDisable(GL_TEXTURE_2D);
	glDisableClientState(GL_TEXTURE_COORD_ARRAY);
	glVertexPointer(2, GL_FLOAT, 0, d.disc.data());
	graphics::draw_arrays(GL_TRIANGLE_FAN, 0, GLsizei(d.disc.size() / 2));

	d.ring.clear();
	d.ring_colours.clear();
	for(int k = 0; k <= CIRCLE_STEPS; ++k) {
		// Step 32 wraps to index 0 and closes the strip of 33 pairs, or 66 vertices.
		const int i = k % CIRCLE_STEPS;
		d.ring.push_back(px + r * d.cosines[i]);
		d.ring.push_back(py + r * d.sines[i]);
		d.ring.push_back(px + outer * d.cosines[i]);
		d.ring.push_back(py + outer * d.sines[i]);
		// One colour for each vertex of the pair, in the order pushed above: inner edge opaque,
		// outer edge transparent.
		for(const unsigned char alpha : {255, 0}) {
			d.ring_colours.insert(d.ring_colours.end(), {colour[0], colour[1], colour[2], alpha});
		}
	}
	glEnableClientState(GL_COLOR_ARRAY);
	glShadeModel(GL_SMOOTH);
	glVertexPointer(2, GL_FLOAT, 0, d.ring.data());
	glColorPointer(4, GL_UNSIGNED_BYTE, 0, d.ring_colours.data());
	graphics::draw_arrays(GL_TRIANGLE_STRIP, 0, GLsizei(d.ring.size() / 2));

	glDisableClientState(GL_COLOR_ARRAY);
	glEnableClientState(GL_TEXTURE_COORD_ARRAY);
	glEnable(GL_TEXTURE_2D);
	glShadeModel(GL_FLAT);
	glColor4ub(255, 255, 255, 255);
}

const std::vector<float> &circle_light::disc_vertices()
{
	return drawing().disc;
}

const std::vector<float> &circle_light::ring_vertices()
{
	return drawing().ring;
}
