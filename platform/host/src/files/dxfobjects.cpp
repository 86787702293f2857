// The objects of a drawing file.
#include "files/dxfreader.h"

namespace kvx {
namespace host {
namespace dxfread {

// ---------------------------------------------------------------- objects

// The named objects dictionary and the dictionaries it reaches through
// dictionaries are the drawing's dictionaries; every other object is kept as
// read, in the file's order, an entry of those dictionaries in its place.
void ObjectsReader::Objects() {
  std::vector<Record> objects;
  std::unordered_map<uint64_t, size_t> byHandle;
  for (;;) {
    objects.emplace_back();
    m_cx.ReadRecord(objects.back());
    if (objects.back().type == "ENDSEC") break;
    if (const Group* h = objects.back().Find(5)) byHandle.emplace(h->integer, objects.size() - 1);
  }
  objects.pop_back();
  std::vector<bool> done(objects.size(), false);
  std::vector<std::pair<size_t, ZcDbObjectId>> kept;  // by place in the file
  auto keep = [&](size_t index, ZcDbDictionary* dictionary, const std::string& key) {
    const Record& r = objects[index];
    done[index] = true;
    if (!WritableKind(r.type)) {
      m_cx.Note(KindForNote(r.type) + " objects are left out: the name of their kind holds control characters");
      return;
    }
    std::unique_ptr<ZcDbKeptObject> object = m_tables.KeptObject(r, 5);
    m_handles.UseHandle(&r);
    ZcDbObjectId id;
    // (An entry the dictionary refuses is kept beside it, as are the objects
    // no dictionary of the drawing holds.)
    bool entry = dictionary != nullptr && dictionary->setAt(key.c_str(), object.get(), id) == Zcad::eOk;
    if (!entry) DbInternals::AddObject(m_cx.db.get(), object.get(), ZcDbObjectId(), false);
    ZcDbKeptObject* added = object.release();
    m_handles.Keep(added, &r);
    if (entry) added->close();
    kept.emplace_back(index, added->objectId());
  };
  size_t root = 0;
  while (root < objects.size() && objects[root].type != "DICTIONARY") ++root;
  if (root < objects.size()) {
    if (const Group* h = objects[root].Find(5))
      m_handles.Wish(m_cx.db->namedObjectsDictionaryId(), static_cast<uint64_t>(h->integer));
    done[root] = true;
    std::function<void(size_t, ZcDbObjectId, int)> fill = [&](size_t index, ZcDbObjectId id, int depth) {
      const Record& r = objects[index];
      std::string key;
      for (const Group& g : r.groups) {
        if (g.code == 3) key = m_cx.Text(g);
        if ((g.code != 350 && g.code != 360) || key.empty()) continue;
        auto child = byHandle.find(g.integer);
        if (child == byHandle.end() || done[child->second]) continue;
        ZcDbDictionary* dictionary = nullptr;
        zcdbOpenObject(dictionary, id, ZcDb::kForWrite);
        CloseOnExit closeDictionary{dictionary};
        ZcDbObjectId childId;
        const Record& c = objects[child->second];
        bool held = dictionary->getAt(key.c_str(), childId) == Zcad::eOk;
        if (c.type != "DICTIONARY" || depth >= 64 || (held && !ZcDbDictionary::cast(DbInternals::ObjectOf(childId)))) {
          if (!held) keep(child->second, dictionary, key);
          continue;
        }
        done[child->second] = true;
        if (!held) {
          std::unique_ptr<ZcDbDictionary> made(new ZcDbDictionary());
          m_handles.UseHandle(&c);
          if (dictionary->setAt(key.c_str(), made.get(), childId) == Zcad::eOk) {
            m_handles.Keep(made.get(), &c);
            made.release()->close();
          }
        } else if (const Group* childHandle = c.Find(5)) {  // one the drawing holds from the start
          m_handles.Wish(childId, static_cast<uint64_t>(childHandle->integer));
        }
        closeDictionary.object = nullptr;
        dictionary->close();
        if (!childId.isNull()) fill(child->second, childId, depth + 1);
      }
    };
    fill(root, m_cx.db->namedObjectsDictionaryId(), 0);
  }
  for (size_t i = 0; i < objects.size(); ++i)
    if (!done[i]) keep(i, nullptr, std::string());
  std::sort(kept.begin(), kept.end(), [](const auto& a, const auto& b) { return a.first < b.first; });
  for (const auto& k : kept) m_handles.keptObjects.push_back(k.second);
}

}  // namespace dxfread
}  // namespace host
}  // namespace kvx
