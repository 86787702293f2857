// "nctable", the table adapter's placement and the table jig.
#include <memory>

#include "CommandGuard.h"
#include "commands/DrawTableAdapter.h"
#include "commands/FxSymbolParser.h"
#include "commands/SymbolCommands.h"
#include "commands/SymbolJigs.h"
#include "commands/TableEditorLibrary.h"
#include "geospace/HostServices.h"
#include "tables/KvxSymTable.h"

// The edited document ends in the command's own, which goes with the
// command: the edit leaves no trace in the drawing.
void _CreateSymTable() {
  kvx::quorin::Guarded([] {
    GEOSPACE::FxApplicationService service;
    auto document = std::make_unique<DATA_TABLES::TcTableEx>();
    TableEditorLibrary().EditDocument(service.GetMainWindow(), document.get());
  });
}

bool DrawTableAdapter::PlaceTable(GEOSPACE::IDrawingSpace* space, DATA_TABLES::IcTable* document) {
  if (space == nullptr || document == nullptr) return false;
  auto table = std::make_unique<KvxSymTable>();
  KvxSymTable* filled = table.get();
  FxSymbolParser().WriteTableSymbol(document, &filled, space);
  // Placing would drag the filled symbol with FxSymbolTableJig and its prompt
  // here; no command places a table, so the symbol is not placed and goes.
  return false;
}

ZcDbObjectId FxSymbolTableJig::DragEntity(ZcString prompt, KvxSymTable* entity) {
  ZcDbObjectId id;
  if (entity == nullptr) return id;
  m_table = entity;
  setDispPrompt(prompt);
  if (Input()) id = append();
  m_table = nullptr;
  return id;
}

ZcDbEntity* FxSymbolTableJig::entity() const { return m_table; }

bool FxSymbolTableJig::update() {
  m_table->setPosition(m_last);
  return true;
}
