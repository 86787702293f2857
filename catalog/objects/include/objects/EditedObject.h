// Putting an edited catalog object back: the edited block is placed in the
// old reference's frame (insertion point, rotation, scale factors and
// normal), then the old reference goes (with its block definition, unless
// another reference still shows it).
#pragma once

#include "geometry/geometry.h"
#include "geospace/HostServices.h"
#include "host/host.h"

namespace kvx {
namespace belvik {

// False, changing nothing, for a null id, space or block, an empty block, an
// object that is not exactly a block reference or cannot be opened for
// write, and when the block cannot be placed (the old object stays);
// otherwise true, the old reference erased.
bool ApplyToEditedObject(GEOSPACE::IDrawingSpace* space, ZcDbObjectId id, GEOTYPE_DEFINITION::IGeoBlock* block);
// Erases the reference (open for write; closed here), then its block
// definition with the definition's entities, unless another reference in
// the drawing still shows that definition. True when the reference was erased.
bool EraseBlockReference(ZcDbBlockReference* reference);
// Erases every entity of a block definition open for write (the erased ones stay as they are).
void EraseEntitiesOf(ZcDbBlockTableRecord* definition);

}  // namespace belvik
}  // namespace kvx
