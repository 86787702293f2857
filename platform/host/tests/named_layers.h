// A drawing whose layers bear the names other programs write and a user
// could not type (the rule of typed names refuses each), or are off or
// frozen: the dialogs and roads that put an object on a layer of the
// drawing put it there.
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

// A layer of such a drawing: its name, its flags (70: 1 frozen, 48 an
// attached drawing's) and its colour (62: below 0, off).
struct DrawingLayer {
  std::string name;
  int flags = 0;
  int colour = 7;
};

// A drawing file (DXF of release 2007: UTF-8, no handles, as a small writer
// leaves it) holding layer "0" and the layers, in the linetype CONTINUOUS.
inline std::string DrawingWithLayers(const std::vector<DrawingLayer>& layers) {
  std::string text =
      "0\nSECTION\n2\nHEADER\n9\n$ACADVER\n1\nAC1021\n0\nENDSEC\n0\nSECTION\n2\nTABLES\n"
      "0\nTABLE\n2\nLTYPE\n70\n1\n0\nLTYPE\n2\nCONTINUOUS\n70\n0\n3\nSolid line\n72\n65\n73\n0\n40\n0.0\n0\nENDTAB\n"
      "0\nTABLE\n2\nLAYER\n70\n" +
      std::to_string(layers.size() + 1) + "\n0\nLAYER\n2\n0\n70\n0\n62\n7\n6\nCONTINUOUS\n";
  for (const DrawingLayer& layer : layers)
    text += "0\nLAYER\n2\n" + layer.name + "\n70\n" + std::to_string(layer.flags) + "\n62\n" +
            std::to_string(layer.colour) + "\n6\nCONTINUOUS\n";
  return text + "0\nENDTAB\n0\nENDSEC\n0\nSECTION\n2\nENTITIES\n0\nENDSEC\n0\nEOF\n";
}

// The drawing with a layer of every form above, each of its own colour, the
// one of an attached drawing ('|') of flags 48.
inline std::string DrawingWithLayersAsRead() {
  std::vector<DrawingLayer> layers;
  for (const LayerNameForm& form : LayerNamesAsRead())
    layers.push_back({form.name, form.name.find('|') != std::string::npos ? 48 : 0,
                      static_cast<int>(layers.size()) + 1});
  return DrawingWithLayers(layers);
}

}  // namespace testing
}  // namespace host
}  // namespace kvx
