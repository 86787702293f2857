/*
 * Fills the layer combo box from a drawing's layer table and carries the name the user picks or
 * types, at the end of an edit or on a confirmed selection, into whatever Fill named: a target
 * string or a block's traits. Each Fill clears the other destination, so TakeText writes to one at
 * most. A name the drawing already holds passes the checks. Any other name goes through the rule
 * for typed names, and the DDV wrappers turn a refusal into a failed exchange.
 */
#include "dialogs/layers.h"

#include "framework/quoting.h"
#include "host/database/symbolname.h"

int InsertComboItem(CComboBoxEx& combo, int index, const char* text, LPARAM data, int image, int indent) {
  COMBOBOXEXITEM item{};
  item.mask = CBEIF_TEXT | CBEIF_LPARAM | CBEIF_INDENT;
  item.iIndent = indent;
  item.iItem = index;
  item.pszText = const_cast<char*>(text);
  item.lParam = data;
  // The selected image is set too, so the entry looks the same when chosen; with no image given,
  // the item carries no image fields.
  if (image >= 0) {
    item.mask |= CBEIF_IMAGE | CBEIF_SELECTEDIMAGE;
    item.iImage = item.iSelectedImage = image;
  }
  return combo.InsertItem(&item);
}

BEGIN_MESSAGE_MAP(CComboLayers, CComboBoxEx)
  ON_NOTIFY_REFLECT_EX(CBEN_ENDEDIT, &CComboLayers::OnEndEdit)
  ON_CONTROL_REFLECT(CBN_SELENDOK, &CComboLayers::OnSelEndOk)
END_MESSAGE_MAP()

std::vector<CString> CComboLayers::ListLayers(GEOSPACE::IDrawingSpace* space) {
  std::vector<CString> names;
  // A null space lists nothing and leaves the entries as they were.
  if (space == nullptr) return names;
  kvx::GuardedCall([&] {
    if (!ReadTableNames<ZcDbLayerTable>(space->GetDatabase(), names))
      ::MessageBox(nullptr, "Ошибка при считывании слоев", "Системное окружение", MB_ICONERROR);
    // When nothing was read, the old entries stay. Otherwise they are replaced in table order,
    // even after a failed read, with the names read up to that point.
    if (names.empty()) return;
    if (GetCount() > 0) ResetContent();
    for (size_t i = 0; i < names.size(); ++i) InsertComboItem(*this, static_cast<int>(i), names[i]);
  });
  return names;
}

void CComboLayers::Fill(GEOSPACE::IDrawingSpace* space, CString* target) {
  m_target = target;
  m_block = nullptr;
  std::vector<CString> names = ListLayers(space);
  if (!names.empty()) SetWindowText(names.front());
}

void CComboLayers::Fill(GEOTYPE_DEFINITION::IGeoBlock* block, GEOSPACE::IDrawingSpace* space) {
  m_target = nullptr;
  m_block = block;
  ListLayers(space);
  const CString layer = block != nullptr ? block->GetTraits()->GetLayerName() : CString();
  if (layer.IsEmpty()) {
    if (GetCount() > 0) SetCurSel(0);
    return;
  }
  // Layer names compare without regard to letter case, as the drawing's do.
  int index = FindStringExact(-1, layer);
  // A layer the drawing lacks is appended after the listed ones: with three layers listed, it gets
  // index 3.
  if (index < 0) {
    index = GetCount();
    InsertComboItem(*this, index, layer);
  }
  SetCurSel(index);
}

// Either destination may be null; with both null, nothing is written.
void CComboLayers::TakeText() {
  if (m_target != nullptr) GetWindowText(*m_target);
  if (m_block != nullptr) {
    CString text;
    GetWindowText(text);
    m_block->GetTraits()->SetLayerName(text);
  }
}

BOOL CComboLayers::OnEndEdit(NMHDR*, LRESULT* result) {
  TakeText();
  *result = 0;
  // Returning FALSE lets the parent receive CBEN_ENDEDIT as well.
  return FALSE;
}

void CComboLayers::OnSelEndOk() { TakeText(); }

bool CheckNewLayerName(const CString& name) {
  if (name.IsEmpty() || zcdbIsValidSymbolName(name)) return true;
  CString characters;
  // Each forbidden character gets a blank in front of it, so the message lists them one by one.
  for (const char* c = kZcdbForbiddenNameChars; *c != '\0'; ++c) {
    characters += ' ';
    characters += *c;
  }
  CString text;
  text.Format(
      "Недопустимое имя слоя %s.\nИмя слоя не может содержать символы%s и управляющие символы, звёздочку "
      "(*) не на первом месте, начинаться или кончаться пробелом и быть длиннее %u байт.",
      kvx::QuotedValue(name.str()).c_str(), characters.GetString(), kZcdbMaxNameBytes);
  AfxMessageBox(text, MB_ICONEXCLAMATION);
  return false;
}

bool CheckLayerName(const CString& name, GEOSPACE::IDrawingSpace* space) {
  if (name.IsEmpty()) return true;
  ZcDbDatabase* drawing = space != nullptr ? space->GetDatabase() : nullptr;
  if (drawing == nullptr) drawing = GEOSPACE::FxApplicationService().GetWorkingDatabase();
  // The placement finds the layer by the same lookup and adds none then.
  if (GEOSPACE::FxGeoLayerAdapter().HasLayer(drawing, name)) return true;
  return CheckNewLayerName(name);
}

namespace {
// Whether the exchange checks the control's value: when saving, and the control is enabled.
bool Validating(CDataExchange* dx, int id) { return dx->m_bSaveAndValidate && ::IsWindowEnabled(dx->PrepareCtrl(id)); }
}  // namespace

// PrepareCtrl in Validating records this control, so Fail sets the focus there before it ends the
// exchange.
void DDV_NewLayerName(CDataExchange* dx, int id, const CString& name) {
  if (Validating(dx, id) && !CheckNewLayerName(name)) dx->Fail();
}

void DDV_LayerName(CDataExchange* dx, int id, const CString& name, GEOSPACE::IDrawingSpace* space) {
  if (Validating(dx, id) && !CheckLayerName(name, space)) dx->Fail();
}
