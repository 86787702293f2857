/*
 * Edits a collection of geometry blocks placed from the catalog. Run decodes the object id, where
 * user-base ids carry UserDbIdOffset. It seeds an empty collection with one block, or enters edit
 * mode on an existing one, and after OK adds the offset back to user-base blocks. LoadObject
 * resolves group, object, subtype, parameter names and values, and views in that order.
 * RebuildGeometry then refills the current block from the catalog while keeping its layer,
 * caption, comment, scale, group, view kind and options. The handlers for objects, subtypes,
 * views, scale, centre lines and layers update both the controls and the current block.
 * CVariableParamEdit edits a variable parameter row, whose value moves the scope points of the
 * block's frame.
 */
#include "objattributes.h"

#include <cmath>

#include "client.h"
#include "dialogs/numedit.h"
#include "dialogs/scales.h"
#include "dialogs/settings.h"
#include "explorer/ferlin.h"
#include "framework/quoting.h"
#include "help.h"
#include "host/runtime/hostio.h"
#include "win/errors.h"
#include "win/stores.h"

using GEOTYPE_DEFINITION::IGeoBlock;
using GEOTYPE_DEFINITION::IGeoPoint;
using GEOTYPE_DEFINITION::IScopePointBlock;
using GEOTYPE_DEFINITION::TGeoBlock;

namespace {

// The view buttons: kinds 1 to 6, and the seventh that clears the preview.
constexpr int kFirstView = 27067;
constexpr int kClearView = 27073;
// The scope points a variable parameter moves: 7 (lower right) to the value,
// 4, 8 and 9 (the middles of the upper and lower sides, the centre) to half of it.
constexpr DWORD kVariableFrame[] = {7, 4, 8, 9};

// A parameter counts as on only when it is above 0, so -1 reads as off; Switch writes 1 or 0 back.
bool Flag(const IGeoBlock* block, DWORD number) { return block->GetParam(number) > 0.0; }
double Switch(bool on) { return on ? 1.0 : 0.0; }

// Example: 3.0000000001 counts as whole, while 3.0001 does not.
bool IsWhole(double value) { return std::fabs(value - std::round(value)) < 1e-9; }

// The options of a block as switches and numbers; written back, a distance
// or extension that is not above 0 becomes 20 or 5.
struct Options {
  // The five switches come from the five consecutive parameter numbers starting at kOptDimLeft.
  bool dims[5] = {};
  double distance = 0.0;
  double extension = 0.0;
  bool horz = false;
  bool vert = false;

  explicit Options(const IGeoBlock* block) {
    for (int i = 0; i < 5; ++i) dims[i] = Flag(block, kOptDimLeft + static_cast<DWORD>(i));
    distance = block->GetParam(kOptDimDistance);
    extension = block->GetParam(kOptCenterExtension);
    horz = Flag(block, kOptHorzCenterLine);
    vert = Flag(block, kOptVertCenterLine);
  }
  void WriteTo(IGeoBlock* block) const {
    for (int i = 0; i < 5; ++i) block->SetParam(kOptDimLeft + static_cast<DWORD>(i), Switch(dims[i]));
    // Example: a stored distance of 0 or -3 is written back as 20, and an extension of 0 as 5.
    block->SetParam(kOptDimDistance, distance > 0.0 ? distance : 20.0);
    block->SetParam(kOptCenterExtension, extension > 0.0 ? extension : 5.0);
    block->SetParam(kOptHorzCenterLine, Switch(horz));
    block->SetParam(kOptVertCenterLine, Switch(vert));
  }
};

// The default of the dimension offset (parameter 1 of object 900 in the
// base of settings and symbols) or of the centre lines' extension (2): a
// length the settings' dimension page takes, else 0, which the options take
// as their own default. Any other stored value (a hand edit, a base written
// by another program) would stand in every object placed, and one that is
// not finite would make the drawing unsaveable: it is told and not taken.
double StoredOption(FxTraitsClient& traits, int parameter) {
  const double value = traits.GetObjAttribute(900, parameter);
  // A NaN fails both comparisons, so it goes to the message branch and 0 is used.
  if (value == 0.0 || (value >= kMinLength && value <= kMaxLength)) return value;
  zcutPrintf("\nПараметр %d объекта 900 в базе настроек и символов (%g) не является числом от %.7g до %.7g: "
             "действует его значение по умолчанию.",
             parameter, value, kMinLength, kMaxLength);
  return 0.0;
}

}  // namespace

CString ScaleText(double scale) {
  // The negated test also sends NaN and 0 to the empty text.
  if (!(scale > 0.0)) return "";
  // Example: 2 gives "2 : 1" and 2.5 gives "2.5 : 1". 0.25 gives a ratio of 4, so "1 : 4"; 0.3
  // gives 3.333…, so "1 : 3.3".
  if (scale >= 1.0) return kvx::Format(IsWhole(scale) ? "%.0f : 1" : "%.1f : 1", scale).c_str();
  const double ratio = 1.0 / scale;
  return kvx::Format(IsWhole(ratio) ? "1 : %.0f" : "1 : %.1f", ratio).c_str();
}

// ---------------------------------------------------------------------------

BEGIN_MESSAGE_MAP(CVariableParamEdit, CPropertyEdit)
  ON_WM_KILLFOCUS()
  ON_MESSAGE(KVXM_CHECKFIELD, &CVariableParamEdit::OnCheckField)
END_MESSAGE_MAP()

int CVariableParamEdit::CheckLength() const {
  CString text;
  GetWindowText(text);
  // The result is 0 for a number within the length range, otherwise a nonzero code that
  // NumberMessage turns into text.
  return CheckNumberText(text, kMinLength, kMaxLength);
}

void CVariableParamEdit::OnKillFocus(CWnd* next) {
  CPropertyEdit::OnKillFocus(next);
  // When the focus goes to a checking button while the value is refused, the commit is skipped and
  // OnCheckField reports the value. Every other loss of focus commits through the owner.
  if (next != nullptr && kvx::IsCheckingButton(next->m_hWnd) && CheckLength() != 0) return;
  if (m_pOwner != nullptr) m_pOwner->CommitVariableParam();
}

LRESULT CVariableParamEdit::OnCheckField(WPARAM, LPARAM) {
  // Enter in the editor ends the edit (OnOK), which tells of a refused
  // length and drops it; OK clicked while the editor holds one refuses here.
  const int check = CheckLength();
  if (check == 0 || ::GetFocus() == m_hWnd) return 0;
  AfxMessageBox(NumberMessage(check, kMinLength, kMaxLength), MB_ICONEXCLAMATION);
  SetFocus();
  SetSel(0, -1);
  // A nonzero result follows the warning and marks the field as refused, with the text selected
  // for retyping.
  return 1;
}

// ---------------------------------------------------------------------------

BEGIN_MESSAGE_MAP(CDlgObjectAttributes, FxObjectDialog)
  ON_CBN_SELENDOK(27091, &CDlgObjectAttributes::OnObjectChosen)
  ON_CBN_SELENDOK(27093, &CDlgObjectAttributes::OnSubtypeChosen)
  ON_CONTROL_RANGE(BN_CLICKED, 27067, 27072, &CDlgObjectAttributes::OnView)
  ON_BN_CLICKED(27073, &CDlgObjectAttributes::OnClearView)
  ON_NOTIFY(CBEN_ENDEDIT, 27097, &CDlgObjectAttributes::OnLayerEdited)
  ON_BN_CLICKED(27096, &CDlgObjectAttributes::OnLayerBook)
  ON_BN_CLICKED(27005, &CDlgObjectAttributes::OnScale)
  ON_BN_CLICKED(27006, &CDlgObjectAttributes::OnDimensions)
  ON_BN_CLICKED(27012, &CDlgObjectAttributes::OnHorzCenterLine)
  ON_BN_CLICKED(27013, &CDlgObjectAttributes::OnVertCenterLine)
  ON_CONTROL_RANGE(BN_CLICKED, 27007, 27009, &CDlgObjectAttributes::OnPick)
  ON_CONTROL_RANGE(BN_CLICKED, 27010, 27011, &CDlgObjectAttributes::OnFixedProportions)
  ON_BN_CLICKED(27089, &CDlgObjectAttributes::OnExplorer)
  ON_BN_CLICKED(27104, &CDlgObjectAttributes::OnCollection)
  ON_BN_CLICKED(27105, &CDlgObjectAttributes::OnHelp)
  ON_WM_HELPINFO()
  ON_BN_CLICKED(27103, &CDlgObjectAttributes::OnObjectDocument)
  ON_BN_CLICKED(27003, &CDlgObjectAttributes::OnSettings)
  ON_BN_CLICKED(27004, &CDlgObjectAttributes::OnNothing)
  ON_BN_CLICKED(27101, &CDlgObjectAttributes::OnNothing)
  ON_NOTIFY(LVN_ITEMACTIVATE, 27094, &CDlgObjectAttributes::OnRowActivated)
  ON_NOTIFY(LVN_ITEMCHANGED, 27094, &CDlgObjectAttributes::OnRowChanged)
  ON_NOTIFY(NM_KILLFOCUS, 27094, &CDlgObjectAttributes::OnListKillFocus)
  ON_STN_DBLCLK(27102, &CDlgObjectAttributes::OnPreviewDoubleClick)
  ON_WM_DESTROY()
END_MESSAGE_MAP()

CDlgObjectAttributes::CDlgObjectAttributes(CWnd* parent) : FxObjectDialog(27101, parent) { m_edit.m_pOwner = this; }

CDlgObjectAttributes::~CDlgObjectAttributes() {
  // The window is destroyed here if it still exists when the object goes away.
  if (m_hWnd != nullptr) DestroyWindow();
}

// The user base is chosen by passing false; otherwise the objects base is used.
CString CDlgObjectAttributes::BaseKey() const { return CatalogBaseKey(!m_bUserBase); }

TGeoBlock* CDlgObjectAttributes::CurrentBlock() const {
  return m_pCollection != nullptr ? m_pCollection->GetCurrentBlock() : nullptr;
}

int CDlgObjectAttributes::Run(GEOSPACE::IDrawingSpace* space, GEOTYPE_DEFINITION::TGeoBlockCollection* collection,
                              DWORD encodedObjectId) {
  int result = 0;
  if (collection == nullptr) return result;
  kvx::GuardedCall([&] {
    DWORD id = encodedObjectId;
    // Example: an id of UserDbIdOffset + 5 is object 5 of the user base. An id at or below the
    // offset, or at or above ParamIdBase, is left as an objects-base id.
    m_bUserBase = id > UserDbIdOffset && id < ParamIdBase;
    if (m_bUserBase) id -= UserDbIdOffset;
    m_pCollection = collection;
    m_pSpace = space;
    // A new object gets one block of its type, so CurrentBlock has something to fill. A group of 0
    // makes LoadObject look the group up.
    if (collection->IsEmpty()) {
      m_bEditMode = false;
      m_nObjectId = id;
      m_nGroupId = 0;
      TGeoBlock first;
      first.SetType(id);
      collection->AddBlock(&first);
    } else {
      m_bEditMode = true;
    }
    m_bObjectInObjectsBase = !m_bUserBase;
    // In edit mode the placed layer is kept, and the geometry counts as read from the drawing.
    m_bKeepLayer = m_bReadFromDrawing = m_bEditMode;
    // An edited block keeps the options it was placed with.
    if (TGeoBlock* block = collection->GetCurrentBlock()) {
      if (m_bEditMode)
        CompleteOptions(block);
      else
        SetDefaultOptions(block);
    }
    result = static_cast<int>(DoModal());
    if (result != IDOK) {
      const DWORD error = GetLastError();
      // The error code is shown only for these results with a nonzero last error. Every result
      // other than IDOK empties the collection, so the caller places nothing.
      if ((result == 3 || result == -1) && error != 0)
        AfxMessageBox((CString("Ошибка создания диалога") +
                       kvx::Format(" << Код ошибки : %d >>", static_cast<int>(error)).c_str())
                          .GetString());
      collection->RemoveAll();
    } else if (m_bUserBase) {
      // Every block of the user base travels with the offset, not only the
      // current one; a block that has it already keeps it.
      for (const auto& entry : collection->m_blocks) {
        TGeoBlock* block = entry.second;
        const DWORD type = block != nullptr ? block->GetType() : 0;
        // Example: type 5 becomes UserDbIdOffset + 5. A type already above the offset is left
        // alone, and an empty slot or type 0 is skipped.
        if (type != 0 && type <= UserDbIdOffset) block->SetType(type + UserDbIdOffset);
      }
    }
  });
  m_pCollection = nullptr;
  m_pSpace = nullptr;
  return result;
}

void CDlgObjectAttributes::SetDefaultOptions(IGeoBlock* block) {
  if (block == nullptr) return;
  // Defaults: the four sides off, join on, distance and extension from the stored settings (0 when
  // not set), and both centre lines off.
  for (DWORD number : {kOptDimLeft, kOptDimTop, kOptDimRight, kOptDimBottom}) block->SetParam(number, 0.0);
  block->SetParam(kOptDimJoin, 1.0);
  FxTraitsClient traits;
  block->SetParam(kOptDimDistance, StoredOption(traits, 1));
  block->SetParam(kOptCenterExtension, StoredOption(traits, 2));
  block->SetParam(kOptHorzCenterLine, 0.0);
  block->SetParam(kOptVertCenterLine, 0.0);
}

void CDlgObjectAttributes::CompleteOptions(IGeoBlock* block) {
  GEOTYPE_DEFINITION::GeoParamMap* params = block->GetParamMap();
  TGeoBlock defaults;
  SetDefaultOptions(&defaults);
  for (DWORD number : {kOptDimLeft, kOptDimTop, kOptDimRight, kOptDimBottom, kOptDimJoin, kOptDimDistance,
                       kOptCenterExtension, kOptHorzCenterLine, kOptVertCenterLine}) {
    double value = 0.0;
    // Only options missing from the map get their default; a stored 0 is kept as it is.
    if (params == nullptr || !params->Lookup(number, value)) block->SetParam(number, defaults.GetParam(number));
  }
}

void CDlgObjectAttributes::DoDataExchange(CDataExchange* dx) {
  FxObjectDialog::DoDataExchange(dx);
  DDX_Control(dx, 27091, m_objects);
  DDX_Control(dx, 27093, m_subtypes);
  DDX_Control(dx, 27094, m_params);
  DDX_Control(dx, 27097, m_layers);
  DDX_Control(dx, 27102, m_preview);
}

BOOL CDlgObjectAttributes::OnInitDialog() {
  FxObjectDialog::OnInitDialog();
  kvx::GuardedCall([&] {
    // Seven view buttons on consecutive ids from kFirstView; the seventh is the clear button.
    for (int i = 0; i < 7; ++i) m_views[i].SubclassDlgItem(static_cast<UINT>(kFirstView + i), this);
    for (int i = 0; i < 3; ++i) m_picks[i].SubclassDlgItem(static_cast<UINT>(27007 + i), this);
    for (int i = 0; i < 2; ++i) m_proportions[i].SubclassDlgItem(static_cast<UINT>(27010 + i), this);
    for (int i = 0; i < 2; ++i) m_centerLines[i].SubclassDlgItem(static_cast<UINT>(27012 + i), this);
    // The editor stays hidden until a variable row is activated.
    m_edit.SubclassDlgItem(27136, this);
    m_edit.ShowWindow(SW_HIDE);
    CRect list;
    m_params.GetClientRect(&list);
    m_params.InsertColumn(0, "Параметр", LVCFMT_LEFT, list.Width() / 2);
    m_params.InsertColumn(1, "Значение", LVCFMT_LEFT, list.Width() / 2);
    m_params.SetExtendedStyle(LVS_EX_FULLROWSELECT | LVS_EX_GRIDLINES | LVS_EX_ONECLICKACTIVATE | LVS_EX_INFOTIP);
    m_bFixedProportions = false;
    m_preview.SetGeoBlock(nullptr);
    if (m_bEditMode) {
      // An edited block cannot open the explorer or the collection window.
      GetDlgItem(27089)->EnableWindow(FALSE);
      GetDlgItem(27104)->EnableWindow(FALSE);
    }
    // The views stay disabled until LoadViews enables the ones the catalog lists.
    for (auto& view : m_views) view.EnableWindow(FALSE);
    LoadObject();
    if (m_bObjectUnknown) {
      MessageBox(kvx::Format("Объекта %u нет в каталоге", static_cast<unsigned>(m_nObjectId)).c_str(),
                 "Ошибка приложения", MB_ICONWARNING);
      // Run sees IDCANCEL and empties the collection.
      EndDialog(IDCANCEL);
    }
  });
  return TRUE;
}

void CDlgObjectAttributes::ReloadObject() {
  // The base is that of what the explorer's pages chose last (or of the
  // object the dialog opened on), not of the page shown.
  m_bUserBase = !m_bObjectInObjectsBase;
  // With neither a group nor an object there is nothing to reload.
  if (m_nGroupId != 0 || m_nObjectId != 0) kvx::GuardedCall([&] { LoadObject(); });
}

void CDlgObjectAttributes::ReloadFromBlock() {
  const bool editMode = m_bEditMode;
  // Edit mode is forced so that LoadObject reads the ids, subtype, view kind, scale and group from
  // the current block instead of resetting them; the caller's mode is restored afterwards.
  m_bEditMode = true;
  ReloadObject();
  m_bEditMode = editMode;
}

void CDlgObjectAttributes::AddCollectionBlock() {
  kvx::GuardedCall([&] {
    if (m_pCollection == nullptr) return;
    TGeoBlock added;
    added.SetType(m_nObjectId);
    // The added block gets the catalog geometry of the current object, view and subtype, then the
    // default options.
    FxCatalogClient().GetGeometryBlock(&added, BaseKey(), static_cast<int>(m_nViewId), static_cast<int>(m_nSubtype));
    SetDefaultOptions(&added);
    m_pCollection->AddBlock(&added);
    ReloadObject();
    RefreshCollectionWindow();
  });
}

void CDlgObjectAttributes::RemoveCollectionBlock() {
  kvx::GuardedCall([&] {
    if (m_pCollection == nullptr) return;
    // The preview lets go of the block before it is removed from the collection.
    m_preview.ResetGeoBlock();
    m_pCollection->RemoveBlock(m_pCollection->GetCurrentId());
    ReloadObject();
    RefreshCollectionWindow();
  });
}

// A page that becomes active only shows its base: the object goes to the
// drawing from the base it was chosen in (ReloadObject).
void CDlgObjectAttributes::SelectCatalogBase(bool) {}

void CDlgObjectAttributes::ClearLists() {
  // The editor is hidden before the parameter rows it sits on are deleted.
  HideVariableEdit();
  m_preview.ResetGeoBlock();
  m_objects.ResetContent();
  m_subtypes.ResetContent();
  m_layers.ResetContent();
  m_params.DeleteAllItems();
  m_mapViews.RemoveAll();
  m_mapSubtypes.RemoveAll();
}

void CDlgObjectAttributes::LoadObject() {
  // 1.
  ClearLists();
  TGeoBlock* block = CurrentBlock();
  // 2.
  if (m_bEditMode && block != nullptr) {
    DWORD type = block->GetType();
    // A user-base type stored with the offset is stripped in the block itself, so catalog lookups
    // use the plain id.
    if (m_bUserBase && type > UserDbIdOffset) {
      type -= UserDbIdOffset;
      block->SetType(type);
    }
    m_nObjectId = type;
    m_nSubtype = block->GetSubtype();
    m_nViewKind = static_cast<DWORD>(block->GetIntValue3());
    m_dScale = block->GetScale();
    m_nGroupId = block->GetExtData()->GetValueB();
  } else {
    m_nSubtype = 0;
    m_nViewId = 0;
    // The view kind survives reloads, starting at 1 when none is set.
    if (m_nViewKind == 0) m_nViewKind = 1;
    m_dScale = StoredDefaultScale("Scl");
    // A stored scale of 0 means 1 : 1.
    if (m_dScale == 0.0) m_dScale = 1.0;
  }
  // 3.
  ShowScale();
  const CString key = BaseKey();
  FxCatalogClient catalog;
  // 4.
  if (m_nGroupId == 0 && m_nObjectId != 0) {
    m_nGroupId = static_cast<DWORD>(catalog.GetGroupByObject(key, static_cast<int>(m_nObjectId)));
    // The group found is stored in the block's extended data.
    if (block != nullptr) block->GetExtData()->SetValueB(m_nGroupId);
  }
  // 5.
  m_layers.Fill(block, m_pSpace);
  // 6.
  const int listed = catalog.LoadItems(key, &m_objects, static_cast<int>(m_nGroupId));
  // An object that no group holds is not in the catalog: the first object of
  // the list is no stand-in for it (OnInitDialog says so and ends).
  const bool listedObject = SelectByData(m_objects, m_nObjectId);
  // Example: object 12 is missing from the listed group. It is unknown if the group is 0 or the
  // catalog finds no group for it. Otherwise the first listed object replaces it.
  m_bObjectUnknown = m_nObjectId != 0 && !listedObject &&
                     (m_nGroupId == 0 || catalog.GetGroupByObject(key, static_cast<int>(m_nObjectId)) == 0);
  if (!m_bObjectUnknown && listed >= 0 && m_objects.GetCount() > 0) {
    if (!listedObject) {
      m_objects.SetCurSel(0);
      m_nObjectId = static_cast<DWORD>(m_objects.GetItemData(0));
    }
    FillSubtypes(m_nObjectId);
    FillParameterNames(m_nObjectId);
    // Without a subtype, no values, views or preview are loaded.
    if (m_nSubtype != 0) {
      FillParameterValues(m_nSubtype);
      SelectView(m_nViewKind);
      FillDynamicValues(m_nViewId);
      // An edited block keeps its geometry from the drawing; a new one is rebuilt from the
      // catalog.
      RefreshPreview(!m_bEditMode);
      block = CurrentBlock();
      if (block != nullptr) {
        m_strLayer = block->GetTraits()->GetLayerName();
        m_layers.Fill(block, m_pSpace);
      }
    }
  }
  // Caches the catalog's layer for the object, which OnLayerBook compares against.
  if (!m_bObjectUnknown && m_nObjectId != 0) ShownLink(m_nObjectId);
  // 7.
  RefreshCollectionWindow();
  // 8.
  block = CurrentBlock();
  // Both centre-line buttons, the preview and the block parameters follow what the block stored.
  ShowHorzCenterLine(block != nullptr && Flag(block, kOptHorzCenterLine));
  ShowVertCenterLine(block != nullptr && Flag(block, kOptVertCenterLine));
}

bool CDlgObjectAttributes::SelectByData(CComboBoxEx& combo, DWORD data) {
  // Data 0 is never selected.
  if (data == 0) return false;
  for (int i = 0; i < combo.GetCount(); ++i) {
    if (static_cast<DWORD>(combo.GetItemData(i)) == data) {
      combo.SetCurSel(i);
      return true;
    }
  }
  return false;
}

void CDlgObjectAttributes::FillSubtypes(DWORD objectId) {
  FxCatalogClient().FillSubObjectList(BaseKey(), &m_subtypes, static_cast<int>(objectId), m_mapSubtypes);
  if (m_subtypes.GetCount() == 0) return;
  if (!SelectByData(m_subtypes, m_nSubtype)) {
    m_subtypes.SetCurSel(0);
    m_nSubtype = static_cast<DWORD>(m_subtypes.GetItemData(0));
  }
  LoadViews(objectId, m_nSubtype);
}

void CDlgObjectAttributes::LoadViews(DWORD objectId, DWORD subtype) {
  if (subtype == 0) return;
  FxCatalogClient().FillIndexesGeoViews(BaseKey(), static_cast<int>(objectId), static_cast<int>(subtype), m_mapViews);
  EnableViews();
}

void CDlgObjectAttributes::EnableViews() {
  for (auto& view : m_views) view.EnableWindow(FALSE);
  const int count = m_mapViews.GetCount();
  // No view is enabled when the catalog lists none or more than seven. Iteration stops at the
  // first kind outside 1 to 6.
  if (count == 0 || count > 7) return;
  bool first = true;
  for (const auto& entry : m_mapViews.entries) {
    const DWORD kind = entry.first;
    if (kind < 1 || kind > 6) break;
    m_views[kind - 1].EnableWindow(TRUE);
    // A new object starts on the first view kind listed.
    if (first && !m_bEditMode) m_nViewKind = kind;
    first = false;
  }
}

void CDlgObjectAttributes::FillParameterNames(DWORD objectId) {
  FxCatalogClient().CreateAttributesFields(BaseKey(), &m_params, static_cast<int>(objectId));
}

void CDlgObjectAttributes::FillParameterValues(DWORD subtype) {
  if (subtype == 0) return;
  FxCatalogClient().FillAttributesFields(BaseKey(), &m_params, static_cast<int>(m_nObjectId),
                                         static_cast<int>(subtype));
}

void CDlgObjectAttributes::SelectView(DWORD kind) {
  m_nViewKind = kind;
  DWORD id = 0;
  // A kind the map lacks gives view id 0. Kind 0 (clear) and kind 7 leave every button raised,
  // because no k from 1 to 6 then matches.
  m_nViewId = m_mapViews.Lookup(kind, id) ? id : 0;
  if (TGeoBlock* block = CurrentBlock()) block->SetIntValue3(static_cast<int>(kind));
  for (DWORD k = 1; k <= 7; ++k) m_views[k - 1].SetState(k == kind && kind <= 6 ? TRUE : FALSE);
}

void CDlgObjectAttributes::FillDynamicValues(DWORD viewId) {
  if (viewId != 0)
    FxCatalogClient().FillDynamicAttributes(BaseKey(), &m_params, static_cast<int>(m_nObjectId),
                                            static_cast<int>(viewId));
  if (!m_bEditMode) return;
  TGeoBlock* block = CurrentBlock();
  IGeoPoint* corner = block != nullptr ? block->GetScopePointBlock()->GetScopePoint(7) : nullptr;
  if (corner == nullptr) return;
  for (int row = 0; row < m_params.GetItemCount(); ++row)
    if (IsVariableRow(row)) m_params.SetItemText(row, 1, kvx::Format("%f", corner->GetX()).c_str());
}

bool CDlgObjectAttributes::IsVariableRow(int row) const {
  // Variable parameters are the rows whose item data is above ParamIdBase.
  return static_cast<DWORD>(m_params.GetItemData(row)) > ParamIdBase;
}

void CDlgObjectAttributes::RebuildGeometry(IGeoBlock* block, bool reload) {
  // Without reload the block is left as it stands; CommitVariableParam relies on this after moving
  // its points.
  if (!reload || block == nullptr) return;
  // 1.
  const Options options(block);
  // 2.
  block->Clear();
  block->GetTraits()->SetLayerName(m_strLayer);
  block->GetExtData()->SetCaption(m_strCaption);
  block->GetExtData()->SetComment(m_strComment);
  block->SetType(m_nObjectId);
  block->SetSubtype(m_nSubtype);
  block->SetScale(m_dScale);
  // 3.
  FxCatalogClient().GetGeometryBlock(block, BaseKey(), static_cast<int>(m_nViewId), static_cast<int>(m_nSubtype));
  // The catalog's layer, which the layer list shows unless the user chose
  // one: the link the book's default replaces.
  if (block == CurrentBlock() && !block->IsEmpty()) {
    m_nLinkObject = m_nObjectId;
    m_strLink = block->GetTraits()->GetLayerName();
  }
  // The scale shown on the button stays the block's, and the group the
  // object was found in: the catalog's block brings a scale and extended
  // data of its own.
  block->SetScale(m_dScale);
  block->GetExtData()->SetValueB(m_nGroupId);
  // The layer the user chose, or the placed object's, stays; until then the
  // object goes on the catalog's layer.
  if (m_bKeepLayer && !m_strLayer.IsEmpty()) block->GetTraits()->SetLayerName(m_strLayer);
  // The current block now holds catalog geometry whose nodes follow the frame.
  if (block == CurrentBlock()) m_bReadFromDrawing = false;
  // 4.
  block->SetIntValue3(static_cast<int>(m_nViewKind));
  // 5.
  options.WriteTo(block);
}

void CDlgObjectAttributes::RefreshPreview(bool reload) {
  // The preview lets go of the block before it is cleared and refilled.
  m_preview.ResetGeoBlock();
  TGeoBlock* block = CurrentBlock();
  RebuildGeometry(block, reload);
  // An empty block is not shown.
  if (block != nullptr && !block->IsEmpty()) m_preview.SetGeoBlock(block);
  RefreshCollectionWindow();
  m_preview.SetFixedProportions(m_bFixedProportions);
}

void CDlgObjectAttributes::RefreshCollectionWindow() {
  if (m_pCollectionWnd != nullptr && m_pCollectionWnd->m_hWnd != nullptr) m_pCollectionWnd->Refresh();
}

void CDlgObjectAttributes::OnObjectChosen() {
  kvx::GuardedCall([&] {
    const int chosen = m_objects.GetCurSel();
    m_nObjectId = chosen >= 0 ? static_cast<DWORD>(m_objects.GetItemData(chosen)) : 0;
    // The subtype is reset, so FillSubtypes selects the first one.
    m_nSubtype = 0;
    if (m_nObjectId == 0) return;
    m_subtypes.ResetContent();
    m_mapSubtypes.RemoveAll();
    FillSubtypes(m_nObjectId);
    FillParameterNames(m_nObjectId);
    FillParameterValues(m_nSubtype);
    SelectView(m_nViewKind != 0 ? m_nViewKind : 1);
    FillDynamicValues(m_nViewId);
    // The caption is the text of the object box.
    m_objects.GetWindowText(m_strCaption);
    if (TGeoBlock* block = CurrentBlock()) block->GetExtData()->SetCaption(m_strCaption);
    RefreshPreview(true);
    m_layers.Fill(CurrentBlock(), m_pSpace);
  });
}

void CDlgObjectAttributes::OnSubtypeChosen() {
  kvx::GuardedCall([&] {
    const int chosen = m_subtypes.GetCurSel();
    m_nSubtype = chosen >= 0 ? static_cast<DWORD>(m_subtypes.GetItemData(chosen)) : 0;
    LoadViews(m_nObjectId, m_nSubtype);
    if (m_nSubtype == 0) return;
    FillParameterValues(m_nSubtype);
    SelectView(m_nViewKind != 0 ? m_nViewKind : 1);
    FillDynamicValues(m_nViewId);
    m_subtypes.GetWindowText(m_strComment);
    if (TGeoBlock* block = CurrentBlock()) block->GetExtData()->SetComment(m_strComment);
    RefreshPreview(true);
    m_layers.Fill(CurrentBlock(), m_pSpace);
  });
}

void CDlgObjectAttributes::OnView(UINT id) {
  kvx::GuardedCall([&] {
    // Button ids map to kinds 1 to 6; for example kFirstView + 2 gives kind 3.
    SelectView(id - kFirstView + 1);
    FillDynamicValues(m_nViewId);
    RefreshPreview(true);
    m_layers.Fill(CurrentBlock(), m_pSpace);
  });
}

void CDlgObjectAttributes::OnClearView() {
  // Kind 0 clears the view id and raises all buttons; the block's view kind becomes 0.
  SelectView(0);
  m_preview.ResetGeoBlock();
}

void CDlgObjectAttributes::TakeLayer() {
  m_layers.GetWindowText(m_strLayer);
  if (TGeoBlock* block = CurrentBlock()) block->GetTraits()->SetLayerName(m_strLayer);
}

CString CDlgObjectAttributes::ShownLink(DWORD objectId) {
  // The link is cached per object, regardless of view or subtype. Otherwise it is read from
  // catalog geometry loaded into a scratch block.
  if (m_nLinkObject == objectId && objectId != 0) return m_strLink;
  TGeoBlock read;
  read.SetType(objectId);
  FxCatalogClient().GetGeometryBlock(&read, BaseKey(), static_cast<int>(m_nViewId), static_cast<int>(m_nSubtype));
  m_nLinkObject = objectId;
  m_strLink = read.IsEmpty() ? CString() : read.GetTraits()->GetLayerName();
  return m_strLink;
}

void CDlgObjectAttributes::OnLayerEdited(NMHDR*, LRESULT* result) {
  *result = 0;
  kvx::GuardedCall([&] {
    TakeLayer();
    m_bKeepLayer = true;
  });
}

void CDlgObjectAttributes::OnLayerBook() {
  kvx::GuardedCall([&] {
    CDialogBook book(this);
    // A cancelled book or an empty layer changes nothing.
    if (book.Run(BaseKey()) != IDOK) return;
    const CString layer = book.GetChosenLayer();
    if (layer.IsEmpty()) return;
    m_strLayer = layer;
    m_bKeepLayer = true;
    TGeoBlock* block = CurrentBlock();
    if (block != nullptr) block->GetTraits()->SetLayerName(layer);
    m_layers.Fill(block, m_pSpace);
    if (!book.IsSaveDefault() || block == nullptr) return;
    // The layer stays this block's choice whatever the store gave; only the
    // object's default in the catalog is what failed, and the user is told
    // once. The layer as the book showed it, and the link it replaces as
    // this dialog showed it: one another run deleted, renamed or tied the
    // object to since is not written (the catalog's box names it), and the
    // link is read again, as the box told it. A failure the catalog did not
    // explain (a disk or SQL error) is told here after its error.
    const DWORD object = block->GetType();
    // The link as shown is taken before the update and passed along with it.
    const CString shownLink = ShownLink(object);
    // The store failure count before the update, so the message below appears only if the store
    // reported nothing since.
    const unsigned long since = kvx::GetStoreFailureCount();
    if (FxCatalogClient().UpdateShownObjectLayer(BaseKey(), static_cast<int>(object), book.GetChosenLayerId(),
                                                 m_strLayer, shownLink)) {
      m_strLink = m_strLayer;
    } else {
      // The cache is dropped and the link read again.
      m_nLinkObject = 0;
      ShownLink(object);
      if (!kvx::StoreFailuresToldSince(since)) {
        MessageBox(kvx::Format("Слой «%s» не сохранен в базе данных как слой объекта по умолчанию",
                               kvx::EscapedValue(m_strLayer.str()).c_str())
                       .c_str(),
                   "Ошибка", MB_ICONERROR | MB_OK);
      }
    }
  });
}

void CDlgObjectAttributes::ShowScale() { SetDlgItemText(27005, ScaleText(m_dScale)); }

void CDlgObjectAttributes::OnScale() {
  kvx::GuardedCall([&] {
    CDialogScale scale(this);
    // The current block gets the returned scale as well.
    m_dScale = scale.Run(m_dScale, LargestScaledSize(CurrentBlock()));
    if (TGeoBlock* block = CurrentBlock()) block->SetScale(m_dScale);
    ShowScale();
  });
}

void CDlgObjectAttributes::OnDimensions() {
  kvx::GuardedCall([&] {
    TGeoBlock* block = CurrentBlock();
    if (block == nullptr) return;
    Options options(block);
    CDlgDefSzs sizes(this);
    // Only the five dimension switches are edited. WriteTo also rewrites distance and extension,
    // turning values not above 0 into 20 and 5.
    if (!sizes.Run(options.dims[0], options.dims[1], options.dims[2], options.dims[3], options.dims[4], this)) return;
    options.WriteTo(block);
  });
}

void CDlgObjectAttributes::ShowHorzCenterLine(bool on) {
  // The flag, the preview, the block parameter and the button are kept in step.
  m_bHorzCenterLine = on;
  m_preview.SetHorzCenterLine(on);
  if (TGeoBlock* block = CurrentBlock()) block->SetParam(kOptHorzCenterLine, Switch(on));
  m_centerLines[0].SetState(on ? TRUE : FALSE);
}

void CDlgObjectAttributes::ShowVertCenterLine(bool on) {
  m_bVertCenterLine = on;
  m_preview.SetVertCenterLine(on);
  if (TGeoBlock* block = CurrentBlock()) block->SetParam(kOptVertCenterLine, Switch(on));
  m_centerLines[1].SetState(on ? TRUE : FALSE);
}

void CDlgObjectAttributes::OnHorzCenterLine() { ShowHorzCenterLine(!m_bHorzCenterLine); }
void CDlgObjectAttributes::OnVertCenterLine() { ShowVertCenterLine(!m_bVertCenterLine); }

void CDlgObjectAttributes::OnPick(UINT id) {
  m_preview.SetPickPoint(true);
  // Ids 27007 to 27009 map to input kinds 2 to 4; only the button clicked stays pressed.
  m_preview.SetInputKind(static_cast<int>(id) - 27007 + 2);
  for (int i = 0; i < 3; ++i) m_picks[i].SetState(27007 + i == static_cast<int>(id) ? TRUE : FALSE);
}

void CDlgObjectAttributes::OnPreviewDoubleClick() {
  // A double-click on the preview raises every pick button.
  for (auto& pick : m_picks) pick.SetState(FALSE);
}

void CDlgObjectAttributes::OnFixedProportions(UINT id) {
  // The first button fixes the proportions and the second frees them; the pick buttons work only
  // while they are free.
  m_bFixedProportions = id == 27010;
  m_proportions[0].SetState(m_bFixedProportions ? TRUE : FALSE);
  m_proportions[1].SetState(m_bFixedProportions ? FALSE : TRUE);
  m_preview.SetFixedProportions(m_bFixedProportions);
  for (auto& pick : m_picks) pick.EnableWindow(m_bFixedProportions ? FALSE : TRUE);
}

void CDlgObjectAttributes::OnExplorer() {
  kvx::GuardedCall([&] {
    // Works as a toggle. The first click shows the side panel and drops the pointer if that fails;
    // the next click hides and destroys it.
    if (m_pExplorer == nullptr) {
      m_pExplorer = std::make_unique<CDialogExplore>(nullptr);
      if (!m_pExplorer->ShowSidePanel(this)) m_pExplorer.reset();
      return;
    }
    m_pExplorer->HideSidePanel();
    m_pExplorer.reset();
  });
}

void CDlgObjectAttributes::OnCollection() {
  kvx::GuardedCall([&] {
    if (m_pCollectionWnd == nullptr) {
      auto window = std::make_unique<CDialogCollection>(this);
      window->m_pCollection = m_pCollection;
      window->m_pOwner = this;
      // If creation fails, the window object is destroyed when the function returns, and
      // m_pCollectionWnd stays empty.
      if (!window->Create(27123, this)) return;
      window->GetDlgItem(IDOK)->EnableWindow(FALSE);
      window->GetDlgItem(IDCANCEL)->EnableWindow(FALSE);
      CRect own;
      GetWindowRect(&own);
      // Placed against the dialog's right edge without taking the activation; its OK and Cancel
      // buttons are disabled.
      window->SetWindowPos(nullptr, own.right, own.top, 0, 0, SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);
      window->ShowWindow(SW_SHOWNOACTIVATE);
      m_pCollectionWnd = std::move(window);
      return;
    }
    m_pCollectionWnd->ShowWindow(SW_HIDE);
    m_pCollectionWnd.reset();
  });
}

void CDlgObjectAttributes::OnHelp() { ShowHelpTopic(m_hWnd, "Application.chm::editobject.html", 0, 0); }

BOOL CDlgObjectAttributes::OnHelpInfo(HELPINFO*) {
  // F1 opens the same topic as the help button.
  OnHelp();
  return TRUE;
}

void CDlgObjectAttributes::OnObjectDocument() {
  if (m_nObjectId != 0) ShowObjectDocument(m_nObjectId);
}

void CDlgObjectAttributes::OnSettings() {
  CWnd* parent = GetParent();
  OpenSettingsDialog(parent != nullptr ? parent->m_hWnd : nullptr);
}

void CDlgObjectAttributes::OnNothing() {}

void CDlgObjectAttributes::OnRowActivated(NMHDR* hdr, LRESULT* result) {
  *result = 0;
  kvx::GuardedCall([&] {
    const int row = reinterpret_cast<NMITEMACTIVATE*>(hdr)->iItem;
    // Only variable rows get the editor. It covers the right half of the row, so a 400-pixel row
    // gives an editor 200 pixels wide starting 200 from the right edge.
    if (row >= 0 && row < m_params.GetItemCount() && IsVariableRow(row)) {
      CRect rect;
      m_params.GetItemRect(row, &rect, LVIR_BOUNDS);
      const int half = rect.Width() / 2;
      m_edit.SetParent(&m_params);
      m_edit.SetWindowPos(nullptr, rect.right - half, rect.top, half, rect.Height(), SWP_NOZORDER);
      m_edit.SetParamId(static_cast<DWORD>(m_params.GetItemData(row)));
      m_edit.SetRow(row);
      m_edit.SetWindowText(m_params.GetItemText(row, 1));
      m_edit.ShowWindow(SW_SHOW);
      m_edit.SetFocus();
    }
    // The current view kind is applied again after every activation, including on the block.
    SelectView(m_nViewKind);
  });
}

void CDlgObjectAttributes::HideVariableEdit() {
  if (m_edit.m_hWnd != nullptr && m_edit.IsWindowVisible()) m_edit.ShowWindow(SW_HIDE);
}

bool CDlgObjectAttributes::HasVariableFrame(IGeoBlock* block) {
  IScopePointBlock* points = block != nullptr ? block->GetScopePointBlock() : nullptr;
  // The frame is present only when all four points 7, 4, 8 and 9 exist.
  if (points == nullptr) return false;
  for (DWORD key : kVariableFrame)
    if (points->GetScopePoint(key) == nullptr) return false;
  return true;
}

void CDlgObjectAttributes::CommitVariableParam() {
  if (m_edit.m_hWnd == nullptr || !m_edit.IsWindowVisible()) return;
  // Hidden first: hiding may take the focus away again.
  m_edit.ShowWindow(SW_HIDE);
  kvx::GuardedCall([&] {
    CString text;
    m_edit.GetWindowText(text);
    double typed = 0.0;
    const int check = CheckNumberText(text, kMinLength, kMaxLength, &typed);
    // A refused value is dropped after the warning; the editor stays hidden.
    if (check != 0) {
      AfxMessageBox(NumberMessage(check, kMinLength, kMaxLength), MB_ICONEXCLAMATION);
      return;
    }
    TGeoBlock* block = CurrentBlock();
    // A block without the frame of nine scope points has nothing the value moves.
    if (!HasVariableFrame(block)) return;
    // The points of an object read from the drawing all follow its base, so
    // the frame moves none of them: the value goes to the catalog's geometry
    // of its object, size and view, whose nodes follow the frame, unless the
    // catalog has none.
    if (m_bReadFromDrawing) {
      // The catalog geometry is rebuilt on a copy, so the block stays untouched when that geometry
      // lacks the frame.
      TGeoBlock catalog;
      catalog.CopyFrom(block);
      RebuildGeometry(&catalog, true);
      if (!HasVariableFrame(&catalog)) return;
      block->CopyFrom(&catalog);
      m_bReadFromDrawing = false;
    }
    const double value = typed;
    const int row = m_edit.GetRow();
    if (row >= 0 && row < m_params.GetItemCount()) m_params.SetItemText(row, 1, text);
    IScopePointBlock* points = block->GetScopePointBlock();
    for (DWORD key : kVariableFrame) {
      const IGeoPoint* point = points->GetScopePoint(key);
      // Example: 300 moves point 7 to x 300 and points 4, 8 and 9 to x 150; y and z stay.
      points->MoveScopePoint(key, key == 7 ? value : value * 0.5, point->GetY(), point->GetZ());
    }
    // No reload, which would replace the moved points with catalog geometry.
    RefreshPreview(false);
  });
}

void CDlgObjectAttributes::OnRowChanged(NMHDR*, LRESULT* result) {
  *result = 0;
  if (m_edit.m_hWnd == nullptr || !m_edit.IsWindowVisible()) return;
  HideVariableEdit();
  // A change of row while the editor shows hides it and hands the focus back to the list.
  m_params.SendMessage(WM_SETFOCUS, 0, 0);
}

void CDlgObjectAttributes::OnListKillFocus(NMHDR*, LRESULT* result) {
  *result = 0;
  // A disabled editor is hidden when the list loses focus.
  if (m_edit.m_hWnd != nullptr && m_edit.IsWindowVisible() && !m_edit.IsWindowEnabled()) HideVariableEdit();
}

void CDlgObjectAttributes::OnOK() {
  // Enter in the parameter editor ends the edit with the value typed, not
  // the dialog.
  if (m_edit.m_hWnd != nullptr && m_edit.IsWindowVisible()) {
    CommitVariableParam();
    return;
  }
  // The layer box's text is taken before it is checked.
  kvx::GuardedCall([&] { TakeLayer(); });
  if (!CheckLayerName(m_strLayer, m_pSpace)) {
    m_layers.SetFocus();
    return;
  }
  // The caller would place nothing: the user is told why and chooses again.
  if (!CanPlace(this, m_nObjectId != 0 && (m_bEditMode || m_objects.GetCount() > 0), CurrentBlock())) return;
  FxObjectDialog::OnOK();
}

void CDlgObjectAttributes::OnDestroy() {
  kvx::GuardedCall([&] {
    // Companion windows end with the dialog.
    if (m_pExplorer != nullptr) m_pExplorer->HideSidePanel();
    m_pExplorer.reset();
    m_pCollectionWnd.reset();
    m_preview.ResetGeoBlock();
    m_mapViews.RemoveAll();
    m_mapSubtypes.RemoveAll();
  });
  FxObjectDialog::OnDestroy();
}
