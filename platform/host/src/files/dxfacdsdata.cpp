// The section ACDSDATA of a drawing file: the geometry of 3D solids, regions
// and bodies (release 2013 on), which their entities do not hold. The host
// does not model it: it is kept as read, its handles naming what they named.
#include "files/dxfreader.h"

namespace kvx {
namespace host {
namespace dxfread {

void Reader::AcdsData() {
  DrawingKept& kept = DbInternals::KeptOf(m_cx.db.get());
  kept.acdsRead = true;
  std::vector<std::pair<int, std::string>>* into = kept.acds.empty() ? &kept.acdsHead : &kept.acds.back().groups;
  for (Group g;;) {
    m_cx.Release();
    if (!m_cx.lexer.Next(g)) Fail(m_cx.lexer.Line(), "the file ends inside a section");
    if (g.code == 0 && Trim(g.value) == "ENDSEC") {
      m_cx.sectionEnd = m_cx.lexer.LastStart();
      break;
    }
    if (g.code == 0) {
      kept.acds.emplace_back();
      into = &kept.acds.back().groups;
    }
    // The section's head names nothing: a handle there would be saved as
    // read, naming what the save may give another object.
    if (into == &kept.acdsHead && dxf::NamesByHandle(g.code)) {
      m_cx.Note("a handle in the head of ACDSDATA was left out");
      continue;
    }
    const bool text = dxf::KindOf(g.code) == dxf::Kind::kString;
    into->emplace_back(g.code, text ? m_cx.Text(g) : std::string(g.value));
  }
}

// Once every object has its handle: a record whose handle names nothing the
// drawing holds is left out (its solid is not in the drawing, or the file
// lacks it), so that the first save holds what a second open keeps.
void Reader::AcdsDataHandles() {
  DrawingKept& kept = DbInternals::KeptOf(m_cx.db.get());
  size_t stays = 0;
  for (DrawingKept::AcdsRecord& r : kept.acds) {
    bool whole = true;
    for (const auto& [code, value] : r.groups) {
      if (!dxf::NamesByHandle(code)) continue;
      uint64_t handle = 0;
      dxf::ReadHandle(Trim(value), handle);
      ZcDbObjectId id = handle != 0 ? m_handles.ObjectOfFileHandle(handle) : ZcDbObjectId();
      whole = whole && (handle == 0 || !id.isNull());
      r.named.push_back(id);
    }
    if (!whole) {
      m_cx.Note("ACDSDATA records naming an object the file does not hold were left out");
      continue;
    }
    if (&kept.acds[stays] != &r) kept.acds[stays] = std::move(r);
    ++stays;
  }
  kept.acds.resize(stays);
}

}  // namespace dxfread
}  // namespace host
}  // namespace kvx
