// The header and the classes of a drawing file.
#include "files/dxfreader.h"

namespace kvx {
namespace host {
namespace dxfread {

// ---------------------------------------------------------------- header and classes

void HeaderReader::Header() {
  Group g;
  std::string name;
  KeptVariable* variable = nullptr;
  // Each variable's lines as written: from its group 9 to the next one's.
  size_t from = 0;
  auto ends = [&] {
    if (variable != nullptr) variable->text = std::string(m_cx.lexer.Slice(from, m_cx.lexer.LastStart()));
  };
  for (;;) {
    if (!m_cx.lexer.Next(g)) Fail(m_cx.lexer.Line(), "the file ends inside the header");
    if (g.code == 0) {
      if (Trim(g.value) != "ENDSEC") Fail(g.line, "ENDSEC expected at the end of the header");
      m_cx.sectionEnd = m_cx.lexer.LastStart();
      ends();
      break;
    }
    if (g.code == 9) {
      ends();
      from = m_cx.lexer.LastStart();
      name = std::string(Trim(g.value));
      // Which places are kept is told once the names read in the file's
      // encoding (below).
      m_handles.keptHeader.push_back({name, {}, {}});
      variable = &m_handles.keptHeader.back();
    } else if (!name.empty()) {
      auto [it, first] = m_header.try_emplace(name);  // a variable's first value
      if (first) {
        it->second.text = std::string(g.value);
        it->second.group = g;
        it->second.group.value = it->second.text;
      } else if ((name == "$ACADVER" || name == "$DWGCODEPAGE") && Trim(g.value) != Trim(it->second.text)) {
        // (What tells how the texts read: the first, as every variable's.)
        m_cx.Note(name + " is given twice (" + dxf::Quoted(Trim(it->second.text)) + ", then " +
                  dxf::Quoted(Trim(g.value)) + "): the first is taken");
      }
      if (variable != nullptr) variable->groups.emplace_back(g.code, std::string(dxf::AsWritten(g)));
    }
  }
  auto version = m_header.find("$ACADVER");
  auto codePage = m_header.find("$DWGCODEPAGE");
  if (version != m_header.end())
    DbInternals::KeptOf(m_cx.db.get()).release = std::string(Trim(version->second.group.value));
  // The code page as the file names it: a save of a release before 2007
  // writes its texts in it again (from 2007 on texts are UTF-8).
  if (codePage != m_header.end()) DbInternals::KeptOf(m_cx.db.get()).codePage = std::string(Trim(codePage->second.text));
  // A code page the host does not know is taken as none: the texts are
  // read in the host's, as a program on its users' systems reads them, and
  // a save names that one, in which their bytes read as they were read.
  if (version != m_header.end() && Trim(version->second.group.value) >= "AC1021") {
    m_cx.encoding = dxf::Encoding::Utf8();
    m_cx.namedNone = false;
    m_cx.guessedPage = false;
  } else if (codePage != m_header.end() && !Trim(codePage->second.text).empty()) {
    m_cx.namedNone = false;
    if (const dxf::CodePage* page = dxf::CodePage::Named(codePage->second.text))
      m_cx.encoding = dxf::Encoding::Of(page), m_cx.guessedPage = false;
    else
      m_cx.Note("code page " + dxf::Quoted(Trim(codePage->second.text)) + " is not known: texts are read in " +
                    dxf::kHostCodePage + ", the host's code page",
                false);
  }
  m_cx.watching = m_cx.namedNone && !m_cx.highBytes;
  // Every variable is kept as read, in its place, each time the file holds
  // it (document properties come as pairs of variables, over and over);
  // texts, and the names themselves, are read in the encoding the header
  // told, as the writer writes them; its lines as written beside them.
  for (KeptVariable& v : m_handles.keptHeader) {
    v.name = m_cx.Decode(v.name);
    for (auto& [code, value] : v.groups)
      if (dxf::KindOf(code) == dxf::Kind::kString) value = m_cx.Decode(value);
  }
  // The sections read before it read texts without what it tells: where
  // that changes what they read, it is out of place.
  size_t first = ReadContext::kNowhere;
  if (m_cx.encoding != dxf::Encoding::OfHost()) first = std::min(first, m_cx.highBytesBeforeHeader);
  if (first != ReadContext::kNowhere) m_cx.OutOfPlace(m_cx.sections[first].rank);
}

void HeaderReader::Classes() {
  Record r;
  for (;;) {
    m_cx.ReadRecord(r);
    if (r.type == "ENDSEC") break;
    if (r.type != "CLASS") Fail(r.line, "CLASS expected");
    std::string name = m_cx.Text(r, 1);
    ReadContext::ClassInfo info{m_cx.Text(r, 2), m_cx.Text(r, 3), static_cast<int>(r.Int(90))};
    m_cx.classes[name] = info;
    // Every class is kept (a save writes the host's own for the custom
    // entities it holds, and leaves out one whose every object the run
    // erased); what the writer does not write of itself (the instance count,
    // whether its objects are entities) as read.
    DrawingKept& kept = DbInternals::KeptOf(m_cx.db.get());
    uint8_t flags = 0;
    for (unsigned char c : r.text)
      if (c >= 0x80) flags = RecordText::kHighBytes;
    kept.classes.push_back({name, info.className, info.appName, info.proxyFlags, false,
                            r.text.size() > UINT32_MAX
                                ? RecordText()
                                : RecordText::Make(r.text, {}, static_cast<uint32_t>(r.text.size()), flags)});
    // (A class has no extended data of its own: what stands there is kept as read.)
    if (KeptGroups groups = m_cx.Kept(r, std::string_view(), true); !groups.empty())
      kept.classGroups[name] = std::move(groups);
  }
  // Entities of a class read before it were kept as of a kind the host does
  // not know, not as proxies of the class.
  size_t first = ReadContext::kNowhere;
  for (const auto& [kind, at] : m_cx.keptForWantOfClass)
    if (m_cx.classes.count(kind)) first = std::min(first, at);
  if (first != ReadContext::kNowhere) m_cx.OutOfPlace(m_cx.sections[first].rank);
}

void HeaderReader::SetVariables() {
  auto var = [&](const char* name, int code) -> const Group* {
    auto it = m_header.find(name);
    if (it == m_header.end()) return nullptr;
    if (it->second.group.code != code)
      Fail(it->second.group.line, std::string(name) + " is written with group " + std::to_string(code));
    return &it->second.group;
  };
  auto check = [&](const Group* g, Zcad::ErrorStatus es, const char* name) {
    if (es != Zcad::eOk) Fail(g->line, std::string(name) + ": the value is not accepted (" + zcadErrorStatusText(es) + ")");
  };
  auto small = [&](const Group* g, const char* name) {
    if (g->integer < INT16_MIN || g->integer > INT16_MAX) Fail(g->line, std::string(name) + ": the value is out of range");
    return static_cast<int16_t>(g->integer);
  };
  if (const Group* g = var("$AUNITS", 70)) check(g, m_cx.db->setAunits(small(g, "$AUNITS")), "$AUNITS");
  if (const Group* g = var("$AUPREC", 70)) check(g, m_cx.db->setAuprec(small(g, "$AUPREC")), "$AUPREC");
  if (const Group* g = var("$DIMSCALE", 40)) check(g, m_cx.db->setDimscale(g->real), "$DIMSCALE");
  if (const Group* g = var("$LTSCALE", 40)) check(g, m_cx.db->setLtscale(g->real), "$LTSCALE");
  if (const Group* g = var("$CELTSCALE", 40)) check(g, m_cx.db->setCeltscale(g->real), "$CELTSCALE");
  if (const Group* g = var("$TEXTSIZE", 40)) check(g, m_cx.db->setTextsize(g->real), "$TEXTSIZE");
  if (const Group* g = var("$PROXYGRAPHICS", 70))
    check(g, m_cx.db->setSaveproxygraphics(g->integer == 0 || g->integer == 1 ? static_cast<int16_t>(g->integer) : -1),
          "$PROXYGRAPHICS");
  if (const Group* g = var("$CECOLOR", 62)) {
    ZcCmColor color;
    check(g, g->integer < 0 || g->integer > 256 ? Zcad::eInvalidInput : color.setColorIndex(small(g, "$CECOLOR")),
          "$CECOLOR");
    m_cx.db->setCecolor(color);
  }
  if (const Group* g = var("$CELWEIGHT", 370))
    check(g, ZcDb::IsValidLineWeight(small(g, "$CELWEIGHT")) ? m_cx.db->setCelweight(static_cast<ZcDb::LineWeight>(g->integer))
                                                           : Zcad::eInvalidInput,
          "$CELWEIGHT");
  auto current = [&](const char* name, int code, ZcDbSymbolTable* table, auto set) {
    const Group* g = var(name, code);
    if (g == nullptr) return;
    std::string value = m_cx.Text(*g);
    ZcDbObjectId id = RecordId(table, value.c_str());
    if (id.isNull() || set(id) != Zcad::eOk)
      m_cx.Note(std::string(name) + " names \"" + value + "\", which cannot be current");
  };
  current("$CLAYER", 8, LayerTableOf(m_cx.db.get()), [&](ZcDbObjectId id) { return m_cx.db->setClayer(id); });
  current("$CELTYPE", 6, LinetypeTableOf(m_cx.db.get()), [&](ZcDbObjectId id) { return m_cx.db->setCeltype(id); });
  current("$TEXTSTYLE", 7, TextStyleTableOf(m_cx.db.get()), [&](ZcDbObjectId id) { return m_cx.db->setTextstyle(id); });
  if (m_cx.db->clayer().isNull()) m_cx.db->setClayer(RecordId(LayerTableOf(m_cx.db.get()), "0"));
  if (m_cx.db->celtype().isNull()) m_cx.db->setCeltype(m_cx.db->byLayerLinetype());
  if (m_cx.db->textstyle().isNull()) m_cx.db->setTextstyle(RecordId(TextStyleTableOf(m_cx.db.get()), "Standard"));
}

}  // namespace dxfread
}  // namespace host
}  // namespace kvx
