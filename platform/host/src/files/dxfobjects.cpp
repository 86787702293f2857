// The objects of a drawing file.
#include "files/dxfreader.h"

namespace kvx {
namespace host {
namespace dxfread {

// ---------------------------------------------------------------- objects

namespace {

// A dictionary's record, its text kept till every object of the section is
// read: only then is it known whether it is one of the drawing's
// dictionaries. Its entries are read from the text one at a time.
struct DictionaryText {
  std::string text;
  size_t line;
};

}  // namespace

// The named objects dictionary and the dictionaries it reaches through
// dictionaries are the drawing's dictionaries; every other object is kept as
// read, in the file's order, an entry of those dictionaries in its place.
// Objects join the drawing as they are read, so that their text may go; the
// dictionaries wait for the end of the section, when it is known which are
// the drawing's.
void ObjectsReader::Objects() {
  struct Dictionary {
    DictionaryText text;
    Record handle;  // its handle group alone, as the handle map takes a record's
    size_t at;      // its place among the objects kept, should it be one
    bool placed = false;
  };
  std::vector<Dictionary> dictionaries;
  std::unordered_map<uint64_t, size_t> dictionaryOf;  // by handle: the first
  std::vector<ZcDbObjectId>& kept = m_handles.keptObjects;  // in the file's order
  std::vector<uint64_t> read;  // the handles of the objects read here, sorted below
  Record r;
  for (;;) {
    m_cx.Release();
    size_t start = m_cx.lexer.KeepFrom();
    m_cx.ReadRecordStart(r);
    if (r.type == "DICTIONARY") {
      // Its groups checked as they are read, its text kept for later (a
      // dictionary may hold a great many entries).
      Dictionary d{{std::string(), r.line}, Record(), kept.size()};
      for (Group g; m_cx.lexer.Next(g);) {
        if (g.code == 0) {
          m_cx.lexer.PushBack();
          break;
        }
        if (g.code == 5 && d.handle.groups.empty()) {
          d.handle.groups.push_back(g);
          d.handle.groups.back().value = std::string_view();  // (its text goes)
          dictionaryOf.emplace(g.integer, dictionaries.size());
        }
      }
      d.text.text = std::string(m_cx.lexer.Slice(start, m_cx.lexer.KeepFrom()));
      kept.emplace_back();  // its place, should it be kept as read
      dictionaries.push_back(std::move(d));
      continue;
    }
    m_cx.ReadRecordBody(r);
    if (r.type == "ENDSEC") break;
    if (!WritableKind(r.type)) {
      m_cx.Note(KindForNote(r.type) + " objects are left out: the name of their kind holds control characters");
      continue;
    }
    // Owned by a dictionary once one of the drawing's holds it.
    std::unique_ptr<ZcDbKeptObject> object = m_tables.KeptObject(r, 5);
    m_handles.UseHandle(&r);
    DbInternals::AddObject(m_cx.db.get(), object.get(), ZcDbObjectId(), false);
    ZcDbKeptObject* added = object.release();
    m_handles.Keep(added, &r);
    kept.push_back(added->objectId());
    read.push_back(added->objectHandle().value());
  }
  std::sort(read.begin(), read.end());
  // A dictionary's record read again from its text: `entry` takes each of
  // its entries (a key and the group that names the object), `rest` the
  // other groups (their text the dictionary's).
  auto reread = [&](const DictionaryText& d, Record& rest,
                    const std::function<void(const std::string&, const Group&)>& entry) {
    dxf::Lexer lexer(d.text, d.line);
    Group g;
    lexer.Next(g);  // its 0 group
    rest.type = "DICTIONARY";
    rest.line = d.line;
    rest.groups.clear();
    rest.bits.clear();
    std::string key;
    while (lexer.Next(g) && g.code != 0) {
      if (entry && g.code < 1000) {
        if (g.code == 3) {
          key = m_cx.Text(g);
          continue;
        }
        if ((g.code == 350 || g.code == 360) && !key.empty()) {
          entry(key, g);
          continue;
        }
      }
      rest.groups.push_back(g);
    }
  };
  // A dictionary that is not the drawing's, kept as read: an entry of
  // `dictionary` under `key`, or beside the dictionaries.
  auto keepDictionary = [&](Dictionary& d, ZcDbDictionary* dictionary, const std::string& key) {
    d.placed = true;
    Record whole;
    reread(d.text, whole, nullptr);
    std::unique_ptr<ZcDbKeptObject> object = m_tables.KeptObject(whole, 5);
    m_handles.UseHandle(&d.handle);
    ZcDbObjectId id;
    // (An entry the dictionary refuses is kept beside it.)
    bool entry = dictionary != nullptr && dictionary->setAt(key.c_str(), object.get(), id) == Zcad::eOk;
    if (!entry) DbInternals::AddObject(m_cx.db.get(), object.get(), ZcDbObjectId(), false);
    ZcDbKeptObject* added = object.release();
    m_handles.Keep(added, &d.handle);
    if (entry) added->close();
    kept[d.at] = added->objectId();
  };
  // A dictionary's record groups beside its entries, and its extended data.
  auto own = [&](const Record& d, ZcDbObject* dictionary) {
    d.Find(5);
    d.Owner();
    m_tables.XData(dictionary, d);
    m_cx.KeepGroups(d, dictionary);
  };
  if (!dictionaries.empty()) {
    if (dictionaries[0].handle.Peek(5) != nullptr)
      m_handles.Wish(m_cx.db->namedObjectsDictionaryId(), static_cast<uint64_t>(dictionaries[0].handle.Peek(5)->integer));
    dictionaries[0].placed = true;
    std::function<void(size_t, ZcDbObjectId, int)> fill = [&](size_t index, ZcDbObjectId id, int depth) {
      Record d;
      reread(dictionaries[index].text, d, [&](const std::string& key, const Group& g) {
        ZcDbDictionary* dictionary = nullptr;
        zcdbOpenObject(dictionary, id, ZcDb::kForWrite);
        CloseOnExit closeDictionary{dictionary};
        ZcDbObjectId childId;
        bool held = dictionary->getAt(key.c_str(), childId) == Zcad::eOk;
        auto of = dictionaryOf.find(static_cast<uint64_t>(g.integer));
        if (of == dictionaryOf.end()) {
          // An object read here, while no dictionary holds it.
          ZcDbObjectId named = m_handles.ObjectOfFileHandle(static_cast<uint64_t>(g.integer));
          ZcDbObject* object = DbInternals::ObjectOf(named);
          if (!held && object != nullptr && std::binary_search(read.begin(), read.end(), named.handle().value()))
            DbInternals::AdoptEntry(dictionary, key, object);
          return;
        }
        Dictionary& c = dictionaries[of->second];
        if (c.placed) return;
        if (depth >= 64 || (held && !ZcDbDictionary::cast(DbInternals::ObjectOf(childId)))) {
          if (!held) keepDictionary(c, dictionary, key);
          return;
        }
        c.placed = true;
        if (!held) {
          std::unique_ptr<ZcDbDictionary> made(new ZcDbDictionary());
          m_handles.UseHandle(&c.handle);
          if (dictionary->setAt(key.c_str(), made.get(), childId) == Zcad::eOk) {
            m_handles.Keep(made.get(), &c.handle);
            made.release()->close();
          }
        } else if (const Group* childHandle = c.handle.Peek(5)) {  // one the drawing holds from the start
          m_handles.Wish(childId, static_cast<uint64_t>(childHandle->integer));
        }
        closeDictionary.object = nullptr;
        dictionary->close();
        if (!childId.isNull()) fill(of->second, childId, depth + 1);
      });
      // Its entries read, what it keeps beside them.
      ZcDbObject* dictionary = nullptr;
      if (zcdbOpenObject(dictionary, id, ZcDb::kForWrite) == Zcad::eOk) {
        own(d, dictionary);
        dictionary->close();
      }
      dictionaries[index].text = DictionaryText();
    };
    fill(0, m_cx.db->namedObjectsDictionaryId(), 0);
  }
  for (Dictionary& d : dictionaries)
    if (!d.placed) keepDictionary(d, nullptr, std::string());
  // (The drawing's dictionaries held their places.)
  kept.erase(std::remove(kept.begin(), kept.end(), ZcDbObjectId()), kept.end());
}

}  // namespace dxfread
}  // namespace host
}  // namespace kvx
