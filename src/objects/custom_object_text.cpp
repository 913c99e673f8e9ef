/*
 * Builds a new text record at full opacity and measures it with its font; a missing font clears
 * the flag, yet the record is still returned.
 */
#include "objects/custom_object_text.hpp"

custom_object_text_ptr make_custom_object_text(const std::string &text, const std::string &font_id, int size, int align,
                                               bool *font_found)
{
	custom_object_text_ptr record(new custom_object_text);
	record->text = text;
	record->font = graphical_font::get(font_id);
	record->size = size;
	record->alpha = 255;
	record->align = align;
	if(record->font) {
		record->dimensions = record->font->dimensions(text, size);
	}
	*font_found = record->font != nullptr;
	return record;
}
