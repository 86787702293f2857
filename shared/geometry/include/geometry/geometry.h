// The geometry model in one include.
#pragma once

#include "geometry/block.h"
#include "geometry/collection.h"
#include "geometry/extdata.h"
#include "geometry/items.h"
#include "geometry/points.h"
#include "geometry/traits.h"
