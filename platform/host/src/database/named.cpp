// What the drawing still names: a record (a layer, a linetype, a text style,
// a block, an application, a record kept as read) that anything a save
// writes names may not be erased, for the file would then name what it does
// not hold.
#include "files/dxfcodec.h"
#include "host/entities/dbproxy.h"
#include "internal.h"

namespace kvx {
namespace host {

namespace {

// Whether a group kept as read names the object of a handle.
bool Names(int code, std::string_view value, uint64_t handle) {
  uint64_t named = 0;
  return dxf::KindOf(code) == dxf::Kind::kHandle && code != 5 && code != 105 &&
         dxf::ReadHandle(dxf::Trim(value), named) && named == handle;
}

// Whether groups kept as read name the object of a handle; but the group of
// an object's owner (at `owner`): an object owned goes with its owner.
bool HoldsHandle(const std::vector<ZcDbKeptObject::Group>& groups, uint64_t handle, size_t owner) {
  for (size_t i = 0; i < groups.size(); ++i)
    if (i != owner && Names(groups[i].code, groups[i].value, handle)) return true;
  return false;
}

// Visits what a save of the drawing writes (and the entities of blocks
// other than `skipped`): the tables' records, the entities of the blocks
// with what they own, the dictionaries, the records and objects kept as
// read, none erased; stops at the first `visit` that answers true.
bool AnyHeld(ZcDbDatabase* db, const ZcDbObject* skipped, const std::function<bool(const ZcDbObject*)>& visit) {
  std::function<bool(const ZcDbObject*)> owned = [&](const ZcDbObject* o) {
    if (o->isErased()) return false;
    HostRead access(o);
    if (visit(o)) return true;
    bool found = false;
    DbInternals::ForEachOwned(o, [&](ZcDbObject* child) { found = found || owned(child); });
    return found;
  };
  for (ZcDbObjectId tableId :
       {db->blockTableId(), db->layerTableId(), db->linetypeTableId(), db->textStyleTableId(), db->regAppTableId()})
    for (ZcDbSymbolTableRecord* record : ObjectAs<ZcDbSymbolTable>(tableId)->records()) {
      if (record->isErased()) continue;
      {
        HostRead access(record);
        if (visit(record)) return true;
      }
      if (auto* block = ZcDbBlockTableRecord::cast(record); block != nullptr && block != skipped)
        for (ZcDbEntity* e : block->entities())
          if (owned(e)) return true;
    }
  std::function<bool(const ZcDbDictionary*)> dictionaries = [&](const ZcDbDictionary* dictionary) {
    if (dictionary == nullptr || dictionary->isErased()) return false;
    HostRead access(dictionary);
    if (visit(dictionary)) return true;
    for (const auto& entry : dictionary->entries())
      if (dictionaries(ObjectAs<ZcDbDictionary>(entry.second))) return true;
    return false;
  };
  if (dictionaries(ObjectAs<ZcDbDictionary>(db->namedObjectsDictionaryId()))) return true;
  const DrawingKept& kept = DbInternals::KeptOf(db);
  for (const std::vector<ZcDbObjectId>* list : {&kept.records, &kept.objects})
    for (ZcDbObjectId id : *list) {
      const ZcDbObject* o = DbInternals::ObjectOf(id);
      if (o == nullptr || o->isErased()) continue;
      HostRead access(o);
      if (visit(o)) return true;
    }
  return false;
}

}  // namespace

bool NamedInDrawing(const ZcDbObject* record, const std::function<bool(const ZcDbObject*)>& byName) {
  ZcDbDatabase* db = record->database();
  if (db == nullptr) return false;
  const uint64_t handle = record->objectHandle().value();
  for (const KeptVariable& v : DbInternals::KeptOf(db).header)
    for (const auto& [code, value] : v.groups)
      if (Names(code, value, handle)) return true;
  return AnyHeld(db, ZcDbBlockTableRecord::cast(record), [&](const ZcDbObject* o) {
    if (o == record) return false;
    if (byName && byName(o)) return true;
    if (const XDataStore* xdata = DbInternals::XDataOf(o))
      for (const XDataApp& app : xdata->apps)
        for (const XDataItem& item : app.items)
          if (Names(item.type, item.text, handle)) return true;
    if (auto* kept = ZcDbKeptObject::cast(o)) return HoldsHandle(kept->groups(), handle, dxf::OwnerGroup(kept->groups()));
    if (auto* kept = ZcDbKeptEntity::cast(o)) return HoldsHandle(kept->groups(), handle, kept->groups().size());
    if (auto* proxy = ZcDbProxyEntity::cast(o)) return HoldsHandle(proxy->groups(), handle, proxy->groups().size());
    return false;
  });
}

}  // namespace host
}  // namespace kvx
