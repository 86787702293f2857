// Pictures of a drawing: model space as SVG, and the world-draw primitives of
// every model-space entity as JSON lines (docs/drawing-format.md), so that a
// drawing can be checked without looking at it.
#pragma once

#include <cstdio>
#include <functional>
#include <string>
#include <vector>

#include "host/graphics/girecorder.h"
#include "win/safesave.h"

namespace kvx {
namespace host {

// One JSON object per primitive and line.
KVX_PLATFORM_API std::string PrimitivesToJsonLines(const std::vector<GiPrimitive>& primitives);
// The primitives of every visible model-space entity, as JSON lines. Both
// pictures draw within the drawing's draw budget (DrawBudget::ForDrawing);
// `complete` tells whether all of the drawing fitted.
KVX_PLATFORM_API std::string DrawingToJsonLines(ZcDbDatabase* database, bool* complete = nullptr);
// Model space drawn on white paper, at most 1000 pixels wide and high: the
// standard palette's colours (index 7 black), line weights in millimetres,
// layers that are off or frozen left out.
KVX_PLATFORM_API std::string DrawingToSvg(ZcDbDatabase* database, bool* complete = nullptr);

// The same pictures written to files as the drawing is walked, in the memory
// of a piece of text rather than of the whole picture. A picture that did
// not fit the draw budget is written all the same, `complete` false. A
// picture is made again from its drawing at any time: its file is left to
// the system to write back (SaveFlush::kBySystem), not flushed to the disk.
KVX_PLATFORM_API Zcad::ErrorStatus WriteDrawingSvg(ZcDbDatabase* database, const char* path,
                                                   std::string* error = nullptr, bool* complete = nullptr);
KVX_PLATFORM_API Zcad::ErrorStatus WriteDrawingJsonLines(ZcDbDatabase* database, const char* path,
                                                         std::string* error = nullptr, bool* complete = nullptr);

// Writes a file through `write`, which answers false when it fails,
// replacing the file only once the whole text is written (SaveFileSafely,
// flushed as `flush` asks).
KVX_PLATFORM_API Zcad::ErrorStatus SaveFileStreamed(const char* path, const std::function<bool(std::FILE*)>& write,
                                                    std::string* error = nullptr,
                                                    SaveFlush flush = SaveFlush::kToDevice);

}  // namespace host
}  // namespace kvx
