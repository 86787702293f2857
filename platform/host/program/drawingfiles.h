// The drawing files the program reads and writes: a DXF drawing to open, and
// at exit the drawing saved as DXF, a picture (SVG) and the drawn
// primitives (JSON lines). Each answers false with the reason on failure.
#pragma once

#include <string>

namespace kvx {
namespace host {

// Reads the drawing and makes it the current document.
bool OpenDrawingFile(const std::string& path, std::string& error);
bool SaveDrawingFile(const std::string& path, std::string& error);
bool WritePictureFile(const std::string& path, std::string& error);
bool WriteGraphicsFile(const std::string& path, std::string& error);

}  // namespace host
}  // namespace kvx
