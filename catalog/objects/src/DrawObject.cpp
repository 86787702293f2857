/*
 * Places a catalog block into a drawing space with a given frame by running an FxObjectProcess,
 * reporting success only when the run returns 0.
 */
#include "objects/DrawObject.h"

#include "objects/Guard.h"
#include "objects/ObjectPlacement.h"

namespace kvx {
namespace belvik {

bool DrawObject(HWND owner, GEOSPACE::IDrawingSpace* space, GEOTYPE_DEFINITION::IGeoBlock* block,
                const ReferenceFrame* frame) {
  bool placed = false;
  Guarded([&] {
    FxObjectProcess process;
    placed = process.Run(owner, block, space, frame) == 0;
  });
  return placed;
}

}  // namespace belvik
}  // namespace kvx
