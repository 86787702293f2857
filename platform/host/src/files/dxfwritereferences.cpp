// The references a save writes: what the file holds, and the handles that
// records kept as read hold, written so that they name nothing else. An
// edit since the drawing opened may have erased what they named (an entity
// in a group, the owner of an extension dictionary, a block, a dictionary):
// the save leaves such a reference out where it is an entry of a list, and
// writes it as none (0) elsewhere, with a note; what an erased object owned
// goes with it.
#include "files/dxfwriter.h"

namespace kvx {
namespace host {
namespace dxfwrite {

namespace {

using Group = KeptGroups::Group;

const char* const kIdsNamingNothing = "ids of custom entities that name nothing the drawing holds were written as none (0)";

bool IsReference(const Group& g) {
  return g.use != KeptGroups::kMarker && dxf::NamesByHandle(g.code);
}


// The groups an entry of a list of references takes, where the reference at
// `at` is one: [first, last]; none (false) where it is a reference of its
// own. Entries of a dictionary are a key and its object, of a draw order an
// entity and its sort handle; a group, an id buffer and a viewport's frozen
// layers list handles alone. `group(i)` is the record's group i of `count`.
template <class GroupAt>
bool EntryOf(GroupAt group, size_t count, size_t at, std::string_view kind, bool marked, size_t& first, size_t& last) {
  int code = group(at).code;
  first = last = at;
  if (kind == "DICTIONARY" || kind == "ACDBDICTIONARYWDFLT") {
    if ((code != 350 && code != 360) || at == 0 || !dxf::IsEntryKey(group(at - 1))) return false;
    first = at - 1;
    return true;
  }
  if (kind == "SORTENTSTABLE") {
    if (code != 331) return false;
    if (at + 1 < count && group(at + 1).code == 5) last = at + 1;
    return true;
  }
  // (A hatch's boundary objects: the count before them is written true.)
  return (kind == "GROUP" && code == 340) || (kind == "IDBUFFER" && code == 330 && marked) ||
         (kind == "HATCH" && code == 330 && marked) ||
         (kind == "VIEWPORT" && code == 341);
}

}  // namespace

bool Writer::Holds(const ZcDbObject* object) {
  // The dictionaries and the objects kept as read that their groups say what
  // owns, met on the way up: their answer is that owner's, kept, for many
  // objects stand in one dictionary, and objects kept as read may own one
  // another in long chains, or in rings.
  std::vector<const ZcDbObject*> waiting;
  auto known = [&](const ZcDbObject* o, bool& held) {
    char state = DbInternals::SaveMark(o, m_save);
    if (state != kNotAsked) {
      held = state != kNotHeld;  // (a ring of owners the file held: held as read)
      return true;
    }
    DbInternals::SetSaveMark(o, m_save, kWaiting);
    waiting.push_back(o);
    return false;
  };
  bool held = false;
  for (const ZcDbObject* o = object; o != nullptr && o->database() == m_db && !o->isErased();) {
    HostRead access(o);
    const ZcDbObject* owner = DbInternals::ObjectOf(o->ownerId());
    if (auto* kept = ZcDbKeptObject::cast(o)) {
      if (owner == nullptr) {  // (else an entry of a dictionary of the drawing)
        uint64_t handle = kept->objectHandle().value();
        if (std::binary_search(m_keptRecords.begin(), m_keptRecords.end(), handle)) {
          held = true;  // its table is its owner
          break;
        }
        if (!std::binary_search(m_keptObjects.begin(), m_keptObjects.end(), handle)) break;  // none the file held
        if (known(o, held)) break;
        const KeptGroups& groups = kept->groups();
        size_t at = dxf::OwnerGroup(groups);
        std::string_view ownerText;
        for (const Group& g : groups)
          if (at-- == 0) ownerText = g.value;
        uint64_t named = 0;
        ZcDbObjectId id;
        if (dxf::ReadHandle(dxf::Trim(ownerText), named) && named != 0 &&
            m_db->getZcDbObjectId(id, false, ZcDbHandle(named)) == Zcad::eOk)
          owner = DbInternals::ObjectOf(id);
        if (owner == nullptr) {
          held = true;  // owned by nothing the drawing holds: as the file held it
          break;
        }
      }
    } else if (ZcDbDictionary::cast(o) != nullptr) {
      if (known(o, held)) break;
      if (o->objectId() == m_db->namedObjectsDictionaryId()) {
        held = true;
        break;
      }
      if (ZcDbDictionary::cast(owner) == nullptr) break;
    } else if (ZcDbSymbolTable::cast(o) != nullptr) {
      for (ZcDbObjectId table : {m_db->blockTableId(), m_db->layerTableId(), m_db->linetypeTableId(),
                                 m_db->textStyleTableId(), m_db->regAppTableId()})
        held = held || table == o->objectId();
      break;
    } else if (auto* e = ZcDbEntity::cast(o)) {
      auto* ref = ZcDbBlockReference::cast(e);
      if (ref != nullptr && BlockGone(ref)) break;
      bool inBlock = ZcDbBlockTableRecord::cast(owner) != nullptr;
      // A vertex or an attribute has a form in a file only with its owner.
      if (inBlock && (ZcDbVertex::cast(e) != nullptr || ZcDbAttribute::cast(e) != nullptr)) break;
      if (!inBlock && ZcDbEntity::cast(owner) == nullptr) break;
    } else if (ZcDbSymbolTableRecord::cast(o) == nullptr || m_unnamedPictures.count(o)) {
      break;  // a kind the save does not write, a dimension picture nothing names
    }
    o = owner;
  }
  for (const ZcDbObject* o : waiting) DbInternals::SetSaveMark(o, m_save, held ? kHeld : kNotHeld);
  return held;
}

void Writer::UnnamedPictures() {
  std::unordered_map<std::string, const ZcDbObject*> pictures;  // by folded name
  for (ZcDbSymbolTableRecord* r : BlockTableOf(m_db)->records())
    if (!r->isErased() && dxf::IsDimensionPicture(r->name())) pictures.emplace(Utf8Fold(r->name()), r);
  if (pictures.empty()) return;
  // The pictures named from outside them, then from those.
  std::unordered_set<const ZcDbObject*> named;
  std::vector<const ZcDbBlockTableRecord*> blocks;
  for (ZcDbSymbolTableRecord* r : BlockTableOf(m_db)->records())
    if (!r->isErased() && !dxf::IsDimensionPicture(r->name())) blocks.push_back(static_cast<ZcDbBlockTableRecord*>(r));
  auto name = [&](const ZcDbObject* picture) {
    if (picture != nullptr && named.insert(picture).second) blocks.push_back(static_cast<const ZcDbBlockTableRecord*>(picture));
  };
  std::unordered_map<uint64_t, const ZcDbObject*> byHandle;  // (a multileader names its content by handle)
  for (const auto& [folded, picture] : pictures) byHandle.emplace(picture->objectHandle().value(), picture);
  auto names = [&](const KeptGroups& groups, bool dimension) {
    if (dxf::PictureName group = dxf::DimensionPictureName(groups, dimension); group.at != SIZE_MAX) {
      auto picture = pictures.find(Utf8Fold(std::string(group.value)));
      if (picture != pictures.end()) name(picture->second);
    }
    size_t at = 0, owner = dxf::OwnerGroup(groups);
    for (const KeptGroups::Group& g : groups) {
      uint64_t handle = 0;
      if (at++ != owner && IsReference(g) && dxf::ReadHandle(dxf::Trim(g.value), handle)) {
        auto picture = byHandle.find(handle);
        if (picture != byHandle.end()) name(picture->second);
      }
    }
  };
  while (!blocks.empty()) {
    const ZcDbBlockTableRecord* block = blocks.back();
    blocks.pop_back();
    for (ZcDbEntity* e : block->entities()) {
      if (e->isErased()) continue;
      HostRead access(e);
      if (ZcDbDimension::cast(e) != nullptr && e->isA()->isBuiltIn()) {
        // A dimension the host models names the picture read with it while
        // the run did not change it; one it changed gets a picture drawn anew.
        ZcDbObjectId picture = KeptDimensionPicture(e);
        if (picture.isNull()) continue;
        if (e->isModified()) {
          Note("dimensions the run changed are saved with a picture the host draws anew in its own form");
          continue;
        }
        m_keptPictureOf[e] = RecordName(picture);
        name(DbInternals::ObjectOf(picture));
      } else if (auto* ref = ZcDbBlockReference::cast(e)) {
        auto picture = pictures.find(Utf8Fold(RecordName(ref->blockTableRecord())));
        if (picture != pictures.end() && !ref->blockTableRecord().isErased()) name(picture->second);
      } else if (auto* proxy = ZcDbProxyEntity::cast(e)) {
        names(proxy->groups(), false);
      } else if (auto* kept = ZcDbKeptEntity::cast(e)) {
        names(kept->groups(), std::string_view(kept->dxfName()) == "DIMENSION");
        std::unique_ptr<ZcDbObjectIterator> it(kept->followerIterator());
        for (it->start(); !it->done(); it->step())
          if (auto* follower = ZcDbKeptEntity::cast(it->entity())) names(follower->groups(), false);
      }
    }
  }
  for (const auto& [folded, picture] : pictures)
    if (!named.count(picture)) m_unnamedPictures.insert(picture);
}

bool Writer::NamesHeld(std::string_view text) {
  uint64_t handle = 0;
  if (!dxf::ReadHandle(dxf::Trim(text), handle) || handle == 0) return true;
  ZcDbObjectId id;
  return m_db->getZcDbObjectId(id, false, ZcDbHandle(handle)) == Zcad::eOk && Holds(DbInternals::ObjectOf(id));
}

std::string_view Writer::HeldOrNone(std::string_view handle) {
  if (NamesHeld(handle)) return handle;
  Note(kIdsNamingNothing);
  return "0";
}

uint64_t Writer::HeldOrNone(ZcDbHandle handle) {
  if (handle.isNull() || NamesHeld(handle.ascii())) return handle.value();
  Note(kIdsNamingNothing);
  return 0;
}

void Writer::KeptReferences(std::string_view kind) {
  auto group = [&](size_t i) -> const Group& { return m_keptAt[i].group; };
  const size_t count = m_keptAt.size();
  bool marked = false;
  for (size_t i = 0; i < count; ++i) {
    const Group& g = group(i);
    marked = marked || g.use == KeptGroups::kMarker;
    if (dxf::OpensData(g)) {
      // A group 102 of reactors or an extension dictionary: its entries that
      // name what the save does not hold go, and the group with the last.
      size_t end = i + 1;
      while (end < count && !dxf::ClosesData(group(end))) ++end;
      if (end == count) continue;  // no group: its groups are the record's own
      bool left = false, gone = false;
      for (size_t k = i + 1; k < end; ++k) {
        bool names = !IsReference(group(k)) || NamesHeld(group(k).value);
        if (!names) m_keptAt[k].as = kLeftOut;
        left = left || names;
        gone = gone || !names;
      }
      if (gone) Note("reactors and extension dictionaries that name what the drawing no longer holds were left out");
      if (!left && gone) m_keptAt[i].as = m_keptAt[end].as = kLeftOut;
      i = end;
      continue;
    }
    // (One done is written otherwise: a record as read's owner.)
    if (m_keptAt[i].as != kWritten || m_keptAt[i].done || !IsReference(g) || NamesHeld(g.value)) continue;
    size_t first = 0, last = 0;
    if (EntryOf(group, count, i, kind, marked, first, last)) {
      for (size_t k = first; k <= last; ++k) m_keptAt[k].as = kLeftOut;
      Note(dxf::KindForNote(kind) + " entries that name what the drawing no longer holds were left out");
    } else {
      m_keptAt[i].as = kAsNone;
      Note(dxf::kKeptHandlesNamingNothing);
    }
  }
}

}  // namespace dxfwrite
}  // namespace host
}  // namespace kvx
