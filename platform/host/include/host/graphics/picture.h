// Pictures of a drawing: model space as SVG, and the world-draw primitives of
// every model-space entity as JSON lines (docs/drawing-format.md), so that a
// drawing can be checked without looking at it.
#pragma once

#include <string>
#include <vector>

#include "host/graphics/girecorder.h"

namespace kvx {
namespace host {

// One JSON object per primitive and line.
KVX_PLATFORM_API std::string PrimitivesToJsonLines(const std::vector<GiPrimitive>& primitives);
// The primitives of every visible model-space entity, as JSON lines. Both
// pictures draw within the draw budget (DrawBudget); `complete` tells
// whether all of the drawing fitted.
KVX_PLATFORM_API std::string DrawingToJsonLines(ZcDbDatabase* database, bool* complete = nullptr);
// Model space drawn on white paper, at most 1000 pixels wide and high: the
// standard palette's colours (index 7 black), line weights in millimetres,
// layers that are off or frozen left out.
KVX_PLATFORM_API std::string DrawingToSvg(ZcDbDatabase* database, bool* complete = nullptr);

// Writes a picture (or any text) to a file, replacing it only once the whole
// text is written.
KVX_PLATFORM_API Zcad::ErrorStatus SaveTextFile(const char* path, const std::string& text,
                                                std::string* error = nullptr);

}  // namespace host
}  // namespace kvx
