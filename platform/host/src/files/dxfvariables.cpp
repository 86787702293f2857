// The header variables a drawing models, as a save writes them.
#include "files/dxfvariables.h"

#include <charconv>

#include "files/dxfcodec.h"

namespace kvx {
namespace host {
namespace dxf {

std::vector<ModelledVariable> ModelledVariables(ZcDbDatabase* db) {
  // (Every setter refuses a number that is not finite.)
  auto real = [](double v) {
    char text[kShortestRoom + 2];
    return std::string(text, RealText(text, v) - text);
  };
  auto integer = [](int64_t v) { return std::to_string(v); };
  return {
      {"$AUNITS", 70, integer(db->aunits())},
      {"$AUPREC", 70, integer(db->auprec())},
      {"$DIMSCALE", 40, real(db->dimscale())},
      {"$LTSCALE", 40, real(db->ltscale())},
      {"$CLAYER", 8, RecordName(db->clayer())},
      {"$CELTYPE", 6, RecordName(db->celtype())},
      {"$CECOLOR", 62, integer(db->cecolor().colorIndex())},
      {"$CELWEIGHT", 370, integer(db->celweight())},
      {"$CELTSCALE", 40, real(db->celtscale())},
      {"$TEXTSTYLE", 7, RecordName(db->textstyle())},
      {"$TEXTSIZE", 40, real(db->textsize())},
      {"$PROXYGRAPHICS", 70, integer(db->saveproxygraphics())},
  };
}

}  // namespace dxf
}  // namespace host
}  // namespace kvx
