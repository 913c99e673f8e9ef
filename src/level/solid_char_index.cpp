#include "level/solid_char_index.hpp"
#include "tiles/solid_map.hpp"

#include <algorithm>
#include <climits>
#include <cstdint>
#include <initializer_list>
#include <memory>

void solid_char_index::rebuild(const std::vector<entity_ptr> &solid_chars, const rect &area, const level_view *owner)
{
	area_ = area;
	owner_ = owner;
	entries_.clear();
	platforms_ = 0;
	// Rebuilt every cycle: the columns keep their storage.
	const size_t n = size_t(std::max(0, (area.w() + COLUMN - 1) / COLUMN)) + 1;
	for(std::vector<std::vector<int>> *columns : {&columns_, &platform_columns_, &meeting_columns_}) {
		columns->resize(n);
		for(std::vector<int> &column : *columns) {
			column.clear();
		}
	}
	for(size_t i = 0; i != solid_chars.size(); ++i) {
		file(*solid_chars[i], int(i));
	}
}

void solid_char_index::add(entity &e, int position)
{
	if(!columns_.empty()) {
		file(e, position);
	}
}

int solid_char_index::column_of(int x) const
{
	const int last = int(columns_.size()) - 1;
	return x < area_.x() ? 0 : std::min(last, (x - area_.x()) / COLUMN);
}

bool solid_char_index::columns_of(const entity &e, int *first, int *last) const
{
	const rect &s = e.solid_rect(), &p = e.platform_rect();
	if(s.empty() && p.empty()) {
		return false;
	}
	const int x1 = s.empty() ? p.x() : p.empty() ? s.x() : std::min(s.x(), p.x());
	const int x2 = s.empty() ? p.x2() : p.empty() ? s.x2() : std::max(s.x2(), p.x2());
	*first = column_of(x1);
	*last = column_of(x2 - 1);
	return true;
}

solid_char_index::entry solid_char_index::entry_of(const entity &e, int position)
{
	const bool platform = e.platform_shape() != nullptr;
	return entry{&e,
	             position,
	             0,
	             -1,
	             e.solid_dimensions(),
	             e.weak_solid_dimensions(),
	             platform,
	             platform || e.weak_solid_dimensions() != 0};
}

void solid_char_index::file(entity &e, int position)
{
	entry en = entry_of(e, position);
	if(columns_of(e, &en.first_column, &en.last_column)) {
		refile(entry{}, en);
	}
	if(entries_.size() <= size_t(position)) {
		entries_.resize(size_t(position) + 1);
	}
	entries_[size_t(position)] = en;
	e.set_position_listener_slot(position);
	tell_span(e, en);
}

void solid_char_index::tell_span(const entity &e, const entry &en) const
{
	// Only a body alone is followed by its left edge: an object filed
	// nowhere, or by its platform too, reports every move.
	const rect &s = e.solid_rect();
	if(en.first_column > en.last_column || s.empty() || !e.platform_rect().empty()) {
		e.set_filed_span(owner_, 0, 0);
		return;
	}
	const int last = int(columns_.size()) - 1;
	const auto start = [this](int c) { return c == 0 ? int64_t(INT_MIN) : int64_t(area_.x()) + int64_t(c) * COLUMN; };
	const auto end = [this, last](int c) {
		return c == last ? int64_t(INT_MAX) : int64_t(area_.x()) + int64_t(c + 1) * COLUMN;
	};
	// The left edge in the first column and the right one in the last.
	const int64_t w = s.w();
	const int64_t lo = std::max(start(en.first_column), start(en.last_column) - w + 1);
	const int64_t hi = std::min(end(en.first_column), end(en.last_column) - w + 1);
	e.set_filed_span(owner_, int(std::max(int64_t(INT_MIN), lo)), int(std::min(int64_t(INT_MAX), hi)));
}

void solid_char_index::refile(const entry &was, const entry &now)
{
	// An object filed nowhere has first_column > last_column.
	const bool was_filed = was.first_column <= was.last_column, now_filed = now.first_column <= now.last_column;
	platforms_ += (now.platform && now_filed ? 1 : 0) - (was.platform && was_filed ? 1 : 0);
	const auto insert = [&now](std::vector<int> &column) {
		column.insert(std::lower_bound(column.begin(), column.end(), now.position), now.position);
	};
	const auto erase = [&was](std::vector<int> &column) {
		column.erase(std::lower_bound(column.begin(), column.end(), was.position));
	};
	// A column that holds the object before and after keeps its entry, in
	// each set of columns it is filed in both times: a walker crossing into
	// the next column is only inserted there. In a crowded level the
	// columns are long, and each insertion or removal shifts half of one.
	const auto in = [](const entry &en, int c) { return c >= en.first_column && c <= en.last_column; };
	const bool same_object = was.object == now.object && was.position == now.position;
	// Applies op to each column that holds the object as filed by from and
	// not as filed by to, in each of the three sets of columns.
	const auto each_left = [&](const entry &from, const entry &to, const auto &op) {
		for(int c = from.first_column; c <= from.last_column; ++c) {
			const bool kept = same_object && in(to, c);
			if(!kept) {
				op(columns_[size_t(c)]);
			}
			if(from.platform && !(kept && to.platform)) {
				op(platform_columns_[size_t(c)]);
			}
			if(from.meets && !(kept && to.meets)) {
				op(meeting_columns_[size_t(c)]);
			}
		}
	};
	each_left(was, now, erase);
	each_left(now, was, insert);
}

bool solid_char_index::moved(const entity &e)
{
	// The slot is only a hint: another index may have set it since.
	const int slot = e.position_listener_slot();
	if(slot < 0 || size_t(slot) >= entries_.size() || entries_[size_t(slot)].object != &e) {
		return false;
	}
	entry *en = &entries_[size_t(slot)];
	entry now = entry_of(e, slot);
	columns_of(e, &now.first_column, &now.last_column);
	if(now.first_column != en->first_column || now.last_column != en->last_column || now.platform != en->platform ||
	   now.meets != en->meets) {
		refile(*en, now);
	}
	*en = now;
	tell_span(e, now);
	return true;
}

void solid_char_index::near_in(const std::vector<std::vector<int>> &columns, const rect &r,
                               const std::vector<entity_ptr> &solid_chars, std::vector<entity *> &out,
                               const unsigned int *masks) const
{
	out.clear();
	if(columns.empty()) {
		return;
	}
	const auto put = [this, &solid_chars, &out, masks](int position) {
		if(!masks || may_meet(entries_[size_t(position)], masks)) {
			out.push_back(solid_chars[size_t(position)].get());
		}
	};
	const int first = column_of(r.x()), last = column_of(r.w() > 0 ? r.x2() - 1 : r.x());
	if(first == last) {
		for(int position : columns[size_t(first)]) {
			put(position);
		}
		return;
	}
	if(last == first + 1) {
		// Two sorted columns: merge them, dropping the objects in both.
		const std::vector<int> &a = columns[size_t(first)], &b = columns[size_t(last)];
		size_t i = 0, j = 0;
		while(i != a.size() || j != b.size()) {
			int position;
			if(j == b.size() || (i != a.size() && a[i] < b[j])) {
				position = a[i++];
			} else if(i == a.size() || b[j] < a[i]) {
				position = b[j++];
			} else {
				position = a[i++];
				++j;
			}
			put(position);
		}
		return;
	}
	scratch_.clear();
	for(int c = first; c <= last; ++c) {
		scratch_.insert(scratch_.end(), columns[size_t(c)].begin(), columns[size_t(c)].end());
	}
	std::sort(scratch_.begin(), scratch_.end());
	scratch_.erase(std::unique(scratch_.begin(), scratch_.end()), scratch_.end());
	for(int position : scratch_) {
		put(position);
	}
}
