// Putting an edited catalog object back: the old reference goes (with its
// block definition, unless another reference still shows it) and the edited
// block is placed at the old reference's insertion point and rotation.
#pragma once

#include "geometry/geometry.h"
#include "geospace/HostServices.h"
#include "host/host.h"

namespace kvx {
namespace belvik {

// False, changing nothing, for a null id, space or block, an empty block, or
// an object that is not exactly a block reference or cannot be opened for
// write; otherwise the result of placing the block.
bool ApplyToEditedObject(GEOSPACE::IDrawingSpace* space, ZcDbObjectId id, GEOTYPE_DEFINITION::IGeoBlock* block);
// Erases the reference (open for write; closed here) and its block
// definition with the definition's entities, unless another reference in
// the drawing shows that definition. True when the reference was erased.
bool EraseBlockReference(ZcDbBlockReference* reference);
// Erases every entity of a block definition open for write (the erased ones stay as they are).
void EraseEntitiesOf(ZcDbBlockTableRecord* definition);

}  // namespace belvik
}  // namespace kvx
