#include "catalog/FxCatalogClient.h"

namespace {

// Orvana's exports as the client calls them.
typedef void (*FillLayersListProc)(CString dbKey, CListCtrl* list);
typedef bool (*InsertLayerProc)(CString dbKey, CString name);
typedef bool (*DeleteLayerProc)(CString dbKey, int layerId);

// The loader's shared words, and the system's code when the library itself
// cannot be loaded.
class ProviderReports : public kvx::loader::LoadReports {
 public:
  void LoadFailed(const CString&, DWORD error) const override {
    AfxMessageBox(kvx::Format("Ошибка загрузки провайдера данных: код %u", error).c_str(), MB_ICONERROR);
  }
};

const ProviderReports kReports;

}  // namespace

FxCatalogClient::FxCatalogClient() : m_module("ORVDB", &kReports) {}

HMODULE FxCatalogClient::LoadModuleByRegistryValue() { return m_module.Load(); }

void FxCatalogClient::FillLayersList(CString dbKey, CListCtrl* list) {
  m_module.Call(true, [&] {
    if (auto fill = m_module.Export<FillLayersListProc>("FillLayersList")) fill(dbKey, list);
    return true;
  });
}

bool FxCatalogClient::InsertLayer(CString dbKey, CString name) {
  return m_module.Call(false, [&] {
    auto insert = m_module.Export<InsertLayerProc>("InsertLayer");
    return insert != nullptr && insert(dbKey, name);
  });
}

bool FxCatalogClient::DeleteLayer(CString dbKey, int layerId) {
  return m_module.Call(false, [&] {
    auto remove = m_module.Export<DeleteLayerProc>("DeleteLayer");
    return remove != nullptr && remove(dbKey, layerId);
  });
}
