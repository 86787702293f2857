// What the drawing still names: a record (a layer, a linetype, a text style,
// a block, an application, a record kept as read) that what a save writes
// stands on may not be erased, for the file would then name what it does
// not hold: an entity on a layer, a text in a style, extended data of an
// application, a dimension style with its text style and arrows, a layout
// with its block. Other references to what an edit erased (an xrecord's, a
// group's) the save forgets.
#include <algorithm>

#include "files/dxfcodec.h"
#include "host/entities/dbproxy.h"
#include "internal.h"

namespace kvx {
namespace host {

namespace {

// Whether a group kept as read names the object of a handle.
bool Names(int code, std::string_view value, uint64_t handle) {
  uint64_t named = 0;
  return dxf::NamesByHandle(code) && dxf::ReadHandle(dxf::Trim(value), named) && named == handle;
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

// The letter by which dxf::NameTables names the table of a record whose
// name groups kept as read name: 0 for a record no group names by name.
char TableOf(const ZcDbObject* record) {
  return ZcDbLayerTableRecord::cast(record) != nullptr       ? 'L'
         : ZcDbLinetypeTableRecord::cast(record) != nullptr  ? 'T'
         : ZcDbTextStyleTableRecord::cast(record) != nullptr ? 'S'
         : ZcDbRegAppTableRecord::cast(record) != nullptr    ? 'A'
         : ZcDbBlockTableRecord::cast(record) != nullptr     ? 'B'
                                                              : 0;
}

}  // namespace

const ZcDbObjectId* NamedAsRead(const DrawingKept& kept, char table, std::string_view& name) {
  const auto& named = kept.namedAsRead;
  if (named.empty()) return nullptr;
  if (const auto& exactly = kept.namedAsReadExactly; !exactly.empty())
    for (std::string_view each : {name, dxf::Trim(name)})
      if (auto at = exactly.find(table + std::string(each)); at != exactly.end()) {
        name = each;
        return &at->second;
      }
  std::string key = table + Utf8Fold(std::string(name));
  auto asRead = named.find(key);
  if (asRead == named.end() && dxf::Trim(name).size() != name.size()) {
    name = dxf::Trim(name);
    key = table + Utf8Fold(std::string(name));
    asRead = named.find(key);
  }
  return asRead == named.end() ? nullptr : &asRead->second;
}

ZcDbObjectId BlockNamedAsRead(ZcDbDatabase* db, std::string_view name) {
  ZcDbObjectId id;
  if (const ZcDbObjectId* asRead = NamedAsRead(DbInternals::KeptOf(db), 'B', name)) id = *asRead;
  else id = RecordId(BlockTableOf(db), std::string(name).c_str());
  return id.isNull() || DbInternals::ObjectOf(id)->isErased() ? ZcDbObjectId() : id;
}

bool NamesAsRead(const ZcDbObject* record, char table, std::string_view name) {
  auto* symbol = ZcDbSymbolTableRecord::cast(record);
  ZcDbDatabase* db = record->database();
  if (symbol == nullptr || db == nullptr) return false;
  if (const ZcDbObjectId* asRead = NamedAsRead(DbInternals::KeptOf(db), table, name))
    return *asRead == record->objectId();
  return SameName(name, symbol->name()) || SameName(dxf::Trim(name), symbol->name());
}

bool NamedInDrawing(const ZcDbObject* record, const std::function<bool(const ZcDbObject*)>& byName, bool keptNames) {
  ZcDbDatabase* db = record->database();
  if (db == nullptr) return false;
  // By name in groups kept as read (dxf::NameTables, the rule the writer
  // names them by): of what the host models, of what it keeps whole, of a
  // block's BLOCK and ENDBLK, of a class, of a SEQEND, of a header variable.
  auto* symbol = ZcDbSymbolTableRecord::cast(record);
  const char table = TableOf(record);
  const dxf::Encoding encoding = DbInternals::KeptOf(db).encoding;
  // (By the name as read: the record may have been renamed since.)
  auto names = [&](dxf::NameTables& tables, int code, std::string_view value) {
    if (tables.Next(code, value) != table) return false;
    // (A group of another kind, a dimension style's 5, is kept as written.)
    if (dxf::KindOf(code) != dxf::Kind::kString) return NamesAsRead(record, table, dxf::DecodeText(value, encoding));
    return NamesAsRead(record, table, value);
  };
  auto keptNamed = [&](const KeptGroups* groups, std::string_view kind, bool entity, bool commonAnywhere = true) {
    if (groups == nullptr) return false;
    dxf::NameTables tables(kind, entity, commonAnywhere);
    return std::any_of(groups->begin(), groups->end(), [&](const KeptGroups::Group& g) {
      if ((g.use == KeptGroups::kMarker && g.code != 100) || (g.code == 5 && g.use == KeptGroups::kModelled)) return false;
      return names(tables, g.code, g.value);
    });
  };
  std::function<bool(const ZcDbObject*)> byKept;
  if (keptNames && symbol != nullptr && table != 0) {
    const DrawingKept& kept = DbInternals::KeptOf(db);
    // (A block's own BLOCK names it again: it goes with it.)
    for (const auto& [slot, ends] : kept.blocks)
      if (slot->object != nullptr && slot->object != record && !slot->object->isErased() &&
          (keptNamed(&ends.begin, "BLOCK", true) || keptNamed(&ends.end, "ENDBLK", true)))
        return true;
    for (const auto& [name, groups] : kept.classGroups)
      if (keptNamed(&groups, "CLASS", false)) return true;
    for (const auto& [slot, groups] : kept.seqends)
      if (slot->object != nullptr && !slot->object->isErased() && keptNamed(&groups, "SEQEND", true)) return true;
    // (The current layer, linetype and text style are the drawing's own:
    // a save writes them as they are now.)
    for (const KeptVariable& v : kept.header) {
      if (v.name == "$CLAYER" || v.name == "$CELTYPE" || v.name == "$TEXTSTYLE") continue;
      dxf::NameTables tables(v.name, false);
      for (const auto& [code, value] : v.groups)
        if (names(tables, code, value)) return true;
    }
    byKept = [&](const ZcDbObject* o) {
      if (auto* object = ZcDbKeptObject::cast(o)) return keptNamed(&object->groups(), object->dxfName(), false);
      if (auto* entity = ZcDbKeptEntity::cast(o))
        return keptNamed(&entity->groups(), entity->dxfName(), true, dxf::IsStandardKind(entity->dxfName()));
      if (auto* proxy = ZcDbProxyEntity::cast(o)) return keptNamed(&proxy->groups(), proxy->originalDxfName(), true, false);
      const bool entity = ZcDbEntity::cast(o) != nullptr;
      if (keptNamed(DbInternals::KeptGroupsOf(o), o->isA()->dxfName(), entity, !entity || o->isA()->isBuiltIn()))
        return true;
      // (Extended data the host models: an application, a layer, a style override's arrow blocks.)
      if (const XDataStore* xdata = DbInternals::XDataOf(o); xdata != nullptr && table != 'T' && table != 'S')
        for (const XDataApp& app : xdata->apps) {
          dxf::NameTables tables(std::string_view(), false);
          if (names(tables, 1001, app.name)) return true;
          for (const XDataItem& item : app.items) {
            const bool integer = item.type >= 1060 && item.type <= 1071;
            if (names(tables, item.type, integer ? std::to_string(item.integer) : item.text)) return true;
          }
        }
      return false;
    };
  }
  // By handle: a record kept as read (a dimension style's text style and
  // arrows), a layout (its block), a multileader style (its arrow, block
  // and text style).
  const uint64_t handle = record->objectHandle().value();
  const DrawingKept& kept = DbInternals::KeptOf(db);
  for (const std::vector<ZcDbObjectId>* list : {&kept.records, &kept.objects})
    for (ZcDbObjectId id : *list) {
      auto* o = ObjectAs<ZcDbKeptObject>(id);
      if (o == nullptr || o == record || o->isErased()) continue;
      if (list == &kept.objects && std::string_view(o->dxfName()) != "LAYOUT" &&
          std::string_view(o->dxfName()) != "MLEADERSTYLE")
        continue;
      const KeptGroups& groups = o->groups();
      size_t i = 0, owner = dxf::OwnerGroup(groups);
      for (const KeptGroups::Group& g : groups)
        if (i++ != owner && g.use != KeptGroups::kMarker && Names(g.code, g.value, handle)) return true;
    }
  // An entity kept as read draws with the records it names by a hard
  // pointer (340 to 349: a multileader's style's arrow, block and text
  // style); a viewport's frozen layers (341) are a list, which a save
  // writes without the erased.
  auto pointsHard = [&](const KeptGroups& groups, std::string_view kind) {
    return std::any_of(groups.begin(), groups.end(), [&](const KeptGroups::Group& g) {
      return g.code >= 340 && g.code <= 349 && !(kind == "VIEWPORT" && g.code == 341) &&
             g.use != KeptGroups::kMarker && Names(g.code, g.value, handle);
    });
  };
  // (Of the records kept as read, a shape file of the text style table is
  // what such a pointer names: a multileader's text style.)
  const bool keptRecord = ZcDbKeptObject::cast(record) != nullptr &&
                          std::find(kept.records.begin(), kept.records.end(), record->objectId()) != kept.records.end();
  auto byHandle = [&](const ZcDbObject* o) {
    if (symbol == nullptr && !keptRecord) return false;
    if (auto* entity = ZcDbKeptEntity::cast(o)) return pointsHard(entity->groups(), entity->dxfName());
    if (auto* proxy = ZcDbProxyEntity::cast(o)) return pointsHard(proxy->groups(), proxy->originalDxfName());
    return false;
  };
  return AnyHeld(db, ZcDbBlockTableRecord::cast(record), [&](const ZcDbObject* o) {
    return o != record && ((byName && byName(o)) || (byKept && byKept(o)) || byHandle(o));
  });
}

void DbInternals::FollowRename(ZcDbSymbolTableRecord* record, const std::string& old) {
  ZcDbDatabase* db = record->database();
  if (db == nullptr || old == record->name()) return;
  const char table = TableOf(record);
  KeptOf(db).renamed.insert(record->objectId().slot());
  if (table == 0) return;
  const ZcString now = record->name();
  // A name named the record where it was its name, letter case aside. In a
  // drawing whose names' characters were a guess, the table may hold other
  // records of that name letter case aside (differing in their bytes): a
  // name that is one of theirs exactly named that one, and any other the
  // first of them in the table's order (ZcDbSymbolTable's look-up).
  std::vector<const ZcDbSymbolTableRecord*> alike;
  bool first = true;
  if (auto* owner = ObjectAs<ZcDbSymbolTable>(record->ownerId())) {
    bool before = true;
    for (const ZcDbSymbolTableRecord* other : owner->records()) {
      if (other == record) before = false;
      if (other == record || other->isErased() || !SameName(other->name(), old)) continue;
      alike.push_back(other);
      first = first && !before;
    }
  }
  auto named = [&](std::string_view name) {
    if (!SameName(name, old)) return false;
    if (alike.empty() || name == old) return true;
    for (const ZcDbSymbolTableRecord* other : alike)
      if (name == other->name()) return false;
    return first;
  };
  auto follow = [&](ZcString& name) {
    if (named(name.GetString())) name = now;
  };
  ForEachObject(db, [&](ZcDbObject* o) {
    // (A block's references name it by its record.)
    if (auto* e = ZcDbEntity::cast(o)) {
      if (table == 'L') follow(e->m_layer);
      if (table == 'T') follow(e->m_linetype);
      if (table == 'S') {
        if (auto* text = ZcDbText::cast(e)) follow(text->m_style);
        if (auto* mtext = ZcDbMText::cast(e)) follow(mtext->m_style);
      }
    }
    // Extended data names an application, a layer (1003), and in a
    // dimension's style override its arrow blocks (dxf::NameTables).
    if (o->m_xdata == nullptr || (table != 'A' && table != 'L' && table != 'B')) return;
    for (XDataApp& app : o->m_xdata->apps) {
      dxf::NameTables names(std::string_view(), false);
      if (names.Next(1001, app.name) == table && named(app.name)) app.name = now.GetString();
      for (XDataItem& item : app.items) {
        const bool integer = item.type >= 1060 && item.type <= 1071;
        if (names.Next(item.type, integer ? std::to_string(item.integer) : item.text) == table && named(item.text))
          item.text = now.GetString();
      }
    }
  });
  // (What the pictures keep of the entities names the records as they were called.)
  NewGraphicsGeneration(db);
}

}  // namespace host
}  // namespace kvx
