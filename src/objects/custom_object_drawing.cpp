// custom_object: drawing the object and its editor and debug views.

#include "objects/custom_object.hpp"

#include <GL/glew.h>
#include <SDL.h>

#include <algorithm>
#include <map>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "core/asserts.hpp"
#include "core/geometry.hpp"
#include "core/preferences.hpp"
#include "formula/formula.hpp"
#include "graphics/bitmap_font.hpp"
#include "graphics/color_chart.hpp"
#include "graphics/color_utils.hpp"
#include "graphics/font.hpp"
#include "graphics/raster.hpp"
#include "graphics/texture.hpp"
#include "gui/vector_text.hpp"
#include "gui/widget.hpp"
#include "objects/custom_object_text.hpp"
#include "objects/custom_object_type.hpp"
#include "objects/entity.hpp"
#include "objects/frame.hpp"
#include "objects/level_view.hpp"
#include "objects/particle_system.hpp"
#include "scenery/blur_info.hpp"
#include "values/variant.hpp"

// ---------------------------------------------------------------------------
// Drawing.

namespace
{
// The even pixel next to p on the side of zero: frames land on even
// pixels, as their image pixels are two drawn pixels wide.
int even_toward_zero(int p)
{
	// The remainder takes the sign of p, so 7 becomes 6 and -7 becomes -6, while even values stay
	// as they are.
	return p - p % 2;
}

// The casts keep the low eight bits of a channel, so a colour has to be brought into range before
// it gets here; the callers pass the result of to_color().
void set_gl_color(const graphics::color &c)
{
	glColor4ub(static_cast<GLubyte>(c.r()), static_cast<GLubyte>(c.g()), static_cast<GLubyte>(c.b()),
	           static_cast<GLubyte>(c.a()));
}

// Undo what a draw pushed, on every way out of it: a failed custom draw
// must not leave the matrix or the clip of one object on the next.
class matrix_scope
{
public:
	// Remembers whether it pushed, so that the destructor pops exactly what was pushed and a false
	// argument leaves the matrix stack alone.
	explicit matrix_scope(bool push) : pushed_(push)
	{
		if(pushed_) {
			glPushMatrix();
		}
	}
	~matrix_scope()
	{
		if(pushed_) {
			glPopMatrix();
		}
	}
	// A copy would pop the same push a second time.
	matrix_scope(const matrix_scope &) = delete;
	matrix_scope &operator=(const matrix_scope &) = delete;

private:
	bool pushed_;
};

class clip_scope
{
public:
	// A null area means no clipping. The rectangle is read here and not kept, so it need not
	// outlive the constructor.
	explicit clip_scope(const rect *area) : clipped_(area != nullptr)
	{
		if(clipped_) {
			graphics::push_clip(area->sdl_rect());
		}
	}
	~clip_scope() { end(); }
	// Ends the clip before the scope does. Clearing the flag keeps the destructor from popping
	// again.
	void end()
	{
		if(clipped_) {
			graphics::pop_clip();
			clipped_ = false;
		}
	}
	clip_scope(const clip_scope &) = delete;
	clip_scope &operator=(const clip_scope &) = delete;

private:
	bool clipped_;
};

} // namespace

// Leaves the colour white and alpha blending on however the draw ends;
// only what was changed is set back.
class custom_object::color_reset_scope
{
public:
	color_reset_scope() = default;
	~color_reset_scope()
	{
		if(blend_changed) {
			glBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
		}
		if(color_changed) {
			glColor4ub(255, 255, 255, 255);
		}
	}
	color_reset_scope(const color_reset_scope &) = delete;
	color_reset_scope &operator=(const color_reset_scope &) = delete;

	// Set just before the matching GL state is changed and cleared once the drawing code has put
	// it back, so the destructor acts only when a draw ends in between.
	bool color_changed = false, blend_changed = false;
};

// Draws from back to front: carried objects, the image, its extra colour passes, then blur,
// widgets, particles and text. The arguments place the carried objects and the absolute
// translation; the object's own image goes by its own position.
void custom_object::draw(int x, int y) const
{
	if(frame_ == nullptr) {
		return;
	}
	// Declared before the colour and clip scopes, so it is destroyed after them and the matrix is
	// popped last.
	const matrix_scope absolute(use_absolute_screen_coordinates_);
	if(use_absolute_screen_coordinates_) {
		glTranslatef(static_cast<GLfloat>(x), static_cast<GLfloat>(y), 0.0f);
		const_cast<custom_object *>(this)->adjusted_draw_position_ = point(x, y);
	}
	color_reset_scope color_reset;
	clip_scope clip(clip_area().get());
	// Comes before this object's colour is set, so the carried objects do not take on its tint,
	// and they lie behind its image.
	draw_carried(x, y);
	if(own_draw_color()) {
		color_reset.color_changed = true;
		set_gl_color(own_draw_color()->to_color());
	}

	const int px = this->x(), py = this->y();
	const int ex = even_toward_zero(px), ey = even_toward_zero(py);
	const float rotation = decimal_to_float(rotate_);
	const level_view *lvl = current_level();
	const bool editing = lvl && lvl->in_editor();
	// A type hidden in the game is still shown in the editor, where it has to be found and
	// selected.
	if(!type_->hidden_in_game() || editing) {
		draw_image(ex, ey, rotation);
	}
	// Needed even when the colour fits in one pass, because this call also sets white again for
	// what is drawn next.
	if(own_draw_color()) {
		draw_color_rest(ex, ey, rotation, color_reset);
	}
	if(blur()) {
		blur()->draw();
	}
	draw_debug_rects();

	const rare_state &rare = rare_or_none();
	if(!rare.widgets.empty() || !rare.vector_text.empty()) {
		draw_widgets(rare, px, py);
	}
	if(!rare.particle_systems.empty()) {
		draw_particle_systems(rare, lvl);
	}
	if(rare.text && rare.text->font && rare.text->alpha != 0) {
		draw_text(rare, px, py, color_reset);
	}
	// The debug output below must show in full, even where the object itself is clipped.
	clip.end();

	if(lvl && !lvl->debug_properties().empty()) {
		draw_debug_properties(*lvl, py);
	}
	if(platform_area() && (preferences::show_debug_hitboxes() || (!platform_offsets().empty() && editing))) {
		draw_platform_points();
	}
}

void custom_object::draw_carried(int x, int y) const
{
	if(driver_) {
		driver_->draw(x, y);
	}
	for(const entity_ptr &attached : attached_objects()) {
		attached->draw(x, y);
	}
}

void custom_object::draw_image(int ex, int ey, float rotation) const
{
	// The first form that is set wins: custom points, then a scale, then a draw area. Custom
	// points also take the area, or null without one; a scale ignores it.
	if(const std::shared_ptr<std::vector<frame::CustomPoint>> &custom_draw = rare_or_none().custom_draw) {
		frame_->draw_custom(ex, ey, *custom_draw, draw_area().get(), face_right(), upside_down(), time_in_frame_,
		                    rotation);
	} else if(draw_scale()) {
		frame_->draw(ex, ey, face_right(), upside_down(), time_in_frame_, rotation, decimal_to_float(*draw_scale()));
	} else if(draw_area()) {
		frame_->draw(ex, ey, *draw_area(), face_right(), upside_down(), time_in_frame_, rotation);
	} else {
		frame_->draw(ex, ey, face_right(), upside_down(), time_in_frame_, rotation);
	}
}

void custom_object::draw_color_rest(int ex, int ey, float rotation, color_reset_scope &color_reset) const
{
	// What a colour above 255 leaves over is added on in further plain
	// passes until nothing is left.
	if(!own_draw_color()->fits_in_color()) {
		color_reset.blend_changed = true;
		// Adds the passes to the pixels already drawn instead of covering them.
		glBlendFunc(GL_SRC_ALPHA, GL_ONE);
		graphics::color_transform rest = *own_draw_color();
		// Subtracts before it draws, as the normal draw has already shown the first part. With a
		// cap of 255 a pass, a red of 600 leaves 345, then 90, which fits and ends the loop.
		while(!rest.fits_in_color()) {
			rest = rest - graphics::color_transform(rest.to_color());
			set_gl_color(rest.to_color());
			frame_->draw(ex, ey, face_right(), upside_down(), time_in_frame_, rotation);
		}
		glBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
		color_reset.blend_changed = false;
	}
	glColor4ub(255, 255, 255, 255);
	color_reset.color_changed = false;
}

void custom_object::draw_widgets(const rare_state &rare, int px, int py) const
{
	// Nests inside the absolute translation, if there is one. Widgets and texts are placed
	// relative to the object's exact position, not the even one used for the image.
	const matrix_scope placed(true);
	glTranslatef(static_cast<GLfloat>(px), static_cast<GLfloat>(py), 0.0f);
	for(const gui::widget_ptr &w : rare.widgets) {
		w->draw();
	}
	for(const gui::vector_text_ptr &t : rare.vector_text) {
		if(t->visible()) {
			t->draw();
		}
	}
}

void custom_object::draw_particle_systems(const rare_state &rare, const level_view *lvl) const
{
	const point view = lvl ? lvl->last_draw_pixel() : point();
	const rect area(view.x, view.y, graphics::screen_width(), graphics::screen_height());
	for(const auto &item : rare.particle_systems) {
		item.second->draw(area, *this);
	}
}

void custom_object::draw_text(const rare_state &rare, int px, int py, color_reset_scope &color_reset) const
{
	color_reset.color_changed = true;
	// Clamped before the cast, which would otherwise wrap: 300 would come out as 44.
	glColor4ub(255, 255, 255, static_cast<GLubyte>(std::max(0, std::min(255, rare.text->alpha))));
	const point m = midpoint();
	// A negative align keeps the left edge, zero centres, a positive one aligns right. With px
	// 100, a midpoint of 120 and text 30 wide, the text starts at 100, 105 or 110.
	int text_x = px;
	if(rare.text->align == 0) {
		text_x = m.x - rare.text->dimensions.w() / 2;
	} else if(rare.text->align > 0) {
		text_x = px + 2 * (m.x - px) - rare.text->dimensions.w();
	}
	rare.text->font->draw(text_x, py, rare.text->text, rare.text->size);
	glColor4ub(255, 255, 255, 255);
	color_reset.color_changed = false;
}

// Evaluates and renders every row first, because the value column can be placed only once the
// widest name is known.
void custom_object::draw_debug_properties(const level_view &lvl, int py) const
{
	struct rendered {
		graphics::texture name, value;
	};
	std::vector<rendered> rows;
	int widest = 0;
	const SDL_Color &white = color_white();
	for(const std::string &text : lvl.debug_properties()) {
		try {
			// Makes a failed assertion throw here, so a property that does not parse or evaluate
			// for this object loses its row and nothing else.
			assert_recover_scope recover;
			const game_logic::formula f{variant(text)};
			const std::string value = f.execute(*this).write_json(true);
			rendered r{font::render_text(text, white, 16), font::render_text(value, white, 16)};
			widest = std::max(widest, r.name.width());
			rows.push_back(r);
		} catch(const validation_failure_exception &) {
		}
	}
	int y = py;
	for(const rendered &r : rows) {
		const point m = midpoint();
		graphics::blit_texture(r.name, m.x + 10, y);
		// Leaves a gap of 10 after the widest name: at a width of 80, names end by m.x + 90 and
		// values start at m.x + 100.
		graphics::blit_texture(r.value, widest + m.x + 20, y);
		y += std::max(r.name.height(), r.value.height());
	}
}

void custom_object::draw_platform_points() const
{
	// Kept between calls to reuse its storage. GL reads the points straight from it, so it must
	// not change between glVertexPointer and glDrawArrays.
	static std::vector<GLfloat> points;
	points.clear();
	for(int i = 0; i < platform_rect_.w(); i += 2) {
		const int px = platform_rect_.x() + i;
		points.push_back(static_cast<GLfloat>(px));
		points.push_back(static_cast<GLfloat>(platform_rect_at(px).y()));
	}
	// The points carry no texture coordinates, so texturing and its array are off for this draw
	// and must be on again for the draws that follow.
	glDisable(GL_TEXTURE_2D);
	glDisableClientState(GL_TEXTURE_COORD_ARRAY);
	glPointSize(2.0f);
	glColor4ub(255, 0, 0, 255);
	glVertexPointer(2, GL_FLOAT, 0, points.data());
	glDrawArrays(GL_POINTS, 0, static_cast<GLsizei>(points.size() / 2));
	glColor4ub(255, 255, 255, 255);
	glEnableClientState(GL_TEXTURE_COORD_ARRAY);
	glEnable(GL_TEXTURE_2D);
}

// The editor's view of groups: the label (unless a generated one) and the
// group number, in yellow.
void custom_object::draw_group() const
{
	static const SDL_Color yellow = {255, 255, 0, 255};
	// The label sits 26 below the group number, which is drawn at the object's own position.
	if(!label_.empty() && label_[0] != '_') {
		graphics::blit_texture(font::render_text(label_, yellow, 32), x(), y() + 26);
	}
	if(group_ >= 0) {
		graphics::blit_texture(font::render_text(std::to_string(group_), yellow, 24), x(), y());
	}
}

void custom_object::setup_drawing() const
{
	if(rare_or_none().distortion) {
		graphics::add_raster_distortion(rare_or_none().distortion.get());
	}
}

// The object's own scale wins over its type's; with neither, 1000 thousandths stand for a scale of
// one.
int custom_object::parallax_scale_millis_x() const
{
	if(parallax_scale_millis_) {
		return parallax_scale_millis_->first;
	}
	return type_->parallax_scale_millis() ? type_->parallax_scale_millis()->first : 1000;
}

int custom_object::parallax_scale_millis_y() const
{
	if(parallax_scale_millis_) {
		return parallax_scale_millis_->second;
	}
	return type_->parallax_scale_millis() ? type_->parallax_scale_millis()->second : 1000;
}
