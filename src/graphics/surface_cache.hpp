#pragma once
// Images into system memory. An image is named by a key: a path relative to
// the images folders of the module stack ("hero.png", "tiles/cave.png"), a
// file relative to the working directory, or "#name" for a file of the
// user's temporary image folder. Keys never reach outside those folders: an
// absolute key or one with a ".." part is refused like a missing image.
//
// The cache shares one surface per key between all users (pixels written
// through it change the image for everyone); it never looks at the disk
// again for a key it holds until the entry is removed. Any thread may load.

#include <string>
#include <vector>

#include "graphics/surface.hpp"

namespace graphics
{
// An image that could not be loaded (missing, unreadable, corrupt, or a key
// outside the image folders).
class load_image_error
{
public:
	explicit load_image_error(const std::string &key) : key(key) {}
	std::string key;
};

// Loads the image of the key without the cache; the file read goes to
// *file_path when given. Never returns a null or zero-width surface.
surface load_surface_uncached(const std::string &key, std::string *file_path = nullptr);
// Whether the key names an existing file, for images that a game may leave
// out: asking first spares the failure report of loading a missing one.
bool image_file_exists(const std::string &key);
// The cached surface of the key, loaded on a miss.
surface get_surface_from_cache(const std::string &key);
// Empties the cache; surfaces held elsewhere stay valid.
void invalidate_surface_cache();
// Removes the entries nobody but the cache holds.
void clear_unused_surfaces();
// Removes the entries whose files changed on disk, appending their keys.
void invalidate_modified_surfaces(std::vector<std::string> *keys = nullptr);
} // namespace graphics
