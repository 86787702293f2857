// The host's text metric. Every character (UTF-8 code point) advances
// kTextAdvance times the height times the width factor; a line of text is
// `height` high above its base line and reaches nothing below it. A text
// style's width factor is the default width factor of the texts that use it.
#pragma once

#include "framework/types.h"

namespace kvx {
namespace host {
constexpr double kTextAdvance = 0.8;
// The width of a line of text.
KVX_PLATFORM_API double TextWidth(const char* text, double height, double widthFactor);
}  // namespace host
}  // namespace kvx
