// The header section and the classes of a drawing file.
#include "files/dxfwriter.h"

namespace kvx {
namespace host {
namespace dxfwrite {

void Writer::Header() {
  Raw(0, "SECTION");
  Raw(2, "HEADER");
  auto var = [&](const char* name) { Raw(9, name); };
  var("$ACADVER"), Raw(1, "AC1015");
  var("$DWGCODEPAGE"), Raw(3, "ANSI_1251");
  var("$HANDSEED"), Code(5);
  m_seedAt = m_written + m_out.size();
  m_out += "0000000000000000\n";
  // The variables the drawing holds, each in its place among those kept as
  // read (after these where the file had none).
  const KeptVariable* asRead = nullptr;
  // A record the file named in other letters keeps the file's spelling while
  // it is still the record the drawing names: the variable reads as it did.
  auto name = [&](int code, ZcDbObjectId id) {
    std::string held = RecordName(id);
    if (asRead != nullptr && asRead->groups.size() == 1 && asRead->groups[0].first == code &&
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
  auto own = [&](std::string_view variable) {
    for (size_t i = 0; i < std::size(modelled); ++i) {
      if (variable != modelled[i].first) continue;
      if (!written[i]) var(modelled[i].first), modelled[i].second();
      written[i] = true;
      return true;
    }
    return false;
  };
  for (const KeptVariable& v : DbInternals::KeptOf(m_db).header) {
    asRead = &v;
    if (own(v.name)) continue;
    if (!std::all_of(v.groups.begin(), v.groups.end(), [&](const auto& g) {
          return dxf::KindOf(g.first) != dxf::Kind::kHandle || NamesHeld(g.second);
        })) {
      Note(dxf::VariableNamingNothing(v.name));
      continue;
    }
    Str(9, v.name);
    for (const auto& [code, value] : v.groups) {
      if (dxf::KindOf(code) == dxf::Kind::kString)
        Str(code, value);
      else
        Raw(code, value);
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
  std::set<std::string, std::less<>> kept;  // the kinds kept as read that the file holds
  for (ZcDbObjectId id : DbInternals::KeptOf(m_db).objects)
    if (auto* object = ObjectAs<ZcDbKeptObject>(id); Holds(object)) kept.insert(object->dxfName());
  ForEachEntity([&](ZcDbBlockTableRecord*, ZcDbEntity* e) {
    if (auto* entity = ZcDbKeptEntity::cast(e)) kept.insert(entity->dxfName());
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
  for (const KeptClass& c : DbInternals::KeptOf(m_db).classes)
    if (kept.count(c.dxfName)) classes.emplace(c.dxfName, Info{c.className, c.appName, c.proxyFlags});
  Raw(0, "SECTION");
  Raw(2, "CLASSES");
  for (const auto& [dxfName, info] : classes) {
    Raw(0, "CLASS");
    Str(1, dxfName);
    Str(2, info.className);
    Str(3, info.appName);
    Int(90, info.proxyFlags);
    Int(280, 0);
    Int(281, 1);
  }
  Raw(0, "ENDSEC");
}

}  // namespace dxfwrite
}  // namespace host
}  // namespace kvx
