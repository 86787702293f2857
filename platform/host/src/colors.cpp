// Colours for the user: the palette as RGB and the host's colour dialog.
#include "editorstate.h"
#include "framework/cstring.h"
#include "host/cmcolor.h"
#include "host/zced.h"

DWORD zcedGetRGB(int colorIndex) {
  if (colorIndex < 1 || colorIndex > 255) return 0;
  uint32_t rgb = ZcCmColor::lookUpRGB(static_cast<uint8_t>(colorIndex));  // 0xRRGGBB
  return RGB((rgb >> 16) & 0xFF, (rgb >> 8) & 0xFF, rgb & 0xFF);
}

bool zcedSetColorDialog(int& colorIndex, bool allowMetaColor, int /*currentLayerColor*/) {
  // Until dialogs can be answered, the dialog ends as the user would end it
  // with Esc.
  kvx::host::Editor::Get().Print(kvx::Format("\n** Select Color <%d%s>: cancelled", colorIndex,
                                             allowMetaColor ? ", ByLayer/ByBlock allowed" : ""));
  return false;
}
