// The objects of a drawing file: the named objects dictionary with the
// dictionaries in it, and the objects kept as read.
#include "files/dxfwriter.h"

namespace kvx {
namespace host {
namespace dxfwrite {

void Writer::KeptObject(const ZcDbKeptObject* kept, int handleCode) {
  HostRead access(kept);
  Raw(0, kept->dxfName());
  StartKept(&kept->groups(), kept);
  HandleInPlace(handleCode, kept->objectHandle().value(), false);
  XData(kept);  // (after its groups)
}

void Writer::Objects() {
  Raw(0, "SECTION");
  Raw(2, "OBJECTS");
  Dictionary(ObjectAs<ZcDbDictionary>(m_db->namedObjectsDictionaryId()), 0);
  for (ZcDbObjectId id : DbInternals::KeptOf(m_db).objects) {
    auto* kept = ObjectAs<ZcDbKeptObject>(id);
    if (kept == nullptr || kept->isErased()) continue;
    if (Holds(kept))
      KeptObject(kept, 5), Flush();
    else  // what owned it was erased: it goes with its owner
      Note(dxf::KindForNote(kept->dxfName()) + " objects whose owner the drawing no longer holds were left out");
  }
  Raw(0, "ENDSEC");
}

// A dictionary with the dictionaries it holds; its entries kept as read are
// written with the objects kept as read, others are not saved.
void Writer::Dictionary(const ZcDbDictionary* dictionary, uint64_t owner) {
  HostRead access(dictionary);
  std::vector<const ZcDbDictionary*> children;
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
    bool xdata = RecordAsRead(*whole, dictionary->objectHandle().value(), owner, -1, true);
    DbInternals::ForEachEntry(dictionary, [&](const std::string&, const ZcDbObject* entry) {
      if (auto* child = ZcDbDictionary::cast(entry); child != nullptr && Holds(child)) children.push_back(child);
    });
    if (!xdata) XData(dictionary);
    for (const ZcDbDictionary* child : children) Dictionary(child, dictionary->objectHandle().value());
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
    if (child != nullptr) children.push_back(child);
  });
  XData(dictionary);
  for (const ZcDbDictionary* child : children) Dictionary(child, dictionary->objectHandle().value());
}

}  // namespace dxfwrite
}  // namespace host
}  // namespace kvx
