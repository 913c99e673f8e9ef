// The animation creator's image files: the image chosen for the working
// animation, the destination directory its copy goes to, and storing the
// working animation into the list, which copies a new image there first.

#include <filesystem>
#include <string>
#include <system_error>

#include "core/filesystem.hpp"
#include "core/module.hpp"
#include "core/preferences.hpp"
#include "core/reference_counted_object.hpp"
#include "editing_widgets/file_chooser_dialog.hpp"
#include "editor_dialogs/animation_creator_dialog.hpp"
#include "graphics/surface.hpp"
#include "graphics/surface_cache.hpp"
#include "gui/gui_services.hpp"
#include "values/geometry_values.hpp"

namespace editor_dialogs
{
namespace
{
// Whether the animation's id names it: a text with more than blanks that
// is not the placeholder the editor starts with.
bool has_real_id(const variant &animation)
{
	const variant id = animation["id"];
	if(!id.is_string() || id == animation_creator_dialog::animation_defaults().at("id")) {
		return false;
	}
	const std::string &text = id.as_string();
	return text.find_first_not_of(" \t") != std::string::npos;
}

// The working directory, for making chosen paths relative to it.
std::string working_directory()
{
	std::error_code ec;
	const std::filesystem::path cwd = std::filesystem::current_path(ec);
	return ec ? std::string() : cwd.string();
}

// The file chooser under the level, as every chooser of the editor is.
void set_chooser_background(gui::file_chooser_dialog &chooser)
{
	chooser.set_background_frame("empty_window");
	chooser.set_draw_background_fn(gui_services::draw_last_scene_if_filled);
}
} // namespace

void animation_creator_dialog::update_relative_image_path()
{
	relative_image_path_ =
	    sys::compute_relative_path(module::get_module_path("") + "images", destination_dir_ + "/" + image_file_name_);
}

void animation_creator_dialog::choose_image_file()
{
	const int vw = preferences::virtual_screen_width(), vh = preferences::virtual_screen_height();
	gui::file_chooser_dialog::filter_list filters;
	filters.push_back({"Image Files", ".*?\\.(png|jpg|gif|bmp|tif|tiff|tga|webp|xpm|xv|pcx)"});
	filters.push_back({"All Files", ".*"});
	const boost::intrusive_ptr<gui::file_chooser_dialog> chooser(
	    new gui::file_chooser_dialog(int(vw * 0.1), int(vh * 0.1), int(vw * 0.8), int(vh * 0.8), filters, false, "."));
	set_chooser_background(*chooser);
	// A path may be typed at once.
	chooser->path_editor()->set_focus(true);
	chooser->show_modal();
	if(!chooser->cancelled() && !chooser->chosen_file().empty()) {
		image_path_ = chooser->chosen_file();
		// The image layer reads only paths inside the game folder, given
		// relative to it: a file picked there is named that way so that the
		// preview can show it.
		const std::string cwd = working_directory();
		if(!cwd.empty() && sys::is_path_absolute(image_path_) &&
		   image_path_.compare(0, cwd.size() + 1, cwd + "/") == 0) {
			image_path_ = image_path_.substr(cwd.size() + 1);
		}
		const std::string::size_type slash = image_path_.rfind('/');
		image_file_name_ = slash == std::string::npos ? image_path_ : image_path_.substr(slash + 1);
		if(!current_animation_.is_null()) {
			current_animation_ = current_animation_.add_attr(variant("image"), variant(image_path_));
			changed_ = true;
		}
		update_relative_image_path();
		message_.clear();
	}
	init();
}

void animation_creator_dialog::set_destination()
{
	const int vw = preferences::virtual_screen_width(), vh = preferences::virtual_screen_height();
	const boost::intrusive_ptr<gui::file_chooser_dialog> chooser(new gui::file_chooser_dialog(
	    int(vw * 0.2), int(vh * 0.2), int(vw * 0.6), int(vh * 0.6), {}, true, module::get_module_path("") + "images"));
	chooser->use_relative_paths(true, "");
	set_chooser_background(*chooser);
	chooser->path_editor()->set_focus(true);
	chooser->show_modal();
	if(!chooser->cancelled()) {
		// The working directory itself comes back empty: "/" after it would
		// name the root.
		const std::string chosen = chooser->get_file_name();
		destination_dir_ = chosen.empty() ? "." : chosen;
		update_relative_image_path();
	}
	init();
}

bool animation_creator_dialog::copy_image()
{
	if(image_path_.empty()) {
		report("Choose an image file first: the animation is not stored.");
		return false;
	}
	std::string bytes;
	if(!sys::read_file(image_path_, bytes)) {
		report("Could not read " + image_path_ + ": the animation is not stored.");
		return false;
	}
	const std::string target = destination_dir_ + "/" + image_file_name_;
	std::string there;
	if(sys::file_exists(target) && sys::read_file(target, there)) {
		if(there == bytes) {
			return true;
		}
		if(ask("Replace the different " + image_file_name_ + "?", {"Replace", "Keep It"}, 1) != 0) {
			report(target + " is kept: the animation is not stored.");
			return false;
		}
	}
	if(!sys::write_file(target, bytes)) {
		report("Could not write " + target + ": the animation is not stored.");
		return false;
	}
	return true;
}

bool animation_creator_dialog::save_animation()
{
	if(current_animation_.is_null()) {
		return false;
	}
	message_.clear();
	// The type loader finds animations by id: one stored without a real id
	// (the placeholder "id" is dropped as a default) breaks the type.
	if(!has_real_id(current_animation_)) {
		report("Give the animation an id other than \"id\": the animation is not stored.");
		init();
		return false;
	}
	const bool is_new = selected_index_ < 0 || selected_index_ >= int(animations_.size());
	// A selected animation given another image takes a copy of it like a
	// new one; otherwise its image stays where it is.
	const bool new_image = is_new || current_animation_["image"] != animations_[size_t(selected_index_)]["image"];
	variant stored = current_animation_;
	if(new_image) {
		if(!copy_image()) {
			init();
			return false;
		}
		stored = stored.add_attr(variant("image"), variant(relative_image_path_));
		// Without an area of its own the animation shows the whole image:
		// an empty one would leave the type invisible, and unselectable.
		const variant area = stored["rect"];
		if(!area.is_list() || area.num_elements() == 0) {
			try {
				const graphics::surface copy = graphics::load_surface_uncached(relative_image_path_);
				stored = stored.add_attr(variant("rect"), rect_to_variant(rect(0, 0, copy->w, copy->h)));
			} catch(const graphics::load_image_error &) {
				// Not an image the game reads: left as it is.
			}
		}
	}
	// Only what differs from the defaults is written into type documents.
	if(stored.is_map()) {
		for(const auto &entry : animation_defaults()) {
			const variant key(entry.first);
			if(stored.has_key(key) && stored[key] == entry.second) {
				stored = stored.remove_attr(key);
			}
		}
	}
	if(is_new) {
		animations_.push_back(stored);
	} else {
		animations_[size_t(selected_index_)] = stored;
	}
	changed_ = false;
	reset_current_animation();
	init();
	return true;
}
} // namespace editor_dialogs
