#include "level/level_solid_map.hpp"

#include <algorithm>
#include <set>

const std::string *intern_surface_text(const std::string &text)
{
	static std::set<std::string> texts;
	return &*texts.insert(text).first;
}

namespace
{
// Makes the run of slots [*first, *first + v.size()) hold index i, growing
// it by at least its own length on the side that lacks room, so that a
// run filled from one end costs linear time; new slots are empty.
template <typename T> void reach(std::vector<T> &v, int64_t *first, int64_t i)
{
	if(v.empty()) {
		*first = i;
		v.resize(1);
		return;
	}
	if(i < *first) {
		const int64_t grow = std::max<int64_t>(*first - i, int64_t(v.size()));
		std::vector<T> grown(size_t(grow) + v.size());
		std::move(v.begin(), v.end(), grown.begin() + grow);
		v.swap(grown);
		*first -= grow;
	} else if(i >= *first + int64_t(v.size())) {
		v.resize(size_t(i - *first + 1));
	}
}
} // namespace

uint32_t &level_solid_map::slot(const point &cell)
{
	// Whoever asks for a slot may change its cell.
	stamp_.drop();
	reach(rows_, &y0_, cell.y);
	row &r = rows_[size_t(cell.y - y0_)];
	reach(r.cells, &r.x0, cell.x);
	return r.cells[size_t(cell.x - r.x0)];
}

const uint32_t *level_solid_map::full_bits()
{
	static const solid_mask full = [] {
		solid_mask m;
		m.fill(~0u);
		return m;
	}();
	return full.data();
}

const uint32_t *level_solid_map::empty_bits()
{
	static const solid_mask empty{};
	return empty.data();
}

size_t level_solid_map::mask_hash::operator()(const solid_mask &m) const
{
	uint64_t h = 14695981039346656037ull;
	for(size_t i = 0; i != m.size(); i += 2) {
		h = (h ^ (uint64_t(m[i]) << 32 | m[i + 1])) * 1099511628211ull;
		h ^= h >> 29;
	}
	return size_t(h);
}

size_t level_solid_map::surface_hash::operator()(const surface_info &s) const
{
	return std::hash<const void *>()(s.info) ^
	       (size_t(unsigned(s.friction)) * 31 + size_t(unsigned(s.traction))) * 131 ^ size_t(unsigned(s.damage)) * 7919;
}

size_t level_solid_map::record_hash::operator()(const std::pair<const uint32_t *, const surface_info *> &r) const
{
	return std::hash<const void *>()(r.first) * 31 ^ std::hash<const void *>()(r.second);
}

bool level_solid_map::surface_equal::operator()(const surface_info &a, const surface_info &b) const
{
	return a.friction == b.friction && a.traction == b.traction && a.damage == b.damage && a.info == b.info;
}

solid_cell_value level_solid_map::value(const point &cell) const
{
	solid_cell_value v;
	if(const tile_solid_info *c = get(cell)) {
		std::copy(c->bits, c->bits + v.bits.size(), v.bits.begin());
		v.info = *c->info;
	}
	return v;
}

void level_solid_map::set(const point &cell, const solid_cell_value &value)
{
	// Cells stored one after another mostly take the record stored last:
	// it is tried before the sets are searched.
	const tile_solid_info &last = records_[last_record_];
	if(last_record_ != 0 && std::equal(value.bits.begin(), value.bits.end(), last.bits) &&
	   surface_equal()(value.info, *last.info)) {
		slot(cell) = last_record_;
		return;
	}
	const bool full = std::all_of(value.bits.begin(), value.bits.end(), [](uint32_t w) { return w == ~0u; });
	const bool empty = !full && std::all_of(value.bits.begin(), value.bits.end(), [](uint32_t w) { return w == 0; });
	const uint32_t *bits = full ? full_bits() : empty ? empty_bits() : masks_.insert(value.bits).first->data();
	const surface_info *info = &*surfaces_.insert(value.info).first;
	const auto numbered = record_numbers_.emplace(std::make_pair(bits, info), uint32_t(records_.size()));
	if(numbered.second) {
		tile_solid_info record;
		record.bits = bits;
		record.info = info;
		records_.push_back(record);
	}
	last_record_ = numbered.first->second;
	slot(cell) = last_record_;
}

void level_solid_map::erase(const point &cell)
{
	// Only an existing cell: a missing one changes nothing and grows nothing.
	if(get(cell)) {
		slot(cell) = 0;
	}
}

void level_solid_map::clear()
{
	stamp_.drop();
	rows_.clear();
	records_.resize(1);
	record_numbers_.clear();
	last_record_ = 0;
	masks_.clear();
	y0_ = 0;
}

inline const tile_solid_info *level_solid_map::first_cell(int64_t cx1, int64_t cx2, int64_t cy1, int64_t cy2) const
{
	const tile_solid_info *found = nullptr;
	any_cell_in(cx1, cx2, cy1, cy2, [&found](int, int, const tile_solid_info &c) {
		found = &c;
		return true;
	});
	return found;
}

bool level_solid_map::any_pixel_in_rows(const rect &r) const
{
	if(r.w() <= 0 || r.h() <= 0) {
		return false;
	}
	// Most slots of an area are empty and most cells whole: only a partial
	// cell needs its bits, and then the bit walk answers for the area.
	const tile_solid_info *c =
	    first_cell(floor_div(r.x()), floor_div(r.x2() - 1), floor_div(r.y()), floor_div(r.y2() - 1));
	return c && (c->all_solid() || any_bit_in(r));
}

bool level_solid_map::any_cell_in_span(const rect &r) const
{
	// In 64 bits: x2 - 1 may pass below the smallest int.
	return !rows_.empty() && first_cell(floor_div(r.x()), (int64_t(r.x2()) - 1) >> 5, floor_div(r.y()),
	                                    (int64_t(r.y2()) - 1) >> 5) != nullptr;
}

bool level_solid_map::any_bit_in(const rect &r) const
{
	const int cx1 = floor_div(r.x()), cx2 = floor_div(r.x2() - 1);
	const int cy1 = floor_div(r.y()), cy2 = floor_div(r.y2() - 1);
	return any_cell_in(cx1, cx2, cy1, cy2, [&r](int cx, int cy, const tile_solid_info &cell) {
		if(cell.all_solid()) {
			return true;
		}
		const int top = std::max(r.y(), cy * 32) - cy * 32, bottom = std::min(r.y2(), cy * 32 + 32) - cy * 32;
		const int left = std::max(r.x(), cx * 32) - cx * 32, right = std::min(r.x2(), cx * 32 + 32) - cx * 32;
		const uint32_t columns = right - left == 32 ? ~0u : ((1u << (right - left)) - 1u) << left;
		for(int row = top; row != bottom; ++row) {
			if(cell.bits[row] & columns) {
				return true;
			}
		}
		return false;
	});
}

void level_solid_map::merge(const level_solid_map &other, int dx, int dy)
{
	if(&other == this) {
		return;
	}
	other.for_each_cell([&](const point &p, const tile_solid_info &src) {
		edit(point(p.x + dx, p.y + dy), [&src](solid_cell_value &dst) {
			dst.info.friction = std::max(dst.info.friction, src.info->friction);
			dst.info.traction = std::max(dst.info.traction, src.info->traction);
			dst.info.damage = std::max(dst.info.damage, src.info->damage);
			if(src.info->info) {
				dst.info.info = src.info->info;
			}
			for(size_t r = 0; r != dst.bits.size(); ++r) {
				dst.bits[r] |= src.bits[r];
			}
		});
	});
}
