// The objects of a drawing file.
#include "files/dxfreader.h"

namespace kvx {
namespace host {
namespace dxfread {

// ---------------------------------------------------------------- objects

namespace {

// The handle of the object that owns a record of OBJECTS; 0 for none.
uint64_t OwnerOf(const Record& r) {
  size_t at = dxf::OwnerGroup(r.groups);
  return at < r.groups.size() ? static_cast<uint64_t>(r.groups[at].integer) : 0;
}

}  // namespace

// A dictionary holds each key once (letter case aside), as a table each
// name: of a key held twice the first entry stays; each later one is left
// out of the dictionary, and with it the object it names when the
// dictionary owns that and no entry that stays names it, and what that owns.
void ObjectsReader::KeysHeldTwice(std::vector<Record>& objects, const std::unordered_map<uint64_t, size_t>& byHandle,
                                  std::vector<bool>& done) {
  // A key folded; a key of plain letters and digits (most) by its bytes.
  auto plain = [](std::string_view raw) {
    return std::all_of(raw.begin(), raw.end(), [](char c) { return c != '\\' && static_cast<unsigned char>(c) < 0x80; });
  };
  auto folded = [&](const Group& key) {
    if (!plain(key.value)) return Utf8ToLower(m_cx.Text(key));
    std::string text(key.value);
    for (char& c : text) c = static_cast<char>(c >= 'A' && c <= 'Z' ? c - 'A' + 'a' : c);
    return text;
  };
  auto hash = [&](const Group& key) {  // of the folded key (FNV-1a)
    uint64_t h = 14695981039346656037ull;
    auto add = [&](char c) { h = (h ^ static_cast<unsigned char>(c)) * 1099511628211ull; };
    if (plain(key.value))
      for (char c : key.value) add(c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c);
    else
      for (char c : folded(key)) add(c);
    return h;
  };
  std::vector<size_t> gone;
  std::vector<std::pair<uint64_t, size_t>> entries;  // by the hash of their key, then their place
  for (Record& r : objects) {
    if (r.type != "DICTIONARY" && r.type != "ACDBDICTIONARYWDFLT") continue;
    entries.clear();
    for (size_t i = 0; i + 1 < r.groups.size(); ++i)
      if (r.groups[i].code == 3 && (r.groups[i + 1].code == 350 || r.groups[i + 1].code == 360))
        entries.emplace_back(hash(r.groups[i]), i);
    std::sort(entries.begin(), entries.end());
    std::vector<size_t> twice;  // the later entries of a key (the key's place)
    for (size_t a = 0, b = 0; a < entries.size(); a = b) {
      for (b = a + 1; b < entries.size() && entries[b].first == entries[a].first;) ++b;
      for (size_t k = a + 1; k < b; ++k)
        for (size_t j = a; j < k; ++j)
          if (folded(r.groups[entries[j].second]) == folded(r.groups[entries[k].second])) {
            twice.push_back(entries[k].second);
            break;
          }
    }
    if (twice.empty()) continue;
    std::sort(twice.begin(), twice.end());
    std::unordered_set<uint64_t> staying;  // what the entries that stay name
    for (const auto& [h, i] : entries)
      if (!std::binary_search(twice.begin(), twice.end(), i)) staying.insert(static_cast<uint64_t>(r.groups[i + 1].integer));
    for (size_t i : twice)
      m_cx.Note("a dictionary held the key " + dxf::Quoted(m_cx.Text(r.groups[i])) +
                " more than once: its first entry was kept, the others were left out with what they owned");
    const Group* own = r.Find(5);
    for (auto it = twice.rbegin(); it != twice.rend(); ++it) {
      uint64_t named = static_cast<uint64_t>(r.groups[*it + 1].integer);
      r.groups.erase(r.groups.begin() + *it, r.groups.begin() + *it + 2);
      auto object = byHandle.find(named);
      if (own != nullptr && object != byHandle.end() && !staying.count(named) &&
          OwnerOf(objects[object->second]) == static_cast<uint64_t>(own->integer))
        gone.push_back(object->second);
    }
  }
  if (gone.empty()) return;
  std::unordered_map<uint64_t, std::vector<size_t>> owned;  // by owner
  for (size_t i = 0; i < objects.size(); ++i)
    if (uint64_t owner = OwnerOf(objects[i])) owned[owner].push_back(i);
  while (!gone.empty()) {
    size_t i = gone.back();
    gone.pop_back();
    if (done[i]) continue;
    done[i] = true;
    const Group* h = objects[i].Find(5);
    auto children = h != nullptr ? owned.find(static_cast<uint64_t>(h->integer)) : owned.end();
    if (children != owned.end()) gone.insert(gone.end(), children->second.begin(), children->second.end());
  }
}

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
  KeysHeldTwice(objects, byHandle, done);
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
