// The header section and the classes of a drawing file.
#include "files/dxfwriter.h"

namespace kvx {
namespace host {
namespace dxfwrite {

// A drawing of release 2007 or later holds its texts in UTF-8, whatever
// characters they are: saved in its release it keeps them as they were
// (saved as release 2000 they would go into a code page). One of release
// 2013 or later keeps the geometry of its solids, regions and bodies in
// ACDSDATA, and readers take the section, and read those entities without
// geometry of their own, only in such a file. What the writer writes of
// itself reads the same in those releases (its texts in UTF-8 there). Every
// other drawing is saved as release 2000, in the code page its file named.
std::string Writer::Release() const {
  const std::string& release = DbInternals::KeptOf(m_db).release;
  if (release == "AC1021" || release == "AC1024" || release == "AC1027" || release == "AC1032") return release;
  return "AC1015";
}

dxf::Encoding Writer::TextEncoding(std::string& codePage) const {
  // (The host's own, where the file named none it knows.)
  const std::string& named = DbInternals::KeptOf(m_db).codePage;
  const dxf::CodePage* page = dxf::CodePage::Named(named);
  codePage = page != nullptr ? named : "ANSI_1251";
  if (m_release >= "AC1021") {
    if (!named.empty()) codePage = named;  // (only telling, as the file told it)
    return dxf::Encoding::Utf8();
  }
  return dxf::Encoding::Of(page != nullptr ? page : dxf::CodePage::Named(codePage));
}

void Writer::Header() {
  // The comments the file began with: the program that wrote it, which
  // readers may go by for what they correct in its drawings.
  for (const std::string& comment : DbInternals::KeptOf(m_db).comments) Str(999, comment);
  Raw(0, "SECTION");
  Raw(2, "HEADER");
  auto var = [&](const char* name) { Raw(9, name); };
  var("$ACADVER"), Raw(1, m_release);
  var("$DWGCODEPAGE"), Raw(3, m_codePage);
  var("$HANDSEED"), Code(5);
  m_seedAt = m_written + m_out.size();
  m_out += "0000000000000000";
  LineEnd();
  // The variables the drawing holds, each in its place among those kept as
  // read (after these where the file had none).
  const KeptVariable* asRead = nullptr;
  // A record the file named in other letters keeps the file's spelling while
  // it is still the record the drawing names: the variable reads as it did.
  auto name = [&](int code, ZcDbObjectId id) {
    std::string held = RecordName(id);
    if (asRead != nullptr && !asRead->groups.empty() && asRead->groups[0].first == code &&
        SameName(asRead->groups[0].second, held))
      held = asRead->groups[0].second;
    Str(code, held);
  };
  const std::pair<const char*, std::function<void()>> modelled[] = {
      {"$AUNITS", [&] { Int(70, m_db->aunits()); }},
      {"$AUPREC", [&] { Int(70, m_db->auprec()); }},
      {"$DIMSCALE", [&] { Real(40, m_db->dimscale()); }},
      {"$LTSCALE", [&] { Real(40, m_db->ltscale()); }},
      {"$CLAYER", [&] { name(8, m_db->clayer()); }},
      {"$CELTYPE", [&] { name(6, m_db->celtype()); }},
      {"$CECOLOR", [&] { Int(62, m_db->cecolor().colorIndex()); }},
      {"$CELWEIGHT", [&] { Int(370, m_db->celweight()); }},
      {"$CELTSCALE", [&] { Real(40, m_db->celtscale()); }},
      {"$TEXTSTYLE", [&] { name(7, m_db->textstyle()); }},
      {"$TEXTSIZE", [&] { Real(40, m_db->textsize()); }},
      {"$PROXYGRAPHICS", [&] { Int(70, m_db->saveproxygraphics()); }},
  };
  bool written[std::size(modelled)] = {};
  // The first time the file holds a variable the drawing holds, the
  // drawing's value, and the groups after the first as read; any other
  // time, as read.
  // A number the drawing holds as the file wrote it (`     1`, `1.0`) while it is the same number.
  auto asWritten = [&](size_t at) {
    if (asRead == nullptr || asRead->groups.empty()) return;
    const auto& [code, value] = asRead->groups[0];
    std::string_view line(m_out.data() + at, m_out.size() - at);
    size_t codeEnd = line.find('\n');
    if (codeEnd == std::string_view::npos) return;
    int written = 0;
    std::string_view codeText = Trim(line.substr(0, codeEnd));
    if (!codeText.empty() && codeText.back() == '\r') codeText.remove_suffix(1);
    if (std::from_chars(codeText.data(), codeText.data() + codeText.size(), written).ec != std::errc() || written != code)
      return;
    std::string_view number = Trim(line.substr(codeEnd + 1));
    while (!number.empty() && (number.back() == '\n' || number.back() == '\r')) number.remove_suffix(1);
    double a = 0.0, b = 0.0;
    int64_t i = 0, j = 0;
    const dxf::Kind kind = dxf::KindOf(code);
    bool same = kind == dxf::Kind::kReal      ? dxf::ReadReal(number, a) && dxf::ReadReal(value, b) && a == b
                : kind == dxf::Kind::kInteger ? dxf::ReadInteger(number, i) && dxf::ReadInteger(value, j) && i == j
                                              : false;
    if (!same) return;
    m_out.resize(at);
    Raw(code, value);
  };
  auto own = [&](std::string_view variable) {
    for (size_t i = 0; i < std::size(modelled); ++i) {
      if (variable != modelled[i].first || written[i]) continue;
      var(modelled[i].first);
      size_t at = m_out.size();
      modelled[i].second();
      asWritten(at);
      written[i] = true;
      return true;
    }
    return false;
  };
  for (const KeptVariable& v : DbInternals::KeptOf(m_db).header) {
    asRead = &v;
    // The drawing's own value stands for the first group of a variable it
    // models; the rest are written as read while all they name is held.
    bool modelledHere = own(v.name);
    size_t from = modelledHere ? 1 : 0;
    if (!std::all_of(v.groups.begin() + std::min(from, v.groups.size()), v.groups.end(), [&](const auto& g) {
          return dxf::KindOf(g.first) != dxf::Kind::kHandle || NamesHeld(g.second);
        })) {
      Note(dxf::VariableNamingNothing(v.name));
      continue;
    }
    if (!modelledHere) Str(9, v.name);
    dxf::NameTables tables(v.name, false);
    for (size_t i = 0; i < v.groups.size(); ++i) {
      char table = tables.Next(v.groups[i].first, v.groups[i].second);
      if (i >= from) GroupAsRead(v.groups[i].first, v.groups[i].second, table);
    }
  }
  asRead = nullptr;
  for (const auto& m : modelled) own(m.first);
  Raw(0, "ENDSEC");
}

void Writer::Classes() {
  struct Info {
    std::string className, appName;
    int proxyFlags;
  };
  std::map<std::string, Info> classes;  // by DXF name
  std::set<std::string, std::less<>> held;  // the kinds kept as read that the file holds
  for (ZcDbObjectId id : DbInternals::KeptOf(m_db).objects)
    if (auto* object = ObjectAs<ZcDbKeptObject>(id); Holds(object)) held.insert(object->dxfName());
  ForEachEntity([&](ZcDbBlockTableRecord*, ZcDbEntity* e) {
    if (auto* entity = ZcDbKeptEntity::cast(e)) held.insert(entity->dxfName());
    if (auto* proxy = ZcDbProxyEntity::cast(e)) {
      HostRead access(proxy);
      classes.emplace(proxy->originalDxfName(),
                      Info{proxy->originalClassName(), proxy->applicationDescription(), proxy->proxyFlags()});
    } else if (!e->isA()->isBuiltIn()) {
      const ZcRxClass* cls = e->isA();
      std::string dxfName = *cls->dxfName() ? cls->dxfName() : Utf8ToUpper(cls->name());
      classes.emplace(dxfName, Info{cls->name(), cls->appName(), cls->proxyFlags()});
    }
  });
  Raw(0, "SECTION");
  Raw(2, "CLASSES");
  // The classes the file held in its order, each as read while the save
  // writes it as the file held it; then the others.
  for (const KeptClass& c : DbInternals::KeptOf(m_db).classes) {
    if (c.objectsRead && !held.count(c.dxfName) && !classes.count(c.dxfName)) continue;
    auto own = classes.find(c.dxfName);
    Info info = own != classes.end() ? own->second : Info{c.className, c.appName, c.proxyFlags};
    if (own != classes.end()) classes.erase(own);
    if (info.className == c.className && info.appName == c.appName && info.proxyFlags == c.proxyFlags &&
        !c.text.empty() && ((c.text.flags() & RecordText::kHighBytes) == 0 || m_textsAsRead)) {
      Begin(0, "CLASS");
      m_out += c.text.text();
      continue;
    }
    Class(c.dxfName, info.className, info.appName, info.proxyFlags);
  }
  for (const auto& [dxfName, info] : classes) Class(dxfName, info.className, info.appName, info.proxyFlags);
  Raw(0, "ENDSEC");
}

void Writer::Class(const std::string& dxfName, const std::string& className, const std::string& appName,
                   int proxyFlags) {
  const std::map<std::string, KeptGroups>& kept = DbInternals::KeptOf(m_db).classGroups;
  {
    Raw(0, "CLASS");
    auto groups = kept.find(dxfName);
    StartKept(groups != kept.end() ? &groups->second : nullptr);
    Str(1, dxfName);
    Str(2, className);
    Str(3, appName);
    Int(90, proxyFlags);
    Place(91);
    Default(280, "0");
    Default(281, "1");
  }
}

}  // namespace dxfwrite
}  // namespace host
}  // namespace kvx
