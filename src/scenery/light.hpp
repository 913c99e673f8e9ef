#pragma once
// light: a light that a game object carries into the darkness of a dark
// level.
//
// An object keeps its lights in a list of handles, steps them once a cycle
// after its own processing and writes each one back as a document of its
// saved node. A dark level draws the lights of its objects into its
// darkness buffer with additive blending (GL_ONE, GL_ONE), after clearing
// it with its dark colour, and lays the buffer over the scene: the lit parts
// of the buffer reach full alpha and let the scene through. Scripts see no
// fields on a light.
//
// Main thread only: the drawing tables and lists are unguarded statics.

#include <boost/intrusive_ptr.hpp>

#include <string>
#include <vector>

#include "core/geometry.hpp"
#include "core/reference_counted_object.hpp"
#include "values/formula_callable.hpp"
#include "values/variant.hpp"

class light;
typedef boost::intrusive_ptr<light> light_ptr;
typedef std::vector<light_ptr> light_list;

// The width, in level units, of the ring over which a light fades out.
extern int light_fade_width;

// What a light follows: the game object it belongs to fills this in.
class light_owner
{
public:
	// The centre of the owner in level pixels.
	virtual point light_centre() const = 0;

protected:
	~light_owner() {}
};

class light : public game_logic::formula_callable
{
public:
	explicit light(const light_owner &owner) : owner_(&owner) {}
	~light() override;

	// The light a light document describes for its owner: a circle light
	// for "type" "circle", else null (an unknown kind is skipped, not an
	// error). A "type" that is not a string raises the type error.
	static light_ptr create_light(const light_owner &owner, const variant &node);

	// Null for every key.
	variant get_value(const std::string &key) const override;

	// The light's document, which builds the same light again.
	virtual variant write() const = 0;
	// Follows the owner; called once a cycle after it moved.
	virtual void process() = 0;
	virtual bool on_screen(const rect &screen_area) const = 0;
	// Draws the light in the colour's red, green and blue, in level pixels.
	virtual void draw(const rect &screen_area, const unsigned char colour[4]) const = 0;

	// The object whose list holds the light takes it over; an owner that
	// goes lets go of its lights, which then stay where they were.
	void set_owner(const light_owner *owner) { owner_ = owner; }
	const light_owner *owner() const { return owner_; }

private:
	const light_owner *owner_;
};

// A disc of light of a radius, centred on its owner, with a ring around it
// that fades out over light_fade_width.
class circle_light : public light
{
public:
	circle_light(const light_owner &owner, const variant &node);
	circle_light(const light_owner &owner, int radius);

	// {"type": "circle", "radius": radius}.
	variant write() const override;
	void process() override;
	bool on_screen(const rect &) const override { return true; }
	// A polygon of 32 sides 0.2 radians apart (and a short closing side),
	// opaque, then the ring from opaque to transparent. The colour's alpha
	// is not used. Restores flat shading, texturing and opaque white.
	void draw(const rect &screen_area, const unsigned char colour[4]) const override;

	int radius() const { return radius_; }
	const point &position() const { return position_; }

	// The vertex coordinates (x, y pairs) of the last disc and ring drawn.
	static const std::vector<float> &disc_vertices();
	static const std::vector<float> &ring_vertices();

private:
	point position_;
	int radius_;
};
