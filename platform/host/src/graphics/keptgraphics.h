// The drawing of entities of kinds the host keeps as their file held them
// (ZcDbKeptEntity): the plain geometry their groups describe.
#pragma once

#include "host/entities/dbproxy.h"

namespace kvx {
namespace host {

// Points (a dot), solids and traces (filled), 3D faces (their visible
// edges), ellipses and elliptic arcs, splines (the curve of their control
// points, or the line through their fit points), leaders (their line), 3D
// polylines, polygon and polyface meshes and subdivision meshes (their
// edges), dimensions (their picture block). Construction lines, rays,
// regions, solids and surfaces of modelling data, tolerances, shapes and
// kinds the host does not know draw nothing; so does data that does not
// hold together (a spline whose knots do not fit its control points).
void DrawKept(const ZcDbKeptEntity& entity, ZcGiWorldDraw* mode);

}  // namespace host
}  // namespace kvx
