#include "objects/user_collision.hpp"

#include <algorithm>
#include <initializer_list>
#include <map>
#include <memory>
#include <utility>
#include <vector>

#include "core/geometry.hpp"
#include "objects/object_events.hpp"
#include "objects/record_prefetch.hpp"
#include "values/variant.hpp"

namespace
{
const int MAX_PAIRS = 16;

// The area's rectangle in the level for the object's position and facing.
rect place_area(const entity &e, const frame &f, const rect &area)
{
	const int left = e.face_right() ? e.x() + area.x() : e.x() + f.width() - area.x() - area.w();
	return rect(left, e.y() + area.y(), area.w(), area.h());
}

bool opaque_at(const entity &e, const frame &f, int x, int y)
{
	return !f.is_alpha(x - e.x(), y - e.y(), e.time_in_frame(), e.face_right());
}

// The level rectangle outside which the object's current frame shows no
// opaque pixel: the cell shown now without its transparent borders.
rect opaque_bounds(const entity &e, const frame &f)
{
	const std::vector<frame::frame_info> &layout = f.frame_layout();
	const size_t n = static_cast<size_t>(f.frame_number(e.time_in_frame()));
	if(n >= layout.size()) {
		return e.frame_rect();
	}
	const frame::frame_info &info = layout[n];
	const int s = f.scale(), w = f.area().w(), h = f.area().h();
	const int left = info.x_adjust * s, right = (w - info.x2_adjust) * s;
	const int x = e.face_right() ? e.x() + left : e.x() + f.width() - right;
	return rect(x, e.y() + info.y_adjust * s, right - left, (h - info.y2_adjust - info.y_adjust) * s);
}

// Narrows the samples first, first + 2, ... up to last to those inside
// [lo, hi), keeping them on the same grid.
void clip_samples(int &first, int &last, int lo, int hi)
{
	if(first < lo) {
		first += (lo - first + 1) / 2 * 2;
	}
	last = std::min(last, hi - 1);
}

int collide_object_event()
{
	static const int id = object_event_id_from_name("collide_object");
	return id;
}

// An active object that may take part, with what the pair loop rejects on:
// its masks and the bounds of its placed areas. A share, not a bare
// pointer: resolving the delayed events may remove objects from the level.
struct candidate {
	entity_ptr e;
	unsigned int collide, weak_collide;
	rect bounds;
};

// Reused from cycle to cycle, so that detection allocates nothing once the
// lists have grown.
std::vector<candidate> &candidates()
{
	static std::vector<candidate> list;
	return list;
}

std::vector<int> &by_left_edge()
{
	static std::vector<int> order;
	return order;
}

std::vector<std::pair<int, int>> &meeting_pairs()
{
	static std::vector<std::pair<int, int>> pairs;
	return pairs;
}
} // namespace

user_collision_callable::user_collision_callable(const entity_ptr &obj, const entity_ptr &collide_with,
                                                 const std::string &area, const std::string &collide_with_area)
    : obj_(obj), collide_with_(collide_with), area_(area), collide_with_area_(collide_with_area)
{
}

user_collision_callable::~user_collision_callable() {}

variant user_collision_callable::get_value(const std::string &key) const
{
	if(game_logic::key_is(key, "collide_with")) {
		return variant(collide_with_.get());
	}
	if(game_logic::key_is(key, "area")) {
		return variant(area_);
	}
	if(game_logic::key_is(key, "collide_with_area")) {
		return variant(collide_with_area_);
	}
	return variant();
}

int entity_user_collision(const entity &a, const entity &b, collision_pair *pairs, int max_pairs)
{
	const frame &fa = a.current_frame(), &fb = b.current_frame();
	const std::vector<frame::collision_area> &areas_a = fa.collision_areas(), &areas_b = fb.collision_areas();
	if(areas_a.empty() || areas_b.empty()) {
		return 0;
	}
	// Areas that stay inside their frames can only meet where the frames do.
	if(fa.collision_areas_inside_frame() && fb.collision_areas_inside_frame() &&
	   !rects_intersect(a.frame_rect(), b.frame_rect())) {
		return 0;
	}

	// Samples outside a frame's opaque pixels cannot hit where its area is
	// tested for transparency.
	const rect opaque_a = opaque_bounds(a, fa), opaque_b = opaque_bounds(b, fb);
	int count = 0;
	for(const frame::collision_area &pa : areas_a) {
		const rect ra = place_area(a, fa, pa.area);
		for(const frame::collision_area &pb : areas_b) {
			const rect rb = place_area(b, fb, pb.area);
			if(!rects_intersect(ra, rb)) {
				continue;
			}
			const rect overlap = intersection_rect(ra, rb);
			int x1 = overlap.x(), x2 = overlap.x2(), y1 = overlap.y(), y2 = overlap.y2();
			for(const auto &tested :
			    {std::make_pair(pa.no_alpha_check, &opaque_a), std::make_pair(pb.no_alpha_check, &opaque_b)}) {
				if(!tested.first) {
					clip_samples(x1, x2, tested.second->x(), tested.second->x2());
					clip_samples(y1, y2, tested.second->y(), tested.second->y2());
				}
			}
			bool hit = false;
			for(int y = y1; y <= y2 && !hit; y += 2) {
				for(int x = x1; x <= x2; x += 2) {
					if((pa.no_alpha_check || opaque_at(a, fa, x, y)) && (pb.no_alpha_check || opaque_at(b, fb, x, y))) {
						hit = true;
						break;
					}
				}
			}
			if(hit) {
				if(count < max_pairs) {
					pairs[count].first = &pa;
					pairs[count].second = &pb;
				}
				++count;
			}
		}
	}
	return count;
}

bool entity_areas_collide(const entity &a, const std::string &area_a, const entity &b, const std::string &area_b)
{
	if(&a == &b) {
		return false;
	}
	const frame &fa = a.current_frame(), &fb = b.current_frame();
	const std::vector<frame::collision_area> &areas_a = fa.collision_areas(), &areas_b = fb.collision_areas();
	if(areas_a.empty() || areas_b.empty()) {
		return false;
	}
	if(!rects_intersect(rect(a.x(), a.y(), fa.width(), fa.height()), rect(b.x(), b.y(), fb.width(), fb.height()))) {
		return false;
	}
	const auto named = [](const std::string &name) {
		return [&name](const frame::collision_area &area) { return area.name == name; };
	};
	const auto pa = std::find_if(areas_a.begin(), areas_a.end(), named(area_a));
	const auto pb = std::find_if(areas_b.begin(), areas_b.end(), named(area_b));
	if(pa == areas_a.end() || pb == areas_b.end()) {
		return false;
	}
	const rect ra = place_area(a, fa, pa->area), rb = place_area(b, fb, pb->area);
	if(!rects_intersect(ra, rb)) {
		return false;
	}
	const rect overlap = intersection_rect(ra, rb);
	for(int y = overlap.y(); y <= overlap.y2(); ++y) {
		for(int x = overlap.x(); x <= overlap.x2(); ++x) {
			if(opaque_at(a, fa, x, y) && opaque_at(b, fb, x, y)) {
				return true;
			}
		}
	}
	return false;
}

int collide_object_area_event(const std::string &area)
{
	static std::map<std::string, int> ids;
	const auto found = ids.find(area);
	if(found != ids.end()) {
		return found->second;
	}
	const int id = object_event_id_from_name("collide_object_" + area);
	ids.emplace(area, id);
	return id;
}

bool detect_user_collisions(level_view &lvl, const std::vector<unsigned char> *taking_part)
{
	std::vector<candidate> &list = candidates();
	list.clear();
	const std::vector<entity_ptr> &active = lvl.active_chars();
	if(taking_part && taking_part->size() != active.size()) {
		taking_part = nullptr;
	}
	for(size_t i = 0; i != active.size(); ++i) {
		if(taking_part) {
			if(!(*taking_part)[i]) {
				continue;
			}
		} else {
			prefetch_ahead(active, i, 8);
		}
		const entity_ptr &e = active[i];
		if(!takes_part_in_user_collisions(*e)) {
			continue;
		}
		const frame &f = e->current_frame();
		// Areas meet only where their placed rectangles do, so the union of
		// an object's areas rejects most pairs before any area is placed.
		rect bounds;
		for(const frame::collision_area &area : f.collision_areas()) {
			bounds = rect_union(bounds, place_area(*e, f, area.area));
		}
		list.push_back(candidate{e, e->collide_dimensions(), e->weak_collide_dimensions(), bounds});
	}

	// The pairs whose bounds overlap, by a sweep along x; then in candidate
	// order, (i, j) with i < j, as a loop over every pair would visit them.
	std::vector<int> &order = by_left_edge();
	order.clear();
	// Areas of no size meet nothing; every candidate still resolves below.
	for(int i = 0; i != static_cast<int>(list.size()); ++i) {
		if(!list[i].bounds.empty()) {
			order.push_back(i);
		}
	}
	std::sort(order.begin(), order.end(), [&list](int a, int b) { return list[a].bounds.x() < list[b].bounds.x(); });
	std::vector<std::pair<int, int>> &meeting = meeting_pairs();
	meeting.clear();
	for(size_t p = 0; p != order.size(); ++p) {
		const candidate &a = list[order[p]];
		for(size_t q = p + 1; q != order.size() && list[order[q]].bounds.x() < a.bounds.x2(); ++q) {
			const candidate &b = list[order[q]];
			if(a.bounds.y() < b.bounds.y2() && b.bounds.y() < a.bounds.y2() &&
			   ((a.weak_collide & b.collide) != 0 || (b.weak_collide & a.collide) != 0) && a.e != b.e) {
				meeting.emplace_back(std::min(order[p], order[q]), std::max(order[p], order[q]));
			}
		}
	}
	std::sort(meeting.begin(), meeting.end());

	collision_pair pairs[MAX_PAIRS];
	const int collide_object = collide_object_event();
	for(const std::pair<int, int> &m : meeting) {
		const candidate &a = list[m.first], &b = list[m.second];
		const int n = std::min(entity_user_collision(*a.e, *b.e, pairs, MAX_PAIRS), MAX_PAIRS);
		for(int k = 0; k < n; ++k) {
			const std::string &name_a = pairs[k].first->name, &name_b = pairs[k].second->name;
			const game_logic::formula_callable_ptr for_a(new user_collision_callable(a.e, b.e, name_a, name_b));
			a.e->handle_event_delay(collide_object, for_a.get());
			a.e->handle_event_delay(collide_object_area_event(name_a), for_a.get());
			const game_logic::formula_callable_ptr for_b(new user_collision_callable(b.e, a.e, name_b, name_a));
			b.e->handle_event_delay(collide_object, for_b.get());
			b.e->handle_event_delay(collide_object_area_event(name_b), for_b.get());
		}
	}

	const bool any = !list.empty();
	for(const candidate &c : list) {
		c.e->resolve_delayed_events();
	}
	list.clear();
	return any;
}
