#include "objprops.h"

#include <cfloat>
#include <string>

#include "format.h"
#include "host/editor/zced.h"
#include "dialogs/numedit.h"
#include "dialogs/settings.h"
#include "traits/TraitsLibrary.h"

using GEOTYPE_DEFINITION::IGeoBlock;
using GEOTYPE_DEFINITION::IGeoItemTraits;
using GEOTYPE_DEFINITION::TGeoBlock;

namespace {

constexpr int kTabGeometry = 0;
constexpr int kTabGraphics = 1;
constexpr DWORD_PTR kOtherColorData = 1000;

const char* const kTraitHeadings[] = {"Цвет объекта",      "Основной тип линий", "Вес основных линий",
                                      "Тип толстых линий", "Вес толстых линий",  "Текстовый стиль",
                                      "Слой в чертеже"};

// The trait of each row of the traits page, in the order of TraitRow.
const struct {
  int (IGeoItemTraits::*id)() const;
  void (IGeoItemTraits::*setId)(int);
  CString (IGeoItemTraits::*name)() const;
  void (IGeoItemTraits::*setName)(CString);
} kTraits[] = {
    {&IGeoItemTraits::GetColorId, &IGeoItemTraits::SetColorId, &IGeoItemTraits::GetColorName,
     &IGeoItemTraits::SetColorName},
    {&IGeoItemTraits::GetMainLineTypeId, &IGeoItemTraits::SetMainLineTypeId, &IGeoItemTraits::GetMainLineTypeName,
     &IGeoItemTraits::SetMainLineTypeName},
    {&IGeoItemTraits::GetMainLineWeightId, &IGeoItemTraits::SetMainLineWeightId,
     &IGeoItemTraits::GetMainLineWeightName, &IGeoItemTraits::SetMainLineWeightName},
    {&IGeoItemTraits::GetThinLineTypeId, &IGeoItemTraits::SetThinLineTypeId, &IGeoItemTraits::GetThinLineTypeName,
     &IGeoItemTraits::SetThinLineTypeName},
    {&IGeoItemTraits::GetThinLineWeightId, &IGeoItemTraits::SetThinLineWeightId,
     &IGeoItemTraits::GetThinLineWeightName, &IGeoItemTraits::SetThinLineWeightName},
    {&IGeoItemTraits::GetTextStyleId, &IGeoItemTraits::SetTextStyleId, &IGeoItemTraits::GetTextStyleName,
     &IGeoItemTraits::SetTextStyleName},
    {&IGeoItemTraits::GetLayerId, &IGeoItemTraits::SetLayerId, &IGeoItemTraits::GetLayerName,
     &IGeoItemTraits::SetLayerName},
};
static_assert(sizeof kTraits / sizeof kTraits[0] == CDlgObjProperties::kTraitRows);

bool IsLineTypeRow(int row) {
  return row == CDlgObjProperties::kMainLineType || row == CDlgObjProperties::kThinLineType;
}

// The bounds of every numeric field of the dialogs (CNumEdit's): a parameter
// beyond them is stored as the kind's default and would draw every later
// symbol of the kind out of the drawing.
constexpr double kLowest = -FLT_MAX;
constexpr double kHighest = FLT_MAX;

// The text of the value editor as a number, checked as a numeric field's
// (CheckNumberText: 0 read, 1 out of range, 2 no number); an empty text is 0.
int ReadValue(const CString& text, double& value) {
  if (CString(text).Trim().IsEmpty()) {
    value = 0.0;
    return 0;
  }
  return CheckNumberText(text, kLowest, kHighest, &value);
}

// A value as the base of settings and symbols keeps it: six decimals.
double AsStored(double value) { return kvx::Atof(kvx::Format("%f", value).c_str()); }

bool IsWeld(DWORD type) { return type >= 701 && type <= 734; }

UINT SchemeBitmap(DWORD type) {
  if (type < 101 || type > 800) return 12118;
  return 12111 + (type - 101) / 100;
}

}  // namespace

BEGIN_MESSAGE_MAP(CDlgObjProperties, CDialog)
  ON_NOTIFY(LVN_ITEMCHANGED, 12104, &CDlgObjProperties::OnItemChanged)
  ON_EN_UPDATE(12062, &CDlgObjProperties::OnEditUpdate)
  ON_CBN_SELENDOK(12013, &CDlgObjProperties::OnChoice)
  ON_NOTIFY(TCN_SELCHANGE, 12112, &CDlgObjProperties::OnTabChanged)
  ON_NOTIFY(HDN_ITEMCHANGED, 0, &CDlgObjProperties::OnColumnResized)
  ON_BN_CLICKED(12107, &CDlgObjProperties::OnSettings)
  ON_WM_DESTROY()
END_MESSAGE_MAP()

CDlgObjProperties::CDlgObjProperties(CWnd* parent) : CDialog(12107, parent) {}

CDlgObjProperties::~CDlgObjProperties() = default;

bool CDlgObjProperties::Run(GEOSPACE::IDrawingSpace* space, IGeoBlock* block) {
  if (space == nullptr) return false;
  m_space = space;
  if (block == nullptr || block->GetType() == 0) return false;
  m_block = block;
  if (block->IsFixed()) TraitsLibrary().DescribeAttributes(block);
  // What the base holds as the dialog opens: a save tells a value another
  // run stored since then that it replaces.
  auto opened = std::make_unique<TGeoBlock>();
  opened->SetType(block->GetType());
  if (TraitsLibrary().LoadDefaults(opened.get())) m_opened = std::move(opened);
  if (DoModalReported(*this) != IDOK) return false;
  return m_stored;
}

void CDlgObjProperties::DoDataExchange(CDataExchange* dx) {
  CDialog::DoDataExchange(dx);
  DDX_Control(dx, 12106, m_scheme);
  DDX_Control(dx, 12107, m_settings);
  DDX_Control(dx, 12109, m_iconButton);
  DDX_Control(dx, 12112, m_tabs);
  DDX_Control(dx, 12062, m_edit);
  DDX_Control(dx, 2001, m_more);
  DDX_Control(dx, 12108, m_saveCheck);
  DDX_Control(dx, 12104, m_list);
  DDX_Control(dx, 12013, m_choice);
}

BOOL CDlgObjProperties::OnInitDialog() {
  CDialog::OnInitDialog();
  m_settings.SetIcon(AfxGetApp()->LoadIcon(12040));
  m_iconButton.SetIcon(AfxGetApp()->LoadIcon(12108));
  m_list.SetSwatchMode(m_tab);
  CRect client;
  m_list.GetClientRect(&client);
  m_list.InsertColumn(0, "Параметр", 6, static_cast<int>(0.6 * client.Width()));
  m_list.InsertColumn(1, "Значение", 14, static_cast<int>(0.4 * client.Width()));
  m_list.SetExtendedStyle(LVS_EX_GRIDLINES | LVS_EX_FULLROWSELECT | LVS_EX_INFOTIP | LVS_EX_UNDERLINECOLD);
  m_schemeBitmap = std::make_unique<CBitmap>();
  m_tabs.InsertItem(kTabGeometry, "Геометрия");
  m_tabs.InsertItem(kTabGraphics, "Графика");
  ReadPages();
  FillPage();
  return TRUE;
}

CString CDlgObjProperties::FormatParameter(double value) const { return FormatWithDecimals(value, m_decimals); }

void CDlgObjProperties::FillPage() {
  if (m_tab == kTabGeometry)
    FillParameters();
  else
    FillTraits();
  ShowScheme();
}

void CDlgObjProperties::ReadPages() {
  // The library fills the list with the parameters' rows; read off it, they
  // stay the page's.
  m_list.DeleteAllItems();
  TraitsLibrary().FillParamRecs(static_cast<int>(m_block->GetType()), &m_list);
  m_decimals = ReadDecimals("Roundz");
  const auto rows = static_cast<size_t>(m_list.GetItemCount());
  m_numbers.assign(rows, 0);
  m_headings.assign(rows, CString());
  m_values.assign(rows, 0.0);
  m_unreadable.assign(rows, 0);
  m_typed.assign(rows, CString());
  for (size_t row = 0; row < rows; ++row) {
    m_numbers[row] = static_cast<DWORD>(m_list.GetItemData(static_cast<int>(row)));
    m_headings[row] = m_list.GetItemText(static_cast<int>(row), 0);
    m_values[row] = m_block->GetParam(m_numbers[row]);
  }
  m_shown = m_values;
  // Every row carries its trait's own database id; the row tells the kind.
  const IGeoItemTraits* t = m_block->GetTraits();
  for (int row = 0; row < kTraitRows; ++row) {
    m_shownIds[row] = m_traitIds[row] = (t->*kTraits[row].id)();
    m_traitNames[row] = (t->*kTraits[row].name)();
  }
}

void CDlgObjProperties::FillParameters() {
  m_list.DeleteAllItems();
  for (int row = 0; row < static_cast<int>(m_values.size()); ++row) {
    m_list.InsertItem(row, m_headings[row]);
    m_list.SetItemData(row, m_numbers[row]);
    // A text that is no number is shown as typed until it is mended.
    m_list.SetItemText(row, 1, m_unreadable[row] != 0 ? m_typed[row] : FormatParameter(m_values[row]));
  }
}

void CDlgObjProperties::FillTraits() {
  m_list.DeleteAllItems();
  for (int row = 0; row < kTraitRows; ++row) {
    m_list.InsertItem(row, kTraitHeadings[row]);
    m_list.SetItemText(row, 1, m_traitNames[row]);
    m_list.SetItemData(row, static_cast<DWORD_PTR>(static_cast<unsigned>(m_traitIds[row])));
  }
}

void CDlgObjProperties::ShowScheme() {
  m_schemeBitmap->DeleteObject();
  m_schemeBitmap->LoadBitmap(SchemeBitmap(m_block->GetType()));
  m_scheme.SetBitmap(*m_schemeBitmap);
}

void CDlgObjProperties::HideEditors() {
  if (m_choice.IsWindowVisible()) {
    m_choice.ShowWindow(SW_HIDE);
    m_more.ShowWindow(SW_HIDE);
  }
  if (m_edit.IsWindowVisible()) m_edit.ShowWindow(SW_HIDE);
}

void CDlgObjProperties::OnItemChanged(NMHDR* hdr, LRESULT* result) {
  *result = 0;
  auto* nm = reinterpret_cast<NMLISTVIEW*>(hdr);
  // A row chosen, not a change of its text (the editor's own updates).
  if (!(nm->uChanged & LVIF_STATE) || nm->uNewState != (LVIS_SELECTED | LVIS_FOCUSED) || nm->iItem < 0) return;
  const int width = m_list.GetColumnWidth(1);
  CRect rect;
  m_list.GetItemRect(nm->iItem, &rect, LVIR_BOUNDS);
  m_row = nm->iItem;
  HideEditors();
  if (m_tab == kTabGeometry) {
    if (m_row >= static_cast<int>(m_values.size())) return;
    m_edit.SetParent(&m_list);
    m_edit.MoveWindow(rect.right - width, rect.top, width, rect.Height() + 2);
    m_edit.ShowWindow(SW_SHOW);
    // The editor starts from the value held, which the list may show rounded.
    m_settingEditor = true;
    m_edit.SetWindowText(kvx::Format("%.15g", m_values[m_row]).c_str());
    m_settingEditor = false;
    return;
  }
  m_choice.SetParent(&m_list);
  const int id = static_cast<int>(m_list.GetItemData(m_row));
  if (IsLineTypeRow(m_row)) {
    FxUISysService().FillLinetypeCombo(m_space, &m_choice, m_list.GetItemText(m_row, 1));
    m_choice.SetContentKind(CColorPickerCB::kPlainText);
  } else {
    TraitsLibrary().FillComboBox(m_row, id, &m_choice);
  }
  m_choice.MoveWindow(rect.right - width, rect.top - 3, width, rect.Height());
  m_choice.ShowWindow(SW_SHOW);
}

void CDlgObjProperties::OnEditUpdate() {
  if (m_settingEditor || m_row < 0 || m_row >= static_cast<int>(m_values.size())) return;
  CString text;
  m_edit.GetWindowText(text);
  double value = 0.0;
  m_unreadable[m_row] = ReadValue(text, value);
  if (m_unreadable[m_row] != 0) {
    // Shown as typed, kept until it reads as a number.
    m_typed[m_row] = text;
    m_list.SetItemText(m_row, 1, text);
    return;
  }
  m_values[m_row] = value;
  m_list.SetItemText(m_row, 1, FormatParameter(value));
}

int CDlgObjProperties::RowOfParameter(DWORD number) const {
  for (int row = 0; row < static_cast<int>(m_numbers.size()); ++row)
    if (m_numbers[row] == number) return row;
  return -1;
}

bool CDlgObjProperties::CheckParameters() {
  for (size_t row = 0; row < m_unreadable.size(); ++row) {
    if (m_unreadable[row] == 0) continue;
    AfxMessageBox(RowNumberMessage(m_unreadable[row], kLowest, kHighest, m_headings[row]), MB_ICONEXCLAMATION);
    return false;
  }
  if (!IsWeld(m_block->GetType())) return true;
  // A weld repeats its marks every length plus gap (3 and 4) and its dashes
  // every dash plus gap (5 and 6): a step the base would keep as 0 draws
  // nothing.
  const struct {
    DWORD length, gap;
    const char* what;
  } steps[] = {{3, 4, "штрихов"}, {5, 6, "невидимой линии"}};
  for (const auto& step : steps) {
    const int a = RowOfParameter(step.length), b = RowOfParameter(step.gap);
    if (a < 0 || b < 0 || AsStored(m_values[a]) + AsStored(m_values[b]) > 0.0) continue;
    AfxMessageBox(kvx::Format("Шаг %s (параметры %u и %u вместе) должен быть не меньше 0.000001.", step.what,
                              step.length, step.gap)
                      .c_str(),
                  MB_ICONEXCLAMATION);
    return false;
  }
  return true;
}

bool CDlgObjProperties::IsOtherColorEntry(int entry) const {
  return entry == m_choice.GetCount() - 1 && m_choice.GetItemData(entry) == kOtherColorData;
}

void CDlgObjProperties::OnChoice() {
  const int row = m_row;
  const int entry = m_choice.GetCurSel();
  if (m_tab != kTabGraphics || row < 0 || row >= kTraitRows || entry < 0) return;
  CString text;
  m_choice.GetLBText(entry, text);
  int id = static_cast<int>(m_choice.GetItemData(entry));
  if (row == kColor && IsOtherColorEntry(entry)) {
    int index = 0;
    if (!zcedSetColorDialog(index, true, 0)) return;
    DWORD rgb = zcedGetRGB(index);
    text.Format("Цвет %d", index);
    id = TraitsLibrary().AppendColorDb(static_cast<short>(index), text, static_cast<short>(rgb & 0xFF),
                                       static_cast<short>((rgb >> 8) & 0xFF), static_cast<short>((rgb >> 16) & 0xFF));
  } else if (IsLineTypeRow(row)) {
    id = TraitsLibrary().AppendLineTypeDb(text);
  }
  m_traitIds[row] = id;
  m_traitNames[row] = text;
  m_list.SetItemData(row, static_cast<DWORD_PTR>(static_cast<unsigned>(id)));
  m_list.SetItemText(row, 1, text);
}

void CDlgObjProperties::OnTabChanged(NMHDR*, LRESULT* result) {
  *result = 0;
  ShowPage(m_tabs.GetCurSel());
}

void CDlgObjProperties::ShowPage(int tab) {
  HideEditors();
  if (m_tabs.GetCurSel() != tab) m_tabs.SetCurSel(tab);
  m_tab = tab;
  m_row = -1;
  FillPage();
  m_list.SetSwatchMode(m_tab);
}

void CDlgObjProperties::OnColumnResized(NMHDR*, LRESULT* result) {
  *result = 0;
  HideEditors();
  m_list.RedrawWindow(nullptr, nullptr, RDW_INVALIDATE | RDW_ERASE | RDW_UPDATENOW);
}

void CDlgObjProperties::OnSettings() {
  CWnd* parent = GetParent();
  SettingsLibrary().ShowSettingsDialog(parent != nullptr ? parent->m_hWnd : nullptr, 0);
}

void CDlgObjProperties::Store() {
  // The block takes every value; the base only those the user changed, each
  // over the value the dialog read as it opened: what another run stored in
  // any other parameter or trait stands, and one it stored in a changed one
  // since stores nothing of either page (the library says which).
  TGeoBlock changes;
  changes.CopyFrom(m_block);
  changes.GetParamMap()->RemoveAll();
  std::vector<ShownParameter> changed;
  for (size_t row = 0; row < m_values.size(); ++row) {
    const DWORD number = m_numbers[row];
    m_block->SetParam(number, m_values[row]);
    if (AsStored(m_values[row]) == AsStored(m_shown[row])) continue;
    changes.SetParam(number, m_values[row]);
    changed.push_back({static_cast<int>(number), m_headings[row],
                       m_opened != nullptr ? m_opened->GetParam(number) : 0.0, m_values[row]});
  }
  // A trait without an id keeps the stored one, whatever another run stored
  // there; a changed one is the row the user chose under the name its list
  // showed.
  IGeoItemTraits* t = m_block->GetTraits();
  IGeoItemTraits* c = changes.GetTraits();
  bool traitChanged = false;
  for (int row = 0; row < kTraitRows; ++row) {
    (t->*kTraits[row].setName)(m_traitNames[row]);
    (t->*kTraits[row].setId)(m_traitIds[row]);
    (c->*kTraits[row].setName)(m_traitNames[row]);
    if (m_traitIds[row] != m_shownIds[row]) {
      traitChanged = true;
      (c->*kTraits[row].setId)(m_traitIds[row]);
    } else {
      (c->*kTraits[row].setId)(0);
    }
  }
  // The block's traits count as its own once the user changed one, or
  // saved from the traits page with them in sight.
  if (traitChanged || m_tab == kTabGraphics) t->MarkModified(true);
  c->MarkModified(traitChanged);
  if (changed.empty() && !traitChanged) {
    m_stored = m_opened != nullptr;
    return;
  }
  // Defaults the dialog could not read as it opened (it said why) are stored
  // over whatever the base holds: nothing of them was shown.
  const int type = static_cast<int>(m_block->GetType());
  if (m_opened == nullptr)
    m_stored = TraitsLibrary().UpdateAttributes(&changes);
  else if (traitChanged)
    m_stored = TraitsLibrary().UpdateShownTraits(&changes, m_opened.get(), changed) == kShownStored;
  else
    m_stored = TraitsLibrary().UpdateShownParameters(type, changed) == kShownStored;
  if (traitChanged) TraitsLibrary().ReloadTraits(m_block);
}

bool CDlgObjProperties::CheckTraits() {
  for (int row = 0; row < kTraitRows; ++row) {
    if (m_traitIds[row] != 0 || m_shownIds[row] == 0) continue;
    AfxMessageBox(kvx::Format("%s: у значения «%s» нет кода в базе настроек и символов (код 0), его нельзя сохранить.",
                              kTraitHeadings[row], m_traitNames[row].GetString())
                      .c_str(),
                  MB_ICONEXCLAMATION);
    return false;
  }
  return true;
}

// Every field of both pages is checked whichever page is shown; a refusal
// shows its page and keeps the dialog open.
void CDlgObjProperties::OnOK() {
  // The page shown stays as it is, its editor open for the mend.
  if (!CheckParameters()) {
    if (m_tab != kTabGeometry) ShowPage(kTabGeometry);
    return;
  }
  if (!CheckTraits()) {
    if (m_tab != kTabGraphics) ShowPage(kTabGraphics);
    return;
  }
  Store();
  CDialog::OnOK();
}

void CDlgObjProperties::OnDestroy() {
  m_schemeBitmap.reset();
  CDialog::OnDestroy();
}
