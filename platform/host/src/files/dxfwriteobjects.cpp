// The objects of a drawing file: the named objects dictionary with the
// dictionaries in it, and the objects kept as read.
#include "files/dxfwriter.h"

namespace kvx {
namespace host {
namespace dxfwrite {

void Writer::KeptObject(const ZcDbKeptObject* kept, int handleCode) {
  HostRead access(kept);
  // One that held lines the writer writes otherwise (comments, code lines
  // in another form) as read, while the run did not change it and it names
  // only what the save holds, by the names read.
  if (const RecordText* text = DbInternals::RecordAsReadOf(kept))
    if (TextAsRead(*text, kept->objectHandle().value(), 0, -1, true)) return;
  Raw(0, kept->dxfName());
  StartKept(&kept->groups(), kept);
  HandleInPlace(handleCode, kept->objectHandle().value(), false);
  XData(kept);  // (after its groups)
}

void Writer::Objects() {
  SectionStart("OBJECTS");
  // The dictionaries the save writes, in the order the named objects
  // dictionary reaches them, each with its owner.
  std::vector<std::pair<const ZcDbDictionary*, uint64_t>> tree;
  std::function<void(const ZcDbDictionary*, uint64_t)> reach = [&](const ZcDbDictionary* dictionary, uint64_t owner) {
    tree.emplace_back(dictionary, owner);
    HostRead access(dictionary);
    std::vector<const ZcDbDictionary*> children;
    DbInternals::ForEachEntry(dictionary, [&](const std::string&, const ZcDbObject* entry) {
      if (auto* child = ZcDbDictionary::cast(entry); child != nullptr && Holds(child)) children.push_back(child);
    });
    for (const ZcDbDictionary* child : children) reach(child, dictionary->objectHandle().value());
  };
  reach(ObjectAs<ZcDbDictionary>(m_db->namedObjectsDictionaryId()), 0);
  std::unordered_map<const ZcDbObject*, size_t> inTree;
  for (size_t i = 0; i < tree.size(); ++i) inTree.emplace(tree[i].first, i);
  std::vector<bool> written(tree.size(), false);
  auto dictionary = [&](size_t i) {
    if (written[i]) return;
    written[i] = true;
    Dictionary(tree[i].first, tree[i].second);
    Flush();
  };
  // In the file's order, the dictionaries among the objects kept as read
  // where the file held them; those a run added after them.
  const DrawingKept& kept = DbInternals::KeptOf(m_db);
  if (kept.dictionaryPlaces.empty()) dictionary(0);
  size_t place = 0;
  for (size_t i = 0; i <= kept.objects.size(); ++i) {
    for (; place < kept.dictionaryPlaces.size() && kept.dictionaryPlaces[place].first <= i; ++place)
      if (auto at = inTree.find(DbInternals::ObjectOf(kept.dictionaryPlaces[place].second)); at != inTree.end())
        dictionary(at->second);
    if (i == kept.objects.size()) break;
    auto* object = ObjectAs<ZcDbKeptObject>(kept.objects[i]);
    if (object == nullptr || object->isErased()) continue;
    if (Holds(object))
      KeptObject(object, std::string_view(object->dxfName()) == "DIMSTYLE" ? 105 : 5), Flush();
    else  // what owned it was erased: it goes with its owner
      Note(dxf::KindForNote(object->dxfName()) + " objects whose owner the drawing no longer holds were left out");
  }
  for (size_t i = 0; i < tree.size(); ++i) dictionary(i);
  SectionEnd("OBJECTS");
}

// A dictionary (those it holds are written apart, Objects); its entries
// kept as read are written with the objects kept as read, others are not saved.
void Writer::Dictionary(const ZcDbDictionary* dictionary, uint64_t owner) {
  HostRead access(dictionary);
  // One the run did not change, as read (its entries in the file's order),
  // where its record names every entry the save holds (the reader adds
  // the drawing's own to one that lacks them).
  const RecordText* whole = DbInternals::RecordAsReadOf(dictionary);
  if (whole != nullptr) {
    std::unordered_set<uint64_t> named;
    for (size_t i = 0; i < whole->marks(); ++i)
      if (const RecordText::Mark m = whole->mark(i); m.code == 350 || m.code == 360)
        if (uint64_t handle = 0; dxf::ReadHandle(Trim(dxf::ValueAt(*whole, m)), handle)) named.insert(handle);
    DbInternals::ForEachEntry(dictionary, [&](const std::string&, const ZcDbObject* entry) {
      if ((ZcDbDictionary::cast(entry) != nullptr || ZcDbKeptObject::cast(entry) != nullptr) && Holds(entry) &&
          !named.count(entry->objectHandle().value()))
        whole = nullptr;
    });
  }
  if (whole != nullptr) {
    if (!RecordAsRead(*whole, dictionary->objectHandle().value(), owner, -1, true)) XData(dictionary);
    return;
  }
  Raw(0, "DICTIONARY");
  StartKept(DbInternals::KeptGroupsOf(dictionary), dictionary);
  Hex(5, dictionary->objectHandle().value());
  Owner(owner);
  Marker("AcDbDictionary");
  // A dictionary that hard-owns its entries (280 1, as read) names them so.
  bool hard = false;
  if (const KeptGroups* kept = DbInternals::KeptGroupsOf(dictionary))
    for (const KeptGroups::Group& g : *kept) hard = hard || (g.code == 280 && g.use == KeptGroups::kAsRead && Trim(g.value) == "1");
  Place(280);
  Default(281, "1");
  DbInternals::ForEachEntry(dictionary, [&](const std::string& key, const ZcDbObject* entry) {
    auto* child = ZcDbDictionary::cast(entry);
    if ((child == nullptr && ZcDbKeptObject::cast(entry) == nullptr) || !Holds(entry)) return;
    Str(3, key);
    Hex(hard ? 360 : 350, entry->objectHandle().value());
  });
  XData(dictionary);
}

}  // namespace dxfwrite
}  // namespace host
}  // namespace kvx
