/*
 * Builds tile types with their weighted variations and transition overlays from document nodes,
 * offers them to formulas for reading, and draws them. Each variation or overlay constructed also
 * widens one shared reach, by which maps decide which cells to draw. Variation images load late:
 * choosing one by weight or through a transition key calls init_texture, and a plain variation
 * drawn before that shows nothing. Formulas walk the transitions through small wrapper objects,
 * which hold the type by reference count while pointing into its data.
 */
#include "hex/hex_tile.hpp"

#include <cstdlib>
#include <initializer_list>
#include <limits>
#include <utility>

#include "core/asserts.hpp"
#include "graphics/raster.hpp"
#include "hex/hex_map.hpp"
#include "level/level.hpp"
#include "objects/frame.hpp"
#include "values/variant_map_type.hpp"

namespace hex
{
namespace
{
// [x1, y1, x2, y2], inclusive corners; null elements read as 0.
rect read_corners(const variant &v)
{
	ASSERT_MSG(v.is_list() && v.num_elements() == 4, "rect must be a list of four(4) integers.");
	return rect::from_coordinates(v[0].as_int(), v[1].as_int(), v[2].as_int(), v[3].as_int());
}

// Gives position and size, not the corners that read_corners takes: [0, 0, 71, 71] in the document
// reads back as [0, 0, 72, 72].
variant rect_value(const rect &r)
{
	std::vector<variant> v{variant(r.x()), variant(r.y()), variant(r.w()), variant(r.h())};
	return variant(&v);
}

rect &reach_of_all()
{
	// Being local to the function, the reach exists before the first variation widens it, whatever
	// the order of static initialisation.
	static rect reach(0, 0, 72, 72);
	return reach;
}

// Widens the reach of all variations by an area relative to a box corner.
void extend_reach(const rect &area)
{
	// An area without width or height covers no pixel, so its offset must not widen the reach.
	if(area.w() > 0 && area.h() > 0) {
		reach_of_all() = rect_union(reach_of_all(), area);
	}
}

variant string_list(const std::vector<std::string> &texts)
{
	std::vector<variant> v;
	for(const std::string &t : texts) {
		v.push_back(variant(t));
	}
	return variant(&v);
}

class transition_map_callable : public game_logic::formula_callable
{
public:
	transition_map_callable(const hex_tile_ptr &tile, const transition_map &inner) : tile_(tile), inner_(inner) {}

	variant get_value(const std::string &key) const override
	{
		const auto it = inner_.find(key);
		// Inner keys are looked up before "values", so an inner key of that name would hide the
		// list of keys.
		if(it != inner_.end()) {
			// An inner key given an empty list has nothing to choose from.
			if(it->second.empty()) {
				return variant();
			}
			// The pick ignores the overlays' chance values and is made anew on each read, so two
			// reads of one key may give different overlays.
			const basic_hex_tile_ptr &chosen = it->second[size_t(std::rand()) % it->second.size()];
			// A cell stores the overlay without loading anything, so the image has to be loaded
			// here for the overlay to show.
			chosen->init_texture();
			return variant(chosen.get());
		}
		if(key == "values") {
			std::vector<std::string> keys;
			for(const auto &entry : inner_) {
				keys.push_back(entry.first);
			}
			return string_list(keys);
		}
		return variant();
	}
	void set_value(const std::string &, const variant &) override {}

private:
	// Holds the type, which owns the inner map.
	hex_tile_ptr tile_;
	// Stays valid because tile_ keeps the type alive and a type's transitions are filled only in
	// its constructor.
	const transition_map &inner_;
};

// First of two lookup steps: an outer key gives a wrapper around its inner map, and an inner key
// on that wrapper gives one overlay. An unknown key gives null at either step.
class transition_callable : public game_logic::formula_callable
{
public:
	explicit transition_callable(const hex_tile_ptr &tile) : tile_(tile) {}

	variant get_value(const std::string &key) const override
	{
		if(const transition_map *inner = tile_->find_transition(key)) {
			return variant(new transition_map_callable(tile_, *inner));
		}
		if(key == "values") {
			return tile_->transition_keys();
		}
		return variant();
	}
	void set_value(const std::string &, const variant &) override {}

private:
	hex_tile_ptr tile_;
};

class editor_info_callable : public game_logic::formula_callable
{
public:
	explicit editor_info_callable(const hex_tile_ptr &tile) : tile_(tile) {}

	variant get_value(const std::string &key) const override
	{
		const hex_tile::editor_info &info = tile_->get_editor_info();
		if(key == "type") {
			return variant(info.type);
		} else if(key == "name") {
			return variant(info.name);
		} else if(key == "image") {
			return variant(info.image);
		} else if(key == "group") {
			return variant(info.group);
		} else if(key == "rect") {
			return rect_value(info.area);
		}
		// Any other key gives a map of all five fields. The recursion stops after one step, since
		// each name in the list matches a branch above.
		variant_map_type all;
		for(const char *k : {"type", "name", "image", "group", "rect"}) {
			all[variant(k)] = get_value(k);
		}
		return variant(std::move(all));
	}
	void set_value(const std::string &, const variant &) override {}

private:
	hex_tile_ptr tile_;
};
} // namespace

basic_hex_tile::basic_hex_tile(const variant &node, hex_tile *owner)
    : owner_(owner), chance_(node["chance"].as_int(100)), zorder_(node["zorder"].as_int(-500))
{
	// A node without a chance reads as 100 and passes. Zero is refused, so each variation takes up
	// part of the roll in variation_for_roll.
	ASSERT_MSG(chance_ >= 1 && chance_ <= 100, "Chance must be between 1 and 100, inclusive.");
	image_ = node["image"].as_string_or_default("");
	if(node.has_key("rect")) {
		rect_ = read_corners(node["rect"]);
	}
	const variant &animation = node["animation"];
	if(animation.is_list()) {
		animation_ = animation.as_list();
	} else if(!animation.is_null()) {
		// A single animation is wrapped in a list, so the frame is made from the front element in
		// both forms.
		animation_.push_back(animation);
	}
	// An empty animation list leaves the variation a plain image.
	if(!animation_.empty()) {
		frame_.reset(new frame(animation_.front()));
	}
	if(node.has_key("offset")) {
		const variant &offset = node["offset"];
		ASSERT_MSG(offset.is_list() && offset.num_elements() == 2,
		           "Offset field is specified as a list of two(2) elements");
		offset_x_ = offset[0].as_int();
		offset_y_ = offset[1].as_int();
	}
	// Must follow the reading of frame, rect and offset. The signs match draw, which subtracts the
	// offset: with offset [10, 20] the area starts at (-10, -20) from the corner of the box.
	extend_reach(frame_ ? rect(-offset_x_, -offset_y_, frame_->width(), frame_->height())
	                    : rect(-offset_x_, -offset_y_, rect_.w(), rect_.h()));
}

const rect &basic_hex_tile::reach()
{
	return reach_of_all();
}

basic_hex_tile::~basic_hex_tile() {}

const std::string &basic_hex_tile::type() const
{
	ASSERT_MSG(owner_ != nullptr, "Owner of tile was set to NULL!");
	return owner_->id();
}

variant basic_hex_tile::get_value(const std::string &key) const
{
	if(key == "self") {
		return variant(this);
	} else if(key == "type") {
		return variant(type());
	} else if(key == "owner") {
		return variant(owner_);
	}
	return variant();
}

void basic_hex_tile::init_texture()
{
	// Repeated calls cost nothing once the texture is valid; while it is invalid, each call tries
	// again.
	if(!texture_.valid() && !image_.empty()) {
		texture_ = graphics::texture::get(image_);
	}
}

void basic_hex_tile::draw(int x, int y) const
{
	const point corner = hex_map::tile_to_pixel_pos(x, y);
	const int px = corner.x - offset_x_, py = corner.y - offset_y_;
	if(frame_) {
		// The first cell drawn in a frame moves the clock on; the others of
		// that frame show the same time.
		const int now = level::draw_count();
		// The increment runs only when the first two tests hold, so at most once per level frame.
		// With a duration of 3, successive frames show 0, 1, 2, 0. Frames in which no cell draws
		// this variation do not count, so the animation pauses while out of view.
		if(shown_ && now != shown_at_frame_ && ++cycle_ >= frame_->duration()) {
			cycle_ = 0;
		}
		shown_ = true;
		shown_at_frame_ = now;
		frame_->draw(px, py, true, false, cycle_, 0.0f);
		return;
	}
	// Covers a variation whose image was not loaded, and keeps the divisions below from dividing
	// by zero.
	if(!texture_.valid() || texture_.width() == 0 || texture_.height() == 0) {
		return;
	}
	const float w = float(texture_.width()), h = float(texture_.height());
	// The source area becomes fractions of the image size: an x of 36 in an image 144 pixels wide
	// gives 0.25.
	const float x1 = float(rect_.x()) / w, y1 = float(rect_.y()) / h, x2 = float(rect_.x2()) / w,
	            y2 = float(rect_.y2()) / h;
	// Queued quads have 16-bit corners; one beyond them is drawn at once.
	const int limit = std::numeric_limits<short>::max();
	// The far corner must fit as well, hence the subtraction: with a limit of 32767 and a width of
	// 72, px may be at most 32694 either way.
	if(std::abs(px) < limit - rect_.w() && std::abs(py) < limit - rect_.h()) {
		graphics::queue_blit_texture(texture_, px, py, rect_.w(), rect_.h(), x1, y1, x2, y2);
	} else {
		// Quads queued earlier must reach the screen first, or they would cover this one.
		graphics::flush_blit_texture();
		graphics::blit_texture(texture_, px, py, rect_.w(), rect_.h(), 0.0f, x1, y1, x2, y2);
	}
}

void hex_tile::editor_info::draw(int x, int y) const
{
	if(!texture.valid() || texture.width() == 0 || texture.height() == 0) {
		return;
	}
	const point corner = hex_map::tile_to_pixel_pos(x, y);
	const float w = float(texture.width()), h = float(texture.height());
	// Drawn at once, not queued, and at the plain corner of the box: the offsets of the variations
	// do not apply here.
	graphics::blit_texture(texture, corner.x, corner.y, area.w(), area.h(), 0.0f, float(area.x()) / w,
	                       float(area.y()) / h, float(area.x2()) / w, float(area.y2()) / h);
}

hex_tile::hex_tile(const std::string &id, const variant &node) : id_(id)
{
	name_ = node["name"].as_string();
	if(node.has_key("editor_info")) {
		const variant &info = node["editor_info"];
		ASSERT_MSG(info.is_map(), "Must have editor info map, none found in: ", id_);
		editor_info_.name = info["name"].as_string();
		editor_info_.image = info["image"].as_string();
		editor_info_.group = info["group"].as_string();
		editor_info_.type = info["type"].as_string();
		// An editor_info without a rect fails in read_corners, because a null value is not a list.
		editor_info_.area = read_corners(info["rect"]);
		if(!editor_info_.image.empty()) {
			editor_info_.texture = graphics::texture::get(editor_info_.image);
		}
	}
	if(node.has_key("variations")) {
		const variant &variations = node["variations"];
		ASSERT_MSG(variations.is_list(), "Variations field in \"", id_, "\" must be a list type.");
		for(const variant &v : variations.as_list()) {
			// Variations get a plain pointer back to the type. A counted one would form a cycle,
			// as the type already holds counted pointers to them.
			variations_.push_back(new basic_hex_tile(v, this));
		}
	}
	if(node.has_key("transitions")) {
		const variant &transitions = node["transitions"];
		ASSERT_MSG(transitions.is_map(), "Transitions field in \"", id_, "\" must be a map type.");
		for(const auto &outer : transitions.as_map()) {
			ASSERT_MSG(outer.second.is_map(), "Inner of transitions of \"", id_, "\" must be a map type.");
			transition_map inner;
			for(const auto &entry : outer.second.as_map()) {
				std::vector<basic_hex_tile_ptr> tiles;
				if(entry.second.is_list()) {
					for(const variant &v : entry.second.as_list()) {
						tiles.push_back(new basic_hex_tile(v, this));
					}
				} else {
					// A lone overlay may be written without a list and becomes a list of one.
					tiles.push_back(new basic_hex_tile(entry.second, this));
				}
				inner[entry.first.as_string()].swap(tiles);
			}
			transitions_[outer.first.as_string()].swap(inner);
		}
	}
}

hex_tile::~hex_tile() {}

// Walks the list, taking each chance off the roll. With chances 30 and 50, a roll of 40 passes the
// first, leaves 10 and picks the second; rolls 80 to 99 run off the end and give the first, which
// so gets 50 in 100. Chances beyond a total of 100 are cut off: with 60 and 60, the second gets
// only 40.
basic_hex_tile_ptr hex_tile::variation_for_roll(int roll) const
{
	ASSERT_MSG(!variations_.empty(), "No tiles found! ", id_);
	for(const basic_hex_tile_ptr &v : variations_) {
		if(roll < v->chance()) {
			return v;
		}
		roll -= v->chance();
	}
	return variations_.front();
}

basic_hex_tile_ptr hex_tile::get_single_tile()
{
	ASSERT_MSG(!variations_.empty(), "No tiles found! ", id_);
	const basic_hex_tile_ptr chosen = variation_for_roll(std::rand() % 100);
	// Only the variation picked is loaded, so images that no cell uses are not fetched.
	chosen->init_texture();
	return chosen;
}

const transition_map *hex_tile::find_transition(const std::string &key) const
{
	const auto it = transitions_.find(key);
	return it == transitions_.end() ? nullptr : &it->second;
}

variant hex_tile::transition_keys() const
{
	std::vector<std::string> keys;
	for(const auto &entry : transitions_) {
		keys.push_back(entry.first);
	}
	return string_list(keys);
}

variant hex_tile::get_value(const std::string &key) const
{
	if(key == "type") {
		return variant(id_);
	} else if(key == "name") {
		return variant(name_);
	} else if(key == "transitions") {
		// The cast only serves to take a counted reference, as the wrappers ignore writes. The
		// type must already be held by a counted pointer, or releasing the wrapper would delete
		// it.
		return variant(new transition_callable(hex_tile_ptr(const_cast<hex_tile *>(this))));
	} else if(key == "editor_info") {
		return variant(new editor_info_callable(hex_tile_ptr(const_cast<hex_tile *>(this))));
	}
	return variant();
}
} // namespace hex
