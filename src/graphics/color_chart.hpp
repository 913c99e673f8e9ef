/*
 * A single macro list holds every colour, and whoever expands it passes another macro that says
 * what to make of each entry. This header expands it into getter declarations, and the source file
 * expands the same list into their definitions and into the name-to-getter map. Adding a colour
 * therefore takes one new line in the list, and declaration, definition and map key follow from
 * it. Code can reach a colour through its getter, checked by the compiler, or through its name as
 * a string, checked only when the lookup runs.
 */
#pragma once
// The chart of named colours ("red", "papaya_whip", "snow_3"). Names are
// case-sensitive and looked up exactly. The first seven are the basic
// colours; the rest carry the X Window System's values for the same names.

#include <functional>
#include <map>
#include <string>

// A forward declaration is enough because the header only mentions SDL_Color by reference, in the
// getters and in the std::function signature. It spares includers the SDL header, but code that
// reads the fields of a returned colour must include SDL.h itself. In the list below, each entry
// except the last ends in a backslash; a line without one ends the macro early. A name must be a
// valid identifier tail, since it is pasted after color_, and must be unique, since a repeat would
// define the same function twice. Spelling matters too: grey is 128, 128, 128 but gray is 190,
// 190, 190.
struct SDL_Color;

// Every chart entry: X(name, red, green, blue). The order is the chart's own.
#define TARNWICK_COLOR_CHART(X)                                                                                        \
	X(black, 0, 0, 0)                                                                                                  \
	X(white, 255, 255, 255)                                                                                            \
	X(red, 255, 0, 0)                                                                                                  \
	X(green, 0, 255, 0)                                                                                                \
	X(blue, 0, 0, 255)                                                                                                 \
	X(yellow, 255, 255, 0)                                                                                             \
	X(grey, 128, 128, 128)                                                                                             \
	X(snow, 255, 250, 250)                                                                                             \
	X(snow_2, 238, 233, 233)                                                                                           \
	X(snow_3, 205, 201, 201)                                                                                           \
	X(snow_4, 139, 137, 137)                                                                                           \
	X(ghost_white, 248, 248, 255)                                                                                      \
	X(white_smoke, 245, 245, 245)                                                                                      \
	X(gainsboro, 220, 220, 220)                                                                                        \
	X(floral_white, 255, 250, 240)                                                                                     \
	X(old_lace, 253, 245, 230)                                                                                         \
	X(linen, 250, 240, 230)                                                                                            \
	X(antique_white, 250, 235, 215)                                                                                    \
	X(antique_white_2, 238, 223, 204)                                                                                  \
	X(antique_white_3, 205, 192, 176)                                                                                  \
	X(antique_white_4, 139, 131, 120)                                                                                  \
	X(papaya_whip, 255, 239, 213)                                                                                      \
	X(blanched_almond, 255, 235, 205)                                                                                  \
	X(bisque, 255, 228, 196)                                                                                           \
	X(bisque_2, 238, 213, 183)                                                                                         \
	X(bisque_3, 205, 183, 158)                                                                                         \
	X(bisque_4, 139, 125, 107)                                                                                         \
	X(peach_puff, 255, 218, 185)                                                                                       \
	X(peach_puff_2, 238, 203, 173)                                                                                     \
	X(peach_puff_3, 205, 175, 149)                                                                                     \
	X(peach_puff_4, 139, 119, 101)                                                                                     \
	X(navajo_white, 255, 222, 173)                                                                                     \
	X(moccasin, 255, 228, 181)                                                                                         \
	X(cornsilk, 255, 248, 220)                                                                                         \
	X(cornsilk_2, 238, 232, 205)                                                                                       \
	X(cornsilk_3, 205, 200, 177)                                                                                       \
	X(cornsilk_4, 139, 136, 120)                                                                                       \
	X(ivory, 255, 255, 240)                                                                                            \
	X(ivory_2, 238, 238, 224)                                                                                          \
	X(ivory_3, 205, 205, 193)                                                                                          \
	X(ivory_4, 139, 139, 131)                                                                                          \
	X(lemon_chiffon, 255, 250, 205)                                                                                    \
	X(seashell, 255, 245, 238)                                                                                         \
	X(seashell_2, 238, 229, 222)                                                                                       \
	X(seashell_3, 205, 197, 191)                                                                                       \
	X(seashell_4, 139, 134, 130)                                                                                       \
	X(honeydew, 240, 255, 240)                                                                                         \
	X(honeydew_2, 224, 238, 224)                                                                                       \
	X(honeydew_3, 193, 205, 193)                                                                                       \
	X(honeydew_4, 131, 139, 131)                                                                                       \
	X(mint_cream, 245, 255, 250)                                                                                       \
	X(azure, 240, 255, 255)                                                                                            \
	X(alice_blue, 240, 248, 255)                                                                                       \
	X(lavender, 230, 230, 250)                                                                                         \
	X(lavender_blush, 255, 240, 245)                                                                                   \
	X(misty_rose, 255, 228, 225)                                                                                       \
	X(dark_slate_gray, 47, 79, 79)                                                                                     \
	X(dim_gray, 105, 105, 105)                                                                                         \
	X(slate_gray, 112, 128, 144)                                                                                       \
	X(light_slate_gray, 119, 136, 153)                                                                                 \
	X(gray, 190, 190, 190)                                                                                             \
	X(light_gray, 211, 211, 211)                                                                                       \
	X(midnight_blue, 25, 25, 112)                                                                                      \
	X(navy, 0, 0, 128)                                                                                                 \
	X(cornflower_blue, 100, 149, 237)                                                                                  \
	X(dark_slate_blue, 72, 61, 139)                                                                                    \
	X(slate_blue, 106, 90, 205)                                                                                        \
	X(medium_slate_blue, 123, 104, 238)                                                                                \
	X(light_slate_blue, 132, 112, 255)                                                                                 \
	X(medium_blue, 0, 0, 205)                                                                                          \
	X(royal_blue, 65, 105, 225)                                                                                        \
	X(dodger_blue, 30, 144, 255)                                                                                       \
	X(deep_sky_blue, 0, 191, 255)                                                                                      \
	X(sky_blue, 135, 206, 235)                                                                                         \
	X(light_sky_blue, 135, 206, 250)                                                                                   \
	X(steel_blue, 70, 130, 180)                                                                                        \
	X(light_steel_blue, 176, 196, 222)                                                                                 \
	X(light_blue, 173, 216, 230)                                                                                       \
	X(powder_blue, 176, 224, 230)                                                                                      \
	X(pale_turquoise, 175, 238, 238)                                                                                   \
	X(dark_turquoise, 0, 206, 209)                                                                                     \
	X(medium_turquoise, 72, 209, 204)                                                                                  \
	X(turquoise, 64, 224, 208)                                                                                         \
	X(cyan, 0, 255, 255)                                                                                               \
	X(light_cyan, 224, 255, 255)                                                                                       \
	X(cadet_blue, 95, 158, 160)                                                                                        \
	X(medium_aquamarine, 102, 205, 170)                                                                                \
	X(aquamarine, 127, 255, 212)                                                                                       \
	X(dark_green, 0, 100, 0)                                                                                           \
	X(dark_olive_green, 85, 107, 47)                                                                                   \
	X(dark_sea_green, 143, 188, 143)                                                                                   \
	X(sea_green, 46, 139, 87)                                                                                          \
	X(medium_sea_green, 60, 179, 113)                                                                                  \
	X(light_sea_green, 32, 178, 170)                                                                                   \
	X(pale_green, 152, 251, 152)                                                                                       \
	X(spring_green, 0, 255, 127)                                                                                       \
	X(lawn_green, 124, 252, 0)                                                                                         \
	X(chartreuse, 127, 255, 0)                                                                                         \
	X(medium_spring_green, 0, 250, 154)                                                                                \
	X(green_yellow, 173, 255, 47)                                                                                      \
	X(lime_green, 50, 205, 50)                                                                                         \
	X(yellow_green, 154, 205, 50)                                                                                      \
	X(forest_green, 34, 139, 34)                                                                                       \
	X(olive_drab, 107, 142, 35)                                                                                        \
	X(dark_khaki, 189, 183, 107)                                                                                       \
	X(khaki, 240, 230, 140)                                                                                            \
	X(pale_goldenrod, 238, 232, 170)                                                                                   \
	X(light_goldenrod_yellow, 250, 250, 210)                                                                           \
	X(light_yellow, 255, 255, 224)                                                                                     \
	X(gold, 255, 215, 0)                                                                                               \
	X(light_goldenrod, 238, 221, 130)                                                                                  \
	X(goldenrod, 218, 165, 32)                                                                                         \
	X(dark_goldenrod, 184, 134, 11)                                                                                    \
	X(rosy_brown, 188, 143, 143)                                                                                       \
	X(indian_red, 205, 92, 92)                                                                                         \
	X(saddle_brown, 139, 69, 19)                                                                                       \
	X(sienna, 160, 82, 45)                                                                                             \
	X(peru, 205, 133, 63)                                                                                              \
	X(burlywood, 222, 184, 135)                                                                                        \
	X(beige, 245, 245, 220)                                                                                            \
	X(wheat, 245, 222, 179)                                                                                            \
	X(sandy_brown, 244, 164, 96)                                                                                       \
	X(tan, 210, 180, 140)                                                                                              \
	X(chocolate, 210, 105, 30)                                                                                         \
	X(firebrick, 178, 34, 34)                                                                                          \
	X(brown, 165, 42, 42)                                                                                              \
	X(dark_salmon, 233, 150, 122)                                                                                      \
	X(salmon, 250, 128, 114)                                                                                           \
	X(light_salmon, 255, 160, 122)                                                                                     \
	X(orange, 255, 165, 0)                                                                                             \
	X(dark_orange, 255, 140, 0)                                                                                        \
	X(coral, 255, 127, 80)                                                                                             \
	X(light_coral, 240, 128, 128)                                                                                      \
	X(tomato, 255, 99, 71)                                                                                             \
	X(orange_red, 255, 69, 0)                                                                                          \
	X(hot_pink, 255, 105, 180)                                                                                         \
	X(deep_pink, 255, 20, 147)                                                                                         \
	X(pink, 255, 192, 203)                                                                                             \
	X(light_pink, 255, 182, 193)                                                                                       \
	X(pale_violet_red, 219, 112, 147)                                                                                  \
	X(maroon, 176, 48, 96)                                                                                             \
	X(medium_violet_red, 199, 21, 133)                                                                                 \
	X(violet_red, 208, 32, 144)                                                                                        \
	X(violet, 238, 130, 238)                                                                                           \
	X(plum, 221, 160, 221)                                                                                             \
	X(orchid, 218, 112, 214)                                                                                           \
	X(medium_orchid, 186, 85, 211)                                                                                     \
	X(dark_orchid, 153, 50, 204)                                                                                       \
	X(dark_violet, 148, 0, 211)                                                                                        \
	X(blue_violet, 138, 43, 226)                                                                                       \
	X(purple, 160, 32, 240)                                                                                            \
	X(medium_purple, 147, 112, 219)                                                                                    \
	X(thistle, 216, 191, 216)

using color_getter = std::function<const SDL_Color &()>;

// The chart, empty until init_color_chart or the first get_color_from_name.
std::map<std::string, color_getter> &color_chart();

// Binds every name to its getter; calling it again changes nothing.
void init_color_chart();

// The chart colour of the name (255 in its fourth byte); a name the chart
// lacks fails the assertion "Color \"<name>\" not known!".
const SDL_Color &get_color_from_name(const std::string &name);

// One getter per colour: color_black(), color_papaya_whip(), ...
#define TARNWICK_DECLARE_COLOR_GETTER(name, r, g, b) const SDL_Color &color_##name();
// The entry X(snow_3, 205, 201, 201) turns into const SDL_Color &color_snow_3(); here, and the
// three numbers are dropped because only the definitions need them. The semicolon sits inside the
// helper macro, as the list puts nothing between its entries. The helper is undefined right
// afterwards so that it does not leak into including files, whereas the list macro stays defined
// because the source file expands it again.
TARNWICK_COLOR_CHART(TARNWICK_DECLARE_COLOR_GETTER)
#undef TARNWICK_DECLARE_COLOR_GETTER
