#include "pages.h"

#include <algorithm>
#include <string>
#include <vector>

#include "dialogs/scales.h"
#include "framework/quoting.h"
#include "registry/FxLoadedValues.h"
#include "registry/FxSettings.h"
#include "win/errors.h"
#include "win/shell.h"

namespace {

const char* const kParams = FxSettings::kParamsKey;
const char* const kModules = FxSettings::kModuleKey;

// The highest rounding that the pages format with. A stored value beyond it
// (the registry is outside input) would ask printf for an absurd precision.
constexpr DWORD kMaxDecimals = 10;

// The roundings the page saves: 0 to 9 decimals.
constexpr int kMaxRounding = 9;

// The rounding a field's text gives: one digit from 0 to 9, spaces around
// it aside; -1 for any other text ("12", "-1", "1e1", "5abc", a full-width
// digit, empty), which the page refuses to save.
int ParseRounding(const CString& text) {
  const char* p = text.GetString();
  while (*p == ' ') ++p;
  if (*p < '0' || *p > '9') return -1;
  const int rounding = *p++ - '0';
  while (*p == ' ') ++p;
  return *p == '\0' ? rounding : -1;
}

// The number of decimals the scales have: "Roundz", read afresh.
DWORD ScaleDecimals() { return std::min(FxSettings().GetDword(kParams, "Roundz"), kMaxDecimals); }

// The fixed-point format of that many decimals.
CString ScaleFormat(DWORD decimals) { return kvx::Format("%%.%uf", decimals).c_str(); }

// A scale as the page shows and stores it: with the decimals when they
// hold it exactly ("1.0000"), else as the shortest text that does. A
// scale is a ratio, not a length: rounded to the decimals a user reads
// lengths with, 1 : 40 would become 1 : 33.33 (two decimals) and 1 : 75
// 1 : 100, which nobody typed.
CString ShownScale(double value, DWORD decimals) {
  const CString fixed = kvx::Format(ScaleFormat(decimals), value).c_str();
  return kvx::Atof(fixed) == value ? fixed : StoredScaleText(value);
}

CString WindowText(const CWnd& wnd) {
  CString text;
  wnd.GetWindowText(text);
  return text;
}

// A stored scale as its field takes it; a value the field would refuse
// ("inf", "1e308", "nan", text) reads as missing. standIn tells whether the
// scale stands in for a missing one.
double StoredScale(FxLoadedValues& values, const char* name, const CString& missing, const CNumEdit& field,
                   bool& standIn) {
  double value = 0.0;
  const CString text = values.GetString(kParams, name, missing);
  standIn = CheckNumberText(text, field.m_lower, field.m_upper, &value) != 0 || !values.IsStored(kParams, name);
  return standIn ? kvx::Atof(missing) : value;
}

// Stores a value the user changed since it was loaded or last stored, and
// keeps it as stored when the write succeeds; one left alone is not written,
// so what another run stored in it meanwhile stands.
template <class T, class Write>
void StoreChanged(const T& value, T& loaded, Write&& write) {
  if (value != loaded && write() == ERROR_SUCCESS) loaded = value;
}

}  // namespace

// --- user interface ----------------------------------------------------------

BEGIN_MESSAGE_MAP(CFxPageUicom, CFxSettingsProPage)
  ON_BN_CLICKED(12028, &CFxPageUicom::OnChooseFont)
  ON_EN_CHANGE(12022, &CFxPageUicom::OnRoundzChanged)
  ON_EN_CHANGE(12023, &CFxPageUicom::OnRoundzLevelChanged)
  ON_NOTIFY(UDN_DELTAPOS, 12021, &CFxPageUicom::OnRoundzSpin)
  ON_NOTIFY(UDN_DELTAPOS, 12024, &CFxPageUicom::OnRoundzLevelSpin)
  ON_BN_CLICKED(12034, &CFxPageUicom::OnInfView)
  ON_BN_CLICKED(12044, &CFxPageUicom::OnInfSym)
END_MESSAGE_MAP()

void CFxPageUicom::DoDataExchange(CDataExchange* dx) {
  CFxSettingsProPage::DoDataExchange(dx);
  DDX_Control(dx, 12032, m_fontEdit);
  DDX_Control(dx, 12022, m_roundzEdit);
  DDX_Control(dx, 12023, m_roundzLevelEdit);
  DDX_Control(dx, 12021, m_roundzSpin);
  DDX_Control(dx, 12024, m_roundzLevelSpin);
  DDX_Control(dx, 12034, m_infViewCheck);
  DDX_Control(dx, 12044, m_infSymCheck);
}

void CFxPageUicom::Initialize() {
  kvx::GuardedCall([&] {
    FxLoadedValues& settings = m_values;
    settings.Clear();
    m_faceName = settings.GetString(kParams, "DocUIFont", "");
    m_fontEdit.SetWindowText(m_faceName);
    // The fields' change handlers take the texts back as the roundings.
    m_roundz = static_cast<int>(settings.GetDword(kParams, "Roundz"));
    m_roundzEdit.SetWindowText(kvx::Format("%d", m_roundz).c_str());
    m_roundzSpin.SetPos(m_roundz);
    m_roundzLevel = static_cast<int>(settings.GetDword(kParams, "RoundzLevel"));
    m_roundzLevelEdit.SetWindowText(kvx::Format("%d", m_roundzLevel).c_str());
    m_roundzLevelSpin.SetPos(m_roundzLevel);
    m_infView = settings.GetDword(kParams, "InfView") != 0;
    m_infViewCheck.SetCheck(m_infView ? BST_CHECKED : BST_UNCHECKED);
    m_infSym = settings.GetDword(kParams, "InfSym") != 0;
    m_infSymCheck.SetCheck(m_infSym ? BST_CHECKED : BST_UNCHECKED);
    m_loadedFaceName = m_faceName;
    m_loadedRoundz = m_roundz;
    m_loadedRoundzLevel = m_roundzLevel;
    m_loadedInfView = m_infView;
    m_loadedInfSym = m_infSym;
  });
}

void CFxPageUicom::Save() {
  kvx::GuardedCall([&] {
    // A rounding that is no whole number from 0 to 9 keeps the page open
    // with what was typed, and nothing is stored.
    const struct {
      int rounding;
      CEdit& edit;
      const char* label;
    } roundings[] = {{m_roundz, m_roundzEdit, "в общих диалогах интерфейса"},
                     {m_roundzLevel, m_roundzLevelEdit, "для символов чертежа и их диалогов"}};
    for (const auto& r : roundings) {
      if (r.rounding >= 0 && r.rounding <= kMaxRounding) continue;
      MessageBox(kvx::Format("Количество знаков после запятой %s: «%s» не является целым числом от 0 до %d.", r.label,
                             kvx::EscapedValue(WindowText(r.edit).str()).c_str(), kMaxRounding)
                     .c_str(),
                 "Интерфейс пользователя", MB_ICONERROR | MB_OK);
      r.edit.SetFocus();
      return;
    }
    if (!m_faceName.IsEmpty())
      StoreChanged(m_faceName, m_loadedFaceName, [&] { return m_values.SetString(kParams, "DocUIFont", m_faceName); });
    StoreChanged(m_roundz, m_loadedRoundz,
                 [&] { return m_values.SetDword(kParams, "Roundz", static_cast<DWORD>(m_roundz)); });
    StoreChanged(m_roundzLevel, m_loadedRoundzLevel,
                 [&] { return m_values.SetDword(kParams, "RoundzLevel", static_cast<DWORD>(m_roundzLevel)); });
    StoreChanged(m_infView, m_loadedInfView, [&] { return m_values.SetDword(kParams, "InfView", m_infView ? 1 : 0); });
    StoreChanged(m_infSym, m_loadedInfSym, [&] { return m_values.SetDword(kParams, "InfSym", m_infSym ? 1 : 0); });
    SetChanged(false);
    TellOverwritten([](const CString& name) {
      if (name == "DocUIFont") return CString("Шрифт документов");
      if (name == "Roundz") return CString("Количество знаков после запятой в общих диалогах интерфейса");
      if (name == "RoundzLevel") return CString("Количество знаков после запятой для символов чертежа и их диалогов");
      if (name == "InfView") return CString("Отображать подсказки на диалогах");
      return CString("Подсказки при создании символов");
    });
  });
}

void CFxPageUicom::OnChooseFont() {
  // Only the face name is kept; size, style and effects are not.
  CFontDialog dialog(nullptr, CF_SCREENFONTS | CF_EFFECTS, nullptr, this);
  if (dialog.DoModal() != IDOK) return;
  CString face = dialog.GetFaceName();
  if (face.IsEmpty()) return;
  m_faceName = face;
  m_fontEdit.SetWindowText(face);
  SetChanged(true);
}

void CFxPageUicom::OnRoundzChanged() {
  m_roundz = ParseRounding(WindowText(m_roundzEdit));
  SetChanged(true);
}

void CFxPageUicom::OnRoundzLevelChanged() {
  m_roundzLevel = ParseRounding(WindowText(m_roundzLevelEdit));
  SetChanged(true);
}

void CFxPageUicom::Step(int& rounding, CEdit& edit, NMHDR* hdr, LRESULT* result) {
  // From a text that is no rounding the arrows start at 0.
  rounding = std::max(rounding, 0) - reinterpret_cast<NMUPDOWN*>(hdr)->iDelta;
  edit.SetWindowText(kvx::Format("%d", rounding).c_str());
  SetChanged(true);
  *result = 0;
}

void CFxPageUicom::OnRoundzSpin(NMHDR* hdr, LRESULT* result) { Step(m_roundz, m_roundzEdit, hdr, result); }

void CFxPageUicom::OnRoundzLevelSpin(NMHDR* hdr, LRESULT* result) {
  Step(m_roundzLevel, m_roundzLevelEdit, hdr, result);
}

void CFxPageUicom::OnInfView() {
  m_infView = !m_infView;
  SetChanged(true);
}

void CFxPageUicom::OnInfSym() {
  m_infSym = !m_infSym;
  SetChanged(true);
}

// --- database files ----------------------------------------------------------

BEGIN_MESSAGE_MAP(CFxPageFiles, CFxSettingsProPage)
  ON_EN_CHANGE(12043, &CFxPageFiles::OnArmChanged)
  ON_EN_CHANGE(12038, &CFxPageFiles::OnGbasesChanged)
  ON_EN_CHANGE(12039, &CFxPageFiles::OnUsdbChanged)
  ON_BN_CLICKED(12040, &CFxPageFiles::OnBrowseArm)
  ON_BN_CLICKED(12041, &CFxPageFiles::OnBrowseGbases)
  ON_BN_CLICKED(12042, &CFxPageFiles::OnBrowseUsdb)
END_MESSAGE_MAP()

void CFxPageFiles::DoDataExchange(CDataExchange* dx) {
  CFxSettingsProPage::DoDataExchange(dx);
  DDX_Control(dx, 12043, m_armEdit);
  DDX_Control(dx, 12038, m_gbasesEdit);
  DDX_Control(dx, 12039, m_usdbEdit);
}

void CFxPageFiles::Initialize() {
  kvx::GuardedCall([&] {
    // A missing value leaves what the field shows.
    m_values.Clear();
    m_armEdit.SetWindowText(m_values.GetString(kModules, "ARM", m_arm));
    m_gbasesEdit.SetWindowText(m_values.GetString(kModules, "GBASES", m_gbases));
    m_usdbEdit.SetWindowText(m_values.GetString(kModules, "USDB", m_usdb));
    m_loadedPaths[0] = m_arm;
    m_loadedPaths[1] = m_gbases;
    m_loadedPaths[2] = m_usdb;
  });
}

void CFxPageFiles::Save() {
  kvx::GuardedCall([&] {
    const struct {
      const char* name;
      const CString& path;
      CString& loaded;
    } paths[] = {{"ARM", m_arm, m_loadedPaths[0]},
                 {"GBASES", m_gbases, m_loadedPaths[1]},
                 {"USDB", m_usdb, m_loadedPaths[2]}};
    for (const auto& p : paths)
      StoreChanged(p.path, p.loaded, [&] { return m_values.SetString(kModules, p.name, p.path); });
    SetChanged(false);
    TellOverwritten([](const CString& name) {
      if (name == "ARM") return CString("Файл базы данных объектов");
      if (name == "GBASES") return CString("Файл базы настроек и символов");
      return CString("Файл пользовательской базы данных");
    });
  });
}

void CFxPageFiles::OnArmChanged() {
  m_arm = WindowText(m_armEdit);
  SetChanged(true);
}

void CFxPageFiles::OnGbasesChanged() {
  m_gbases = WindowText(m_gbasesEdit);
  SetChanged(true);
}

void CFxPageFiles::OnUsdbChanged() {
  m_usdb = WindowText(m_usdbEdit);
  SetChanged(true);
}

void CFxPageFiles::Browse(CEdit& edit, const char* title, const char* fileName) {
  char displayName[MAX_PATH] = {};
  BROWSEINFO info = {};
  CWnd* parent = GetParent();
  info.hwndOwner = parent != nullptr ? parent->m_hWnd : nullptr;
  info.pszDisplayName = displayName;
  info.lpszTitle = title;
  info.ulFlags = BIF_RETURNONLYFSDIRS | BIF_EDITBOX | BIF_DONTGOBELOWDOMAIN;
  LPITEMIDLIST folder = SHBrowseForFolder(&info);
  if (folder == nullptr) return;
  char path[MAX_PATH] = {};
  const BOOL found = SHGetPathFromIDList(folder, path);
  CoTaskMemFree(folder);
  if (found) edit.SetWindowText(kvx::Format("%s\\%s", path, fileName).c_str());
}

void CFxPageFiles::OnBrowseArm() { Browse(m_armEdit, "Укажите директорию для основной базы данных...", "arm.db"); }

void CFxPageFiles::OnBrowseGbases() {
  Browse(m_gbasesEdit, "Укажите директорию для базы настроек и символов...", "gbases.db");
}

void CFxPageFiles::OnBrowseUsdb() {
  Browse(m_usdbEdit, "Укажите директорию для базы пользовательских объектов...", "user.db");
}

// --- scaling -----------------------------------------------------------------

CFxPageObjCommon::CFxPageObjCommon() : CFxSettingsProPage(107) {
  // The default scales of objects and symbols are what the scale dialogs
  // take, whose values the symbols and the catalog take alone; 0 is none.
  // The default dimension scale is bounded as they are: one of 3e38 built
  // every later catalog object's dimensions past the drawing.
  for (CNumEdit* edit : {&m_dimscaleEdit, &m_objectScaleEdit, &m_symbolScaleEdit}) {
    edit->m_lower = 0.0f;
    edit->m_upper = static_cast<float>(kMaxScale);
  }
}

BEGIN_MESSAGE_MAP(CFxPageObjCommon, CFxSettingsProPage)
  ON_BN_CLICKED(12024, &CFxPageObjCommon::OnByDimscale)
  ON_BN_CLICKED(12025, &CFxPageObjCommon::OnByOwnScale)
  ON_EN_CHANGE(12026, &CFxPageObjCommon::OnDimscaleChanged)
  ON_EN_CHANGE(12027, &CFxPageObjCommon::OnObjectScaleChanged)
  ON_EN_CHANGE(12028, &CFxPageObjCommon::OnSymbolScaleChanged)
END_MESSAGE_MAP()

void CFxPageObjCommon::DoDataExchange(CDataExchange* dx) {
  CFxSettingsProPage::DoDataExchange(dx);
  DDX_Control(dx, 12024, m_byDimscaleRadio);
  DDX_Control(dx, 12025, m_byOwnScaleRadio);
  DDX_Control(dx, 12026, m_dimscaleEdit);
  DDX_Control(dx, 12027, m_objectScaleEdit);
  DDX_Control(dx, 12028, m_symbolScaleEdit);
}

void CFxPageObjCommon::LoadValues() {
  kvx::GuardedCall([&] {
    FxLoadedValues& settings = m_values;
    settings.Clear();
    m_byDimscale = settings.GetDword(kParams, "SzDscale") != 0;
    m_byDimscaleRadio.SetCheck(m_byDimscale ? BST_CHECKED : BST_UNCHECKED);
    m_byOwnScaleRadio.SetCheck(m_byDimscale ? BST_UNCHECKED : BST_CHECKED);
    const DWORD decimals = ScaleDecimals();
    // A missing scale shows what the field above it shows.
    m_dimscale = StoredScale(settings, "DDIMSCALE", "", m_dimscaleEdit, m_standIn[0]);
    m_dimscaleEdit.SetWindowText(ShownScale(m_dimscale, decimals));
    m_objectScale = StoredScale(settings, "Scl", WindowText(m_dimscaleEdit), m_objectScaleEdit, m_standIn[1]);
    m_objectScaleEdit.SetWindowText(ShownScale(m_objectScale, decimals));
    m_symbolScale = StoredScale(settings, "SymScl", WindowText(m_objectScaleEdit), m_symbolScaleEdit, m_standIn[2]);
    m_symbolScaleEdit.SetWindowText(ShownScale(m_symbolScale, decimals));
    m_loaded[0] = m_dimscale;
    m_loaded[1] = m_objectScale;
    m_loaded[2] = m_symbolScale;
    // The texts set above were no typing.
    for (bool& typed : m_typed) typed = false;
    m_loadedByDimscale = m_byDimscale;
  });
}

void CFxPageObjCommon::Save() {
  kvx::GuardedCall([&] {
    const DWORD decimals = ScaleDecimals();
    const struct {
      const char* name;
      const char* label;
      double value;
      CNumEdit& edit;
    } scales[] = {{"DDIMSCALE", "Значение DIMSCALE по умолчанию", m_dimscale, m_dimscaleEdit},
                  {"Scl", "Значение собственного масштаба для объектов", m_objectScale, m_objectScaleEdit},
                  {"SymScl", "Значение собственного масштаба для символов", m_symbolScale, m_symbolScaleEdit}};
    std::vector<CString> texts;
    bool changed[3] = {};
    for (size_t i = 0; i < 3; ++i) {
      const auto& scale = scales[i];
      // A scale other than loaded, or typed where the page showed one in
      // place of a missing scale (its readers take another): the user's.
      changed[i] = scale.value != m_loaded[i] || (m_standIn[i] && m_typed[i]);
      // Stored is the scale typed, never 0 nor one its readers refuse; what
      // the page loaded (0 for a missing value) is not stored.
      texts.push_back(ShownScale(scale.value, decimals));
      if (IsDialogScale(scale.value) || !changed[i]) continue;
      const CString message = kvx::Format("%s: «%s» не является масштабом от %.6f до %.0f.", scale.label,
                                          WindowText(scale.edit).GetString(), kMinScale, kMaxScale)
                                  .c_str();
      MessageBox(message, "Масштабирование", MB_ICONERROR | MB_OK);
      return;
    }
    for (size_t i = 0; i < 3; ++i) {
      if (!changed[i]) continue;
      // The field shows what is stored.
      if (WindowText(scales[i].edit) != texts[i]) scales[i].edit.SetWindowText(texts[i]);
      if (m_values.SetString(kParams, scales[i].name, texts[i]) != ERROR_SUCCESS) continue;
      m_loaded[i] = scales[i].value;
      m_standIn[i] = false;
    }
    StoreChanged(m_byDimscale, m_loadedByDimscale,
                 [&] { return m_values.SetDword(kParams, "SzDscale", m_byDimscale ? 1 : 0); });
    SetChanged(false);
    TellOverwritten([&](const CString& name) {
      for (const auto& scale : scales)
        if (name == scale.name) return CString(scale.label);
      return CString("Масштабирование размеров и символов");
    });
  });
}

void CFxPageObjCommon::OnByDimscale() {
  m_byOwnScaleRadio.SetCheck(BST_UNCHECKED);
  m_byDimscale = true;
  SetChanged(true);
}

void CFxPageObjCommon::OnByOwnScale() {
  m_byDimscaleRadio.SetCheck(BST_UNCHECKED);
  m_byDimscale = false;
  SetChanged(true);
}

void CFxPageObjCommon::OnDimscaleChanged() {
  m_dimscale = kvx::Atof(WindowText(m_dimscaleEdit));
  m_typed[0] = true;
  SetChanged(true);
}

void CFxPageObjCommon::OnObjectScaleChanged() {
  m_objectScale = kvx::Atof(WindowText(m_objectScaleEdit));
  m_typed[1] = true;
  SetChanged(true);
}

void CFxPageObjCommon::OnSymbolScaleChanged() {
  m_symbolScale = kvx::Atof(WindowText(m_symbolScaleEdit));
  m_typed[2] = true;
  SetChanged(true);
}
