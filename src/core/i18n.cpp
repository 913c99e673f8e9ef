/*
 * Picks a locale from the environment, loads that locale's MO file into a hash map and answers
 * lookups from it. Initialisation settles the locale name first, shortening it until a catalogue
 * file is found or no mark is left to cut at, and only then reads the file. The locale and the map
 * are function-local statics, created on first use and shared by the loader and the lookups.
 * Before loading, or after a failed load, lookups hand back their argument.
 */
#include "core/i18n.hpp"

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <unordered_map>
#include <utility>

#include "core/filesystem.hpp"
#include "core/module.hpp"

namespace
{
const uint32_t MO_MAGIC = 0x950412de;
// Covers the five 32-bit fields read below, at offsets 0 to 16: magic, revision, entry count and
// the offsets of the two tables.
const std::size_t MO_HEADER_SIZE = 20;

std::string &current_locale()
{
	static std::string locale;
	return locale;
}

std::unordered_map<std::string, std::string> &message_catalogue()
{
	static std::unordered_map<std::string, std::string> catalogue;
	return catalogue;
}

// The caller must have checked that four bytes exist at offset. memcpy permits unaligned offsets,
// and the value is taken in the machine's byte order, so a file in the opposite order fails the
// magic test.
uint32_t read_u32(const std::string &data, uint64_t offset)
{
	uint32_t value;
	std::memcpy(&value, data.data() + offset, sizeof(value));
	return value;
}

// Sums are 64-bit, so no offset or length can wrap past the end.
bool within(const std::string &data, uint64_t offset, uint64_t length)
{
	return offset + length <= data.size();
}

// Stores the entries of an MO file; a malformed file stores nothing, and
// entries running past the end stop the loading there.
void load_catalogue(const std::string &data)
{
	if(data.size() < MO_HEADER_SIZE || read_u32(data, 0) != MO_MAGIC || read_u32(data, 4) != 0) {
		return;
	}
	const uint64_t count = read_u32(data, 8);
	const uint64_t sources = read_u32(data, 12);
	const uint64_t translations = read_u32(data, 16);
	// Each table holds 8 bytes per entry, a length and then an offset. Checking both tables whole
	// here lets the loop read them unchecked.
	if(count == 0 || !within(data, sources, 8 * count) || !within(data, translations, 8 * count)) {
		return;
	}
	for(uint64_t i = 0; i != count; ++i) {
		const uint64_t source_length = read_u32(data, sources + 8 * i);
		const uint64_t source_offset = read_u32(data, sources + 8 * i + 4);
		const uint64_t translation_length = read_u32(data, translations + 8 * i);
		const uint64_t translation_offset = read_u32(data, translations + 8 * i + 4);
		if(!within(data, source_offset, source_length) || !within(data, translation_offset, translation_length)) {
			return;
		}
		// Lengths come from the tables, so embedded zero bytes are kept; a repeated source text
		// takes the later translation.
		message_catalogue()[data.substr(source_offset, source_length)] =
		    data.substr(translation_offset, translation_length);
	}
}

std::string locale_from_environment()
{
	std::string locale;
	if(const char *lang = std::getenv("LANG")) {
		locale = lang;
	}
	const char *all = std::getenv("LC_ALL");
	if(locale.size() < 2 && all) {
		locale = all;
	}
	if(locale == "zh-Hans") {
		locale = "zh_CN";
	} else if(locale == "zh-Hant") {
		locale = "zh_TW";
	}
	// Drops the encoding: "de_DE.UTF-8" becomes "de_DE". Without a dot, find gives npos and the
	// whole name is kept.
	return locale.substr(0, locale.find('.'));
}

std::string catalogue_path(const std::string &locale)
{
	return module::map_file("./locale/" + locale + "/LC_MESSAGES/tarnwick.mo");
}

bool catalogue_exists(const std::string &locale)
{
	return sys::file_exists(catalogue_path(locale));
}

// Cuts the locale before the first `mark` when its own catalogue is missing.
void fall_back_at(std::string &locale, char mark)
{
	const std::string::size_type cut = locale.find(mark);
	if(cut != std::string::npos && !catalogue_exists(locale)) {
		locale.erase(cut);
	}
}
} // namespace

void init_i18n()
{
	std::string &locale = current_locale();
	locale = locale_from_environment();
	if(locale.size() < 2) {
		return;
	}
	// The variant must go first: cutting "sr_RS@latin" at '_' straight away would give "sr" and
	// never try "sr_RS".
	fall_back_at(locale, '@');
	fall_back_at(locale, '_');
	if(catalogue_exists(locale)) {
		load_catalogue(sys::read_file(catalogue_path(locale)));
	}
}

const std::string &translate(const std::string &text)
{
	// In MO files the empty source text carries the catalogue's header, which must not be shown as
	// a translation.
	if(text.empty()) {
		return text;
	}
	const auto found = message_catalogue().find(text);
	// On a miss the reference is to the caller's own string and lives only as long as that does.
	return found == message_catalogue().end() ? text : found->second;
}

const std::string &get_locale()
{
	return current_locale();
}
