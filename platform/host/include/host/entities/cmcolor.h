// Colours of entities and layers: by layer, by block, an index of the
// standard 256-colour palette, or a true colour.
#pragma once

#include <memory>
#include <string>

#include "framework/types.h"
#include "host/runtime/zcadstatus.h"

class KVX_PLATFORM_API ZcCmColor {
 public:
  // One byte: every entity holds a colour.
  enum Method : uint8_t { kByLayer = 0xC0, kByBlock = 0xC1, kByColor = 0xC2, kByACI = 0xC3, kForeground = 0xC5, kNone = 0xC8 };

  ZcCmColor() = default;
  ZcCmColor(const ZcCmColor& other) { *this = other; }
  ZcCmColor& operator=(const ZcCmColor& other) {
    m_method = other.m_method;
    m_index = other.m_index;
    m_rgb = other.m_rgb;
    m_names.reset(other.m_names ? new Names(*other.m_names) : nullptr);
    return *this;
  }
  ZcCmColor(ZcCmColor&&) = default;
  ZcCmColor& operator=(ZcCmColor&&) = default;
  Method colorMethod() const { return m_method; }
  Zcad::ErrorStatus setColorMethod(Method method);
  // 256 by layer, 0 by block, 1..255 a palette index, 7 for the foreground;
  // a true colour reports the nearest palette index.
  uint16_t colorIndex() const;
  // 0..256; anything else is refused.
  Zcad::ErrorStatus setColorIndex(uint16_t index);
  Zcad::ErrorStatus setRGB(uint8_t red, uint8_t green, uint8_t blue);
  uint8_t red() const;
  uint8_t green() const;
  uint8_t blue() const;
  // The colour's name ("" when it has none).
  const char* colorName() const { return m_names ? m_names->color.c_str() : ""; }
  const char* bookName() const { return m_names ? m_names->book.c_str() : ""; }
  Zcad::ErrorStatus setNames(const char* colorName, const char* bookName = nullptr);
  bool isByLayer() const { return m_method == kByLayer; }
  bool isByBlock() const { return m_method == kByBlock; }
  bool isByACI() const { return m_method == kByACI || m_method == kForeground; }
  bool isByColor() const { return m_method == kByColor; }
  bool operator==(const ZcCmColor& c) const {
    return m_method == c.m_method && m_index == c.m_index && m_rgb == c.m_rgb &&
           std::string(colorName()) == c.colorName() && std::string(bookName()) == c.bookName();
  }
  bool operator!=(const ZcCmColor& c) const { return !(*this == c); }

  // The standard palette: index 1..255 to 0xRRGGBB (index 7 is white).
  static uint32_t lookUpRGB(uint8_t index);
  // The palette index nearest to a colour.
  static uint8_t lookUpACI(uint8_t red, uint8_t green, uint8_t blue);

  // Raw state, for filing.
  uint32_t rgb() const { return m_rgb; }

 private:
  Method m_method = kByLayer;
  uint16_t m_index = 256;
  uint32_t m_rgb = 0;  // 0xRRGGBB of a true colour
  // Few colours have names: every entity holds a colour, so they live apart.
  struct Names {
    std::string color, book;
  };
  std::unique_ptr<Names> m_names;
};
