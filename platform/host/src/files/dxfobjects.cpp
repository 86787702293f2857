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

// A dictionary holds each key once (letter case aside), as a table each
// name: of a key held twice the first entry stays.
std::vector<bool> ObjectsReader::KeysHeldTwice(const std::vector<std::string_view>& keys) {
  // A key folded; a key of plain letters and digits (most) by its bytes.
  auto plain = [](std::string_view raw) {
    return std::all_of(raw.begin(), raw.end(), [](char c) { return c != '\\' && static_cast<unsigned char>(c) < 0x80; });
  };
  auto folded = [&](std::string_view raw) {
    if (!plain(raw)) {
      Group key;
      key.code = 3;
      key.value = raw;
      return Utf8Fold(m_cx.Text(key));
    }
    std::string text(raw);
    for (char& c : text) c = static_cast<char>(c >= 'A' && c <= 'Z' ? c - 'A' + 'a' : c);
    return text;
  };
  auto hash = [&](std::string_view raw) {  // of the folded key (FNV-1a)
    uint64_t h = 14695981039346656037ull;
    auto add = [&](char c) { h = (h ^ static_cast<unsigned char>(c)) * 1099511628211ull; };
    if (plain(raw))
      for (char c : raw) add(c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c);
    else
      for (char c : folded(raw)) add(c);
    return h;
  };
  std::vector<bool> twice(keys.size(), false);
  std::vector<std::pair<uint64_t, uint32_t>> entries;  // by the hash of their key, then their place
  entries.reserve(keys.size());
  for (size_t i = 0; i < keys.size(); ++i) entries.emplace_back(hash(keys[i]), static_cast<uint32_t>(i));
  std::sort(entries.begin(), entries.end());
  for (size_t a = 0, b = 0; a < entries.size(); a = b) {
    for (b = a + 1; b < entries.size() && entries[b].first == entries[a].first;) ++b;
    for (size_t k = a + 1; k < b; ++k)
      for (size_t j = a; j < k && !twice[entries[k].second]; ++j)
        twice[entries[k].second] = folded(keys[entries[j].second]) == folded(keys[entries[k].second]);
  }
  return twice;
}

void ObjectsReader::KeysOnce(Record& r, std::vector<std::pair<uint64_t, uint64_t>>& twice,
                             std::unordered_map<uint64_t, std::unordered_set<uint64_t>>& staying) {
  std::vector<std::string_view> keys;
  std::vector<std::pair<size_t, size_t>> at;  // each entry's key group and its own
  for (size_t i = 1; i < r.groups.size() && !r.groups[i].Extended(); ++i) {
    const Group& g = r.groups[i];
    const Group& key = r.groups[i - 1];
    if ((g.code == 350 || g.code == 360) && g.use != Group::kData && key.use != Group::kData && dxf::IsEntryKey(key))
      keys.push_back(key.value), at.emplace_back(i - 1, i);
  }
  std::vector<bool> later = KeysHeldTwice(keys);
  if (std::find(later.begin(), later.end(), true) == later.end()) return;
  const Group* own = r.Peek(5);
  const uint64_t handle = own != nullptr ? static_cast<uint64_t>(own->integer) : 0;
  std::vector<bool> gone(r.groups.size(), false);
  for (size_t k = 0; k < at.size(); ++k) {
    const auto [key, entry] = at[k];
    const uint64_t named = static_cast<uint64_t>(r.groups[entry].integer);
    if (!later[k]) {
      staying[handle].insert(named);
      continue;
    }
    m_cx.Note("a dictionary held the key " + dxf::Quoted(m_cx.Text(r.groups[key])) +
              " more than once: its first entry was kept, the others were left out with what they owned");
    twice.emplace_back(handle, named);
    gone[entry] = true;
    gone[key] = gone[key] || key + 1 == entry;  // (a key written once for entries after it stays with them)
  }
  size_t kept = 0;
  for (size_t i = 0; i < r.groups.size(); ++i)
    if (!gone[i]) r.groups[kept++] = r.groups[i];
  r.groups.resize(kept);
}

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
    ZcDbObjectId drawing;  // the drawing's dictionary it is
    size_t otherForm = 0;  // (Record::otherForm)
  };
  std::vector<Dictionary> dictionaries;
  std::unordered_map<uint64_t, size_t> dictionaryOf;  // by handle: the first
  std::vector<ZcDbObjectId>& kept = m_handles.keptObjects;  // in the file's order
  std::vector<uint64_t> read;  // the handles of the objects read here, sorted below
  // The later entries of a key a dictionary held twice are left out, and
  // with them the objects they name that the dictionary owns and no entry
  // that stays names (and what those own, which goes with its owner).
  std::vector<std::pair<uint64_t, uint64_t>> twice;  // a dictionary's handle, what a later entry named
  std::unordered_map<uint64_t, std::unordered_set<uint64_t>> staying;  // of those dictionaries: what stays named
  Record r;
  for (;;) {
    m_cx.Release();
    size_t start = m_cx.lexer.KeepFrom();
    m_cx.ReadRecordStart(r);
    if (r.type == "DICTIONARY") {
      // Its groups checked as they are read, its text kept for later (a
      // dictionary may hold a great many entries).
      Dictionary d{{std::string(), r.line}, Record(), kept.size(), false, ZcDbObjectId()};
      dxf::DataGroups data;
      d.otherForm = SIZE_MAX;
      for (Group g; m_cx.lexer.Next(g);) {
        if (g.code == 0) {
          m_cx.lexer.PushBack();
          d.otherForm = m_cx.lexer.OtherFormBeforeLast() - r.otherFormAt;
          break;
        }
        if (!data.Holds(g, m_cx.lexer) && g.code == 5 && d.handle.groups.empty()) {
          d.handle.groups.push_back(g);
          d.handle.groups.back().value = std::string_view();  // (its text goes)
          dictionaryOf.emplace(g.integer, dictionaries.size());
        }
      }
      if (d.otherForm == SIZE_MAX) d.otherForm = m_cx.lexer.LinesInOtherForm() - r.otherFormAt;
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
    if (r.type == "ACDBDICTIONARYWDFLT") KeysOnce(r, twice, staying);
    // An xrecord's values (after its marker) are its application's, whatever
    // their codes: those of 1000 and above before any application's name are
    // values too (as pstoedit writes a dimension style override into one),
    // no extended data.
    if (r.type == "XRECORD") {
      bool values = false;
      for (Group& g : r.groups) {
        if (g.code == 1001 && g.use != Group::kData) break;
        if (g.code == 100 && g.use != Group::kData) values = Trim(g.value) == "AcDbXrecord";
        else if (values && g.code >= 1000) g.use = Group::kData;
      }
    }
    // Owned by a dictionary once one of the drawing's holds it. (Its handle
    // is where readers take it by its kind: a record of a dimension style
    // out of its table too.)
    const int handleCode = TablesReader::HandleCodeOf(r);
    std::unique_ptr<ZcDbKeptObject> object = m_tables.KeptObject(r, handleCode);
    const Record handle = TablesReader::HandleRecord(r, handleCode);
    m_handles.UseHandle(&handle);
    DbInternals::AddObject(m_cx.db.get(), object.get(), ZcDbObjectId(), false);
    ZcDbKeptObject* added = object.release();
    m_handles.Keep(added, &handle);
    m_cx.KeepTextOfKeptWhole(r, added, handleCode);
    kept.push_back(added->objectId());
    read.push_back(added->objectHandle().value());
  }
  std::sort(read.begin(), read.end());
  // A dictionary's record read again from its text: `entry` takes each of
  // its entries (a key and, right after it, the group that names the
  // object) but the later ones of a key held twice, `rest` the other groups
  // (their text the dictionary's); with no `entry`, `rest` takes every
  // group. (As the writer tells an entry, IsEntryKey.)
  auto reread = [&](const DictionaryText& d, Record& rest,
                    const std::function<void(const std::string&, const Group&)>& entry) {
    Group g;
    uint64_t handle = 0;
    std::vector<std::string_view> keys;  // of each entry
    bool markers = false;                // (the entries are those of AcDbDictionary then)
    dxf::Lexer scan(d.text, d.line);
    scan.Next(g);  // its 0 group
    // (Groups of another application's data are no entries.)
    dxf::DataGroups data;
    for (std::string_view key; entry && scan.Next(g) && g.code != 0;) {
      const bool own = !data.Holds(g, scan) && g.code < 1000;
      if (own && g.code == 5 && handle == 0) handle = static_cast<uint64_t>(g.integer);
      markers = markers || (own && g.code == 100);
      if (own && (g.code == 350 || g.code == 360) && !key.empty()) keys.push_back(key);
      key = own && dxf::IsEntryKey(g) ? g.value : std::string_view();
    }
    std::vector<bool> later = KeysHeldTwice(keys);
    const bool any = std::find(later.begin(), later.end(), true) != later.end();
    dxf::Lexer lexer(d.text, d.line);
    lexer.Next(g);
    rest.type = "DICTIONARY";
    rest.line = d.line;
    rest.groups.clear();
    rest.bits.clear();
    size_t at = 0;  // the entry's place
    data = dxf::DataGroups();
    Group key;  // the group before, when it may be an entry's key
    bool keyed = false;
    bool inEntries = !markers;  // in the subclass that holds the entries
    // Every key is the entries': one without its object is dropped, as the
    // writer writes keys of its own where a kept one stood.
    const char* const kKeyAlone = "dictionary keys without the object right after them were dropped";
    while (lexer.Next(g) && g.code != 0) {
      const bool own = !data.Holds(g, lexer) && entry && g.code < 1000;
      if (keyed) {
        keyed = false;
        if (own && (g.code == 350 || g.code == 360) && dxf::IsEntryKey(key)) {
          const std::string name = m_cx.Text(key);
          if (later[at++]) {
            m_cx.Note("a dictionary held the key " + dxf::Quoted(name) +
                      " more than once: its first entry was kept, the others were left out with what they owned");
            twice.emplace_back(handle, static_cast<uint64_t>(g.integer));
          } else {
            if (any) staying[handle].insert(static_cast<uint64_t>(g.integer));
            entry(name, g);
          }
          continue;
        }
        m_cx.Note(kKeyAlone);
      }
      // So is an object without its key among the entries: kept, it would
      // stand among the writer's, where the drawing opened from the file
      // would read it otherwise once the run changed the dictionary. (After
      // another program's subclass marker it is that program's.)
      if (own && g.code == 100) inEntries = Trim(g.value) == "AcDbDictionary";
      if (own && inEntries && (g.code == 350 || g.code == 360)) {
        m_cx.Note("dictionary entries without a key right before them were dropped");
        continue;
      }
      keyed = own && g.code == 3;
      if (keyed) key = g;
      else rest.groups.push_back(g);
    }
    if (keyed) m_cx.Note(kKeyAlone);
    dxf::MarkData(rest.groups);
  };
  // A dictionary that is not the drawing's, kept as read: an entry of
  // `dictionary` under `key`, or beside the dictionaries.
  auto keepDictionary = [&](Dictionary& d, ZcDbDictionary* dictionary, const std::string& key) {
    d.placed = true;
    Record whole;
    whole.notesBefore = m_cx.notesRaised;
    whole.underflowsBefore = m_cx.lexer.Underflows();
    reread(d.text, whole, nullptr);
    KeysOnce(whole, twice, staying);
    whole.text = d.text.text;
    whole.otherForm = d.otherForm;
    std::unique_ptr<ZcDbKeptObject> object = m_tables.KeptObject(whole, 5);
    m_handles.UseHandle(&d.handle);
    ZcDbObjectId id;
    // (An entry the dictionary refuses is kept beside it.)
    bool entry = dictionary != nullptr && dictionary->setAt(key.c_str(), object.get(), id) == Zcad::eOk;
    if (!entry) DbInternals::AddObject(m_cx.db.get(), object.get(), ZcDbObjectId(), false);
    ZcDbKeptObject* added = object.release();
    m_handles.Keep(added, &d.handle);
    m_cx.KeepTextOfKeptWhole(whole, added, 5);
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
      m_handles.Wish(m_cx.db->namedObjectsDictionaryId(), static_cast<uint64_t>(dictionaries[0].handle.Peek(5)->integer),
                     "DICTIONARY");
    dictionaries[0].placed = true;
    std::function<void(size_t, ZcDbObjectId, int)> fill = [&](size_t index, ZcDbObjectId id, int depth) {
      Record d;
      const size_t notesBefore = m_cx.notesRaised;
      // An entry that cannot stand is left out, named: what it names stays
      // where the file has it otherwise, so a save holds it once.
      auto leftOut = [&](const std::string& key, const char* why) {
        const Group* h = dictionaries[index].handle.Peek(5);
        char handle[17] = "";
        if (h != nullptr) std::snprintf(handle, sizeof handle, "%llX", static_cast<unsigned long long>(h->integer));
        m_cx.Note("the entry " + dxf::Quoted(key) + " of the dictionary " + (h != nullptr ? handle : "without a handle") +
                  " named " + why + ": it was left out");
      };
      reread(dictionaries[index].text, d, [&](const std::string& key, const Group& g) {
        auto of = dictionaryOf.find(static_cast<uint64_t>(g.integer));
        if (of == dictionaryOf.end()) {
          // An object read here, while no dictionary holds it; an entry the
          // dictionary already holds under the key stays. (Not opened for
          // each entry: a dictionary may hold a great many.)
          ZcDbObjectId named = m_handles.ObjectOfFileHandle(static_cast<uint64_t>(g.integer));
          ZcDbObject* object = DbInternals::ObjectOf(named);
          auto* dictionary = ZcDbDictionary::cast(DbInternals::ObjectOf(id));
          if (object == nullptr) {
            leftOut(key, "an object the file does not hold");
          } else if (!std::binary_search(read.begin(), read.end(), named.handle().value())) {
            leftOut(key, "a record that is no object of the OBJECTS section");
          } else if (dictionary != nullptr && DbInternals::AdoptEntry(dictionary, key, object) != Zcad::eOk) {
            leftOut(key, object->ownerId().isNull() ? "an object it cannot hold" : "an object another entry holds");
          }
          return;
        }
        ZcDbDictionary* dictionary = nullptr;
        zcdbOpenObject(dictionary, id, ZcDb::kForWrite);
        CloseOnExit closeDictionary{dictionary};
        ZcDbObjectId childId;
        bool held = dictionary->getAt(key.c_str(), childId) == Zcad::eOk;
        Dictionary& c = dictionaries[of->second];
        if (c.placed) {
          leftOut(key, of->second == index ? "the dictionary itself"
                                           : "a dictionary another entry holds (a ring, or a second owner)");
          return;
        }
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
          m_handles.Wish(childId, static_cast<uint64_t>(childHandle->integer), "DICTIONARY");
        }
        closeDictionary.object = nullptr;
        dictionary->close();
        if (!childId.isNull()) c.drawing = childId, fill(of->second, childId, depth + 1);
      });
      // Its entries read, what it keeps beside them.
      ZcDbObject* dictionary = nullptr;
      if (zcdbOpenObject(dictionary, id, ZcDb::kForWrite) == Zcad::eOk) {
        own(d, dictionary);
        // Its whole record as read, entries and all, where nothing of it
        // (nor of the dictionaries it holds) was mended or left out.
        if (m_cx.notesRaised == notesBefore) {
          const DictionaryText& text = dictionaries[index].text;
          Record whole;
          dxf::Lexer lexer(text.text, text.line);
          Group g;
          lexer.Next(g);
          whole.type = "DICTIONARY";
          whole.line = text.line;
          whole.from = 0;
          whole.text = text.text;
          whole.notesBefore = m_cx.notesRaised;
          whole.underflowsBefore = m_cx.lexer.Underflows();
          while (lexer.Next(g) && g.code != 0) whole.groups.push_back(g);
          dxf::MarkData(whole.groups);
          whole.Find(5);
          whole.Owner();
          m_cx.KeepRecord(whole, dictionary);
        }
        dictionary->close();
      }
      dictionaries[index].text = DictionaryText();
    };
    fill(0, m_cx.db->namedObjectsDictionaryId(), 0);
  }
  for (Dictionary& d : dictionaries)
    if (!d.placed) keepDictionary(d, nullptr, std::string());
  // The drawing's dictionaries held their places: a save writes them there
  // (by the number of objects kept before each).
  {
    std::unordered_map<size_t, size_t> dictionaryAt;  // by its place among the objects kept
    for (size_t k = 0; k < dictionaries.size(); ++k) dictionaryAt.emplace(dictionaries[k].at, k);
    auto& places = DbInternals::KeptOf(m_cx.db.get()).dictionaryPlaces;
    size_t before = 0;
    for (size_t i = 0; i < kept.size(); ++i) {
      if (!kept[i].isNull()) {
        ++before;
        continue;
      }
      auto d = dictionaryAt.find(i);
      if (d == dictionaryAt.end()) continue;
      ZcDbObjectId id = d->second == 0 ? m_cx.db->namedObjectsDictionaryId() : dictionaries[d->second].drawing;
      if (ZcDbDictionary::cast(DbInternals::ObjectOf(id)) != nullptr) places.emplace_back(before, id);
    }
  }
  kept.erase(std::remove(kept.begin(), kept.end(), ZcDbObjectId()), kept.end());
  if (twice.empty()) return;
  auto ownerOf = [&](const ZcDbKeptObject* object) {  // its owner's handle in the file
    uint64_t owner = 0;
    size_t ownerAt = dxf::OwnerGroup(object->groups());
    for (const KeptGroups::Group& g : object->groups())
      if (ownerAt-- == 0) dxf::ReadHandle(Trim(g.value), owner);
    return owner;
  };
  std::vector<ZcDbObject*> gone;
  for (const auto& [dictionary, named] : twice) {
    if (staying[dictionary].count(named)) continue;
    ZcDbObject* object = DbInternals::ObjectOf(m_handles.ObjectOfFileHandle(named));
    if (object == nullptr) continue;
    // Owned by the dictionary: as its groups say, or as the drawing's
    // dictionaries are.
    auto* keptObject = ZcDbKeptObject::cast(object);
    if (keptObject != nullptr ? ownerOf(keptObject) == dictionary
                              : object->ownerId() == m_handles.ObjectOfFileHandle(dictionary))
      gone.push_back(object);
  }
  if (gone.empty()) return;
  // What those own goes with them (the handles naming its owner are written
  // anew before a save could tell).
  std::unordered_map<const ZcDbObject*, std::vector<ZcDbObject*>> owned;
  for (ZcDbObjectId id : kept)
    if (auto* object = ObjectAs<ZcDbKeptObject>(id))
      owned[DbInternals::ObjectOf(m_handles.ObjectOfFileHandle(ownerOf(object)))].push_back(object);
  while (!gone.empty()) {
    ZcDbObject* object = gone.back();
    gone.pop_back();
    if (object->isErased()) continue;
    DbInternals::SetErased(object, true);
    auto children = owned.find(object);
    if (children != owned.end()) gone.insert(gone.end(), children->second.begin(), children->second.end());
  }
}

}  // namespace dxfread
}  // namespace host
}  // namespace kvx
