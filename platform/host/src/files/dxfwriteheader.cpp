// The header section and the classes of a drawing file.
#include "files/dxfwriter.h"

#include "files/dxfvariables.h"

namespace kvx {
namespace host {
namespace dxfwrite {

// A drawing of release 2007 or later holds its texts in UTF-8, whatever
// characters they are: saved in its release it keeps them as they were
// (saved as release 2000 they would go into a code page). One of release
// 2013 or later keeps the geometry of its solids, regions and bodies in
// ACDSDATA, and readers take the section, and read those entities without
// geometry of their own, only in such a file. What the writer writes of
// itself reads the same in those releases (its texts in UTF-8 there), and
// in release 2004, whose texts are in a code page as release 2000's. Every
// other drawing is saved as release 2000, in the code page its file named.
std::string Writer::Release() const {
  const std::string& release = DbInternals::KeptOf(m_db).release;
  if (release == "AC1018" || release == "AC1021" || release == "AC1024" || release == "AC1027" || release == "AC1032")
    return release;
  return "AC1015";
}

dxf::Encoding Writer::TextEncoding(std::string& codePage) const {
  // (The host's own, where the file named none it knows; named as the file
  // named it, none or one the host does not know, where the reader guessed
  // what bytes the file held read as: Writer::EncodingOf. Of a file that
  // held no such byte, Writer::Write names it as the file did until the save
  // writes one.)
  const std::string& named = DbInternals::KeptOf(m_db).codePage;
  const dxf::CodePage* page = dxf::CodePage::Named(named);
  codePage = page != nullptr || DbInternals::KeptOf(m_db).pageGuessed ? named : dxf::kHostCodePage;
  if (m_release >= "AC1021") {
    if (!named.empty()) codePage = named;  // (only telling, as the file told it)
    return dxf::Encoding::Utf8();
  }
  return dxf::Encoding::Of(page != nullptr ? page : dxf::CodePage::Named(dxf::kHostCodePage));
}

void Writer::Header() {
  const DrawingKept& kept = DbInternals::KeptOf(m_db);
  // The comments the file began with: the program that wrote it, which
  // readers may go by for what they correct in its drawings.
  FileHead();
  Thumbnail("");
  SectionStart("HEADER");
  // Each variable of the file in its place, as read (its lines as the file
  // held them) unless the run changed it: then in the writer's form, in its
  // place. Those the writer writes that the file did not hold are added:
  // the release, code page and handle seed first (after the file's release
  // where the file begins with it), the variables the drawing models that
  // the run changed at the end.
  const std::vector<dxf::ModelledVariable> modelled = dxf::ModelledVariables(m_db);
  std::vector<bool> written(modelled.size(), false);
  bool release = false, codePage = false, seed = false;
  for (const KeptVariable& v : kept.header) {
    release = release || v.name == "$ACADVER";
    codePage = codePage || v.name == "$DWGCODEPAGE";
    seed = seed || v.name == "$HANDSEED";
  }
  auto var = [&](const char* name) { Raw(9, name); };
  auto releaseAnew = [&] { var("$ACADVER"), Raw(1, m_release); };
  auto codePageAnew = [&] { var("$DWGCODEPAGE"), Raw(3, m_codePage); };
  auto seedAnew = [&] {
    // (Known only at the end: 16 digits kept for it.)
    var("$HANDSEED"), Code(5);
    m_seedAt = m_written + m_out.size();
    m_out += "0000000000000000";
    LineEnd();
  };
  auto added = [&] {
    if (!release) releaseAnew();
    m_codePageAt = m_written + m_out.size();
    if (!codePage && !m_codePage.empty()) codePageAnew();
    if (!seed) seedAnew();
  };
  if (kept.header.empty() || kept.header[0].name != "$ACADVER") added();
  bool firstRelease = true, firstCodePage = true, firstSeed = true;
  for (const KeptVariable& v : kept.header) {
    Begin(9, v.name);
    // The release and code page as read while the save writes its texts so;
    // the handle seed while every handle the save writes lies below it
    // (SeedAsRead). (The first of each: what the reader took.)
    if (v.name == "$ACADVER" && std::exchange(firstRelease, false)) {
      if (kept.release == m_release) VariableAsRead(v, 0);
      else releaseAnew();
      if (&v == &kept.header[0]) added();
      continue;
    }
    if (v.name == "$DWGCODEPAGE" && std::exchange(firstCodePage, false)) {
      m_codePageAt = m_written + m_out.size();
      if (kept.codePage == m_codePage) VariableAsRead(v, 0);
      else codePageAnew();
      m_codePageLength = m_written + m_out.size() - m_codePageAt;
      continue;
    }
    if (v.name == "$HANDSEED" && std::exchange(firstSeed, false)) {
      if (m_seedAsRead) VariableAsRead(v, 0);
      else seedAnew();
      continue;
    }
    // A variable the drawing models: as read while the drawing holds what
    // it held when the file was read, else its value now stands for the
    // first group (the rest as read).
    size_t from = 0;
    for (size_t i = 0; i < modelled.size(); ++i) {
      if (v.name != modelled[i].name || written[i]) continue;
      written[i] = true;
      if (i < kept.modelledAsRead.size() && kept.modelledAsRead[i] == modelled[i].value) break;
      var(modelled[i].name);
      GroupAnew(modelled[i].code, modelled[i].value);
      from = 1;
      break;
    }
    VariableAsRead(v, from);
  }
  // Of a drawing read from a file, one the file did not hold only where the
  // run changed it (the drawing opened from the file holds the same).
  for (size_t i = 0; i < modelled.size(); ++i) {
    if (written[i] || (kept.read && i < kept.modelledAsRead.size() && kept.modelledAsRead[i] == modelled[i].value))
      continue;
    var(modelled[i].name);
    GroupAnew(modelled[i].code, modelled[i].value);
  }
  SectionEnd("HEADER");
}

void Writer::GroupAnew(int code, const std::string& value) {
  if (dxf::KindOf(code) == dxf::Kind::kString) Str(code, value);
  else Raw(code, value);
}

void Writer::VariableAsRead(const KeptVariable& v, size_t from) {
  // What it names by handle the save holds, or it is left out (but the
  // drawing's own value, written before it).
  for (size_t i = from; i < v.groups.size(); ++i)
    if (dxf::KindOf(v.groups[i].first) == dxf::Kind::kHandle && v.name != "$HANDSEED" &&
        !NamesHeld(v.groups[i].second)) {
      Note(dxf::VariableNamingNothing(v.name));
      return;
    }
  // Its lines as the file held them, while its texts are written in the
  // file's encoding and every record it names by name is called so still.
  if (from == 0 && !v.text.empty()) {
    bool asRead = true;
    dxf::NameTables tables(v.name, false);
    for (const auto& [code, value] : v.groups)
      if (char table = tables.Next(code, value); table != 0 && !NameNow(table, value).empty()) asRead = false;
    if (!m_textsAsRead)
      for (unsigned char c : v.text) asRead = asRead && c < 0x80;
    if (asRead) {
      m_out += v.text;
      return;
    }
  }
  if (from == 0) Str(9, v.name);
  dxf::NameTables tables(v.name, false);
  for (size_t i = 0; i < v.groups.size(); ++i) {
    char table = tables.Next(v.groups[i].first, v.groups[i].second);
    if (i >= from) GroupAsRead(v.groups[i].first, v.groups[i].second, table);
  }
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
  SectionStart("CLASSES");
  // The classes the file held in its order, each as read while the save
  // writes it as the file held it; then the others.
  const std::map<std::string, KeptGroups>& keptGroups = DbInternals::KeptOf(m_db).classGroups;
  for (const KeptClass& c : DbInternals::KeptOf(m_db).classes) {
    if (c.objectsRead && !held.count(c.dxfName) && !classes.count(c.dxfName)) continue;
    auto own = classes.find(c.dxfName);
    Info info = own != classes.end() ? own->second : Info{c.className, c.appName, c.proxyFlags};
    if (own != classes.end()) classes.erase(own);
    // (Its extended data names its application by the name it has now.)
    bool renamed = false;
    if (auto groups = keptGroups.find(c.dxfName); groups != keptGroups.end()) {
      dxf::NameTables tables("CLASS", false);
      for (const KeptGroups::Group& g : groups->second)
        if (char table = tables.Next(g.code, g.value); table != 0 && !NameNow(table, g.value).empty()) renamed = true;
    }
    if (info.className == c.className && info.appName == c.appName && info.proxyFlags == c.proxyFlags &&
        !renamed && !c.text.empty() && ((c.text.flags() & RecordText::kHighBytes) == 0 || m_textsAsRead)) {
      Begin(0, "CLASS");
      m_out += c.text.text();
      continue;
    }
    Class(c.dxfName, info.className, info.appName, info.proxyFlags);
  }
  for (const auto& [dxfName, info] : classes) Class(dxfName, info.className, info.appName, info.proxyFlags);
  SectionEnd("CLASSES");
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
