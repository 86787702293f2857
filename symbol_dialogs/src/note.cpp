/*
 * Edits a note block whose type code selects its kind. The kind combo offers 401, 402 and 403,
 * while the point table and the control rules also cover 404 to 407. Choosing a kind for a
 * non-fixed block rebuilds its scope points from DefaultPoints and reloads that type's defaults. A
 * fixed block only shows its stored kind, texts or records. The upper and lower fields write the
 * caption and comment on each change, the end combo writes the subtype and the angle combo writes
 * the angle. Records of a 403 note live in the list box until OnOK turns them into text items.
 */
#include "note.h"

#include <vector>

using GEOTYPE_DEFINITION::IGeoItem;
using GEOTYPE_DEFINITION::IGeoItemCollection;
using GEOTYPE_DEFINITION::IScopePointBlock;

namespace {

struct Point2 {
  double x;
  double y;
};

// The input points a new note of a kind starts with.
std::vector<Point2> DefaultPoints(DWORD code, bool multiPoint) {
  // SetNoteKind keys the points of each table 1, 2, 3... in order.
  const std::vector<Point2> three = {{0, 0}, {0, 10}, {0, 10}};
  const std::vector<Point2> four = {{0, 0}, {0, 10}, {0, 10}, {10, 10}};
  switch (code) {
    case 401:
      // Kind 401 gets four points only when multi-point is checked; otherwise it gets three points
      // ending at (10, 10).
      return multiPoint ? four : std::vector<Point2>{{0, 0}, {0, 10}, {10, 10}};
    case 402:
    case 407:
      return four;
    case 403:
    case 404:
    case 405:
      return three;
    case 406:
      // Kind 406 starts with two points, both at the origin.
      return {{0, 0}, {0, 0}};
    default:
      // Any other code gives no points, so SetNoteKind leaves the block with none.
      return {};
  }
}

}  // namespace

BEGIN_MESSAGE_MAP(CDialogNote, CSymbolDialog)
  ON_CBN_SELENDOK(12013, &CDialogNote::OnKindChosen)
  ON_CBN_SELENDOK(12002, &CDialogNote::OnEndChosen)
  ON_CBN_SELENDOK(12003, &CDialogNote::OnAngleChosen)
  ON_BN_CLICKED(12056, &CDialogNote::OnMultiPoint)
  ON_EN_CHANGE(12042, &CDialogNote::OnUpperChanged)
  ON_EN_CHANGE(12043, &CDialogNote::OnLowerChanged)
  ON_BN_CLICKED(12060, &CDialogNote::OnAddRecord)
  ON_BN_CLICKED(12061, &CDialogNote::OnDeleteRecord)
  ON_LBN_SELCHANGE(12059, &CDialogNote::OnRecordChosen)
  ON_EN_KILLFOCUS(12062, &CDialogNote::OnRecordEdited)
  ON_BN_CLICKED(12050, &CDialogNote::OnScale)
  ON_BN_CLICKED(12049, &CDialogNote::OnProperties)
  ON_WM_DESTROY()
END_MESSAGE_MAP()

CDialogNote::CDialogNote(CWnd* parent) : CSymbolDialog(12054, parent, {12048, 12050, 12049}) {}

int CDialogNote::Run(GEOSPACE::IDrawingSpace* space, GEOTYPE_DEFINITION::IGeoBlock* block) {
  return RunWritingLayer(space, block);
}

void CDialogNote::DoDataExchange(CDataExchange* dx) {
  CSymbolDialog::DoDataExchange(dx);
  DDX_Control(dx, 12013, m_kinds);
  DDX_Control(dx, 12042, m_upper);
  DDX_Control(dx, 12043, m_lower);
  DDX_Control(dx, 12002, m_ends);
  DDX_Control(dx, 12003, m_angles);
  DDX_Control(dx, 12056, m_multiPoint);
  DDX_Control(dx, 12046, m_angleLabel);
  DDX_Control(dx, 12044, m_shelf);
  DDX_Control(dx, 12059, m_records);
  DDX_Control(dx, 12061, m_deleteRecord);
  DDX_Control(dx, 12060, m_addRecord);
  DDX_Control(dx, 12062, m_recordEditor);
}

BOOL CDialogNote::OnInitDialog() {
  CSymbolDialog::OnInitDialog();
  SetPropertiesIcon();
  BuildImageList(m_kindImages, {12031, 12025, 12030, 12027, 12032, 12028, 12023});
  BuildImageList(m_endImages, {12022, 12026, 12020, 12021, 12019, 12024});
  m_kinds.SetImageList(&m_kindImages);
  m_ends.SetImageList(&m_endImages);
  InsertComboItem(m_kinds, 0, "Позиционная выноска", 401, 0);
  InsertComboItem(m_kinds, 1, "Гребенчатая выноска", 402, 1);
  InsertComboItem(m_kinds, 2, "Выноска для многослойных конструкций", 403, 2);
  const char* const ends[] = {" Линия ", "Откр. стрелка", "Закр. стрелка", "Пол. стрелка", "Точка", "Засечка"};
  // The ends carry item data 1 to 6, the value OnEndChosen writes as the subtype; entry index 3
  // writes 4.
  for (int i = 0; i < 6; ++i) InsertComboItem(m_ends, i, ends[i], i + 1, i);
  const char* const angles[] = {"Произвольный", "15", "30", "45", "90"};
  const int steps[] = {0, 15, 30, 45, 90};
  // The angles carry their step in degrees as item data, and the first entry carries 0.
  for (int i = 0; i < 5; ++i) InsertComboItem(m_angles, i, angles[i], steps[i]);
  m_kinds.SetCurSel(0);
  m_ends.SetCurSel(0);
  m_angles.SetCurSel(0);
  // A new note starts with three records, "1" to "3"; LoadRecords replaces them for a stored 403
  // note.
  for (const char* record : {"1", "2", "3"}) m_records.AddString(record);
  // The editor becomes a child of the list box so that OnRecordChosen can place it using the item
  // rectangle's list-box coordinates.
  m_recordEditor.SetParent(&m_records);
  CreateHints({{12060, "Добавление записи"},
               {12061, "Удаление записи"},
               {12049, "Параметры объекта"},
               {12050, "Коэффициент масштабирования объекта"}});

  FillLayers();
  // A non-fixed block gets the defaults of its current type, and an empty one gets those of 401
  // again from SetNoteKind.
  if (!m_block->IsFixed()) LoadTypeDefaults(m_block, m_block->GetType());
  if (m_block->IsEmpty()) {
    // A new note becomes kind 401 with three points: (0, 0), (0, 10) and (10, 10).
    SetNoteKind(401, false);
    TakeDefaultScale();
    ShowScaleCaption();
    m_layers.EnableWindow(TRUE);
  } else if (m_block->IsFixed()) {
    const DWORD type = m_block->GetType();
    // A type the kind combo lacks falls back to the first entry, while ShowForKind still uses the
    // real type.
    if (!SelectByItemData(m_kinds, type)) m_kinds.SetCurSel(0);
    ShowForKind(type);
    if (type == 401 || type == 402) {
      m_upper.SetWindowText(m_block->GetExtData()->GetCaption());
      m_lower.SetWindowText(m_block->GetExtData()->GetComment());
    } else if (type == 403) {
      LoadRecords();
    }
    // The subtype selects the end entry by its item data 1 to 6; any other value falls back to the
    // first entry.
    if (!SelectByItemData(m_ends, m_block->GetSubtype())) m_ends.SetCurSel(0);
    ShowScaleCaption();
    m_layers.EnableWindow(FALSE);
  }
  ShowLayerName();
  return TRUE;
}

void CDialogNote::SetNoteKind(DWORD code, bool multiPoint) {
  m_block->SetType(code);
  IScopePointBlock* points = m_block->GetScopePointBlock();
  // The points are rebuilt from nothing, with keys 1, 2, ... in table order; kind 402 gets four
  // points keyed 1 to 4.
  points->RemoveAll();
  DWORD key = 0;
  for (const Point2& p : DefaultPoints(code, multiPoint)) {
    ++key;
    points->AddScopePoint(static_cast<int>(key), key, 2, p.x, p.y, 0.0, 0, 0, 0, 0);
  }
  // The defaults are loaded after the points, for the new type code.
  LoadTypeDefaults(m_block, code);
}

void CDialogNote::ShowForKind(DWORD code) {
  const bool records = code == 403;
  // Kind 403 swaps the text fields and the angle and multi-point controls for the record list.
  for (CWnd* w : std::initializer_list<CWnd*>{&m_upper, &m_lower, &m_shelf, &m_angleLabel, &m_angles, &m_multiPoint})
    w->ShowWindow(records ? SW_HIDE : SW_SHOW);
  for (CWnd* w : std::initializer_list<CWnd*>{&m_records, &m_addRecord, &m_deleteRecord})
    w->ShowWindow(records ? SW_SHOW : SW_HIDE);
  if (!records) HideRecordEditor();

  // Multi-point is checked for 402 and 407, and only 401 lets the user change it.
  const bool checked = code == 402 || code == 407;
  m_multiPoint.SetCheck(checked ? BST_CHECKED : BST_UNCHECKED);
  m_multiPoint.EnableWindow(code == 401);
  // Kinds 403 and 405 and above force the first angle entry (0) and lock the combo; 401, 402 and
  // 404 keep the angle choice.
  const bool fixedAngle = code == 403 || code >= 405;
  if (fixedAngle) m_angles.SetCurSel(0);
  m_angles.EnableWindow(!fixedAngle);
  // From 404 up, the end is fixed to the first entry.
  const bool fixedEnd = code >= 404;
  if (fixedEnd) m_ends.SetCurSel(0);
  m_ends.EnableWindow(!fixedEnd);

  // A fixed block also locks the kind and layers, and 401 or 402 lose the angle and multi-point
  // choice.
  if (m_block->IsFixed()) {
    if (code == 401 || code == 402) {
      m_angles.EnableWindow(FALSE);
      m_multiPoint.EnableWindow(FALSE);
      m_multiPoint.SetCheck(BST_UNCHECKED);
    }
    m_layers.EnableWindow(FALSE);
    m_kinds.EnableWindow(FALSE);
  } else {
    // A non-fixed block is rebuilt for the kind with the multi-point state set above, so switching
    // kinds discards moved points; 402, for example, gets four points.
    SetNoteKind(code, checked);
  }
}

void CDialogNote::LoadRecords() {
  m_records.ResetContent();
  IGeoItemCollection* items = m_block->GetItemCollection();
  POSITION position = items->GetStartPosition();
  // Each non-null item's text becomes one record, in the order the collection gives its entries.
  while (position != items->GetEndPosition()) {
    DWORD key = 0;
    IGeoItem* item = nullptr;
    items->GetNextAssoc(position, key, item);
    if (item != nullptr) m_records.AddString(item->GetText());
  }
}

void CDialogNote::HideRecordEditor() {
  // The editor is hidden only when visible, so its hidden state also tells OnRecordEdited there is
  // nothing to write.
  if (m_recordEditor.IsWindowVisible()) m_recordEditor.ShowWindow(SW_HIDE);
}

void CDialogNote::OnKindChosen() {
  const int selected = m_kinds.GetCurSel();
  if (selected >= 0) ShowForKind(static_cast<DWORD>(m_kinds.GetItemData(selected)));
}

void CDialogNote::OnEndChosen() {
  const int selected = m_ends.GetCurSel();
  // Writes the end's item data, 1 to 6, as the block subtype.
  if (selected >= 0) m_block->SetSubtype(static_cast<DWORD>(m_ends.GetItemData(selected)));
}

void CDialogNote::OnAngleChosen() {
  const int selected = m_angles.GetCurSel();
  // Writes the angle in degrees; the first entry writes 0.
  if (selected >= 0) m_block->SetAngle(static_cast<double>(m_angles.GetItemData(selected)));
}

void CDialogNote::OnMultiPoint() {
  const bool checked = m_multiPoint.GetCheck() == BST_CHECKED;
  // Checking multi-point forces angle 0 and locks the angle combo; unchecking only unlocks it,
  // leaving the angle at 0 until another entry is chosen.
  if (checked) {
    m_angles.SetCurSel(0);
    m_angles.EnableWindow(FALSE);
    m_block->SetAngle(0.0);
  } else {
    m_angles.EnableWindow(TRUE);
  }
  const int kind = m_kinds.GetCurSel();
  // The points are rebuilt for the current kind, so a 401 note goes between three and four points.
  if (kind >= 0) SetNoteKind(static_cast<DWORD>(m_kinds.GetItemData(kind)), checked);
}

void CDialogNote::OnUpperChanged() {
  CString text;
  m_upper.GetWindowText(text);
  m_block->GetExtData()->SetCaption(text);
}

void CDialogNote::OnLowerChanged() {
  CString text;
  m_lower.GetWindowText(text);
  m_block->GetExtData()->SetComment(text);
}

void CDialogNote::OnAddRecord() {
  CString text;
  // The new record is named by the next count, "4" after three records, whatever the existing
  // names are.
  text.Format("%d", m_records.GetCount() + 1);
  m_records.AddString(text);
}

void CDialogNote::OnDeleteRecord() {
  HideRecordEditor();
  // m_recordIndex holds the last chosen record; an out-of-range index deletes nothing.
  if (m_recordIndex >= 0 && m_recordIndex < m_records.GetCount()) m_records.DeleteString(m_recordIndex);
}

void CDialogNote::OnRecordChosen() {
  HideRecordEditor();
  m_recordIndex = m_records.GetCurSel();
  if (m_recordIndex < 0) return;
  CRect item, editor;
  m_records.GetItemRect(m_recordIndex, &item);
  m_recordEditor.GetWindowRect(&editor);
  // The editor keeps its own size and is moved onto the item's top-left corner.
  m_recordEditor.MoveWindow(item.left, item.top, editor.Width(), editor.Height());
  CString text;
  m_records.GetText(m_recordIndex, text);
  m_recordEditor.SetWindowText(text);
  m_recordEditor.ShowWindow(SW_SHOW);
  // Focus goes to the editor, so leaving it sends the kill-focus change that OnRecordEdited
  // handles.
  m_recordEditor.SetFocus();
}

void CDialogNote::OnRecordEdited() {
  if (!m_recordEditor.IsWindowVisible()) return;
  if (m_recordIndex >= 0 && m_recordIndex < m_records.GetCount()) {
    CString text;
    m_recordEditor.GetWindowText(text);
    // The text is replaced by deleting and inserting at the same index, keeping the record's
    // position.
    m_records.DeleteString(m_recordIndex);
    m_records.InsertString(m_recordIndex, text);
  }
  m_recordEditor.ShowWindow(SW_HIDE);
}

void CDialogNote::OnOK() {
  // Only a 403 note with at least one record rewrites its items; an empty list leaves the stored
  // items as they are.
  if (m_block->GetType() == 403 && m_records.GetCount() > 0) {
    if (!m_block->GetItemCollection()->IsEmpty()) m_block->GetItemCollection()->RemoveAll();
    GEOTYPE_DEFINITION::GeoPointRefMap refs;
    // Every text item gets the same reference map, holding one entry from 0 to 0.
    refs.SetAt(0, 0);
    for (int i = 0; i < m_records.GetCount(); ++i) {
      CString text;
      m_records.GetText(i, text);
      // The items are keyed 1 to n in list order.
      m_block->AddItem(GEOTYPE_DEFINITION::GEO_ITEM_TEXT, static_cast<DWORD>(i + 1), &refs, text, 0);
    }
  }
  // The base OnOK runs after the items are written, so they are in the block when the dialog
  // closes.
  CSymbolDialog::OnOK();
}

void CDialogNote::OnDestroy() {
  // The image lists of the kind and end combos are freed before the base dialog is destroyed.
  m_kindImages.DeleteImageList();
  m_endImages.DeleteImageList();
  CSymbolDialog::OnDestroy();
}
