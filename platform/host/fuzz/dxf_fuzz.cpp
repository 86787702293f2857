// libFuzzer target of the drawing file reader: any input is opened or refused
// without a crash, a drawing that opens saves to a file that names no handle
// it does not hold and opens again, and that one saves again the same, byte
// for byte. Then objects of the drawing, picked by their handles, are erased
// as a plug-in would (or refused): its next save still names only what it
// holds, and opens again as the same; so do records renamed as a plug-in
// would (a save naming a record by its old name would open with a record
// of that name made, and save otherwise); and entities moved as a plug-in
// moves them, each written anew from what it holds (a dimension of a style
// that draws with no value a reader takes among them). Last what a plug-in adds (a layer, a
// block and its reference, entities, dictionaries) is added, to the drawing
// and then to the one opened from its save, each save checked alike.
#include <cstdint>
#include <string>

#include "../tests/plugin_additions.h"
#include "../tests/saved_references.h"
#include "host/host.h"

namespace {

// A save that names only what it holds, opened again, saves the same.
void CheckSave(ZcDbDatabase* db, std::string& saved) {
  saved.clear();
  if (kvx::host::WriteDxf(db, saved) != Zcad::eOk) __builtin_trap();
  if (!kvx::host::testing::DanglingReferences(saved).empty()) __builtin_trap();
  kvx::host::DxfReadReport report;
  std::unique_ptr<ZcDbDatabase> again = kvx::host::ReadDxf(saved, report);
  if (again == nullptr) __builtin_trap();
  std::string second;
  if (kvx::host::WriteDxf(again.get(), second) != Zcad::eOk) __builtin_trap();
  if (second != saved) __builtin_trap();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  kvx::host::DxfReadReport report;
  std::unique_ptr<ZcDbDatabase> db = kvx::host::ReadDxf(std::string(reinterpret_cast<const char*>(data), size), report);
  if (db == nullptr) return 0;
  std::string saved;
  CheckSave(db.get(), saved);
  kvx::host::DrawingToSvg(db.get());
  // About one object in four, by a hash of its handle and the input's size.
  bool erased = false;
  for (uint64_t handle : kvx::host::testing::HandlesOf(saved).held) {
    if (((handle + size) * 0x9E3779B97F4A7C15ull) >> 62 != 0) continue;
    ZcDbObjectId id;
    ZcDbObject* object = nullptr;
    if (db->getZcDbObjectId(id, false, ZcDbHandle(handle)) != Zcad::eOk ||
        zcdbOpenObject(object, id, ZcDb::kForWrite) != Zcad::eOk)
      continue;
    erased = object->erase() == Zcad::eOk || erased;
    object->close();
  }
  if (erased) CheckSave(db.get(), saved);
  // Records renamed: what names them follows.
  if (kvx::host::testing::RenameAsAPlugIn(db.get(), "_R", size) != 0) CheckSave(db.get(), saved);
  // Entities moved: what a save writes anew opens again.
  if (kvx::host::testing::MoveAsAPlugIn(db.get(), size) != 0) CheckSave(db.get(), saved);
  kvx::host::testing::AddAsAPlugIn(db.get(), "1");
  CheckSave(db.get(), saved);
  kvx::host::DxfReadReport again;
  db = kvx::host::ReadDxf(saved, again);
  if (db == nullptr) __builtin_trap();
  kvx::host::testing::AddAsAPlugIn(db.get(), "2");
  CheckSave(db.get(), saved);
  return 0;
}
