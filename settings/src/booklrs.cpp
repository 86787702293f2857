#include "booklrs.h"

#include "catalog/FxCatalogClient.h"
#include "dialogs/layers.h"
#include "traits/TraitsLibrary.h"

void CDlgNewName::DoDataExchange(CDataExchange* dx) {
  CDialog::DoDataExchange(dx);
  DDX_Text(dx, 12019, m_name);
  DDV_NewLayerName(dx, 12019, m_name);
}

BEGIN_MESSAGE_MAP(CFxPageBooklrs, CFxSettingsProPage)
  ON_BN_CLICKED(12010, &CFxPageBooklrs::OnAddLayerName)
  ON_BN_CLICKED(12011, &CFxPageBooklrs::OnRemoveSelectedLayer)
END_MESSAGE_MAP()

void CFxPageBooklrs::DoDataExchange(CDataExchange* dx) {
  CFxSettingsProPage::DoDataExchange(dx);
  DDX_Control(dx, 12010, m_add);
  DDX_Control(dx, 12011, m_delete);
  DDX_Control(dx, 12012, m_list);
}

void CFxPageBooklrs::Initialize() {
  kvx::GuardedCall([&] {
    m_add.LoadBitmaps(12022, 12021, 12023, 12020);
    m_delete.LoadBitmaps(12026, 12025, 12027, 12024);
    CRect client;
    m_list.GetClientRect(&client);
    m_list.InsertColumn(0, "Наименование слоя", LVCFMT_LEFT, client.Width());
    m_list.SetExtendedStyle(LVS_EX_GRIDLINES | LVS_EX_FULLROWSELECT | LVS_EX_ONECLICKACTIVATE);
  });
}

const char* CFxPageBooklrs::CatalogKey() const {
  switch (m_listIndex) {
    case kTraitsBase:
      return nullptr;
    case kUserBase:
      return "USDB";
    default:
      return "ARM";
  }
}

void CFxPageBooklrs::LoadList(int listIndex) {
  kvx::GuardedCall([&] {
    if (m_list.GetItemCount() > 0) m_list.DeleteAllItems();
    m_listIndex = listIndex;
    if (const char* key = CatalogKey())
      FxCatalogClient().FillLayersList(key, &m_list);
    else
      TraitsLibrary().FillLayersList(&m_list);
  });
}

void CFxPageBooklrs::OnAddLayerName() { kvx::GuardedCall([&] { AddLayerName(); }); }

void CFxPageBooklrs::OnRemoveSelectedLayer() { kvx::GuardedCall([&] { RemoveSelectedLayer(); }); }

void CFxPageBooklrs::AddLayerName() {
  CDlgNewName dialog(this);
  if (dialog.DoModal() != IDOK) return;
  // The name goes to the database as typed: empty names and names already
  // listed are the database's business.
  if (const char* key = CatalogKey())
    FxCatalogClient().InsertLayer(key, dialog.m_name);
  else
    TraitsLibrary().InsertLayerName(dialog.m_name);
  LoadList(m_listIndex);
}

void CFxPageBooklrs::RemoveSelectedLayer() {
  // The mark outlives a click beside the rows, which clears the selection:
  // only a row still selected is deleted.
  const int row = m_list.GetSelectionMark();
  if (row < 0 || (m_list.GetItemState(row, LVIS_SELECTED) & LVIS_SELECTED) == 0) return;
  const CString name = m_list.GetItemText(row, 0);
  const int key = static_cast<int>(m_list.GetItemData(row));
  // The traits base deletes by name; a catalog base the layer the row shows
  // under its record key, while it is so: another run may have deleted or
  // renamed it since the list was read (the catalog says so). The list
  // shows what the base holds now either way.
  if (const char* dbKey = CatalogKey())
    FxCatalogClient().DeleteShownLayer(dbKey, key, name);
  else
    TraitsLibrary().DeleteLayerName(name);
  LoadList(m_listIndex);
}
