// The handle map: the file's handles and the drawing's, the handles given
// out while the file is read, and the references among what is kept as read.
#include "files/dxfreader.h"
#include "files/dxfrecordtext.h"

namespace kvx {
namespace host {
namespace dxfread {

// ---------------------------------------------------------------- handles

void HandleMap::UseHandle(const Record* r) {
  const Group* h = r != nullptr ? r->Find(5) : nullptr;
  uint64_t named = h != nullptr ? static_cast<uint64_t>(h->integer) : 0;
  if (h != nullptr) ZeroHandle(named, r->type.empty() ? std::string_view("DICTIONARY") : r->type);
  if (named != 0 && named <= kLastKeptHandle && m_cx.db->setHandseed(ZcDbHandle(named)) == Zcad::eOk) return;
  m_cx.OwnHandle(named != 0 && named <= kLastKeptHandle);
  m_cx.db->setHandseed(ZcDbHandle(m_nextProvisional));
}

void HandleMap::Keep(ZcDbObject* object, const Record* r) {
  uint64_t handle = object->objectHandle().value();
  if (handle <= kLastKeptHandle) {  // the file's
    m_maxHandle = std::max(m_maxHandle, handle);
    return;
  }
  const Group* h = r != nullptr ? r->Find(5) : nullptr;
  uint64_t named = h != nullptr ? static_cast<uint64_t>(h->integer) : 0;
  if (named > kLastKeptHandle) {
    m_cx.Note("handles above 3FFFFFFFFFFFFFFF were given new numbers");
  } else if (named != 0) {
    char handle[17];
    std::snprintf(handle, sizeof handle, "%llX", static_cast<unsigned long long>(named));
    m_cx.Note((r->type.empty() ? std::string("DICTIONARY") : std::string(r->type)) + " " + handle +
              ": an object before it in the file has its handle; it was given a new number");
  }
  MapFileHandle(named, object->objectId());
  Provisional(object->objectId());
}

void HandleMap::TakeProvisional(ZcDbObjectId id) {
  DbInternals::SetHandle(DbInternals::ObjectOf(id), ZcDbHandle(m_nextProvisional));
  Provisional(id);
}

void HandleMap::Provisional(ZcDbObjectId id) {
  uint64_t handle = id.handle().value();
  m_provisionalAt[handle] = m_provisional.size();
  m_provisional.push_back({id, 0});
  m_nextProvisional = std::max(m_nextProvisional, handle + 1);
}

void HandleMap::ZeroHandle(uint64_t handle, std::string_view kind) {
  if (handle == 0) m_cx.Note(dxf::KindForNote(kind) + " 0: a handle of 0 names no object; it was given a new number");
}

void HandleMap::Wish(ZcDbObjectId id, uint64_t fileHandle, std::string_view kind) {
  ZeroHandle(fileHandle, kind);
  auto at = m_provisionalAt.find(id.handle().value());
  if (at != m_provisionalAt.end() && m_provisional[at->second].wished == 0) m_provisional[at->second].wished = fileHandle;
}

void HandleMap::GiveHandles() {
  auto taken = [&](uint64_t h) {
    ZcDbObjectId id;
    return m_cx.db->getZcDbObjectId(id, false, ZcDbHandle(h)) == Zcad::eOk;
  };
  std::vector<const ProvisionalObject*> rest;
  for (const ProvisionalObject& p : m_provisional) {
    if (p.wished != 0 && p.wished <= kLastKeptHandle && !taken(p.wished)) {
      DbInternals::SetHandle(DbInternals::ObjectOf(p.id), ZcDbHandle(p.wished));
      m_maxHandle = std::max(m_maxHandle, p.wished);
    } else {
      rest.push_back(&p);
    }
  }
  // After the file's last handle; from there on, up from the first one
  // free, so that no handle lies past those the reader keeps.
  uint64_t next = m_maxHandle + 1, low = 1;
  for (const ProvisionalObject* p : rest) {
    uint64_t h = 0;
    do h = next <= kLastKeptHandle ? next++ : low++;
    while (taken(h));
    DbInternals::SetHandle(DbInternals::ObjectOf(p->id), ZcDbHandle(h));
    m_givenHandles.insert(h);
    m_maxHandle = std::max(m_maxHandle, h);
  }
  m_provisional.clear();
  m_provisionalAt.clear();
  // New objects get handles after every one the drawing holds; past the
  // last one a file keeps, the free ones from 1 up.
  for (uint64_t h = m_maxHandle < kLastKeptHandle ? m_maxHandle + 1 : 1;
       m_cx.db->setHandseed(ZcDbHandle(h)) != Zcad::eOk; h = h < kLastKeptHandle ? h + 1 : 1) {
  }
}

void HandleMap::MapFileHandle(uint64_t named, ZcDbObjectId id) {
  // The first object of a handle in the file keeps it: a later one of the
  // same handle is found through it only while no object of the file has it.
  // (Above the handles kept, the drawing's are provisional.)
  ZcDbObjectId holder;
  bool held = named <= kLastKeptHandle && m_cx.db->getZcDbObjectId(holder, false, ZcDbHandle(named)) == Zcad::eOk;
  if (named != 0 && !held) m_movedHandles.emplace(named, id);
}

ZcDbObjectId HandleMap::ObjectOfFileHandle(uint64_t handle) const {
  auto moved = m_movedHandles.find(handle);
  if (moved != m_movedHandles.end()) return moved->second;
  ZcDbObjectId id;
  if (m_givenHandles.count(handle) || m_cx.db->getZcDbObjectId(id, false, ZcDbHandle(handle)) != Zcad::eOk)
    return ZcDbObjectId();
  return id;
}

bool HandleMap::Gone(ZcDbObjectId id) const {
  ZcDbObject* object = DbInternals::ObjectOf(id);
  for (ZcDbObject* o = object; o != nullptr; o = DbInternals::ObjectOf(o->ownerId())) {
    if (o->isErased()) return true;
    if (!ZcDbEntity::cast(o)) break;  // the block (or table) it stands in, checked
  }
  return object == nullptr;
}

void HandleMap::AsReadReferences() {
  ZcDbBlockTable* blocks = BlockTableOf(m_cx.db.get());
  auto gone = [&](ZcDbObjectId id) { return Gone(id); };
  struct Referrer {
    ZcDbObjectId id;
    std::vector<ZcDbObjectId> named;  // objects it names by handle
    std::vector<ZcDbObjectId> pictures;  // dimension pictures it names (a reference's block too)
    bool broken = false;  // names what the drawing does not hold
    bool out = false;     // left out
  };
  // The groups a referrer names others in: its own and its followers'
  // (those of its common data and other applications' name what they
  // name, or none, like any kept group's: KeptHandles), and the one that
  // names a dimension's picture (`picture`).
  auto groupsOf = [&](ZcDbEntity* e, const std::function<void(const KeptGroups::Group&, bool picture)>& visit) {
    auto own = [&](const KeptGroups& groups, bool dimension) {
      int entityPlace = -1;
      for (const KeptGroups::Group& g : groups)
        if (g.use == KeptGroups::kMarker && Trim(g.value) == "AcDbEntity") entityPlace = g.place;
      size_t at = 0, picture = dxf::DimensionPictureName(groups, dimension).at;
      for (const KeptGroups::Group& g : groups) {
        bool names = at++ == picture;
        if (names || (g.place != KeptGroups::kHead && g.place != entityPlace)) visit(g, names);
      }
    };
    if (auto* proxy = ZcDbProxyEntity::cast(e)) return own(proxy->groups(), false);
    auto* kept = ZcDbKeptEntity::cast(e);
    if (kept == nullptr) return;
    own(kept->groups(), std::string_view(kept->dxfName()) == "DIMENSION");
    std::unique_ptr<ZcDbObjectIterator> it(kept->followerIterator());
    for (it->start(); !it->done(); it->step())
      if (auto* follower = ZcDbKeptEntity::cast(it->entity())) own(follower->groups(), false);
  };
  // A picture block that an entity kept as read names by handle (a
  // multileader's content) is one it stands on, as one it names by name.
  std::unordered_set<uint64_t> pictureHandles;
  for (ZcDbObjectId id : pictureBlocks) pictureHandles.insert(id.handle().value());
  // What is left out never comes back, and a picture block goes once nothing
  // that stays names it: the entities in it are then gone too, so the rounds
  // go on until one leaves out nothing more.
  for (;;) {
    std::vector<Referrer> referrers;
    std::unordered_map<uint64_t, size_t> at;  // by handle
    for (ZcDbObjectId id : asReadEntities) {
      if (gone(id)) continue;
      Referrer ref;
      ref.id = id;
      ZcDbEntity* e = ObjectAs<ZcDbEntity>(id);
      HostRead access(e);
      if (ZcDbBlockReference::cast(e)) {
        ref.pictures.push_back(static_cast<ZcDbBlockReference*>(e)->blockTableRecord());
      } else if (ZcDbDimension::cast(e)) {  // a dimension the host models: its picture, while it has one
        ZcDbObjectId picture = KeptDimensionPicture(e);
        if (!picture.isNull()) ref.pictures.push_back(picture);
      } else {
        groupsOf(e, [&](const KeptGroups::Group& g, bool picture) {
          uint64_t handle = 0;
          if (g.use != KeptGroups::kMarker && dxf::NamesByHandle(g.code) && dxf::ReadHandle(Trim(g.value), handle) &&
              handle != 0) {
            ZcDbObjectId named = ObjectOfFileHandle(handle);
            if (named.isNull() || gone(named)) {
              ref.broken = true;
            } else {
              ref.named.push_back(named);
              if (pictureHandles.count(named.handle().value())) ref.pictures.push_back(named);
            }
          } else if (picture) {
            ZcDbObjectId block = RecordId(blocks, std::string(g.value).c_str());
            if (block.isNull()) ref.broken = true;
            else if (IsDimensionPicture(g.value)) ref.pictures.push_back(block);
          }
        });
      }
      // What names one of its followers names it.
      at[id.handle().value()] = referrers.size();
      if (auto* kept = ZcDbKeptEntity::cast(e)) {
        std::unique_ptr<ZcDbObjectIterator> it(kept->followerIterator());
        for (it->start(); !it->done(); it->step()) at[it->objectId().handle().value()] = referrers.size();
      }
      referrers.push_back(std::move(ref));
    }
    // What names what is left out is left out: along the names backwards
    // from what names what the drawing does not hold.
    std::vector<std::vector<size_t>> namedBy(referrers.size());
    std::vector<size_t> queue;
    for (size_t i = 0; i < referrers.size(); ++i) {
      for (ZcDbObjectId named : referrers[i].named) {
        auto j = at.find(named.handle().value());
        if (j != at.end()) namedBy[j->second].push_back(i);
      }
      if (referrers[i].broken) referrers[i].out = true, queue.push_back(i);
    }
    while (!queue.empty()) {
      size_t j = queue.back();
      queue.pop_back();
      for (size_t i : namedBy[j])
        if (!referrers[i].out) referrers[i].out = true, queue.push_back(i);
    }
    for (const Referrer& ref : referrers) {
      if (!ref.out) continue;
      ZcDbEntity* e = nullptr;
      zcdbOpenObject(e, ref.id, ZcDb::kForWrite);
      std::string kind = ZcDbProxyEntity::cast(e) ? ZcDbProxyEntity::cast(e)->originalDxfName()
                                                  : ZcDbKeptEntity::cast(e) ? ZcDbKeptEntity::cast(e)->dxfName()
                                                                            : e->isA()->dxfName();
      m_cx.Note(KindForNote(kind) + " entities that name objects or blocks the host does not keep are left out");
      e->erase();
      e->close();
    }
    // The dimension pictures that stay: those an entity that stays names,
    // from outside the pictures or from a picture that stays.
    std::unordered_set<uint64_t> live;
    std::unordered_map<uint64_t, std::vector<size_t>> namedFrom;  // by the picture the referrer stands in
    std::unordered_set<uint64_t> pictures;
    for (ZcDbObjectId id : pictureBlocks)
      if (!gone(id)) pictures.insert(id.handle().value());
    std::vector<uint64_t> reached;
    for (size_t i = 0; i < referrers.size(); ++i) {
      if (referrers[i].out || referrers[i].pictures.empty()) continue;
      uint64_t owner = DbInternals::ObjectOf(referrers[i].id)->ownerId().handle().value();
      if (pictures.count(owner)) {
        namedFrom[owner].push_back(i);
        continue;
      }
      for (ZcDbObjectId p : referrers[i].pictures) reached.push_back(p.handle().value());
    }
    while (!reached.empty()) {
      uint64_t p = reached.back();
      reached.pop_back();
      if (!pictures.count(p) || !live.insert(p).second) continue;
      for (size_t i : namedFrom[p])
        for (ZcDbObjectId q : referrers[i].pictures) reached.push_back(q.handle().value());
    }
    bool erased = false;
    for (ZcDbObjectId id : pictureBlocks) {
      if (gone(id) || live.count(id.handle().value())) continue;
      DbInternals::SetErased(DbInternals::ObjectOf(id), true);
      erased = true;
    }
    if (erased) continue;
    return;
  }
}

// Handles in extended data (1005) name what they named, under its handle in
// the drawing; one that names nothing the drawing holds is written as none
// (0), so that it never comes to name what gets its handle later.
void HandleMap::XDataHandles() {
  for (ZcDbObject* object : xdataHandles) {
    if (object->isErased()) continue;
    ZcDbObject* open = nullptr;
    zcdbOpenObject(open, object->objectId(), ZcDb::kForWrite);
    if (open == nullptr) continue;
    CloseOnExit close{open};
    std::unique_ptr<resbuf, decltype(&zcutRelRb)> list(open->xData(), &zcutRelRb);
    resbuf* xdata = list.get();
    for (resbuf* rb = xdata; rb != nullptr; rb = rb->rbnext) {
      uint64_t handle = 0;
      if (rb->restype != 1005 || !dxf::ReadHandle(Trim(rb->resval.rstring ? rb->resval.rstring : ""), handle) ||
          handle == 0)
        continue;
      ZcDbObjectId named = ObjectOfFileHandle(handle);
      std::string now = "0";
      if (named.isNull() || Gone(named))
        m_cx.Note(dxf::kXDataHandlesNamingNothingOnOpen);
      else
        now = named.handle().ascii();
      char* text = zcutNewString(now.c_str());
      std::free(rb->resval.rstring);
      rb->resval.rstring = text;
    }
    DbInternals::SetXDataAsRead(open, xdata);
  }
}

void HandleMap::KeptHandles() {
  auto map = [&](std::string& value) {
    uint64_t handle = 0;
    if (!dxf::ReadHandle(Trim(value), handle) || handle == 0) return true;
    ZcDbObjectId named = ObjectOfFileHandle(handle);
    bool found = !named.isNull() && !Gone(named);
    value = found ? named.handle().ascii() : "0";
    return found;
  };
  // The groups with their handles turned into the drawing's; empty when
  // none names another handle now (what most come to: the file's handles
  // are the drawing's).
  std::vector<std::pair<size_t, std::string>> values;  // each group named anew, by its place
  auto mapped = [&](const KeptGroups& groups) {
    values.clear();
    size_t at = 0;
    for (const KeptGroups::Group& g : groups) {
      size_t place = at++;
      if (g.use == KeptGroups::kMarker || !dxf::NamesByHandle(g.code)) continue;
      std::string value(g.value);
      if (!map(value)) m_cx.Note(dxf::kKeptHandlesNamingNothingOnOpen);
      if (value != g.value) values.emplace_back(place, std::move(value));
    }
    if (values.empty()) return KeptGroups();
    KeptGroups::Builder builder(groups.kind());
    size_t place = 0, next = 0;
    for (KeptGroups::Group g : groups) {
      if (next < values.size() && values[next].first == place) g.value = values[next++].second;
      ++place;
      builder.Add(g);
    }
    return builder.Take();
  };
  // The same for a record's text as read: its handles that name another
  // number now are written so into it.
  std::vector<std::pair<size_t, std::string>> textValues;
  auto mappedText = [&](const RecordText& text) {
    textValues.clear();
    for (size_t i = 0; i < text.marks(); ++i) {
      RecordText::Mark m = text.mark(i);
      if (!dxf::NamesByHandle(m.code)) continue;
      std::string value(Trim(dxf::ValueAt(text, m)));
      uint64_t before = 0, after = 0;
      dxf::ReadHandle(value, before);
      // (Extended data's are the model's too, noted where it was read.)
      if (!map(value) && m.code != 1005) m_cx.Note(dxf::kKeptHandlesNamingNothingOnOpen);
      dxf::ReadHandle(value, after);
      if (after != before) textValues.emplace_back(i, std::move(value));
    }
    return textValues.empty() ? RecordText() : dxf::Patched(text, textValues);
  };
  auto open = [](ZcDbObjectId id, auto*& object) {
    return !id.isNull() && zcdbOpenObject(object, id, ZcDb::kForWrite) == Zcad::eOk;
  };
  for (std::vector<ZcDbObjectId>* list : {&keptRecords, &keptObjects}) {
    for (ZcDbObjectId id : *list) {
      auto* kept = ObjectAs<ZcDbKeptObject>(id);
      if (kept == nullptr) continue;
      KeptGroups groups = mapped(kept->groups());
      if (groups.empty() || !open(id, kept)) continue;
      kept->setOriginal(std::move(groups));
      kept->close();
    }
  }
  for (ZcDbObjectId id : asReadEntities) {
    ZcDbEntity* e = nullptr;
    if (Gone(id) || !open(id, e)) continue;
    CloseOnExit close{e};
    if (auto* proxy = ZcDbProxyEntity::cast(e)) {
      if (KeptGroups groups = mapped(proxy->groups()); !groups.empty()) {
        std::string dxfName = proxy->originalDxfName(), className = proxy->originalClassName(),
                    appName = proxy->applicationDescription();
        proxy->setOriginal(dxfName.c_str(), className.c_str(), appName.c_str(), proxy->proxyFlags(), std::move(groups));
      }
      continue;
    }
    auto* kept = ZcDbKeptEntity::cast(e);
    if (kept == nullptr) continue;
    if (KeptGroups groups = mapped(kept->groups()); !groups.empty()) kept->setOriginal(std::move(groups));
    std::unique_ptr<ZcDbObjectIterator> it(kept->followerIterator());
    for (it->start(); !it->done(); it->step()) {
      ZcDbKeptEntity* follower = nullptr;
      if (!open(it->objectId(), follower)) continue;
      if (KeptGroups groups = mapped(follower->groups()); !groups.empty()) follower->setOriginal(std::move(groups));
      follower->close();
    }
  }
  for (ZcDbObjectId id : m_cx.groupHandles) {
    ZcDbObject* object = DbInternals::ObjectOf(id);
    if (const KeptGroups* groups = object ? DbInternals::KeptGroupsOf(object) : nullptr)
      if (KeptGroups m = mapped(*groups); !m.empty()) DbInternals::SetKeptGroups(object, std::move(m));
  }
  for (ZcDbObjectId id : m_cx.recordHandles) {
    ZcDbObject* object = DbInternals::ObjectOf(id);
    if (const RecordText* whole = object ? DbInternals::RecordAsReadOf(object, true) : nullptr)
      if (RecordText m = mappedText(*whole); !m.empty()) DbInternals::SetRecordAsRead(object, std::move(m));
  }
  // A BLOCK's or ENDBLK's handle that an object has, or another of them,
  // is written anew.
  std::unordered_set<uint64_t> taken;
  auto& blocks = DbInternals::KeptOf(m_cx.db.get()).blocks;
  for (ZcDbSymbolTableRecord* record : BlockTableOf(m_cx.db.get())->records()) {
    auto at = blocks.find(record->objectId().slot());
    if (at == blocks.end()) continue;
    DrawingKept::BlockEnds& ends = at->second;
    for (KeptGroups* groups : {&ends.begin, &ends.end})
      if (KeptGroups m = mapped(*groups); !m.empty()) *groups = std::move(m);
    for (RecordText* text : {&ends.beginAsRead, &ends.endAsRead})
      if (RecordText m = mappedText(*text); !m.empty()) *text = std::move(m);
    for (uint64_t* handle : {&ends.beginHandle, &ends.endHandle}) {
      ZcDbObjectId id;
      if (*handle == 0 || *handle > kLastKeptHandle || m_cx.db->getZcDbObjectId(id, false, ZcDbHandle(*handle)) == Zcad::eOk ||
          !taken.insert(*handle).second)
        *handle = 0;
    }
  }
  for (auto& [slot, groups] : DbInternals::KeptOf(m_cx.db.get()).seqends)
    if (KeptGroups m = mapped(groups); !m.empty()) groups = std::move(m);
  for (auto& [slot, text] : DbInternals::KeptOf(m_cx.db.get()).seqendTexts)
    if (RecordText m = mappedText(text); !m.empty()) text = std::move(m);
  // So is a SEQEND's (in the order of their entities, as the file held them).
  std::vector<std::pair<const ZcDbObject*, uint64_t*>> seqends;
  for (auto& [slot, handle] : DbInternals::KeptOf(m_cx.db.get()).seqendHandles)
    if (slot->object != nullptr) seqends.emplace_back(slot->object, &handle);
  std::sort(seqends.begin(), seqends.end(), [](const auto& a, const auto& b) {
    return a.first->objectHandle().value() < b.first->objectHandle().value();
  });
  for (auto [entity, handle] : seqends) {
    ZcDbObjectId id;
    if (*handle > kLastKeptHandle || m_cx.db->getZcDbObjectId(id, false, ZcDbHandle(*handle)) == Zcad::eOk ||
        !taken.insert(*handle).second)
      *handle = 0;
  }
  DrawingKept& drawing = DbInternals::KeptOf(m_cx.db.get());
  for (KeptVariable& v : keptHeader) {
    bool found = true;
    // (The handle seed names no object: the writer tells whether it holds.)
    if (v.name != "$HANDSEED")
      for (auto& [code, value] : v.groups) {
        if (dxf::KindOf(code) != dxf::Kind::kHandle) continue;
        const std::string read = value;
        found = map(value) && found;
        // (One called otherwise now is no longer the file's line.)
        uint64_t before = 0, after = 0;
        if (value != read && !(dxf::ReadHandle(Trim(read), before) && dxf::ReadHandle(Trim(value), after) && before == after))
          v.text.clear();
      }
    if (!found) {
      m_cx.Note(dxf::VariableNamingNothing(v.name));
      continue;
    }
    drawing.header.push_back(std::move(v));
  }
  keptHeader.clear();
  // Whether the file held objects of each class's kind: a class the file
  // held with none is kept as read, one whose every object the run erased is
  // not written again.
  std::set<std::string, std::less<>> kinds;
  for (ZcDbObjectId id : keptObjects) kinds.insert(ObjectAs<ZcDbKeptObject>(id)->dxfName());
  for (ZcDbObjectId id : asReadEntities) {
    if (auto* kept = ObjectAs<ZcDbKeptEntity>(id)) kinds.insert(kept->dxfName());
    else if (auto* proxy = ObjectAs<ZcDbProxyEntity>(id)) kinds.insert(proxy->originalDxfName());
  }
  for (KeptClass& c : drawing.classes) c.objectsRead = kinds.count(c.dxfName) > 0;
  drawing.records = std::move(keptRecords);
  drawing.objects = std::move(keptObjects);
  for (ZcDbObjectId id : pictureBlocks)
    if (!Gone(id)) drawing.pictures.push_back(id);
}

}  // namespace dxfread
}  // namespace host
}  // namespace kvx
