// The libraries the explorer's dialogs reach besides the catalog database
// library (whose client, FxCatalogClient, the catalog's dialog libraries
// share): the import dialogs library ("OBJIN.DLL") and the drafting-traits
// library ("SYLDB"), each found by its registry value. An import call loads
// the import library, calls one export and releases it again (a library that
// was loaded before stays loaded); the traits library, asked for every option
// of every object the properties show, is kept loaded while the explorer is.
// A missing export gives the default result without a word; a library that
// cannot be had is told.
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
  kvx::loader::KeptModule& m_module;
};
