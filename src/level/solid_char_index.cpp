#include "level/solid_char_index.hpp"

#include <algorithm>

void solid_char_index::rebuild(const std::vector<entity_ptr> &solid_chars, const rect &area)
{
	area_ = area;
	entries_.clear();
	last_moved_ = nullptr;
	last_moved_entry_ = nullptr;
	// Rebuilt every cycle: the columns keep their storage.
	columns_.resize(size_t(std::max(0, (area.w() + COLUMN - 1) / COLUMN)) + 1);
	for(std::vector<int> &column : columns_) {
		column.clear();
	}
	for(size_t i = 0; i != solid_chars.size(); ++i) {
		file(*solid_chars[i], int(i));
	}
}

void solid_char_index::add(const entity &e, int position)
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

void solid_char_index::file(const entity &e, int position)
{
	entry en{position, 0, -1};
	if(columns_of(e, &en.first_column, &en.last_column)) {
		for(int c = en.first_column; c <= en.last_column; ++c) {
			std::vector<int> &column = columns_[size_t(c)];
			column.insert(std::lower_bound(column.begin(), column.end(), position), position);
		}
	}
	entries_[&e] = en;
}

void solid_char_index::unfile(const entry &en)
{
	for(int c = en.first_column; c <= en.last_column; ++c) {
		std::vector<int> &column = columns_[size_t(c)];
		column.erase(std::lower_bound(column.begin(), column.end(), en.position));
	}
}

bool solid_char_index::moved(const entity &e)
{
	entry *en = last_moved_ == &e ? last_moved_entry_ : nullptr;
	if(!en) {
		const auto found = entries_.find(&e);
		if(found == entries_.end()) {
			return false;
		}
		en = &found->second;
		last_moved_ = &e;
		last_moved_entry_ = en;
	}
	int first = 0, last = -1;
	columns_of(e, &first, &last);
	if(first == en->first_column && last == en->last_column) {
		return true;
	}
	unfile(*en);
	en->first_column = first;
	en->last_column = last;
	for(int c = first; c <= last; ++c) {
		std::vector<int> &column = columns_[size_t(c)];
		column.insert(std::lower_bound(column.begin(), column.end(), en->position), en->position);
	}
	return true;
}

void solid_char_index::near(const rect &r, const std::vector<entity_ptr> &solid_chars, std::vector<entity *> &out) const
{
	out.clear();
	if(columns_.empty()) {
		return;
	}
	const int first = column_of(r.x()), last = column_of(r.w() > 0 ? r.x2() - 1 : r.x());
	if(first == last) {
		for(int position : columns_[size_t(first)]) {
			out.push_back(solid_chars[size_t(position)].get());
		}
		return;
	}
	if(last == first + 1) {
		// Two sorted columns: merge them, dropping the objects in both.
		const std::vector<int> &a = columns_[size_t(first)], &b = columns_[size_t(last)];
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
		scratch_.insert(scratch_.end(), columns_[size_t(c)].begin(), columns_[size_t(c)].end());
	}
	std::sort(scratch_.begin(), scratch_.end());
	scratch_.erase(std::unique(scratch_.begin(), scratch_.end()), scratch_.end());
	for(int position : scratch_) {
		out.push_back(solid_chars[size_t(position)].get());
	}
}
