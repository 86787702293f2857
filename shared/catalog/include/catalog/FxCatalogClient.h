// The client of the catalog database library Orvana, compiled into the
// dialog libraries that reach the catalog (the explorer, the import dialogs,
// the settings module). The library is found by the registry value "ORVDB",
// loaded for each call (a library already loaded is used and stays), the
// export looked up by its name and called, and the library released again.
// A wrapper whose export is missing answers its default silently; a library
// that cannot be had is told to the user and the wrapper answers its default
// too. Each call is one database operation of Orvana on its own connection.
#pragma once

#include "framework/framework.h"
#include "loader/RegisteredModule.h"

class FxCatalogClient {
 public:
  FxCatalogClient();
  FxCatalogClient(const FxCatalogClient&) = delete;
  FxCatalogClient& operator=(const FxCatalogClient&) = delete;

  // Orvana by the registry value "ORVDB"; null, after telling the user, when
  // it cannot be had. Every wrapper loads it afresh.
  HMODULE LoadModuleByRegistryValue();

  // The layers of the database of `dbKey` ("ARM", "GBASES", "USDB") into the
  // list: text the layer's name, item data its record key.
  void FillLayersList(CString dbKey, CListCtrl* list);
  // Adds a layer of that name (false when it was not stored).
  bool InsertLayer(CString dbKey, CString name);
  // Deletes the layer of that record key.
  bool DeleteLayer(CString dbKey, int layerId);

 private:
  kvx::loader::RegisteredModule m_module;
};
