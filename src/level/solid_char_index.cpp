#include "level/solid_char_index.hpp"

#include <algorithm>

void solid_char_index::rebuild(const std::vector<entity_ptr> &solid_chars, const rect &area)
{
	area_ = area;
	entries_.clear();
	platforms_ = 0;
	// Rebuilt every cycle: the columns keep their storage.
	const size_t n = size_t(std::max(0, (area.w() + COLUMN - 1) / COLUMN)) + 1;
	for(std::vector<std::vector<int>> *columns : {&columns_, &platform_columns_}) {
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

void solid_char_index::file(entity &e, int position)
{
	entry en{&e, position, 0, -1, e.platform_shape() != nullptr};
	if(columns_of(e, &en.first_column, &en.last_column)) {
		file_columns(en);
	}
	if(entries_.size() <= size_t(position)) {
		entries_.resize(size_t(position) + 1);
	}
	entries_[size_t(position)] = en;
	e.set_position_listener_slot(position);
}

void solid_char_index::file_columns(const entry &en)
{
	if(en.platform && en.first_column <= en.last_column) {
		++platforms_;
	}
	for(int c = en.first_column; c <= en.last_column; ++c) {
		std::vector<int> &column = columns_[size_t(c)];
		column.insert(std::lower_bound(column.begin(), column.end(), en.position), en.position);
		if(en.platform) {
			std::vector<int> &platforms = platform_columns_[size_t(c)];
			platforms.insert(std::lower_bound(platforms.begin(), platforms.end(), en.position), en.position);
		}
	}
}

void solid_char_index::unfile(const entry &en)
{
	if(en.platform && en.first_column <= en.last_column) {
		--platforms_;
	}
	for(int c = en.first_column; c <= en.last_column; ++c) {
		std::vector<int> &column = columns_[size_t(c)];
		column.erase(std::lower_bound(column.begin(), column.end(), en.position));
		if(en.platform) {
			std::vector<int> &platforms = platform_columns_[size_t(c)];
			platforms.erase(std::lower_bound(platforms.begin(), platforms.end(), en.position));
		}
	}
}

bool solid_char_index::moved(const entity &e)
{
	// The slot is only a hint: another index may have set it since.
	const int slot = e.position_listener_slot();
	if(slot < 0 || size_t(slot) >= entries_.size() || entries_[size_t(slot)].object != &e) {
		return false;
	}
	entry *en = &entries_[size_t(slot)];
	int first = 0, last = -1;
	columns_of(e, &first, &last);
	const bool platform = e.platform_shape() != nullptr;
	if(first == en->first_column && last == en->last_column && platform == en->platform) {
		return true;
	}
	unfile(*en);
	en->first_column = first;
	en->last_column = last;
	en->platform = platform;
	file_columns(*en);
	return true;
}

void solid_char_index::near_in(const std::vector<std::vector<int>> &columns, const rect &r,
                               const std::vector<entity_ptr> &solid_chars, std::vector<entity *> &out) const
{
	out.clear();
	if(columns.empty()) {
		return;
	}
	const int first = column_of(r.x()), last = column_of(r.w() > 0 ? r.x2() - 1 : r.x());
	if(first == last) {
		for(int position : columns[size_t(first)]) {
			out.push_back(solid_chars[size_t(position)].get());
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
			out.push_back(solid_chars[size_t(position)].get());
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
		out.push_back(solid_chars[size_t(position)].get());
	}
}
