// The header and the classes of a drawing file.
#include "files/dxfreader.h"

namespace kvx {
namespace host {
namespace dxfread {

// ---------------------------------------------------------------- header and classes

// The variables the writer writes itself from what the drawing holds, or
// anew: the version and code page it writes, the handle seed, the extents
// and the save times (which a save makes stale).
bool IsWrittenAnew(std::string_view name) {
  static const char* const kNames[] = {"$ACADVER",  "$DWGCODEPAGE", "$HANDSEED",  "$EXTMIN", "$EXTMAX",
                                       "$TDUPDATE", "$TDUUPDATE"};
  for (const char* n : kNames)
    if (name == n) return true;
  return false;
}

void Reader::Header() {
  Group g;
  std::string name;
  std::unordered_set<std::string> keptNames;
  KeptVariable* kept = nullptr;
  for (;;) {
    if (!m_lexer.Next(g)) Fail(m_lexer.Line(), "the file ends inside the header");
    if (g.code == 0) {
      if (Trim(g.value) != "ENDSEC") Fail(g.line, "ENDSEC expected at the end of the header");
      break;
    }
    if (g.code == 9) {
      name = std::string(Trim(g.value));
      kept = nullptr;
      if (!IsWrittenAnew(name) && keptNames.insert(name).second) {  // a variable's first place
        m_keptHeader.push_back({name, {}});
        kept = &m_keptHeader.back();
      }
    } else if (!name.empty()) {
      auto [it, first] = m_header.try_emplace(name);  // a variable's first value
      if (first) {
        it->second.text = std::string(g.value);
        it->second.group = g;
        it->second.group.value = it->second.text;
      }
      if (kept != nullptr) kept->groups.emplace_back(g.code, std::string(g.value));
    }
  }
  auto version = m_header.find("$ACADVER");
  auto codePage = m_header.find("$DWGCODEPAGE");
  if (version != m_header.end() && Trim(version->second.group.value) >= "AC1021") {
    m_encoding = dxf::Encoding::kUtf8;
  } else if (codePage != m_header.end() && !dxf::EncodingOfCodePage(codePage->second.group.value, m_encoding)) {
    Note("code page " + std::string(Trim(codePage->second.group.value)) +
         " is not known: texts are read as UTF-8 where they are valid UTF-8, else as code page 1252");
  }
  // Every other variable is kept as read, in its place; texts are read in
  // the encoding the header told.
  for (KeptVariable& v : m_keptHeader)
    for (auto& [code, value] : v.groups)
      if (dxf::KindOf(code) == dxf::Kind::kString) value = dxf::DecodeText(value, m_encoding);
  auto dimscale = m_header.find("$DIMSCALE");
  if (dimscale != m_header.end() && dimscale->second.group.code == 40 && dimscale->second.group.real > 0.0)
    m_dimscale = dimscale->second.group.real;
  // The sections read before it read texts and dimensions without what it
  // tells: where that changes what they read, it is out of place.
  size_t first = kNowhere;
  if (m_encoding != dxf::Encoding::kGuess && m_encoding != dxf::Encoding::kUtf8) first = std::min(first, m_guessedUtf8);
  if (m_encoding != dxf::Encoding::kGuess && m_encoding != dxf::Encoding::kCp1252)
    first = std::min(first, m_guessedCp1252);
  if (m_dimscale != 1.0) first = std::min(first, m_unscaled);
  if (first != kNowhere) OutOfPlace(m_sections[first].rank);
}

void Reader::Classes() {
  Record r;
  for (;;) {
    ReadRecord(r);
    if (r.type == "ENDSEC") break;
    if (r.type != "CLASS") Fail(r.line, "CLASS expected");
    m_classes[Text(r, 1)] = ClassInfo{Text(r, 2), Text(r, 3), static_cast<int>(r.Int(90))};
  }
  // Entities of a class read before it were kept as of a kind the host does
  // not know, not as proxies of the class.
  size_t first = kNowhere;
  for (const auto& [kind, at] : m_keptForWantOfClass)
    if (m_classes.count(kind)) first = std::min(first, at);
  if (first != kNowhere) OutOfPlace(m_sections[first].rank);
}

}  // namespace dxfread
}  // namespace host
}  // namespace kvx
