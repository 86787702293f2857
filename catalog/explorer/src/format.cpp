/*
 * Fills a caller's geometry block with a sheet format chosen from the catalog: a drawing frame, a
 * title block or a text document. The choice runs in a chain: group, then object, then subtype.
 * OnGroupChosen calls LoadGroup, which calls LoadObject, which calls LoadSubtype; each step fills
 * the next control and hands its first or remembered entry to the next loader. Only LoadSubtype
 * writes geometry into the block. It uses the catalog's geometry, or the snapshot m_placed taken
 * at opening while that snapshot's object and subtype stay chosen. A layer the user typed or
 * chose, or the placed block's layer, is reapplied after every such load. OK checks that something
 * can be placed and that the layer is acceptable, then writes the marker, type, subtype, name,
 * layer and scale into the block.
 */
#include "format.h"

#include "catalog/FxCatalogClient.h"
#include "dialogs/scales.h"
#include "docviewer.h"
#include "objattributes.h"
#include "smalldialogs.h"
#include "titleblock.h"
#include "treeedit.h"

namespace {

// Returns the index of the first item whose item data equals data, or -1 when none does; SetCurSel
// then receives -1, which leaves the combo box with no selection.
int FindData(CComboBoxEx& combo, DWORD data) {
  for (int i = 0; i < combo.GetCount(); ++i)
    if (static_cast<DWORD>(combo.GetItemData(i)) == data) return i;
  return -1;
}

}  // namespace

BEGIN_MESSAGE_MAP(CDialogFormat, CDialog)
  ON_CBN_SELENDOK(27032, &CDialogFormat::OnGroupChosen)
  ON_NOTIFY(LVN_ITEMCHANGED, 27057, &CDialogFormat::OnObjectChanged)
  ON_CBN_SELENDOK(27035, &CDialogFormat::OnSubtypeChosen)
  ON_BN_CLICKED(27040, &CDialogFormat::OnScale)
  ON_BN_CLICKED(27039, &CDialogFormat::OnEditForm)
  ON_NOTIFY(CBEN_ENDEDIT, 27123, &CDialogFormat::OnLayerEdited)
  ON_CBN_SELCHANGE(27123, &CDialogFormat::OnLayerChosen)
  ON_WM_DESTROY()
END_MESSAGE_MAP()

bool CDialogFormat::Run(HWND, GEOSPACE::IDrawingSpace* space, GEOTYPE_DEFINITION::IGeoBlock* block) {
  m_pSpace = space;
  m_pBlock = block;
  // Without a block there is nothing to fill, so the dialog is never shown and Run answers false;
  // it answers true only when the dialog ends with IDOK.
  if (m_pBlock == nullptr) return false;
  return DoModal() == IDOK;
}

void CDialogFormat::DoDataExchange(CDataExchange* dx) {
  CDialog::DoDataExchange(dx);
  DDX_Control(dx, 27032, m_groups);
  DDX_Control(dx, 27057, m_objects);
  DDX_Control(dx, 27035, m_subtypes);
  DDX_Control(dx, 27039, m_formButton);
  DDX_Control(dx, 27123, m_layers);
}

BOOL CDialogFormat::OnInitDialog() {
  CDialog::OnInitDialog();
  kvx::GuardedCall([&] {
    // Images are 48 by 48 pixels in 24-bit colour, with room for the two bitmaps below; they are
    // added without a mask.
    m_images.Create(48, 48, ILC_COLOR24, 2, 0);
    for (UINT bitmap : {27147u, 27148u}) {
      CBitmap picture;
      picture.LoadBitmap(bitmap);
      m_images.Add(&picture, static_cast<CBitmap*>(nullptr));
    }
    m_objects.SetImageList(&m_images, LVSIL_NORMAL);
    m_formButton.LoadBitmaps(27149);

    // A placed frame or title block read back keeps the scale it was placed
    // at; a new one starts at the configured scale.
    if (m_pBlock != nullptr && !m_pBlock->IsEmpty()) {
      // The snapshot is taken before any catalog geometry is loaded into m_pBlock, because
      // LoadSubtype compares against it and may restore it. Setting m_bKeepLayer makes the placed
      // layer survive those loads.
      m_placed.CopyFrom(m_pBlock);
      m_dScale = m_pBlock->GetScale();
      m_strLayer = m_pBlock->GetTraits()->GetLayerName();
      m_bKeepLayer = true;
    } else {
      // The configured scale is written into a new block at once, so LargestScaledSize and the
      // placement see the same value the button shows.
      m_dScale = StoredDefaultScale("Scl");
      if (m_pBlock != nullptr) m_pBlock->SetScale(m_dScale);
    }
    ShowScale();

    // Only these two groups are offered. A block whose group is kDocumentGroup finds no row, so
    // FindData gives -1 and the box shows no selection while that group is still loaded.
    InsertComboItem(m_groups, 0, "Рамка чертежа", kFrameGroup);
    InsertComboItem(m_groups, 1, "Штамп", kTitleBlockGroup);
    if (m_pBlock == nullptr) return;
    // The group the block names, else its object's, else the frames.
    EXTEND_DEFINITION::IExtData* ext = m_pBlock->GetExtData();
    // Example: group 0 and type 0 give kFrameGroup, and LoadGroup opens on kDefaultFrame. Group 0
    // with a nonzero type asks the catalog which group holds that object.
    DWORD group = ext->GetValueB();
    const DWORD wanted = m_pBlock->GetType();
    if (group == 0)
      group = wanted != 0 ? static_cast<DWORD>(FxCatalogClient().GetGroupByObject(CatalogBaseKey(true),
                                                                                  static_cast<int>(wanted)))
                          : kFrameGroup;
    // The resolved group is stored in the block even when no subtype load follows.
    ext->SetValueB(group);
    m_groups.SetCurSel(FindData(m_groups, group));
    LoadGroup(group, wanted != 0 ? wanted : kDefaultFrame);
    ShowLayer();
  });
  return TRUE;
}

void CDialogFormat::LoadGroup(DWORD group, DWORD object) {
  // A group of 0 falls back to the frames.
  m_nGroup = group != 0 ? group : kFrameGroup;
  FxCatalogClient().FillObjectsList(CatalogBaseKey(true), &m_objects, static_cast<int>(m_nGroup));
  // Example: with object 0 and rows holding 134 and 135, object becomes 134. With an empty list it
  // stays 0, and no object is loaded.
  if (object == 0 && m_objects.GetItemCount() > 0) object = static_cast<DWORD>(m_objects.GetItemData(0));
  // The object's own row is marked, not chosen: the name is taken only from
  // an entry the user chooses.
  for (int row = 0; row < m_objects.GetItemCount(); ++row)
    m_objects.SetItemState(row, static_cast<DWORD>(m_objects.GetItemData(row)) == object ? LVIS_SELECTED : 0,
                           LVIS_SELECTED);
  if (object != 0) LoadObject(object);
  // Called last so the texts follow m_nGroup as just set.
  ShowGroupTexts();
}

void CDialogFormat::ShowGroupTexts() {
  // The label may be absent, so every use is guarded.
  CWnd* label = GetDlgItem(27034);
  // Frames have no form editor, so the button is disabled. The other two groups enable it for
  // OnEditForm. An unknown group is captioned like the frames but leaves the label text unchanged.
  switch (m_nGroup) {
    case kFrameGroup:
      SetWindowText("Формат чертежа");
      if (label) label->SetWindowText("Кратность");
      m_formButton.EnableWindow(FALSE);
      break;
    case kTitleBlockGroup:
      SetWindowText("Штампы");
      if (label) label->SetWindowText("Подтип");
      m_formButton.EnableWindow(TRUE);
      m_formButton.SetWindowText("Редактировать надпись");
      break;
    case kDocumentGroup:
      SetWindowText("Создание текстового документа");
      if (label) label->SetWindowText("Документ");
      m_formButton.EnableWindow(TRUE);
      m_formButton.SetWindowText("Редактировать документ");
      break;
    default:
      SetWindowText("Формат чертежа");
      m_formButton.EnableWindow(FALSE);
      break;
  }
}

void CDialogFormat::LoadObject(DWORD objectId) {
  // Object 0 falls back to kDefaultFrame.
  m_nObjectId = objectId != 0 ? objectId : kDefaultFrame;
  TFxIndexMap subtypes;
  // The subtype map is only needed by the call and is discarded; the combo box keeps the subtype
  // ids as item data.
  FxCatalogClient().FillSubObjectList(CatalogBaseKey(true), &m_subtypes, static_cast<int>(m_nObjectId), subtypes);
  if (m_subtypes.GetCount() > 0) {
    // The placed object's variant while its object is chosen, else the first.
    const int placed = m_nObjectId == m_placed.GetType() ? FindData(m_subtypes, m_placed.GetSubtype()) : -1;
    const int index = placed >= 0 ? placed : 0;
    m_subtypes.SetCurSel(index);
    LoadSubtype(static_cast<DWORD>(m_subtypes.GetItemData(index)));
  }
}

void CDialogFormat::LoadSubtype(DWORD subtype) {
  m_nSubtype = subtype;
  // The subtype is recorded even when nothing can be loaded yet.
  if (m_nObjectId == 0 || m_nSubtype == 0 || m_pBlock == nullptr) return;
  TFxIndexMap views;
  FxCatalogClient().FillIndexesGeoViews(CatalogBaseKey(true), static_cast<int>(m_nObjectId),
                                        static_cast<int>(m_nSubtype), views);
  m_nViewId = 0;
  // Only the view filed under key 1 is used. When the catalog has none, the block is left as it
  // was.
  views.Lookup(1, m_nViewId);
  if (m_nViewId == 0) return;
  // The placed block's own geometry, with any texts typed into it, is restored instead of being
  // reloaded from the catalog.
  if (m_nObjectId == m_placed.GetType() && m_nSubtype == m_placed.GetSubtype()) {
    m_pBlock->CopyFrom(&m_placed);
  } else {
    // The type is set first so that the catalog load fills a block of the chosen object.
    m_pBlock->SetType(m_nObjectId);
    FxCatalogClient().GetGeometryBlock(m_pBlock, CatalogBaseKey(true), static_cast<int>(m_nViewId),
                                       static_cast<int>(m_nSubtype));
  }
  // The catalog's block brings extended data of its own: the group the
  // dialog shows stays with the block.
  m_pBlock->GetExtData()->SetValueB(m_nGroup);
  // And a layer of its own: the layer the user chose, or the placed object's,
  // stays; until then the object goes on the catalog's layer.
  if (m_bKeepLayer && !m_strLayer.IsEmpty()) m_pBlock->GetTraits()->SetLayerName(m_strLayer);
}

void CDialogFormat::ShowLayer() {
  if (m_pBlock != nullptr) m_layers.Fill(m_pBlock, m_pSpace);
}

void CDialogFormat::TakeLayer() {
  // This only records the text shown in the layer box. LoadSubtype writes it into the block on its
  // next load.
  m_layers.GetWindowText(m_strLayer);
  m_bKeepLayer = true;
}

void CDialogFormat::OnLayerEdited(NMHDR* hdr, LRESULT* result) {
  *result = 0;
  // Only an edit that changed the text is taken.
  if (reinterpret_cast<NMCBEENDEDIT*>(hdr)->fChanged) kvx::GuardedCall([&] { TakeLayer(); });
}

void CDialogFormat::OnLayerChosen() {
  kvx::GuardedCall([&] { TakeLayer(); });
}

void CDialogFormat::ShowScale() {
  // Example: a scale of 0.5 shows as "1 : 2".
  if (CWnd* button = GetDlgItem(27040)) button->SetWindowText(ScaleText(m_dScale));
}

void CDialogFormat::OnGroupChosen() {
  kvx::GuardedCall([&] {
    const int index = m_groups.GetCurSel();
    if (index < 0) return;
    // The group goes into the block's extended data before loading. LoadGroup then marks and loads
    // the first object of the list.
    if (m_pBlock != nullptr) m_pBlock->GetExtData()->SetValueB(static_cast<DWORD>(m_groups.GetItemData(index)));
    LoadGroup(static_cast<DWORD>(m_groups.GetItemData(index)));
    ShowLayer();
  });
}

void CDialogFormat::OnObjectChanged(NMHDR* hdr, LRESULT* result) {
  *result = 0;
  auto* info = reinterpret_cast<NMLISTVIEW*>(hdr);
  constexpr UINT chosen = LVIS_SELECTED | LVIS_FOCUSED;
  // Acts only when a row newly becomes both selected and focused. A row that already had both, or
  // gains only one of them, is ignored. This includes the row that LoadGroup only marks as
  // selected.
  if (info->iItem < 0 || (info->uNewState & chosen) != chosen || (info->uOldState & chosen) == chosen) return;
  kvx::GuardedCall([&] {
    LoadObject(static_cast<DWORD>(m_objects.GetItemData(info->iItem)));
    // The name comes from the first column of the row the user chose.
    m_strName = m_objects.GetItemText(info->iItem, 0);
    ShowLayer();
  });
}

void CDialogFormat::OnSubtypeChosen() {
  kvx::GuardedCall([&] {
    const int index = m_subtypes.GetCurSel();
    if (index >= 0) LoadSubtype(static_cast<DWORD>(m_subtypes.GetItemData(index)));
    ShowLayer();
  });
}

void CDialogFormat::OnScale() {
  kvx::GuardedCall([&] {
    CDialogScale scale(this);
    // The scale dialog starts from the current scale and is given the block's largest scaled size;
    // the value it returns replaces m_dScale.
    m_dScale = scale.Run(m_dScale, LargestScaledSize(m_pBlock));
    if (m_pBlock != nullptr) m_pBlock->SetScale(m_dScale);
    ShowScale();
  });
}

void CDialogFormat::OnEditForm() {
  if (m_pBlock == nullptr) return;
  kvx::GuardedCall([&] {
    // Frames have no form editor; the other groups each open their own editor on the block.
    if (m_nGroup == kTitleBlockGroup) {
      CDlgStamp stamp(this);
      stamp.Run(m_pBlock, true);
    } else if (m_nGroup == kDocumentGroup) {
      CDlgDocument document(this);
      document.Run(m_pBlock);
    }
  });
}

void CDialogFormat::OnOK() {
  // An empty list, or a format without a view, would place nothing: the
  // user is told why and chooses again.
  if (!CanPlace(this, m_objects.GetItemCount() > 0, m_pBlock)) return;
  // An unacceptable layer keeps the dialog open, with the focus in the layer box.
  if (m_pBlock != nullptr && !CheckLayerName(m_pBlock->GetTraits()->GetLayerName(), m_pSpace)) {
    m_layers.SetFocus();
    return;
  }
  kvx::GuardedCall([&] {
    if (m_pBlock != nullptr) {
      // The layer is read before the other writes and set again after them, so the block ends with
      // the layer it had when OK was pressed.
      const CString layer = m_pBlock->GetTraits()->GetLayerName();
      m_pBlock->GetExtData()->SetValueA(kPlacedObjectMarker);
      m_pBlock->SetType(m_nObjectId);
      m_pBlock->SetSubtype(m_nSubtype);
      m_pBlock->GetExtData()->SetCaption(m_strName);
      m_pBlock->GetTraits()->SetLayerName(layer);
      m_pBlock->SetScale(m_dScale);
    }
  });
  // Ends with IDOK, so Run answers true.
  EndDialog(IDOK);
}

void CDialogFormat::OnDestroy() {
  // The block and the drawing space belong to the caller. Only the pointers to them are dropped
  // here; the image list is released.
  m_images.DeleteImageList();
  m_pBlock = nullptr;
  m_pSpace = nullptr;
  CDialog::OnDestroy();
}
