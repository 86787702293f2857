/*
 * Every drawing-file operation here fails the same way: it ignores the path, sets one fixed
 * message in error and returns false.
 */
#include "drawingfiles.h"

namespace kvx {
namespace host {

namespace {
// Returns false so each caller can return its result directly.
bool NotAvailable(std::string& error) {
  error = "drawing files are not available in this build";
  return false;
}
}  // namespace

bool OpenDrawingFile(const std::string&, std::string& error) { return NotAvailable(error); }
bool SaveDrawingFile(const std::string&, std::string& error) { return NotAvailable(error); }
bool WritePictureFile(const std::string&, std::string& error) { return NotAvailable(error); }
bool WriteGraphicsFile(const std::string&, std::string& error) { return NotAvailable(error); }

}  // namespace host
}  // namespace kvx
