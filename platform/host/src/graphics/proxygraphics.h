// Proxy graphics: the world-draw picture of a custom entity in the binary
// form drawing files carry it in (group 92 counts the bytes, groups 310 hold
// them), so that a program without the entity's module draws it as it was.
//
// The data starts with its size and its number of commands (two 32-bit
// little-endian numbers); each command is its size (header included), its
// type and its data, padded to 4 bytes. Layers and linetypes are named by
// their place in the drawing's table. docs/drawing-format.md lists the
// commands the host writes.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "host/graphics/girecorder.h"

namespace kvx {
namespace host {
namespace proxy {

enum Command : uint32_t {
  kCircle = 2,
  kCircle3p = 3,
  kArc = 4,
  kArc3p = 5,
  kPolyline = 6,
  kPolygon = 7,
  kText = 10,
  kColor = 14,
  kLayer = 16,
  kLinetype = 18,
  kMarker = 19,
  kFill = 20,
  kTrueColor = 22,
  kLineWeight = 23,
  kLinetypeScale = 24,
  kThickness = 25,
  kPushMatrix = 29,
  kPopMatrix = 31,
  kUnicodeText = 36,
};

// The primitives of one entity as proxy graphics. Every trait is written
// before the first primitive and again where it changes (the fill also
// before every filled polygon, as readers that reset it after each primitive
// expect). `layerIndex` and `linetypeIndex` give a name's place in its table.
std::string Encode(const std::vector<GiPrimitive>& primitives, const std::function<uint32_t(const std::string&)>& layerIndex,
                   const std::function<uint32_t(const std::string&)>& linetypeIndex);

// Checks proxy graphics and visits the layer and linetype numbers they use,
// which `renumber` may change in place. False, with the offset of the damaged
// command and why, when the data does not hold together.
bool Check(std::string& data, const std::function<uint32_t(uint32_t command, uint32_t number)>& renumber,
           size_t& badOffset, std::string& why);

// Draws checked proxy graphics; `layer` and `linetype` give the records of
// the numbers (a null id leaves the trait as it is).
void Draw(std::string_view data, ZcGiWorldDraw* draw, const std::function<ZcDbObjectId(uint32_t)>& layer,
          const std::function<ZcDbObjectId(uint32_t)>& linetype);

}  // namespace proxy
}  // namespace host
}  // namespace kvx
