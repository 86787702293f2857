// Colours for the user: the palette as RGB and the host's colour dialog.
#include "editor/editorstate.h"
#include "framework/uidriver.h"
#include "host/entities/cmcolor.h"
#include "host/editor/zced.h"

DWORD zcedGetRGB(int colorIndex) {
  if (colorIndex < 1 || colorIndex > 255) return 0;
  uint32_t rgb = ZcCmColor::lookUpRGB(static_cast<uint8_t>(colorIndex));  // 0xRRGGBB
  return RGB((rgb >> 16) & 0xFF, (rgb >> 8) & 0xFF, rgb & 0xFF);
}

// The dialog asks the UI driver for a choice of kind "color": a palette
// index 1..255, or "ByLayer" (256) and "ByBlock" (0) when they are allowed.
// An answer that is none of these is refused and the dialog counts as
// cancelled.
bool zcedSetColorDialog(int& colorIndex, bool allowMetaColor, int /*currentLayerColor*/) {
  std::string answer;
  if (!kvx::GetUiDriver()->AskChoice({"color", "Select Color", std::to_string(colorIndex)}, answer)) return false;
  int chosen = -1;
  if (!kvx::host::ParseInteger(answer, 1, 255, chosen) && allowMetaColor) {
    if (kvx::host::SameName(answer, "ByLayer"))
      chosen = 256;
    else if (kvx::host::SameName(answer, "ByBlock"))
      chosen = 0;
  }
  if (chosen < 0) {
    std::string why = "\"" + answer + "\" is no colour: 1..255" + (allowMetaColor ? ", ByLayer or ByBlock." : ".");
    kvx::host::Editor::Get().Print("\n" + why);
    kvx::host::Editor::Get().FailLastLine(why);
    return false;
  }
  colorIndex = chosen;
  return true;
}
