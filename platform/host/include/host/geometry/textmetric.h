// The host's text metric. Every character (UTF-8 code point) advances
// kTextAdvance times the height times the width factor; a line of text is
// `height` high above its base line and reaches nothing below it. A text
// style's width factor is the default width factor of the texts that use it.
#pragma once

#include <string>

#include "framework/types.h"

namespace kvx {
namespace host {
constexpr double kTextAdvance = 0.8;
// The width of a line of text.
KVX_PLATFORM_API double TextWidth(const char* text, double height, double widthFactor);
// What a text draws of its control codes, as other CAD programs draw them:
// "%%d" the degree sign, "%%p" plus-minus, "%%c" the diameter sign (either
// case), "%%%" a percent sign; "%%u", "%%o" and "%%k" (underline,
// overline, strike-through, toggled) draw nothing. Any other "%%" is drawn
// as it stands. Its width is measured on what it draws.
KVX_PLATFORM_API std::string DrawnText(const char* text);
}  // namespace host
}  // namespace kvx
