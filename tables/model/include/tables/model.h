// The table document model in one include.
#pragma once

#include "tables/cell.h"
#include "tables/range.h"
#include "tables/table.h"
