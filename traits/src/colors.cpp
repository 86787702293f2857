// Colours, line types and the filling of the trait combo boxes.
#include "session.h"
#include "statements.h"
#include "steps.h"
#include "traits/sylvor.h"

namespace sylvor {

namespace {

// red + 256 green + 65536 blue from the low bytes of the last row's components.
int ColorOf(const char* sql, int key) {
  Session db;
  int rgb = 0;
  db.ForEachRow(sql, {key}, [&](const ADODB::Recordset& rs) {
    // The last row wins. For components 10, 20 and 30 the result is 10 + 5120 + 1966080 = 1971210,
    // and with no rows it is 0.
    rgb = static_cast<int>(RGB(IntField(rs, "clrR"), IntField(rs, "clrG"), IntField(rs, "clrB")));
  });
  return rgb;
}

// The last row's value of a one-column key query; 0 when it has none.
int LastKey(Session& db, const char* sql, const char* column) {
  int key = 0;
  // After an insert this reads the highest key, which is taken as the new row's key.
  db.ForEachRow(sql, {}, [&](const ADODB::Recordset& rs) { key = IntField(rs, column); });
  return key;
}

}  // namespace

int AppendColor(int index, CString name, int red, int green, int blue) {
  // An empty name becomes a name built from the index, so no colour is stored unnamed.
  if (name.IsEmpty()) name.Format("Цвет %d", index);
  Session db(Purpose::kStore);
  // The new row's key is read in the transaction that wrote it: no other
  // run's row comes between.
  return InOneTransaction(db, [&] {
    int id = 0;
    bool found = false;
    bool opened = db.ForEachRow(kColorIdQuery, {index}, [&](const ADODB::Recordset& rs) {
      id = IntField(rs, "CID");
      found = true;
    });
    // A lookup that did not open answers 0, and InOneTransaction then rolls back.
    if (!opened) return 0;
    if (found) {
      // An existing row with a nonzero id has its name and components overwritten, and its id is
      // answered even if the update fails. An id of 0 answers 0, which rolls back.
      if (id != 0) db.Service().ExecuteSql(kColorUpdate, {name, red, green, blue, id});
      return id;
    }
    if (!db.Service().ExecuteSql(kColorInsert, {index, name, red, green, blue})) return 0;
    // The highest CID, read in the same transaction right after the insert, is taken as the new
    // row's id.
    return LastKey(db, kColorMaxQuery, "CID");
  });
}

int AppendLineType(const CString& name) {
  Session db(Purpose::kStore);
  return InOneTransaction(db, [&] {
    bool found = false;
    int id = 0;
    if (!db.ForEachRow(kLineTypeIdQuery, {name}, [&](const ADODB::Recordset& rs) {
          id = IntField(rs, "LID");
          found = true;
        })) {
      return 0;
    }
    // An existing line type is answered as it is, with nothing written.
    if (found) return id;
    if (!db.Service().ExecuteSql(kLineTypeInsert, {name})) return 0;
    return LastKey(db, kLineTypeMaxQuery, "LID");
  });
}

}  // namespace sylvor

using namespace sylvor;

int GetColorFromDB(int colorId) {
  // A provider error, or any other exception, makes this answer 0; that is the same as "no colour"
  // for an id with no row.
  return Guard(0, [&] { return ColorOf(kColorByIdQuery, colorId); });
}

int GetColorFromDbByIx(int colorIndex) {
  // Same as GetColorFromDB, but the colour is looked up by its index rather than its id.
  return Guard(0, [&] { return ColorOf(kColorByIndexQuery, colorIndex); });
}

int AppendColorDb(short colorIndex, CString name, short red, short green, short blue) {
  return Guard(0, [&] { return AppendColor(colorIndex, name, red, green, blue); });
}

int AppendLineTypeDb(CString name) {
  return Guard(0, [&] { return AppendLineType(name); });
}

namespace {

struct ComboKind {
  const char* sql;
  const char* idColumn;
  const char* textColumn;
  int contentKind;
};

// Kinds 1 and 3 share the line-type list, and kinds 2 and 4 share the weight list. Any kind other
// than 0 to 6 gives nullptr.
const ComboKind* KindOf(int kind) {
  static const ComboKind colors{kColorsList, "clrId", "clrName", CColorPickerCB::kColors};
  static const ComboKind lineTypes{kLineTypesList, "lnID", "lnName", CColorPickerCB::kPlainText};
  static const ComboKind weights{kWeightsList, "lwgID", "lwgName", CColorPickerCB::kWeights};
  static const ComboKind textStyles{kTextStylesList, "txsCode", "txsName", CColorPickerCB::kPlainText};
  static const ComboKind layers{kLayersList, "lrCode", "lrName", CColorPickerCB::kPlainText};
  switch (kind) {
    case 0: return &colors;
    case 1: case 3: return &lineTypes;
    case 2: case 4: return &weights;
    case 5: return &textStyles;
    case 6: return &layers;
    default: return nullptr;
  }
}

// The entry that lets the user pick a colour of the host's own.
constexpr const char* kOtherColor = "Другой цвет...";
constexpr DWORD_PTR kOtherColorData = 1000;

}  // namespace

bool FillComboBox(int kind, int selectedId, CColorPickerCB* combo) {
  // The answer is true in every case, including a null combo and a failed read.
  if (combo == nullptr) return true;
  Guard([&] {
    // The colour and weight arrays are emptied before anything else, so stale colours or weights
    // are never paired with new entries.
    combo->m_colors.RemoveAll();
    combo->m_weights.RemoveAll();
    const ComboKind* k = KindOf(kind);
    if (k == nullptr) return;
    combo->ResetContent();
    Session db;
    int count = 0;
    int selected = -1;
    db.ForEachRow(k->sql, {}, [&](const ADODB::Recordset& rs) {
      int id = IntField(rs, k->idColumn);
      combo->InsertString(count, TextField(rs, k->textColumn));
      combo->SetItemData(count, static_cast<DWORD_PTR>(id));  // the whole 32-bit id
      if (k->contentKind == CColorPickerCB::kColors) {
        // Each row adds its colour or weight at the same position as its string, which keeps entry
        // i matched to m_colors[i] or m_weights[i] for DrawItem.
        combo->m_colors.Add(RGB(IntField(rs, "clrR"), IntField(rs, "clrG"), IntField(rs, "clrB")));
      } else if (k->contentKind == CColorPickerCB::kWeights) {
        combo->m_weights.Add(IntField(rs, "WgtAPI"));
      }
      // When no id matches, selected stays -1 and SetCurSel(-1) leaves nothing selected.
      if (id == selectedId) selected = count;
      ++count;
    });
    // An empty list keeps the previous content kind and gets no extra colour entry.
    if (count == 0) return;
    combo->SetContentKind(k->contentKind);
    combo->SetCurSel(selected);
    // For the colour list, the extra entry goes after the selection is set. Its teal swatch keeps
    // m_colors the same length as the entries.
    if (kind == 0) {
      combo->InsertString(count, kOtherColor);
      combo->SetItemData(count, kOtherColorData);
      combo->m_colors.Add(RGB(0, 128, 128));
    }
  });
  return true;
}
