/*
 * Maps the 256 palette indexes to packed 0xRRGGBB values and back, and holds a colour as a method
 * together with an index, a packed RGB value and optional names. PaletteRgb computes any palette
 * entry on demand, and lookUpACI searches those entries for the nearest index. The setters pick
 * the method, and colorIndex and the red, green and blue reads derive their results from it. So a
 * colour set by RGB reports the nearest index, and one set by index reports the palette's
 * components.
 */
#include "host/entities/cmcolor.h"

#include <cmath>

namespace {
// The standard palette. 1-9 are named colours, 250-255 greys; 10-249 step the
// hue by 15 degrees every ten indexes, and within a ten the brightness falls
// (1, 0.8, 0.6, 0.5, 0.3) with every odd index half saturated.
uint32_t PaletteRgb(int index) {
  static const uint32_t named[] = {0x000000, 0xFF0000, 0xFFFF00, 0x00FF00, 0x00FFFF,
                                   0x0000FF, 0xFF00FF, 0xFFFFFF, 0x808080, 0xC0C0C0};
  static const uint32_t greys[] = {0x333333, 0x5B5B5B, 0x848484, 0xADADAD, 0xD6D6D6, 0xFFFFFF};
  if (index < 0 || index > 255) return 0;
  if (index < 10) return named[index];
  if (index >= 250) return greys[index - 250];
  static const double values[] = {1.0, 0.8, 0.6, 0.5, 0.3};
  // Example: index 10 gives hue 0 and row 0, so max is 255, min is 0, sector is 0 and f is 0,
  // packing to 0xFF0000. Index 11 has the same hue but min 127.5, so green and blue floor to 127
  // and it packs to 0xFF7F7F.
  double hue = (index / 10 - 1) * 15.0;
  int row = index % 10;
  double max = 255.0 * values[row / 2];
  double min = row % 2 ? max * 0.5 : 0.0;
  int sector = static_cast<int>(hue / 60.0);
  double f = (hue - sector * 60.0) / 60.0;
  double rising = min + (max - min) * f, falling = max - (max - min) * f;
  double rgb[3];
  switch (sector) {
    case 0: rgb[0] = max; rgb[1] = rising; rgb[2] = min; break;
    case 1: rgb[0] = falling; rgb[1] = max; rgb[2] = min; break;
    case 2: rgb[0] = min; rgb[1] = max; rgb[2] = rising; break;
    case 3: rgb[0] = min; rgb[1] = falling; rgb[2] = max; break;
    case 4: rgb[0] = rising; rgb[1] = min; rgb[2] = max; break;
    default: rgb[0] = max; rgb[1] = min; rgb[2] = falling; break;
  }
  uint32_t result = 0;
  // The tiny bias before the floor keeps a channel computed as, say, 203.9999999 at 204. Red
  // shifts in first, so it ends up in the high byte.
  for (double c : rgb) result = (result << 8) | static_cast<uint32_t>(std::floor(c + 1e-9));
  return result;
}
}  // namespace

uint32_t ZcCmColor::lookUpRGB(uint8_t index) { return PaletteRgb(index); }

uint8_t ZcCmColor::lookUpACI(uint8_t red, uint8_t green, uint8_t blue) {
  // Compares squared RGB distances over indexes 1 to 255, so index 0 is never returned. The strict
  // < keeps the lowest index when two entries are equally near.
  int best = 1;
  long bestDistance = -1;
  for (int i = 1; i <= 255; ++i) {
    uint32_t c = PaletteRgb(i);
    long dr = static_cast<long>((c >> 16) & 0xFF) - red;
    long dg = static_cast<long>((c >> 8) & 0xFF) - green;
    long db = static_cast<long>(c & 0xFF) - blue;
    long d = dr * dr + dg * dg + db * db;
    if (bestDistance < 0 || d < bestDistance) {
      bestDistance = d;
      best = i;
    }
  }
  return static_cast<uint8_t>(best);
}

Zcad::ErrorStatus ZcCmColor::setColorMethod(Method method) {
  switch (method) {
    case kByLayer: m_index = 256; break;
    case kByBlock: m_index = 0; break;
    case kForeground: m_index = 7; break;
    case kByACI:
      // Switching to ACI from the ByBlock value 0, or from 256 or above, falls back to 7, the same
      // index kForeground stores. Any other index is kept.
      if (m_index == 0 || m_index > 255) m_index = 7;
      break;
    case kByColor:
    case kNone: break;
    default: return Zcad::eInvalidInput;
  }
  m_method = method;
  return Zcad::eOk;
}

uint16_t ZcCmColor::colorIndex() const {
  switch (m_method) {
    case kByColor: return lookUpACI(static_cast<uint8_t>(m_rgb >> 16), static_cast<uint8_t>(m_rgb >> 8),
                                    static_cast<uint8_t>(m_rgb));
    // kNone reports 257, one past the ByLayer value. setColorIndex rejects anything above 256, so
    // 257 can only come from here.
    case kNone: return 257;
    default: return m_index;
  }
}

Zcad::ErrorStatus ZcCmColor::setColorIndex(uint16_t index) {
  if (index > 256) return Zcad::eInvalidInput;
  m_index = index;
  // The method follows the index: 256 means ByLayer, 0 means ByBlock and 1 to 255 mean ACI. The
  // RGB value and any names are cleared with it.
  m_method = index == 256 ? kByLayer : (index == 0 ? kByBlock : kByACI);
  m_rgb = 0;
  m_names.reset();
  return Zcad::eOk;
}

Zcad::ErrorStatus ZcCmColor::setRGB(uint8_t red, uint8_t green, uint8_t blue) {
  m_method = kByColor;
  m_rgb = (static_cast<uint32_t>(red) << 16) | (static_cast<uint32_t>(green) << 8) | blue;
  return Zcad::eOk;
}

namespace {
uint32_t RgbOf(ZcCmColor::Method method, uint16_t index, uint32_t rgb) {
  if (method == ZcCmColor::kByColor) return rgb;
  // Only the RGB and index-based methods give a colour here; ByLayer, ByBlock and kNone give 0 for
  // every component.
  if (method == ZcCmColor::kByACI || method == ZcCmColor::kForeground) return PaletteRgb(index);
  return 0;
}
}  // namespace

uint8_t ZcCmColor::red() const { return static_cast<uint8_t>(RgbOf(m_method, m_index, m_rgb) >> 16); }
uint8_t ZcCmColor::green() const { return static_cast<uint8_t>(RgbOf(m_method, m_index, m_rgb) >> 8); }
uint8_t ZcCmColor::blue() const { return static_cast<uint8_t>(RgbOf(m_method, m_index, m_rgb)); }

Zcad::ErrorStatus ZcCmColor::setNames(const char* colorName, const char* bookName) {
  // Names are kept only when at least one of them is non-empty; a null pointer is stored as an
  // empty string.
  if ((colorName == nullptr || *colorName == '\0') && (bookName == nullptr || *bookName == '\0'))
    m_names.reset();
  else
    m_names.reset(new Names{colorName ? colorName : "", bookName ? bookName : ""});
  return Zcad::eOk;
}
