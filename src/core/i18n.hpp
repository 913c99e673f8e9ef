#pragma once
// Translation catalogues: texts are written in the source language and
// looked up, when shown, in the GNU gettext MO catalogue of the player's
// locale ("./locale/<locale>/LC_MESSAGES/tarnwick.mo", found through the
// module stack).
//
// init_i18n runs once, on the main thread, before anything is translated.
// The catalogue never changes afterwards, so translate may be called from
// any thread and the references it returns stay valid for the whole run.

#include <string>

// Chooses the locale from LANG (or LC_ALL when LANG is shorter than two
// characters) and loads its catalogue, falling back from "ll_CC@variant" to
// "ll_CC" and then to "ll". A missing or malformed catalogue leaves texts
// untranslated.
void init_i18n();
// The translation; the argument itself when the catalogue lacks it.
const std::string &translate(const std::string &text);
// The locale last tried by init_i18n; "" before it runs.
const std::string &get_locale();
