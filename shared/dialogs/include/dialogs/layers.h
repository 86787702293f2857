// The layer list of the parameter dialogs (symbol dialogs, the explorer's
// object and sheet dialogs): an extended combo box of the drawing's layers
// whose chosen or typed name goes where its dialog wants it, and the reading
// of a drawing's symbol-table names it is filled from.
#pragma once

#include <vector>

#include "framework/framework.h"
#include "geometry/block.h"
#include "geospace/HostServices.h"
#include "host/database/dbmain.h"
#include "host/database/dbsymtb.h"

// The names of a symbol table's records in table order, erased ones left
// out. False when the table or a record cannot be read; the names read until
// then are kept.
template <class Table>
bool ReadTableNames(ZcDbDatabase* db, std::vector<CString>& names) {
  Table* table = nullptr;
  if (db == nullptr || db->getSymbolTable(table, ZcDb::kForRead) != Zcad::eOk) return false;
  ZcDbSymbolTableIterator* it = nullptr;
  bool ok = table->newIterator(it) == Zcad::eOk;
  for (; ok && !it->done(); it->step()) {
    ZcDbSymbolTableRecord* record = nullptr;
    if (it->getRecord(record, ZcDb::kForRead) != Zcad::eOk) {
      ok = false;
      break;
    }
    names.push_back(record->name());
    record->close();
  }
  delete it;
  table->close();
  return ok;
}

// An item of an extended combo box: text, item data, from 0 on an image, and
// an indent; the new item's index, -1 when the combo box refused it.
int InsertComboItem(CComboBoxEx& combo, int index, const char* text, LPARAM data = 0, int image = -1, int indent = 0);

// A name typed for a new layer (a name of the layer book) is refused when
// the host could not make a layer of it (it would put the object on layer
// "0" instead): the user is told which characters a layer name cannot hold
// (zcdbIsValidSymbolName). An empty name passes: it stands for the caller's
// default layer. True when the name can be used.
bool CheckNewLayerName(const CString& name);
// The layer a dialog puts its object on: a name the drawing's layer table
// holds (as the drawing compares names, letter case aside) names that
// layer and is taken as it stands, whatever it holds (a file's names are
// taken as read: "PLAN|WALLS" of an attached drawing, "A?B", a blank at an
// end, 256 bytes and more); only a name that would make a new layer must
// pass CheckNewLayerName, and an empty one passes. The drawing is the
// space's, else (no space, or one without a drawing) the host's working
// drawing.
bool CheckLayerName(const CString& name, GEOSPACE::IDrawingSpace* space);
// For DoDataExchange: when saving, the layer name of the enabled control
// `id` must pass CheckNewLayerName, respectively CheckLayerName in the
// space's drawing; otherwise the exchange fails there.
void DDV_NewLayerName(CDataExchange* dx, int id, const CString& name);
void DDV_LayerName(CDataExchange* dx, int id, const CString& name, GEOSPACE::IDrawingSpace* space);

class CComboLayers : public CComboBoxEx {
 public:
  // Lists the drawing's layers, the first one shown; the name chosen or
  // typed later goes into *target (a symbol dialog's layer name). A null
  // space lists nothing but still keeps the target.
  void Fill(GEOSPACE::IDrawingSpace* space, CString* target);
  // Lists the drawing's layers and shows the block's layer: a name the
  // drawing lacks is added as a further entry; a block without a layer
  // shows the first. The name chosen or typed later becomes the layer of the
  // block's traits.
  void Fill(GEOTYPE_DEFINITION::IGeoBlock* block, GEOSPACE::IDrawingSpace* space);

 protected:
  afx_msg BOOL OnEndEdit(NMHDR* hdr, LRESULT* result);
  afx_msg void OnSelEndOk();
  DECLARE_MESSAGE_MAP()

 private:
  // Replaces the entries by the drawing's layer names; the names listed.
  std::vector<CString> ListLayers(GEOSPACE::IDrawingSpace* space);
  void TakeText();

  CString* m_target = nullptr;
  GEOTYPE_DEFINITION::IGeoBlock* m_block = nullptr;
};
