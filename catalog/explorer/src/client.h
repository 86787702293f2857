// The libraries the explorer's dialogs reach besides the catalog database
// library (whose client, FxCatalogClient, the catalog's dialog libraries
// share): the import dialogs library ("OBJIN.DLL") and the drafting-traits
// library ("SYLDB"). Every call loads the library by its registry value,
// looks one export up, calls it and releases the library again (a library
// that was loaded before stays loaded). A missing export gives the default
// result without a word; a library that cannot be had is told.
#pragma once

#include "catalog/FxCatalogClient.h"
#include "framework/framework.h"
#include "geometry/block.h"
#include "loader/RegisteredModule.h"

class FxImportClient {
 public:
  FxImportClient();
  bool EditDbObject(CString key, HWND parent, GEOTYPE_DEFINITION::IGeoBlock* block);

 private:
  kvx::loader::RegisteredModule m_module;
};

class FxTraitsClient {
 public:
  FxTraitsClient();
  double GetObjAttribute(int objectId, int number);

 private:
  kvx::loader::RegisteredModule m_module;
};
