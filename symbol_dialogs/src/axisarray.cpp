/*
 * A modal dialog that edits an axis grid block of one of two kinds, orthogonal or polar, with two
 * families of axes: letters, stored as text items whose spacing is the Y of their point, and
 * digits, stored as polylines whose spacing is the X. Run sets up the block from the traits
 * library's defaults or from its own axes, runs the dialog, and on OK saves the axes as the kind's
 * defaults and writes the chosen positions and flags into block params 11 to 15. Each family's
 * list view is edited through two edit controls laid over the selected row. The exact spacing of
 * each row lives in m_spacings, reached through the row's item data, while the cell shows it
 * rounded. OnOK checks every spacing and their running sums before StoreControls rebuilds the
 * block's points and items from the rows.
 */
#include "axisarray.h"

#include <algorithm>
#include <cfloat>

#include "dialogs/numedit.h"
#include "format.h"
#include "framework/quoting.h"
#include "traits/TraitsLibrary.h"
#include "traits/sylvor.h"

using GEOTYPE_DEFINITION::GeoPointRefMap;
using GEOTYPE_DEFINITION::IGeoBlock;
using GEOTYPE_DEFINITION::IGeoItem;
using GEOTYPE_DEFINITION::IGeoItemCollection;
using GEOTYPE_DEFINITION::IGeoPoint;
using GEOTYPE_DEFINITION::TGeoBlock;
using GEOTYPE_DEFINITION::TGeoPoint;

namespace {

// Block types of the two kinds; they are also the item data of the type list, so SelectedType and
// SelectType map between list entries and block types.
constexpr DWORD kOrthogonal = 801;
constexpr DWORD kPolar = 802;
// Family indexes into m_axes, the inner dimension of kPositions and kPositionListIds.
constexpr int kLetters = 0;
constexpr int kDigits = 1;

// One entry of a position list: the text shown, and the code kept as the entry's item data and in
// block param 11 (letters) or 12 (digits).
struct Position {
  const char* text;
  DWORD code;
};
// Where each family carries its bubbles, per kind: [polar][family].
const std::vector<Position> kPositions[2][2] = {
    {{{"Скрыть", 1000}, {"С двух сторон", 2000}, {"Слева", 6000}, {"Справа", 7000}},
     {{"Скрыть", 10}, {"С двух сторон", 30}, {"Вверх", 40}, {"Вниз", 50}}},
    {{{"Скрыть", 1000}, {"С двух сторон", 2000}, {"Стартовый", 3000}, {"Конечный", 4000}},
     {{"Скрыть", 10}, {"Показать", 20}}},
};
// Ids of the letter and digit position lists, indexed by family.
const int kPositionListIds[2] = {12089, 12091};

// The shortest text that reads back as the same number.
CString ExactText(double value) {
  // Tries 15, 16 and 17 significant digits and stops at the first text that parses back equal; 0.1
  // stops at 15 as "0.1". A NaN never compares equal, so it keeps the 17-digit text.
  CString text;
  for (int precision = 15; precision <= 17; ++precision) {
    text.Format("%.*g", precision, value);
    if (kvx::Atof(text) == value) break;
  }
  return text;
}

// Goes through int64_t to drop the fraction before narrowing: 2000.0 gives 2000, and -1.0 wraps to
// 4294967295, which the range test in SelectPositions then skips.
DWORD TruncatedCode(double value) { return static_cast<DWORD>(static_cast<int64_t>(value)); }

}  // namespace

// ---------------------------------------------------------------------------
// CFxAxisPreview

BEGIN_MESSAGE_MAP(CFxAxisPreview, CStatic)
  ON_WM_PAINT()
END_MESSAGE_MAP()

void CFxAxisPreview::OnPaint() {
  // The paint DC is made before any early return, so the update region is validated even when
  // nothing is drawn.
  CPaintDC dc(this);
  // Only the two kinds of the type list have a picture.
  if (m_mode != kOrthogonal && m_mode != kPolar) return;
  // The bitmap is reloaded on every paint because the kind can change between paints; the old one
  // is released first so the object can take the new one. A failed load leaves the control
  // unpainted.
  m_bitmap.DeleteObject();
  if (!m_bitmap.LoadBitmap(m_mode == kOrthogonal ? 12062 : 12061)) return;
  CBrush brush;
  brush.CreatePatternBrush(&m_bitmap);
  CBrush* old = dc.SelectObject(&brush);
  // The control's window rectangle, in its own client coordinates, is filled with the bitmap as a
  // pattern brush.
  CRect area;
  GetWindowRect(&area);
  ScreenToClient(&area);
  dc.Rectangle(&area);
  // The previous brush is put back before the local brush is destroyed at the end of the scope.
  dc.SelectObject(old);
}

// ---------------------------------------------------------------------------
// CDlgAxisArray

BEGIN_MESSAGE_MAP(CDlgAxisArray, CSymbolDialog)
  ON_CBN_SELENDOK(12013, &CDlgAxisArray::OnTypeChosen)
  ON_CBN_SELENDOK(12089, &CDlgAxisArray::OnLetterPositionChosen)
  ON_CBN_SELENDOK(12091, &CDlgAxisArray::OnDigitPositionChosen)
  ON_BN_CLICKED(12081, &CDlgAxisArray::OnPointByCoordinates)
  ON_BN_CLICKED(12080, &CDlgAxisArray::OnAngleByValue)
  ON_CONTROL_RANGE(BN_CLICKED, 12094, 12095, &CDlgAxisArray::OnDimensionBox)
  ON_CONTROL_RANGE(BN_CLICKED, 12069, 12072, &CDlgAxisArray::OnAxisButton)
  ON_BN_CLICKED(12085, &CDlgAxisArray::OnScale)
  ON_BN_CLICKED(12084, &CDlgAxisArray::OnProperties)
  ON_NOTIFY_RANGE(LVN_ITEMCHANGING, 12066, 12067, &CDlgAxisArray::OnRowChanging)
  ON_NOTIFY_RANGE(NM_SETFOCUS, 12066, 12067, &CDlgAxisArray::OnListFocus)
  ON_NOTIFY_RANGE(LVN_BEGINSCROLL, 12066, 12067, &CDlgAxisArray::OnListScrollOrDelete)
  ON_NOTIFY_RANGE(LVN_ENDSCROLL, 12066, 12067, &CDlgAxisArray::OnListScrollOrDelete)
  ON_NOTIFY_RANGE(LVN_DELETEITEM, 12066, 12067, &CDlgAxisArray::OnListScrollOrDelete)
  // The four editors are the only edit fields among these ids.
  ON_CONTROL_RANGE(EN_UPDATE, 12086, 12097, &CDlgAxisArray::OnEditorUpdate)
  ON_CONTROL_RANGE(EN_KILLFOCUS, 12086, 12097, &CDlgAxisArray::OnEditorKillFocus)
END_MESSAGE_MAP()

CDlgAxisArray::CDlgAxisArray(CWnd* parent) : CSymbolDialog(12060, parent, {12002, 12085, 12084}) {
  // ListOf finds a family by any of these ids; newName numbers new rows in AddRow, so letters get
  // "А1", "А2" and digits "1", "2".
  AxisList& letters = m_axes[kLetters];
  letters.listId = 12066, letters.addId = 12069, letters.deleteId = 12070;
  letters.nameId = 12086, letters.spacingId = 12093;
  letters.itemKind = GEOTYPE_DEFINITION::GEO_ITEM_TEXT, letters.newName = "А%d";
  AxisList& digits = m_axes[kDigits];
  digits.listId = 12067, digits.addId = 12071, digits.deleteId = 12072;
  digits.nameId = 12096, digits.spacingId = 12097;
  digits.itemKind = GEOTYPE_DEFINITION::GEO_ITEM_POLYLINE, digits.newName = "%d";
}

int CDlgAxisArray::Run(GEOSPACE::IDrawingSpace* space, IGeoBlock* block) {
  // Answers 3 without showing the dialog when either pointer is missing.
  if (space == nullptr || block == nullptr) return 3;
  m_space = space;
  m_block = block;
  // An existing grid keeps the as-primitives state it holds: a grid in the
  // drawing never holds it, and with it a confirmed edit would lose the grid.
  if (block->IsFixed()) m_asPrimitives = block->GetParam(15) > 0.0 ? 1 : 0;
  // A block without items is a new grid: it starts as an orthogonal grid with its kind's stored
  // default axes.
  if (block->GetItemCollection()->IsEmpty()) {
    block->SetType(kOrthogonal);
    block->SetSubtype(0);
    // Without its defaults (the traits library has said why) no grid is made.
    if (!LoadTypeDefaults(block, kOrthogonal)) return IDCANCEL;
    LoadDefaultAxes(kOrthogonal);
  } else {
    // An existing grid keeps its axes; the kind's stored defaults are read only so that OK can
    // save against them.
    ReadStoredAxes(block->GetType());
  }
  // Taken after a new grid was set orthogonal; OnTypeChosen compares the chosen kind against it to
  // set m_switched.
  m_ownType = block->GetType();
  // The lists hold at most kMaxAxesPerFamily rows each, as AddRow enforces, so a block with more
  // is refused before the dialog opens.
  if (TooManyAxes(block)) {
    AfxMessageBox(kvx::Format(kTooManyAxesFormat, kMaxAxesPerFamily).c_str(), MB_ICONEXCLAMATION);
    // Both pointers are cleared on every exit so nothing keeps the caller's block past this call.
    m_space = nullptr;
    m_block = nullptr;
    return IDCANCEL;
  }
  INT_PTR result = RunModal(space, block);
  if (result == IDOK) {
    // The axes replace the kind's defaults while they are as the dialog read
    // them; ones it could not read (it said why) it replaces whatever they are.
    if (m_storedAxes != nullptr)
      TraitsLibrary().SaveShownDefaultAxes(block, m_storedAxes.get());
    else
      TraitsLibrary().SaveDefaultAxes(block);
    // An existing grid of its own kind keeps its own sizes and traits.
    if (TakesKindDefaults()) TraitsLibrary().LoadDefaults(block);
    if (!m_layerName.IsEmpty()) block->GetTraits()->SetLayerName(m_layerName);
    // These writes come after LoadDefaults, so the dialog's choices are what the block keeps;
    // SelectPositions, LoadControls and the start of Run read them back at the next edit.
    block->SetParam(11, static_cast<double>(m_letterPosition));
    block->SetParam(12, static_cast<double>(m_digitPosition));
    block->SetParam(13, m_dimensionChain);
    block->SetParam(14, m_overallDimension);
    block->SetParam(15, m_asPrimitives != 0 ? 1.0 : 0.0);
  }
  m_space = nullptr;
  m_block = nullptr;
  return static_cast<int>(result);
}

// One pass over the items counts each family by item kind; items of any other kind are not
// counted.
bool CDlgAxisArray::TooManyAxes(IGeoBlock* block) const {
  int count[2] = {0, 0};
  IGeoItemCollection* items = block->GetItemCollection();
  for (POSITION pos = items->GetStartPosition(); pos != items->GetEndPosition();) {
    DWORD key = 0;
    IGeoItem* item = nullptr;
    items->GetNextAssoc(pos, key, item);
    if (item->GetType() == m_axes[kLetters].itemKind) ++count[kLetters];
    if (item->GetType() == m_axes[kDigits].itemKind) ++count[kDigits];
  }
  return count[kLetters] > kMaxAxesPerFamily || count[kDigits] > kMaxAxesPerFamily;
}

// The block's axes and points are emptied, then replaced by the kind's stored defaults; when those
// cannot be read the block is left with no axes.
void CDlgAxisArray::LoadDefaultAxes(DWORD type) {
  if (m_block->GetType() != type) m_block->SetType(type);
  m_block->GetItemCollection()->RemoveAll();
  m_block->GetPointsBlock()->RemoveAll();
  ReadStoredAxes(type);
  if (m_storedAxes != nullptr) {
    m_block->GetPointsBlock()->CopyFrom(m_storedAxes->GetPointsBlock());
    m_block->SetItems(m_storedAxes->GetItemCollection());
  }
  // Origin point 1 with input type 2; LoadControls treats only type 1 as given, so the origin
  // shows unchecked at 0.000, 0.000.
  m_block->GetScopePointBlock()->AddScopePoint(1, 1, 2, 0.0, 0.0, 0.0, 0, 0, 0, 0);
}

void CDlgAxisArray::ReadStoredAxes(DWORD type) {
  // m_storedAxes is null after a failed load; Run and LoadDefaultAxes test that to choose what to
  // save or copy.
  m_storedAxes = std::make_unique<TGeoBlock>();
  m_storedAxes->SetType(type);
  if (!TraitsLibrary().LoadDefaultAxes(static_cast<int>(type), m_storedAxes.get())) m_storedAxes.reset();
}

void CDlgAxisArray::DoDataExchange(CDataExchange* dx) {
  CSymbolDialog::DoDataExchange(dx);
  DDX_Control(dx, 12013, m_types);
  for (AxisList& axes : m_axes) {
    DDX_Control(dx, axes.listId, axes.list);
    DDX_Control(dx, axes.nameId, axes.name);
    DDX_Control(dx, axes.spacingId, axes.spacing);
  }
  for (int family : {kLetters, kDigits}) DDX_Control(dx, kPositionListIds[family], m_positions[family]);
  DDX_Control(dx, 12074, m_preview);
  DDX_Control(dx, 12081, m_pointCheck);
  DDX_Control(dx, 12080, m_angleCheck);
  DDX_Control(dx, 12094, m_chainCheck);
  DDX_Control(dx, 12095, m_overallCheck);
  DDX_Control(dx, 12079, m_x);
  DDX_Control(dx, 12078, m_y);
  DDX_Control(dx, 12077, m_angle);
  DDX_Check(dx, 12115, m_asPrimitives);
  DDV_NumEdit(dx, 12079, m_x);
  DDV_NumEdit(dx, 12078, m_y);
  DDV_NumEdit(dx, 12077, m_angle);
}

BOOL CDlgAxisArray::OnInitDialog() {
  CSymbolDialog::OnInitDialog();
  SetPropertiesIcon();
  for (AxisList& axes : m_axes) {
    // -1 marks that no row is being edited until a row is selected.
    axes.current = -1;
    axes.list.SetExtendedStyle(LVS_EX_FULLROWSELECT | LVS_EX_GRIDLINES | LVS_EX_ONECLICKACTIVATE);
  }
  CreateHints({{12069, "Добавить буквенную ось"},
               {12070, "Удалить буквенную ось"},
               {12071, "Добавить цифровую ось"},
               {12072, "Удалить цифровую ось"},
               {12084, "Параметры объекта"},
               {12085, "Коэффициент масштабирования объекта"}});
  // Index 0 is orthogonal and index 1 polar; FillPositionLists relies on index 1 meaning polar.
  InsertComboItem(m_types, 0, "Массив ортогональных осей", kOrthogonal);
  InsertComboItem(m_types, 1, "Массив полярных осей", kPolar);
  m_types.SetCurSel(0);
  for (AxisList& axes : m_axes) {
    CRect client;
    axes.list.GetClientRect(&client);
    // Each column takes half the client width; BeginRowEdit lays the two editors over these
    // halves.
    axes.list.InsertColumn(0, "Обозначение", LVCFMT_CENTER, client.Width() / 2);
    axes.list.InsertColumn(1, "Шаг", LVCFMT_CENTER, client.Width() / 2);
  }
  FillLayers();
  // A new grid takes the traits defaults before the controls read the block; an existing grid
  // keeps its own.
  if (!m_block->IsFixed()) TraitsLibrary().LoadDefaults(m_block);
  ShowLayerName();
  LoadControls(m_block);
  // The position lists depend on the selected kind, so they are filled after LoadControls has
  // selected it, and only then selected from the block.
  FillPositionLists();
  SelectPositions(m_block);
  m_preview.SetKind(SelectedType());
  return TRUE;
}

DWORD CDlgAxisArray::SelectedType() const {
  const int selected = m_types.GetCurSel();
  // Answers 0 when nothing is selected, which OnTypeChosen ignores.
  return selected >= 0 ? static_cast<DWORD>(m_types.GetItemData(selected)) : 0;
}

// True for a new grid, or for an existing one whose kind was switched in this dialog.
bool CDlgAxisArray::TakesKindDefaults() const { return !m_block->IsFixed() || m_switched; }

void CDlgAxisArray::ReadNumberFormat() { m_decimals = ReadDecimals("Roundz"); }

CString CDlgAxisArray::FormatNumber(double value) const { return FormatWithDecimals(value, m_decimals); }

void CDlgAxisArray::LoadControls(IGeoBlock* block) {
  ReadNumberFormat();
  // The lists are emptied even for a null or empty block.
  for (AxisList& axes : m_axes) axes.list.DeleteAllItems();
  if (block == nullptr || block->IsEmpty()) return;

  IGeoItemCollection* items = block->GetItemCollection();
  for (POSITION pos = items->GetStartPosition(); pos != items->GetEndPosition();) {
    DWORD key = 0;
    IGeoItem* item = nullptr;
    items->GetNextAssoc(pos, key, item);
    const bool letter = item->GetType() == m_axes[kLetters].itemKind;
    if (!letter && item->GetType() != m_axes[kDigits].itemKind) continue;
    TGeoPoint point;
    // Point ref 1 of the item holds its spacing: Y for a letter, X for a digit, as StoreControls
    // writes them.
    block->GetPointsBlock()->GetPointCopy(GEOTYPE_DEFINITION::LookupPointRef(item->GetPointRefs(), 1), &point);
    const double spacing = letter ? point.GetY() : point.GetX();
    // The row goes in at the item's id, clamped to the row count by InsertRow; an id past the end
    // appends.
    InsertRow(m_axes[letter ? kLetters : kDigits], static_cast<int>(item->GetId()), item->GetText(),
              FormatNumber(spacing), spacing);
  }
  SelectType(block->GetType());

  auto* scope = block->GetScopePointBlock();
  // The origin fields change only when the block has scope points; a given origin shows its
  // coordinates in enabled fields, otherwise "0.000" in disabled ones.
  if (!scope->IsEmpty()) {
    IGeoPoint* origin = scope->GetScopePoint(1);
    const bool given = origin != nullptr && origin->GetInputType() == 1;
    m_pointCheck.SetCheck(given ? BST_CHECKED : BST_UNCHECKED);
    m_x.SetWindowText(given ? FormatNumber(origin->GetX()) : CString("0.000"));
    m_y.SetWindowText(given ? FormatNumber(origin->GetY()) : CString("0.000"));
    m_x.EnableWindow(given);
    m_y.EnableWindow(given);
  }
  m_angle.SetWindowText(FormatNumber(block->GetAngle()));
  m_chainCheck.SetCheck(block->GetParam(13) > 0.0 ? BST_CHECKED : BST_UNCHECKED);
  m_overallCheck.SetCheck(block->GetParam(14) > 0.0 ? BST_CHECKED : BST_UNCHECKED);
  // An existing grid keeps its origin and layer: their controls are disabled.
  if (block->IsFixed()) {
    for (CWnd* control : std::initializer_list<CWnd*>{&m_pointCheck, &m_x, &m_y, &m_layers})
      control->EnableWindow(FALSE);
  } else {
    TakeDefaultScale();
  }
  ShowScaleCaption();
}

void CDlgAxisArray::SelectType(DWORD type) { SelectByItemData(m_types, type); }

void CDlgAxisArray::FillPositionLists() {
  const int kind = m_types.GetCurSel();
  for (int family : {kLetters, kDigits}) {
    CComboBoxEx& list = m_positions[family];
    list.ResetContent();
    // With no kind selected both lists stay empty.
    if (kind < 0) continue;
    int index = 0;
    // Polar letters, for example, get Скрыть, С двух сторон, Стартовый, Конечный, with codes 1000
    // to 4000.
    for (const Position& p : kPositions[kind == 1 ? 1 : 0][family]) InsertComboItem(list, index++, p.text, p.code);
  }
}

void CDlgAxisArray::SelectPositions(IGeoBlock* block) {
  // The members keep the block's codes whether or not a list shows them, and Run writes them back
  // unless the user picks another entry.
  m_letterPosition = TruncatedCode(block->GetParam(11));
  m_digitPosition = TruncatedCode(block->GetParam(12));
  const struct {
    DWORD code, low, high;
  } families[2] = {{m_letterPosition, 1000, 7000}, {m_digitPosition, 10, 50}};
  for (int family : {kLetters, kDigits}) {
    const auto& f = families[family];
    // Codes outside the family's overall range (1000 to 7000 or 10 to 50) leave the list's
    // selection as it is; inside it the first entry is selected before the matching code is looked
    // up.
    if (f.code < f.low || f.code > f.high) continue;
    m_positions[family].SetCurSel(0);
    SelectByItemData(m_positions[family], f.code);
  }
}

void CDlgAxisArray::OnTypeChosen() {
  const DWORD type = SelectedType();
  if (type == 0) return;
  // The preview picks its bitmap from the kind and is repainted through the all-children redraw.
  m_block->SetType(type);
  m_preview.SetKind(type);
  RedrawWindow(nullptr, nullptr, RDW_INVALIDATE | RDW_ERASE | RDW_UPDATENOW | RDW_ALLCHILDREN);
  // The rows shown are replaced by the new kind's stored defaults, so edits made before the switch
  // are lost.
  LoadDefaultAxes(type);
  // The grid takes the defaults of its new kind, as a new grid does at the
  // start. An existing grid switched back to its own kind has lost its own
  // axes on the way, and takes its kind's defaults too.
  if (type != m_ownType) m_switched = true;
  if (TakesKindDefaults()) TraitsLibrary().LoadDefaults(m_block);
  // The controls and position lists are rebuilt from the block as it now is.
  LoadControls(m_block);
  FillPositionLists();
  SelectPositions(m_block);
}

void CDlgAxisArray::OnLetterPositionChosen() {
  const int selected = m_positions[kLetters].GetCurSel();
  // The entry's item data is its position code.
  if (selected >= 0) m_letterPosition = static_cast<DWORD>(m_positions[kLetters].GetItemData(selected));
}

void CDlgAxisArray::OnDigitPositionChosen() {
  const int selected = m_positions[kDigits].GetCurSel();
  if (selected >= 0) m_digitPosition = static_cast<DWORD>(m_positions[kDigits].GetItemData(selected));
}

void CDlgAxisArray::OnPointByCoordinates() {
  const bool given = m_pointCheck.GetCheck() == BST_CHECKED;
  m_x.EnableWindow(given);
  m_y.EnableWindow(given);
}

void CDlgAxisArray::OnAngleByValue() { m_angle.EnableWindow(m_angleCheck.GetCheck() == BST_CHECKED); }

void CDlgAxisArray::OnDimensionBox(UINT id) {
  // Sets the member of the box clicked; StoreControls reads both boxes again on OK.
  CButton& box = id == 12094 ? m_chainCheck : m_overallCheck;
  (id == 12094 ? m_dimensionChain : m_overallDimension) = box.GetCheck() == BST_CHECKED ? 1.0 : 0.0;
}

void CDlgAxisArray::OnOK() {
  // The fields are checked before anything of the block changes, and before
  // the axes become the kind's defaults.
  if (!UpdateData(TRUE) || !SpacingsInRange()) return;
  // Runs only after every check passed, so a refused OK leaves the block untouched.
  StoreControls();
  EndDialog(IDOK);
}

bool CDlgAxisArray::SpacingsInRange() {
  // A spacing read from a drawing or typed: one not finite, or spacings whose
  // sum runs past the range, would draw the grid at infinity, make the
  // drawing unsaveable and, stored as the defaults, every later grid too.
  const double lower = -FLT_MAX, upper = FLT_MAX;
  // The bounds are ±FLT_MAX; each test is written as a negated range, so a NaN fails it too.
  // Spacings 3e38 and 3e38 each pass, but their sum 6e38 does not, and the box names the second
  // axis.
  for (AxisList& axes : m_axes) {
    double sum = 0.0;
    for (int row = 0; row < axes.list.GetItemCount(); ++row) {
      const double spacing = RowSpacing(axes, row);
      sum += spacing;
      CString message;
      if (!(spacing >= lower && spacing <= upper))
        message.Format("Ось «%s», шаг %s: %s", kvx::EscapedValue(axes.list.GetItemText(row, 0).str()).c_str(),
                       ExactText(spacing).GetString(),
                       NumberMessage(1, lower, upper).GetString());
      else if (!(sum >= lower && sum <= upper))
        message.Format("Сумма шагов до оси «%s» (%s) выходит за пределы от %.7g до %.7g.",
                       kvx::EscapedValue(axes.list.GetItemText(row, 0).str()).c_str(), ExactText(sum).GetString(), lower,
                       upper);
      // The first failing row ends the check with a single box.
      if (message.IsEmpty()) continue;
      AfxMessageBox(message, MB_ICONEXCLAMATION);
      return false;
    }
  }
  return true;
}

void CDlgAxisArray::StoreControls() {
  CString text;
  const bool given = m_pointCheck.GetCheck() == BST_CHECKED;
  double x = 0.0, y = 0.0;
  if (given) {
    m_x.GetWindowText(text);
    x = kvx::Atof(text);
    m_y.GetWindowText(text);
    y = kvx::Atof(text);
  }
  // Input type 1 when the origin is given by coordinates, 2 otherwise, which is what LoadControls
  // reads back.
  m_block->GetScopePointBlock()->AddScopePoint(1, 1, given ? 1 : 2, x, y, 0.0, 0, 0, 0, 0);

  // With both lists empty, the block's items and points are left as they were.
  if (m_axes[kLetters].list.GetItemCount() > 0 || m_axes[kDigits].list.GetItemCount() > 0) {
    kvx::GuardedCall([&] {
      // Points and items are rebuilt from the rows: letters first, ids counted from 1 across both
      // families. Two letters and one digit give ids 1, 2 and 3; on reopening, the digit's id 3 is
      // clamped to row 0 of its empty list.
      m_block->GetPointsBlock()->RemoveAll();
      m_block->GetItemCollection()->RemoveAll();
      GeoPointRefMap refs;
      DWORD id = 0;
      for (AxisList& axes : m_axes) {
        const bool letter = &axes == &m_axes[kLetters];
        for (int row = 0; row < axes.list.GetItemCount(); ++row) {
          const double spacing = RowSpacing(axes, row);
          const DWORD point =
              m_block->GetPointsBlock()->AddPoint(0, 0, letter ? 0.0 : spacing, letter ? spacing : 0.0, 0.0);
          refs.RemoveAll();
          refs.SetAt(1, point);
          m_block->AddItem(axes.itemKind, ++id, &refs, axes.list.GetItemText(row, 0), 0);
        }
      }
    });
  }

  // The angle is taken only when its box is checked; IntValue2 records whether it was.
  if (m_angleCheck.GetCheck() == BST_CHECKED) {
    m_angle.GetWindowText(text);
    m_block->SetAngle(kvx::Atof(text));
    m_block->SetIntValue2(1);
  } else {
    m_block->SetIntValue2(0);
  }
  // Reread from the boxes so the params Run writes match their final state.
  m_dimensionChain = m_chainCheck.GetCheck() == BST_CHECKED ? 1.0 : 0.0;
  m_overallDimension = m_overallCheck.GetCheck() == BST_CHECKED ? 1.0 : 0.0;
}

// ---------------------------------------------------------------------------
// The axis lists and their in-place editors

CDlgAxisArray::AxisList* CDlgAxisArray::ListOf(UINT id) {
  // Any of a family's five ids maps to that family; any other id gives null, which the range
  // handlers ignore.
  for (AxisList& axes : m_axes)
    if (static_cast<UINT>(axes.listId) == id || static_cast<UINT>(axes.nameId) == id ||
        static_cast<UINT>(axes.spacingId) == id || static_cast<UINT>(axes.addId) == id ||
        static_cast<UINT>(axes.deleteId) == id)
      return &axes;
  return nullptr;
}

void CDlgAxisArray::InsertRow(AxisList& axes, int index, const CString& name, const CString& cell, double spacing) {
  // An index past the end is clamped to the row count, so the row is appended.
  const int row = axes.list.InsertItem(std::min(index, axes.list.GetItemCount()), name);
  axes.list.SetItemText(row, 1, cell);
  // The cell keeps the rounded text while the exact value goes to m_spacings.
  SetRowSpacing(axes, row, spacing);
}

double CDlgAxisArray::RowSpacing(const AxisList& axes, int row) const {
  // Item data is a 1-based index into m_spacings: data 3 reads m_spacings[2]; 0 or out of range
  // falls back to parsing the cell text.
  const size_t held = static_cast<size_t>(axes.list.GetItemData(row));
  if (held >= 1 && held <= m_spacings.size()) return m_spacings[held - 1];
  return kvx::Atof(axes.list.GetItemText(row, 1));
}

void CDlgAxisArray::SetRowSpacing(AxisList& axes, int row, double spacing) {
  const size_t held = static_cast<size_t>(axes.list.GetItemData(row));
  // A row that already has a slot reuses it; otherwise the value is appended and the row's data
  // becomes the new size.
  if (held >= 1 && held <= m_spacings.size()) {
    m_spacings[held - 1] = spacing;
    return;
  }
  // Slots are never removed: DeleteRow leaves a deleted row's value in m_spacings.
  m_spacings.push_back(spacing);
  axes.list.SetItemData(row, static_cast<DWORD_PTR>(m_spacings.size()));
}

void CDlgAxisArray::OnRowChanging(UINT id, NMHDR* hdr, LRESULT* result) {
  *result = 0;
  // A zero result lets the state change go ahead.
  AxisList* axes = ListOf(id);
  auto* change = reinterpret_cast<NMLISTVIEW*>(hdr);
  // Only a row becoming exactly selected and focused is taken for editing.
  if (axes != nullptr && (change->uChanged & LVIF_STATE) && change->uNewState == (LVIS_SELECTED | LVIS_FOCUSED))
    BeginRowEdit(*axes, change);
}

void CDlgAxisArray::BeginRowEdit(AxisList& axes, const NMLISTVIEW* change) {
  // The editors become children of the list, so GetItemRect's coordinates place them directly over
  // the row.
  axes.name.SetParent(&axes.list);
  axes.spacing.SetParent(&axes.list);
  axes.current = change->iItem;
  CRect row, list;
  axes.list.GetItemRect(axes.current, &row, LVIR_BOUNDS);
  axes.list.GetWindowRect(&list);
  // Each editor is half the list's window wide and two pixels taller than the row; the name starts
  // at the row's left, the spacing ends at its right.
  const int w = list.Width() / 2;
  const int h = row.Height() + 2;
  axes.name.SetWindowText(axes.list.GetItemText(axes.current, 0));
  axes.name.SetWindowPos(nullptr, row.left, row.top, w, h, SWP_NOZORDER | SWP_SHOWWINDOW);
  // The editor starts from the spacing the row holds, not its rounded cell.
  axes.spacing.SetWindowText(ExactText(RowSpacing(axes, axes.current)));
  axes.spacing.SetWindowPos(nullptr, row.right - w, row.top, w, h, SWP_NOZORDER | SWP_SHOWWINDOW | SWP_NOACTIVATE);
  // Activation and focus messages are sent only when the name editor did take the focus.
  if (axes.name.SetFocus() != nullptr) {
    SendMessage(WM_KILLFOCUS, 0, 0);
    axes.spacing.SendMessage(WM_ACTIVATE, WA_INACTIVE, 0);
    axes.name.SendMessage(WM_ACTIVATE, WA_CLICKACTIVE, 0);
    axes.name.SetActiveWindow();
  }
}

void CDlgAxisArray::OnEditorUpdate(UINT id) {
  AxisList* axes = ListOf(id);
  if (axes == nullptr) return;
  const int row = axes->current;
  const bool valid = row >= 0 && row < axes->list.GetItemCount();
  CString text;
  // A name edit updates the cell only while its editor is shown over a row that still exists.
  if (static_cast<UINT>(axes->nameId) == id) {
    axes->name.GetWindowText(text);
    if (axes->name.IsWindowVisible() && valid) axes->list.SetItemText(row, 0, text);
    return;
  }
  // The decimals are read again on each change, so the cell follows the current setting.
  ReadNumberFormat();
  axes->spacing.GetWindowText(text);
  // The row keeps the number typed; its cell shows it rounded.
  const double spacing = text.IsEmpty() ? 0.0 : kvx::Atof(text);
  if (!valid) return;
  axes->list.SetItemText(row, 1, FormatNumber(spacing));
  SetRowSpacing(*axes, row, spacing);
}

void CDlgAxisArray::HideRowEditors(AxisList& axes, bool focusTest, bool redraw) {
  for (CEdit* editor : std::initializer_list<CEdit*>{&axes.name, &axes.spacing})
    if (editor->IsWindowVisible() && (!focusTest || ::GetFocus() == nullptr)) editor->ShowWindow(SW_HIDE);
  if (redraw) axes.list.RedrawWindow(nullptr, nullptr, RDW_INVALIDATE | RDW_ERASE | RDW_UPDATENOW);
}

void CDlgAxisArray::OnEditorKillFocus(UINT id) {
  if (AxisList* axes = ListOf(id)) HideRowEditors(*axes, true, true);
}

void CDlgAxisArray::OnListFocus(UINT id, NMHDR*, LRESULT* result) {
  *result = 0;
  if (AxisList* axes = ListOf(id)) HideRowEditors(*axes, true, false);
}

void CDlgAxisArray::OnListScrollOrDelete(UINT id, NMHDR*, LRESULT* result) {
  *result = 0;
  // Scrolling or deleting moves rows from under the editors, so the editors are hidden without the
  // focus test.
  if (AxisList* axes = ListOf(id)) HideRowEditors(*axes, false, true);
}

void CDlgAxisArray::OnAxisButton(UINT id) {
  AxisList* axes = ListOf(id);
  if (axes == nullptr) return;
  // The add id adds a row; any other id of the family deletes.
  if (static_cast<UINT>(axes->addId) == id)
    AddRow(*axes);
  else
    DeleteRow(*axes);
}

void CDlgAxisArray::AddRow(AxisList& axes) {
  const int n = axes.list.GetItemCount();
  // The same limit that makes Run refuse a block with too many axes.
  if (n >= kMaxAxesPerFamily) {
    AfxMessageBox(kvx::Format("В ряду не может быть больше %d осей.", kMaxAxesPerFamily).c_str(), MB_ICONEXCLAMATION);
    return;
  }
  CString name;
  // Numbered from the row count: with two letter rows the new one is "А3", with the second row's
  // cell and exact spacing; an empty list gives an empty cell and spacing 0.
  name.Format(axes.newName, n + 1);
  // The new axis takes the spacing of the last one.
  const CString cell = n > 0 ? axes.list.GetItemText(n - 1, 1) : CString();
  InsertRow(axes, n, name, cell, n > 0 ? RowSpacing(axes, n - 1) : 0.0);
}

void CDlgAxisArray::DeleteRow(AxisList& axes) {
  // Deletes the row last taken for editing; current is not changed, so a second click deletes the
  // row that moved into its place, and past the end nothing happens.
  if (axes.current >= 0 && axes.current < axes.list.GetItemCount()) axes.list.DeleteItem(axes.current);
}
