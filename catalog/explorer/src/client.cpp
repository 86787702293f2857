#include "client.h"

using GEOTYPE_DEFINITION::IGeoBlock;

namespace {

using EditDbObjectFn = bool (*)(CString, HWND, IGeoBlock*);
using GetObjAttributeFn = double (*)(int, int);

}  // namespace

FxImportClient::FxImportClient() : m_module("OBJIN.DLL", &ProviderLoadReports()) {}

bool FxImportClient::EditDbObject(CString key, HWND parent, IGeoBlock* block) {
  return m_module.Call(false, [&] {
    auto fn = m_module.Export<EditDbObjectFn>("EditDbObject");
    return fn != nullptr && fn(key, parent, block);
  });
}

namespace {

// Kept while the explorer is loaded: the object properties ask it for the
// options of every object they show.
kvx::loader::KeptModule& KeptTraitsLibrary() {
  static kvx::loader::KeptModule library("SYLDB");
  return library;
}

}  // namespace

FxTraitsClient::FxTraitsClient() : m_module(KeptTraitsLibrary()) {}

double FxTraitsClient::GetObjAttribute(int objectId, int number) {
  return m_module.Call(0.0, [&] {
    auto fn = m_module.Export<GetObjAttributeFn>("GetObjAttribute");
    return fn ? fn(objectId, number) : 0.0;
  });
}
