// The objects of a drawing file: the named objects dictionary with the
// dictionaries in it, and the objects kept as read.
#include "files/dxfwriter.h"

namespace kvx {
namespace host {
namespace dxfwrite {

void Writer::KeptObject(const ZcDbKeptObject* kept, int handleCode) {
  HostRead access(kept);
  Raw(0, kept->dxfName());
  Hex(handleCode, kept->objectHandle().value());
  GroupsAsRead(kept->groups(), kept->dxfName());
  XData(kept);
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
  Raw(0, "DICTIONARY");
  Hex(5, dictionary->objectHandle().value());
  Hex(330, owner);
  Marker("AcDbDictionary");
  Int(281, 1);
  for (const auto& [key, id] : dictionary->entries()) {
    const ZcDbObject* entry = DbInternals::ObjectOf(id);
    if (!Holds(entry)) continue;
    auto* child = ZcDbDictionary::cast(entry);
    Str(3, key);
    Hex(350, id.handle().value());
    if (child != nullptr) children.push_back(child);
  }
  for (const ZcDbDictionary* child : children) Dictionary(child, dictionary->objectHandle().value());
}

}  // namespace dxfwrite
}  // namespace host
}  // namespace kvx
