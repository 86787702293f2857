// The objects of a drawing file.
#include "files/dxfreader.h"

namespace kvx {
namespace host {
namespace dxfread {

// ---------------------------------------------------------------- objects

namespace {

// A dictionary's record, kept with its own copy of the text till every
// object of the section is read: only then is it known whether it is one of
// the drawing's dictionaries.
struct DictionaryRecord {
  std::string text;
  Record record;
  explicit DictionaryRecord(const Record& r) : record(r) {
    size_t size = 0;
    for (const Group& g : r.groups) size += g.value.size();
    text.reserve(size + r.type.size());
    text.append(r.type);
    for (const Group& g : r.groups) text.append(g.value);
    size_t at = r.type.size();
    record.type = std::string_view(text).substr(0, at);
    for (Group& g : record.groups) {
      g.value = std::string_view(text).substr(at, g.value.size());
      at += g.value.size();
    }
  }
};

}  // namespace

// The named objects dictionary and the dictionaries it reaches through
// dictionaries are the drawing's dictionaries; every other object is kept as
// read, in the file's order, an entry of those dictionaries in its place.
// Objects are made as they are read, so that their text may go; the
// dictionaries wait for the end of the section.
void ObjectsReader::Objects() {
  struct Item {
    std::unique_ptr<ZcDbKeptObject> kept;  // null for a dictionary (below) or an object left out
    std::unique_ptr<DictionaryRecord> dictionary;
    Record handle;  // its handle group alone, for the handle map
    bool placed = false;
  };
  std::vector<Item> items;
  std::unordered_map<uint64_t, size_t> byHandle;
  Record r;
  for (;;) {
    m_cx.Release();
    m_cx.ReadRecord(r);
    if (r.type == "ENDSEC") break;
    Item item;
    if (const Group* h = r.Peek(5)) {
      item.handle.groups.push_back(*h);
      byHandle.emplace(h->integer, items.size());
    }
    item.handle.line = r.line;
    if (!WritableKind(r.type)) {
      m_cx.Note(KindForNote(r.type) + " objects are left out: the name of their kind holds control characters");
      item.placed = true;
    } else if (r.type == "DICTIONARY") {
      item.dictionary = std::make_unique<DictionaryRecord>(r);
    } else {
      item.kept = m_tables.KeptObject(r, 5);
    }
    items.push_back(std::move(item));
  }
  std::vector<std::pair<size_t, ZcDbObjectId>> kept;  // by place in the file
  // An object kept as read, joined to the drawing in a dictionary's entry or beside them.
  auto keep = [&](size_t index, ZcDbDictionary* dictionary, const std::string& key) {
    Item& item = items[index];
    item.placed = true;
    if (item.dictionary != nullptr) item.kept = m_tables.KeptObject(item.dictionary->record, 5);
    if (item.kept == nullptr) return;
    m_handles.UseHandle(&item.handle);
    ZcDbObjectId id;
    // (An entry the dictionary refuses is kept beside it, as are the objects
    // no dictionary of the drawing holds.)
    bool entry = dictionary != nullptr && dictionary->setAt(key.c_str(), item.kept.get(), id) == Zcad::eOk;
    if (!entry) DbInternals::AddObject(m_cx.db.get(), item.kept.get(), ZcDbObjectId(), false);
    ZcDbKeptObject* added = item.kept.release();
    m_handles.Keep(added, &item.handle);
    if (entry) added->close();
    kept.emplace_back(index, added->objectId());
  };
  // A dictionary of the drawing keeps the groups it does not hold and its
  // extended data.
  auto own = [&](const Record& d, ZcDbObject* dictionary) {
    d.Find(5);
    d.Owner();
    m_tables.XData(dictionary, d);
    m_cx.KeepGroups(d, dictionary);
  };
  size_t root = 0;
  while (root < items.size() && items[root].dictionary == nullptr) ++root;
  if (root < items.size()) {
    if (const Group* h = items[root].dictionary->record.Peek(5))
      m_handles.Wish(m_cx.db->namedObjectsDictionaryId(), static_cast<uint64_t>(h->integer));
    items[root].placed = true;
    std::function<void(size_t, ZcDbObjectId, int)> fill = [&](size_t index, ZcDbObjectId id, int depth) {
      const Record& d = items[index].dictionary->record;
      std::string key;
      for (const Group& g : d.groups) {
        if (g.code >= 1000) break;
        if (g.code == 3) key = m_cx.Text(g), g.use = Group::kHeld;
        if ((g.code != 350 && g.code != 360) || key.empty()) continue;
        g.use = Group::kHeld;
        auto child = byHandle.find(g.integer);
        if (child == byHandle.end() || items[child->second].placed) continue;
        ZcDbDictionary* dictionary = nullptr;
        zcdbOpenObject(dictionary, id, ZcDb::kForWrite);
        CloseOnExit closeDictionary{dictionary};
        ZcDbObjectId childId;
        Item& c = items[child->second];
        bool held = dictionary->getAt(key.c_str(), childId) == Zcad::eOk;
        if (c.dictionary == nullptr || depth >= 64 || (held && !ZcDbDictionary::cast(DbInternals::ObjectOf(childId)))) {
          if (!held) keep(child->second, dictionary, key);
          continue;
        }
        c.placed = true;
        if (!held) {
          std::unique_ptr<ZcDbDictionary> made(new ZcDbDictionary());
          m_handles.UseHandle(&c.handle);
          if (dictionary->setAt(key.c_str(), made.get(), childId) == Zcad::eOk) {
            m_handles.Keep(made.get(), &c.handle);
            own(c.dictionary->record, made.get());
            made.release()->close();
          }
        } else {  // one the drawing holds from the start
          if (const Group* childHandle = c.handle.Peek(5))
            m_handles.Wish(childId, static_cast<uint64_t>(childHandle->integer));
          ZcDbObject* child = nullptr;
          if (zcdbOpenObject(child, childId, ZcDb::kForWrite) == Zcad::eOk) {
            own(c.dictionary->record, child);
            child->close();
          }
        }
        closeDictionary.object = nullptr;
        dictionary->close();
        if (!childId.isNull()) fill(child->second, childId, depth + 1);
      }
    };
    fill(root, m_cx.db->namedObjectsDictionaryId(), 0);
    ZcDbObject* named = nullptr;
    if (zcdbOpenObject(named, m_cx.db->namedObjectsDictionaryId(), ZcDb::kForWrite) == Zcad::eOk) {
      own(items[root].dictionary->record, named);
      named->close();
    }
  }
  for (size_t i = 0; i < items.size(); ++i)
    if (!items[i].placed) keep(i, nullptr, std::string());
  std::sort(kept.begin(), kept.end(), [](const auto& a, const auto& b) { return a.first < b.first; });
  for (const auto& k : kept) m_handles.keptObjects.push_back(k.second);
}

}  // namespace dxfread
}  // namespace host
}  // namespace kvx
