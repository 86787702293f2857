// The symbol creation commands, exported for the host's command table.
#pragma once

class ZcDbEntity;

#define KVX_QUORIN_EXPORT extern "C" __attribute__((visibility("default")))

KVX_QUORIN_EXPORT void _CreateSymSection();
KVX_QUORIN_EXPORT void _CreateSymBreak();
KVX_QUORIN_EXPORT void _CreateSymNote();
KVX_QUORIN_EXPORT void _CreateSymGradeLevel();
KVX_QUORIN_EXPORT void _CreateSymGradeLevelZ();
KVX_QUORIN_EXPORT void _CreateSymJoinNode();
KVX_QUORIN_EXPORT void _CreateSymCoordinateLines();
KVX_QUORIN_EXPORT void _CreateSymBoundary();
KVX_QUORIN_EXPORT void _CreateSymWeld();
KVX_QUORIN_EXPORT void _CreateSymWall();
// "nctable": hands an empty table document to the table editor and keeps
// nothing of the result in the drawing.
KVX_QUORIN_EXPORT void _CreateSymTable();

namespace kvx {
namespace quorin {
// The number of the last node mark placed; the next "ncnode" proposes the
// number after it. Zero when the module loads.
int& NodeCounter();
// What the zero-level pick of the host adapters knows of level marks, handed
// to them when the module loads: whether the entity is a level mark and the
// Y of its base point 1 (0.0 when it has none).
bool ReadLevelMark(ZcDbEntity* entity, double& level);
}  // namespace quorin
}  // namespace kvx
