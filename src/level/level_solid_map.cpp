#include "level/level_solid_map.hpp"

#include <algorithm>
#include <atomic>
#include <set>

const std::string *intern_surface_text(const std::string &text)
{
	static std::set<std::string> texts;
	return &*texts.insert(text).first;
}

uint64_t level_solid_map::next_stamp()
{
	// Levels may be built on other threads.
	static std::atomic<uint64_t> last{0};
	return last.fetch_add(1, std::memory_order_relaxed) + 1;
}

std::unique_ptr<tile_solid_info> &level_solid_map::slot(const point &cell)
{
	// Whoever asks for a slot may change its cell.
	stamp_ = 0;
	std::vector<row> &rows = cell.y >= 0 ? pos_rows_ : neg_rows_;
	const size_t ry = cell.y >= 0 ? size_t(cell.y) : size_t(-1 - cell.y);
	if(ry >= rows.size()) {
		rows.resize(ry + 1);
	}
	std::vector<std::unique_ptr<tile_solid_info>> &cells = cell.x >= 0 ? rows[ry].pos : rows[ry].neg;
	const size_t cx = cell.x >= 0 ? size_t(cell.x) : size_t(-1 - cell.x);
	if(cx >= cells.size()) {
		cells.resize(cx + 1);
	}
	return cells[cx];
}

tile_solid_info &level_solid_map::get_or_create(const point &cell)
{
	std::unique_ptr<tile_solid_info> &s = slot(cell);
	if(!s) {
		s.reset(new tile_solid_info);
	}
	return *s;
}

void level_solid_map::erase(const point &cell)
{
	slot(cell).reset();
}

void level_solid_map::clear()
{
	stamp_ = 0;
	pos_rows_.clear();
	neg_rows_.clear();
}

void level_solid_map::merge(const level_solid_map &other, int dx, int dy)
{
	if(&other == this) {
		return;
	}
	other.for_each_cell([&](const point &p, const tile_solid_info &src) {
		tile_solid_info &dst = get_or_create(point(p.x + dx, p.y + dy));
		dst.all_solid = dst.all_solid || src.all_solid;
		dst.info.friction = std::max(dst.info.friction, src.info.friction);
		dst.info.traction = std::max(dst.info.traction, src.info.traction);
		dst.info.damage = std::max(dst.info.damage, src.info.damage);
		if(src.info.info) {
			dst.info.info = src.info.info;
		}
		if(!dst.all_solid) {
			for(int r = 0; r != 32; ++r) {
				dst.bits[r] |= src.bits[r];
			}
		}
	});
}
