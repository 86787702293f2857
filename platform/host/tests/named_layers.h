// A drawing whose layers bear the names other programs write and a user
// could not type (the rule of typed names refuses each): the dialogs and
// roads that put an object on a layer of the drawing take them as read.
#pragma once

#include <string>
#include <vector>

namespace kvx {
namespace host {
namespace testing {

struct LayerNameForm {
  const char* what;
  std::string name;
  // A name of the same form the drawing lacks: one a user types for a new layer.
  std::string typed;
};

inline std::string Repeated(const char* text, int times) {
  std::string all;
  for (int i = 0; i < times; ++i) all += text;
  return all;
}

inline const std::vector<LayerNameForm>& LayerNamesAsRead() {
  static const std::vector<LayerNameForm> forms = {
      {"an attached drawing's layer", "PLAN|WALLS", "PLAN|DOORS"},
      {"a letter a writer could not encode", "A?B", "A?C"},
      {"a blank before", " lead", " leads"},
      {"a blank after", "Стены ", "Окна "},
      {"300 bytes", Repeated("Л", 150), Repeated("Л", 151)},
  };
  return forms;
}

// A drawing file (DXF of release 2007: UTF-8, no handles, as a small writer
// leaves it) holding layer "0" and a layer of each name, the one of an
// attached drawing ('|') of flags 48, the others of 0.
inline std::string DrawingWithLayers(const std::vector<std::string>& names) {
  std::string text =
      "0\nSECTION\n2\nHEADER\n9\n$ACADVER\n1\nAC1021\n0\nENDSEC\n0\nSECTION\n2\nTABLES\n"
      "0\nTABLE\n2\nLTYPE\n70\n1\n0\nLTYPE\n2\nCONTINUOUS\n70\n0\n3\nSolid line\n72\n65\n73\n0\n40\n0.0\n0\nENDTAB\n"
      "0\nTABLE\n2\nLAYER\n70\n" +
      std::to_string(names.size() + 1) + "\n0\nLAYER\n2\n0\n70\n0\n62\n7\n6\nCONTINUOUS\n";
  int colour = 1;
  for (const std::string& name : names)
    text += "0\nLAYER\n2\n" + name + "\n70\n" + (name.find('|') != std::string::npos ? "48" : "0") + "\n62\n" +
            std::to_string(colour++) + "\n6\nCONTINUOUS\n";
  return text + "0\nENDTAB\n0\nENDSEC\n0\nSECTION\n2\nENTITIES\n0\nENDSEC\n0\nEOF\n";
}

// The drawing with a layer of every form above.
inline std::string DrawingWithLayersAsRead() {
  std::vector<std::string> names;
  for (const LayerNameForm& form : LayerNamesAsRead()) names.push_back(form.name);
  return DrawingWithLayers(names);
}

}  // namespace testing
}  // namespace host
}  // namespace kvx
