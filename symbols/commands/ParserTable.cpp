// The table writer.
#include "commands/FxSymbolParser.h"
#include "framework/framework.h"
#include "geospace/HostServices.h"
#include "tables/KvxSymTable.h"

namespace {
// What the symbol is sized with: the document keeps its own widths and heights.
constexpr double kColumnWidth = 100.0;
constexpr double kRowHeight = 50.0;
}  // namespace

// Sizes the table from the document and attaches the document only when the drawing's table style
// dictionary opens for reading. written stays false unless the lambda runs to its end.
bool FxSymbolParser::WriteTableSymbol(DATA_TABLES::IcTable* document, KvxSymTable** entity,
                                      GEOSPACE::IDrawingSpace* space) {
  KvxSymTable* table = entity != nullptr ? *entity : nullptr;
  bool written = false;
  kvx::GuardedCall([&] {
    if (table != nullptr && document != nullptr) {
      const int columns = static_cast<int>(document->GetColumnCount());
      const int rows = static_cast<int>(document->GetRowCount());
      // Rows come before columns. For example, 3 rows and 4 columns give setSize(3, 4), four
      // widths of 100 and three heights of 50.
      table->setSize(rows, columns);
      for (int column = 0; column < columns; ++column) table->setColumnWidth(column, kColumnWidth);
      for (int row = 0; row < rows; ++row) table->setRowHeight(row, kRowHeight);
    }
    ZcDbDatabase* database = space != nullptr ? space->GetDatabase() : nullptr;
    ZcDbDictionary* styles = nullptr;
    // Without a space, a database or that dictionary, the call returns false, even though the
    // table may already be resized.
    if (database == nullptr || database->getTableStyleDictionary(styles, ZcDb::kForRead) != Zcad::eOk) return;
    styles->close();
    if (table != nullptr && document != nullptr) table->setDocument(document);
    written = true;
  });
  return written;
}
