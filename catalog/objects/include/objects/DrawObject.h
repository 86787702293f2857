// Placing a catalog object given as a geometry block: the road behind the
// module's export "DrawObject".
#pragma once

#include "geometry/geometry.h"
#include "geospace/HostServices.h"
#include "host/host.h"
#include "objects/DrawObjectBlock.h"

namespace kvx {
namespace belvik {

// Places the block as a new object through the placement process: the user
// places it when `frame` is null, otherwise its reference takes the frame.
// True when the object was placed; an escaping exception is reported and
// gives false.
bool DrawObject(HWND owner, GEOSPACE::IDrawingSpace* space, GEOTYPE_DEFINITION::IGeoBlock* block,
                const ReferenceFrame* frame);

}  // namespace belvik
}  // namespace kvx
