// The section ACDSDATA: the geometry of 3D solids, regions and bodies that
// the file held, written back as read, its handles the drawing's.
#include "files/dxfwriter.h"

namespace kvx {
namespace host {
namespace dxfwrite {

void Writer::AcdsData() {
  const DrawingKept& kept = DbInternals::KeptOf(m_db);
  if (!kept.acdsRead) return;
  auto write = [&](const std::vector<std::pair<int, std::string>>& groups, const std::vector<ZcDbObjectId>& named) {
    size_t handle = 0;
    for (const auto& [code, value] : groups) {
      if (dxf::NamesByHandle(code) && handle < named.size()) {
        ZcDbObjectId id = named[handle++];
        Hex(code, id.isNull() ? 0 : id.handle().value());
      } else if (dxf::KindOf(code) == dxf::Kind::kString) {
        Str(code, value);
      } else {
        Raw(code, value);
      }
    }
  };
  SectionStart("ACDSDATA");
  write(kept.acdsHead, {});
  for (const DrawingKept::AcdsRecord& r : kept.acds) {
    // A record of a solid the run erased goes with it.
    bool held = std::all_of(r.named.begin(), r.named.end(), [&](ZcDbObjectId id) {
      return id.isNull() || Holds(DbInternals::ObjectOf(id));
    });
    if (!held) {
      Note("ACDSDATA records of objects the drawing no longer holds were left out");
      continue;
    }
    write(r.groups, r.named);
    Flush();
  }
  SectionEnd("ACDSDATA");
}

}  // namespace dxfwrite
}  // namespace host
}  // namespace kvx
