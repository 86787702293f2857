// The table variant of the draw adapter. Of its operations only EditTable is
// reached, from the edit dispatch for the host's own table entity, and it
// does nothing; PlaceTable fills a table symbol from a document but places
// nothing, since no command places a table.
#pragma once

#include "commands/DrawAdapter.h"

namespace DATA_TABLES {
class IcTable;
}
namespace GEOSPACE {
class IDrawingSpace;
}

class DrawTableAdapter : public DrawAdapter {
 public:
  // Fills a new table symbol from the document (FxSymbolParser::WriteTableSymbol)
  // and deletes it again: always false, nothing reaches the drawing.
  virtual bool PlaceTable(GEOSPACE::IDrawingSpace* space, DATA_TABLES::IcTable* document);
  virtual bool ReservedOperation(DWORD, DWORD) { return false; }
  // Double-clicking a host table changes nothing.
  virtual bool EditTable(ZcDbTable*, ZcDbObjectId) { return false; }
};
