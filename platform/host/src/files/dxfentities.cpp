// The blocks and entities of a drawing file: the standard entities into the
// host's, custom entities, proxies and the kinds kept as read.
#include "files/dxfreader.h"

namespace kvx {
namespace host {
namespace dxfread {

// ---------------------------------------------------------------- blocks and entities

void EntitiesReader::Blocks() {
  Record r;
  for (;;) {
    size_t start = m_cx.lexer.KeepFrom();
    m_cx.ReadRecord(r);
    if (r.type == "ENDSEC") break;
    if (r.type != "BLOCK") Fail(r.line, "BLOCK expected");
    std::string name = m_cx.Text(r, 2);
    if (name.empty()) Fail(r.LineOf(2), "BLOCK without a name");
    if (!IsDimensionPicture(name)) {
      Block(r, name, r);  // the record made here for a file without block records (release 12)
      continue;
    }
    // A dimension's picture is read only if something names it (a dimension
    // the host keeps as read): its text is kept till the file is read.
    Record e;
    do {
      m_cx.ReadRecord(e);
      if (e.type == "ENDSEC" || e.type == "BLOCK") Fail(e.line, "ENDBLK expected");
    } while (e.type != "ENDBLK");
    const Group* h = r.Find(5);
    m_pictureTexts.push_back({name, std::string(m_cx.lexer.Slice(start, m_cx.lexer.KeepFrom())), r.line,
                              h != nullptr ? static_cast<uint64_t>(h->integer) : 0, false});
  }
}

void EntitiesReader::Block(const Record& r, const std::string& name, const Record& handleOf) {
  ZcDbObjectId id = m_tables.BlockNamed(name, r.line, &handleOf);
  m_tables.undefinedBlocks.erase(Utf8Fold(name));
  ZcDbBlockTableRecord* block = nullptr;
  zcdbOpenObject(block, id, ZcDb::kForWrite);
  Zcad::ErrorStatus es = block->setOrigin(r.Point(10));
  block->close();
  m_cx.Check(es, r, 10, "the base point");
  // The BLOCK and ENDBLK keep for the block record what the block does not
  // hold: their handles, the flags but anonymous and with attributes, a
  // description, the layer.
  const Group* beginHandle = r.Find(5);
  r.Owner();
  r.Bits(70, 1 | 2);
  if (const Group* layer = r.Peek(8); layer != nullptr && !m_cx.Text(*layer).empty())
    m_tables.EnsureLayer(m_cx.Text(*layer), layer->line);
  // (Its extended data is kept with its groups: the applications it names are the drawing's.)
  for (const Group& g : r.groups)
    if (g.code == 1001 && !m_cx.Text(g).empty()) m_tables.EnsureRegApp(m_cx.Text(g), g.line);
  DrawingKept::BlockEnds ends{m_cx.Kept(r, std::string_view(), true), KeptGroups(), RecordText(), RecordText()};
  ends.beginAsRead = m_cx.RecordAsRead(r, true);
  // (One the block record took, as in a file without block records, is the record's.)
  if (beginHandle != nullptr) ends.beginHandle = static_cast<uint64_t>(beginHandle->integer);
  if (beginHandle != nullptr) m_handles.ZeroHandle(ends.beginHandle, r.type);
  Record e;
  for (;;) {
    m_cx.Release();  // the BLOCK record is not looked at again
    m_cx.ReadRecord(e);
    if (e.type == "ENDBLK") break;
    if (e.type == "ENDSEC" || e.type == "BLOCK") Fail(e.line, "ENDBLK expected");
    Entity(e, id);
  }
  if (const Group* endHandle = e.Find(5)) {
    ends.endHandle = static_cast<uint64_t>(endHandle->integer);
    m_handles.ZeroHandle(ends.endHandle, e.type);
  }
  e.Owner();
  for (const Group& g : e.groups)
    if (g.code == 1001 && !m_cx.Text(g).empty()) m_tables.EnsureRegApp(m_cx.Text(g), g.line);
  ends.end = m_cx.Kept(e, std::string_view(), true);
  ends.endAsRead = m_cx.RecordAsRead(e, true);
  DbInternals::KeptOf(m_cx.db.get()).blocks[id.slot()] = std::move(ends);
}

void EntitiesReader::NamedPictures() {
  for (bool more = true; more;) {  // a picture read may name others
    more = false;
    for (PictureText& picture : m_pictureTexts) {
      if (picture.read) continue;
      auto named = m_tables.pictureRecords.find(Utf8Fold(picture.name));
      const uint64_t recordHandle = named != m_tables.pictureRecords.end() ? named->second.handle : 0;
      if (!m_namedPictures.count(Utf8Fold(picture.name)) && !m_namedHandles.count(recordHandle)) continue;
      picture.read = more = true;
      dxf::Lexer lexer(picture.text, picture.line);
      std::swap(m_cx.lexer, lexer);
      FileText* file = m_cx.file;
      m_cx.file = nullptr;  // the file's text is given back already
      ArenaScope arena(DbInternals::ArenaOf(m_cx.db.get()));
      Record r;
      m_cx.ReadRecord(r);
      // The block record takes the handle of the file's, else the BLOCK's (release 12).
      auto record = m_tables.pictureRecords.find(Utf8Fold(picture.name));
      if (record != m_tables.pictureRecords.end() && record->second.zeroHandle) m_handles.ZeroHandle(0, "BLOCK_RECORD");
      Record handleOf;
      Group h;
      h.code = 5;
      h.integer = static_cast<int64_t>(record != m_tables.pictureRecords.end() ? record->second.handle : picture.handle);
      if (h.integer != 0) handleOf.groups.push_back(h);
      m_inPicture = true;
      Block(r, picture.name, handleOf);
      m_inPicture = false;
      ZcDbObjectId pictureId = RecordId(BlockTableOf(m_cx.db.get()), picture.name.c_str());
      m_handles.pictureBlocks.push_back(pictureId);
      if (record != m_tables.pictureRecords.end()) {
        ZcDbObject* made = DbInternals::ObjectOf(pictureId);
        m_cx.KeepGroups(std::move(record->second.kept), made);
        if (!record->second.text.empty()) {
          if (record->second.names) m_cx.recordHandles.push_back(pictureId);
          DbInternals::SetRecordAsRead(made, std::move(record->second.text));
        }
        if (resbuf* xdata = record->second.read->xData()) {
          ZcDbObject* open = nullptr;
          Zcad::ErrorStatus es = zcdbOpenObject(open, pictureId, ZcDb::kForWrite);
          if (es == Zcad::eOk) {
            es = DbInternals::SetXDataAsRead(open, xdata);
            open->close();
          }
          zcutRelRb(xdata);
          m_cx.Check(es, r.line, r, "the extended data of its block record");
        }
      }
      if (m_cx.lexer.Underflows() != 0) m_cx.Note("numbers too small for a double (1e-400) were read as 0");
      std::swap(m_cx.lexer, lexer);
      m_cx.file = file;
    }
  }
  PicturesInPlace();
}

// The pictures' block records, made last, take the places the file's table
// gave them, so that a saved drawing opened again saves its blocks in the
// same order.
void EntitiesReader::PicturesInPlace() {
  ZcDbBlockTable* table = BlockTableOf(m_cx.db.get());
  std::unordered_map<const ZcDbSymbolTableRecord*, std::vector<std::pair<size_t, ZcDbSymbolTableRecord*>>> after;
  bool placed = false;
  for (ZcDbSymbolTableRecord* r : table->records()) {
    if (!IsDimensionPicture(r->name())) continue;
    auto record = m_tables.pictureRecords.find(Utf8Fold(r->name()));
    if (record == m_tables.pictureRecords.end()) continue;
    after[record->second.after].emplace_back(record->second.place, r);
    placed = true;
  }
  if (!placed) return;
  for (auto& [anchor, pictures] : after) std::sort(pictures.begin(), pictures.end());
  std::vector<ZcDbSymbolTableRecord*> order;
  order.reserve(table->records().size());
  auto picturesAfter = [&](const ZcDbSymbolTableRecord* anchor) {
    auto at = after.find(anchor);
    if (at != after.end())
      for (const auto& p : at->second) order.push_back(p.second);
  };
  picturesAfter(nullptr);
  for (ZcDbSymbolTableRecord* r : table->records()) {
    auto record = m_tables.pictureRecords.find(Utf8Fold(r->name()));
    if (IsDimensionPicture(r->name()) && record != m_tables.pictureRecords.end()) continue;
    order.push_back(r);
    picturesAfter(r);
  }
  DbInternals::OrderRecords(table, std::move(order));
}

void EntitiesReader::NamePicture(const std::vector<Group>& groups, bool dimension) {
  bool marked = false;
  for (const Group& g : groups) {
    if (g.Extended()) break;
    marked = marked || g.code == 100;
    uint64_t handle = 0;
    if (dxf::NamesByHandle(g.code) && (marked || g.code != 330) && dxf::ReadHandle(Trim(g.value), handle) && handle != 0)
      m_namedHandles.insert(handle);
  }
  size_t at = dxf::DimensionPictureName(groups, dimension).at;
  if (at == SIZE_MAX) return;
  std::string name = m_cx.Text(groups[at]);
  if (IsDimensionPicture(name)) m_namedPictures.insert(Utf8Fold(name));
}

void EntitiesReader::Entities() {
  ZcDbObjectId model = m_tables.BlockNamed("*Model_Space", m_cx.lexer.Line());
  ZcDbObjectId paper = m_tables.BlockNamed("*Paper_Space", m_cx.lexer.Line());
  m_tables.undefinedBlocks.erase("*model_space");
  m_tables.undefinedBlocks.erase("*paper_space");
  Record r;
  for (;;) {
    m_cx.Release();
    m_cx.ReadRecord(r);
    if (r.type == "ENDSEC") break;
    Entity(r, r.Int(67) == 1 ? paper : model);
  }
}

ZcGePoint3d EntitiesReader::Ocs(const Record& r, int code, const ZcGeVector3d& n, double elevation) {
  ZcGePoint3d p = r.Point(code);
  if (n.x != 0.0 || n.y != 0.0 || n.z != 1.0 || elevation != 0.0) {
    m_cx.asRead.normal = n;
    m_cx.asRead.values.push_back(p);
  }
  return FromOcs(n, p, elevation);
}

ZcGeVector3d EntitiesReader::NormalKept(const Record& r) {
  m_cx.asRead.normal = r.Normal();
  return m_cx.asRead.normal;
}

void EntitiesReader::Entity(Record& r, ZcDbObjectId block) {
  m_cx.asRead = AsRead();
  std::string_view type = r.type;
  EntityPtr e;
  if (type == "LINE") e = Line(r);
  else if (type == "CIRCLE") e = Circle(r, false);
  else if (type == "ARC") e = Circle(r, true);
  else if (type == "LWPOLYLINE") e = LwPolyline(r);
  else if (type == "TEXT") e = TextEntity(r);
  else if (type == "ATTDEF") e = AttributeDefinition(r);
  else if (type == "MTEXT") e = MText(r);
  else if (type == "HATCH") e = Hatch(r);
  else if (type == "DIMENSION") e = Dimension(r);
  else if (type == "POLYLINE") return Polyline(r, block);
  else if (type == "INSERT" || type == "ACAD_TABLE") return Insert(r, block);
  else if (type == "VERTEX" || type == "SEQEND" || type == "ATTRIB")
    Fail(r.line, std::string(type) + " outside a POLYLINE or INSERT");
  else if (const ZcRxClass* cls = CustomClass(type)) return Custom(r, cls, block);
  else if (m_cx.classes.count(type)) return Proxy(r, block);
  else {
    if (m_cx.inSection && !m_cx.WasRead(kClasses) &&
        m_cx.keptForWantOfClass.find(type) == m_cx.keptForWantOfClass.end())
      m_cx.keptForWantOfClass.emplace(std::string(type), m_cx.sections.size() - 1);
    return Kept(r, block);
  }
  if (e == nullptr) {  // a form of its kind the host does not model
    r.Unread();
    return Kept(r, block);
  }
  Properties(e.get(), r);
  bool dimension = ZcDbDimension::cast(e.get()) != nullptr;
  if (!dimension) m_tables.XData(e.get(), r);
  ZcDbEntity* added = Append(block, std::move(e), r);
  if (dimension) {
    m_handles.asReadEntities.push_back(added->objectId());  // it names its picture
    m_dimensions.emplace_back(added->objectId(), std::move(m_override));
  }
  added->close();
}

ZcDbEntity* EntitiesReader::Append(ZcDbObjectId blockId, EntityPtr entity, const Record& r) {
  ZcDbBlockTableRecord* block = nullptr;
  zcdbOpenObject(block, blockId, ZcDb::kForWrite);
  m_handles.UseHandle(&r);
  ZcDbObjectId id;
  Zcad::ErrorStatus es = block->appendZcDbEntity(id, entity.get());
  block->close();
  m_cx.Check(es, r.line, r, "the entity");
  ZcDbEntity* added = entity.release();
  m_handles.Keep(added, &r);
  m_cx.KeepAsRead(added);
  // What an entity kept whole holds is its own (Kept, Proxy).
  if (!ZcDbKeptEntity::cast(added) && !ZcDbProxyEntity::cast(added)) {
    r.Owner();
    m_cx.KeepGroups(r, added);
    if (added->isA()->isBuiltIn()) m_cx.KeepRecord(r, added);
  } else if (ZcDbKeptEntity::cast(added)) {
    m_cx.KeepRecord(r, added);  // (its bytes, which a save writes while the run does not change it)
  }
  return added;
}

// The common properties: layer, linetype, colour, line weight, linetype
// scale, visibility; read by the entity base. Other programs write them
// after the entity's own subclass marker too ("100 AcDbLine 8 plate"): no
// subclass of the standard entities gives their codes another meaning, so
// they are read wherever they stand before the extended data, up to a
// table's own data. Of a class of another program (custom entities, proxies)
// only the groups before its first subclass are read: the rest is its own.
void EntitiesReader::Properties(ZcDbEntity* e, const Record& r, bool own, ColorGroups* color) {
  std::vector<DxfGroup> read;
  const Group* colorName = nullptr;
  int64_t paletteIndex = INT64_MIN;  // none
  // The last group of each code is the entity's, as other programs read
  // it; one before it is kept, where it stands.
  size_t end = 0;
  for (; end < r.groups.size() && !r.groups[end].Extended(); ++end) {
    const Group& g = r.groups[end];
    if (g.code == 100 && (own || Trim(g.value) == "AcDbTable") && Trim(g.value) != "AcDbEntity") break;
  }
  static const int kCommon[] = {8, 6, 62, 420, 370, 48, 60, 430};
  const Group* taken[std::size(kCommon)] = {};
  for (size_t i = end; i-- > 0;) {
    const Group& g = r.groups[i];
    for (size_t k = 0; k < std::size(kCommon); ++k)
      if (g.code == kCommon[k] && taken[k] == nullptr && g.use == Group::kUnread) {
        taken[k] = &g;
        g.use = Group::kHeld;
      }
  }
  for (size_t i = 0; i < end; ++i) {
    const Group& g = r.groups[i];
    if (std::find(std::begin(taken), std::end(taken), &g) == std::end(taken)) continue;
    DxfGroup d;
    d.code = g.code;
    switch (g.code) {
      case 8:
      case 6:
        d.text = m_cx.Text(g);
        if (d.text.empty()) continue;
        g.code == 8 ? m_tables.EnsureLayer(d.text, g.line) : m_tables.EnsureLinetype(d.text, g.line);
        break;
      case 62:
        d.integer = g.integer;
        paletteIndex = g.integer;
        break;
      case 420:
      case 370:
      case 60: d.integer = g.integer; break;
      case 48:
        if (!(g.real > 0.0)) {  // kept as written, drawn at 1
          m_cx.Note("linetype scales of entities of 0 or below (group 48) are drawn at 1 and kept as read", false);
          m_cx.asRead.linetypeScale = std::string(Trim(g.value));
          continue;
        }
        d.real[0] = g.real;
        break;
      case 430: colorName = &g; continue;
      default: continue;
    }
    if (color != nullptr && d.code == 62) color->index = d.integer;
    if (color != nullptr && d.code == 420) color->rgb = d.integer;
    read.push_back(std::move(d));
  }
  DxfGroupFiler filer(m_cx.db.get());
  filer.setGroups(std::move(read));
  e->ZcDbEntity::dxfInFields(&filer);
  m_cx.KeepPaletteIndex(e->color(), paletteIndex);
  if (colorName != nullptr) {
    std::string name = m_cx.Text(*colorName);
    size_t dollar = name.find('$');
    ZcCmColor color = e->color();
    if (dollar == std::string::npos)
      color.setNames(name.c_str());
    else
      color.setNames(name.substr(dollar + 1).c_str(), name.substr(0, dollar).c_str());
    e->setColor(color);
  }
}

// ---------------------------------------------------------------- the standard entities

// A number of a group that must lie in [low, high] (flags, modes, counts).
int64_t InRange(const Record& r, int code, int64_t fallback, int64_t low, int64_t high) {
  const Group* g = r.Find(code);
  if (g == nullptr) return fallback;
  if (g->integer < low || g->integer > high)
    Fail(g->line, std::string(r.type) + ": " + std::to_string(g->integer) + " is no value for group " +
                      std::to_string(code));
  return g->integer;
}

EntityPtr EntitiesReader::Line(const Record& r) {
  auto line = Make<ZcDbLine>();
  m_cx.Check(line->setStartPoint(r.Point(10)), r, 10, "the start point");
  m_cx.Check(line->setEndPoint(r.Point(11)), r, 11, "the end point");
  if (r.Find(39)) m_cx.Check(line->setThickness(r.Real(39)), r, 39, "the thickness");
  if (r.Find(210)) m_cx.Check(line->setNormal(r.Normal()), r, 210, "the normal");
  return EntityPtr(line.release());
}

EntityPtr EntitiesReader::Circle(const Record& r, bool arc) {
  ZcGeVector3d n = r.Normal();
  auto set = [&](auto* c) {
    m_cx.Check(c->setNormal(n), r, 210, "the normal");
    m_cx.Check(c->setCenter(Ocs(r, 10, n)), r, 10, "the centre");
    m_cx.Check(c->setRadius(r.Real(40)), r, 40, "the radius");
    if (r.Find(39)) m_cx.Check(c->setThickness(r.Real(39)), r, 39, "the thickness");
  };
  if (!arc) {
    auto circle = Make<ZcDbCircle>();
    set(circle.get());
    return EntityPtr(circle.release());
  }
  auto a = Make<ZcDbArc>();
  set(a.get());
  m_cx.Check(a->setStartAngle(Radians(r.Real(50))), r, 50, "the start angle");
  m_cx.Check(a->setEndAngle(Radians(r.Real(51))), r, 51, "the end angle");
  return EntityPtr(a.release());
}

EntityPtr EntitiesReader::LwPolyline(const Record& r) {
  std::vector<ZcDbPolyline::Vertex> vertices;
  size_t end = 0, points = 0;
  for (; end < r.groups.size() && !r.groups[end].Extended(); ++end) points += r.groups[end].code == 10;
  vertices.reserve(points);
  for (size_t i = 0; i < end; ++i) {
    const Group& g = r.groups[i];
    if (g.use == Group::kData) continue;
    if (g.code == 10) {
      ZcDbPolyline::Vertex v;
      v.point.x = g.real;
      g.use = Group::kHeld;
      if (i + 1 < r.groups.size() && r.groups[i + 1].code == 20) {
        v.point.y = r.groups[++i].real;
        r.groups[i].use = Group::kHeld;
      }
      vertices.push_back(v);
    } else if (!vertices.empty() && (g.code == 40 || g.code == 41 || g.code == 42)) {
      (g.code == 40 ? vertices.back().startWidth : g.code == 41 ? vertices.back().endWidth : vertices.back().bulge) =
          g.real;
      g.use = Group::kHeld;
    }
  }
  if (const Group* count = r.Find(90))
    if (count->integer != static_cast<int64_t>(vertices.size()))
      Fail(count->line, "LWPOLYLINE: group 90 counts " + std::to_string(count->integer) + " vertices, the entity has " +
                            std::to_string(vertices.size()));
  std::unique_ptr<ZcDbPolyline, DestroyEntity> pline(new ZcDbPolyline(static_cast<unsigned int>(vertices.size())));
  for (const ZcDbPolyline::Vertex& v : vertices)
    m_cx.Check(pline->addVertexAt(pline->numVerts(), v.point, v.bulge, v.startWidth, v.endWidth), r, 10, "a vertex");
  pline->setClosed(r.Bits(70, 1));
  pline->setElevation(r.Real(38));
  m_cx.Check(pline->setNormal(r.Normal()), r, 210, "the normal");
  if (r.Find(43)) m_cx.Check(pline->setConstantWidth(r.Real(43)), r, 43, "the width");
  if (r.Find(39)) m_cx.Check(pline->setThickness(r.Real(39)), r, 39, "the thickness");
  return EntityPtr(pline.release());
}

void EntitiesReader::Polyline(const Record& r, ZcDbObjectId block) {
  const Group* flagGroup = r.Peek(70);
  if (flagGroup != nullptr && (flagGroup->integer & (8 | 16 | 64))) return Kept(r, block);  // 3D polylines and meshes
  int64_t flags = r.Bits(70, 1 | 2 | 4);
  r.Find(66);
  auto pline = Make<ZcDb2dPolyline>();
  ZcGeVector3d n = r.Normal();
  double elevation = r.Point(10).z;
  m_cx.Check(pline->setNormal(n), r, 210, "the normal");
  m_cx.Check(pline->setElevation(elevation), r, 30, "the elevation");
  if (r.Find(39)) m_cx.Check(pline->setThickness(r.Real(39)), r, 39, "the thickness");
  if (r.Find(40)) m_cx.Check(pline->setDefaultStartWidth(r.Real(40)), r, 40, "the width");
  if (r.Find(41)) m_cx.Check(pline->setDefaultEndWidth(r.Real(41)), r, 41, "the width");
  int64_t curve = r.Int(75);
  pline->setPolyType(flags & 4 ? (curve == 5 ? ZcDb::k2dQuadSplinePoly : ZcDb::k2dCubicSplinePoly)
                               : flags & 2 ? ZcDb::k2dFitCurvePoly : ZcDb::k2dSimplePoly);
  if (flags & 1) pline->makeClosed();
  Properties(pline.get(), r);
  m_tables.XData(pline.get(), r);
  ZcDbEntity* added = Append(block, EntityPtr(pline.release()), r);
  auto* owner = static_cast<ZcDb2dPolyline*>(added);
  CloseOnExit closeOwner{owner};
  Record v;
  for (;;) {
    m_cx.ReadRecord(v);
    if (v.type == "SEQEND") return Seqend(v, owner);
    if (v.type != "VERTEX") Fail(v.line, "VERTEX or SEQEND expected after a POLYLINE");
    if (v.Bits(70, 16) & 16) {  // a spline's frame: the host draws the fitted vertices
      m_cx.Note("the frame points of spline-fit polylines are not kept");
      continue;
    }
    m_cx.asRead = AsRead();
    auto vertex = Make<ZcDb2dVertex>();
    m_cx.Check(vertex->setPosition(Ocs(v, 10, n, elevation)), v, 10, "the position");
    if (v.Find(42)) m_cx.Check(vertex->setBulge(v.Real(42)), v, 42, "the bulge");
    if (v.Find(40)) m_cx.Check(vertex->setStartWidth(v.Real(40)), v, 40, "the width");
    if (v.Find(41)) m_cx.Check(vertex->setEndWidth(v.Real(41)), v, 41, "the width");
    Properties(vertex.get(), v);
    m_tables.XData(vertex.get(), v);
    Follower(std::move(vertex), v, "the vertex", [&](ZcDb2dVertex* e) { return owner->appendVertex(e); });
  }
}

void EntitiesReader::TextFields(ZcDbText* t, const Record& r, int verticalCode) {
  ZcGeVector3d n = NormalKept(r);
  m_cx.Check(t->setNormal(n), r, 210, "the normal");
  m_cx.Check(t->setPosition(Ocs(r, 10, n)), r, 10, "the position");
  m_cx.Check(t->setAlignmentPoint(r.Find(11) ? Ocs(r, 11, n) : t->position()), r, 11, "the alignment point");
  if (r.Find(40)) m_cx.Check(t->setHeight(r.Real(40)), r, 40, "the height");
  const std::string text = m_cx.Text(r, 1);
  m_cx.Check(t->setTextString(text.c_str()), r, 1, "the text");
  if (m_cx.HoldsNul(text)) DbInternals::SetTextAsRead(t, text);
  if (r.Find(50)) m_cx.Check(t->setRotation(Radians(r.Real(50))), r, 50, "the rotation");
  if (r.Find(41)) m_cx.Check(t->setWidthFactor(r.Real(41)), r, 41, "the width factor");
  if (r.Find(51)) m_cx.Check(t->setOblique(Radians(r.Real(51))), r, 51, "the oblique angle");
  if (r.Find(39)) m_cx.Check(t->setThickness(r.Real(39)), r, 39, "the thickness");
  std::string style = r.Find(7) ? m_cx.Text(r, 7) : std::string("Standard");
  m_cx.Check(t->setTextStyle(m_tables.EnsureStyle(style, r.LineOf(7))), r, 7, "the text style");
  t->setHorizontalMode(static_cast<ZcDb::TextHorzMode>(InRange(r, 72, 0, 0, 5)));
  t->setVerticalMode(static_cast<ZcDb::TextVertMode>(InRange(r, verticalCode, 0, 0, 3)));
}

EntityPtr EntitiesReader::TextEntity(const Record& r) {
  auto text = Make<ZcDbText>();
  TextFields(text.get(), r, 73);
  return EntityPtr(text.release());
}

EntityPtr EntitiesReader::AttributeDefinition(const Record& r) {
  auto def = Make<ZcDbAttributeDefinition>();
  TextFields(def.get(), r, 74);
  m_cx.Check(def->setTag(m_cx.Text(r, 2).c_str()), r, 2, "the tag");
  def->setPrompt(m_cx.Text(r, 3).c_str());
  int64_t flags = r.Bits(70, 1 | 2 | 4 | 8);
  def->setInvisible(flags & 1);
  def->setConstant(flags & 2);
  def->setVerifiable(flags & 4);
  def->setPreset(flags & 8);
  def->setFieldLength(static_cast<int16_t>(InRange(r, 73, 0, 0, 32767)));
  return EntityPtr(def.release());
}

EntityPtr EntitiesReader::Attribute(const Record& r) {
  auto attribute = Make<ZcDbAttribute>();
  std::string tag = m_cx.Text(r, 2);
  int64_t flags = r.Bits(70, 1 | 2);
  if (flags & 2) {  // constant: only a definition hands that on
    ZcDbAttributeDefinition def;
    def.setConstant(true);
    attribute->setAttributeFromBlock(&def, ZcGeMatrix3d());
  }
  TextFields(attribute.get(), r, 74);
  m_cx.Check(attribute->setTag(tag.c_str()), r, 2, "the tag");
  attribute->setInvisible(flags & 1);
  attribute->setFieldLength(static_cast<int16_t>(InRange(r, 73, 0, 0, 32767)));
  return EntityPtr(attribute.release());
}

void EntitiesReader::Insert(const Record& r, ZcDbObjectId block) {
  const Group* follows = r.Find(66);  // whether attributes follow: the writer's to tell
  bool followed = follows != nullptr && follows->integer == 1;
  std::string name = m_cx.Text(r, 2);
  if (name.empty()) Fail(r.LineOf(2), std::string(r.type) + " without a block name");
  std::unique_ptr<ZcDbBlockReference, DestroyEntity> ref;
  int64_t columns = 1, rows = 1;
  if (r.type == "INSERT") {
    columns = InRange(r, 70, 1, INT32_MIN, INT32_MAX);
    rows = InRange(r, 71, 1, INT32_MIN, INT32_MAX);
    if (columns < 1 || rows < 1) {
      m_cx.Note("multiple inserts of a row or column count below 1 were read with 1 row or column there");
      columns = std::max<int64_t>(1, columns);
      rows = std::max<int64_t>(1, rows);
    }
  }
  if (r.type == "ACAD_TABLE") {
    ref.reset(Make<ZcDbTable>().release());
  } else if (columns > 1 || rows > 1) {
    auto multiple = Make<ZcDbMInsertBlock>();
    multiple->setColumns(static_cast<int32_t>(columns));
    multiple->setRows(static_cast<int32_t>(rows));
    m_cx.Check(multiple->setColumnSpacing(r.Real(44)), r, 44, "the column spacing");
    m_cx.Check(multiple->setRowSpacing(r.Real(45)), r, 45, "the row spacing");
    ref.reset(multiple.release());
  } else {
    ref = Make<ZcDbBlockReference>();
  }
  ZcGeVector3d n = NormalKept(r);
  m_cx.Check(ref->setNormal(n), r, 210, "the normal");
  m_cx.Check(ref->setPosition(Ocs(r, 10, n)), r, 10, "the insertion point");
  ZcGeScale3d scaled(r.Real(41, 1.0), r.Real(42, 1.0), r.Real(43, 1.0));
  if (scaled.sz == 0.0 && scaled.sx != 0.0 && scaled.sy != 0.0) {
    // A flat reference (other programs write one of a block in one plane):
    // a Z scale of 1 draws the same where the block is flat, and the file's
    // 0 is written again.
    m_cx.Note("block references of Z scale 0 were read with Z scale 1");
    scaled.sz = 1.0;
    m_cx.asRead.zeroZScale = true;
  }
  int scale = 41;  // the group a refusal names: the first scale of 0 if there is one
  for (int code : {43, 42, 41})
    if (r.Real(code, 1.0) == 0.0) scale = code;
  m_cx.Check(ref->setScaleFactors(scaled), r, scale, "the scale");
  if (r.Find(50)) m_cx.Check(ref->setRotation(Radians(r.Real(50))), r, 50, "the rotation");
  m_cx.Check(ref->setBlockTableRecord(m_tables.BlockNamed(name, r.LineOf(2))), r, 2, "the block");
  Properties(ref.get(), r);
  m_tables.XData(ref.get(), r);
  ZcDbEntity* added = Append(block, EntityPtr(ref.release()), r);
  if (IsDimensionPicture(name)) {
    m_handles.asReadEntities.push_back(added->objectId());
    m_namedPictures.insert(Utf8Fold(name));
  }
  auto* owner = static_cast<ZcDbBlockReference*>(added);
  CloseOnExit closeOwner{owner};
  if (!followed) return;
  Record a;
  for (;;) {
    m_cx.ReadRecord(a);
    if (a.type == "SEQEND") return Seqend(a, owner);
    if (a.type != "ATTRIB") Fail(a.line, "ATTRIB or SEQEND expected after a block reference");
    m_cx.asRead = AsRead();
    EntityPtr attribute = Attribute(a);
    Properties(attribute.get(), a);
    m_tables.XData(attribute.get(), a);
    Follower(std::move(attribute), a, "the attribute",
             [&](ZcDbEntity* e) { return owner->appendAttribute(static_cast<ZcDbAttribute*>(e)); });
  }
}

EntityPtr EntitiesReader::MText(const Record& r) {
  auto mtext = Make<ZcDbMText>();
  ZcGeVector3d n = NormalKept(r);
  m_cx.Check(mtext->setNormal(n), r, 210, "the normal");
  m_cx.Check(mtext->setLocation(r.Point(10)), r, 10, "the insertion point");
  if (r.Find(40)) m_cx.Check(mtext->setTextHeight(r.Real(40)), r, 40, "the height");
  if (r.Find(41)) m_cx.Check(mtext->setWidth(r.Real(41)), r, 41, "the width");
  mtext->setAttachment(static_cast<ZcDbMText::AttachmentPoint>(InRange(r, 71, 1, 1, 9)));
  // The text comes in pieces (3) before its end (1).
  std::string raw;
  for (const Group& g : r.groups)
    if (g.code == 3 && g.use != Group::kData) raw += g.value, g.use = Group::kHeld;
  if (const Group* end = r.Find(1)) raw += end->value;
  const std::string contents = m_cx.Decode(raw);
  m_cx.Check(mtext->setContents(contents.c_str()), r, 1, "the text");
  if (m_cx.HoldsNul(contents)) DbInternals::SetContentsAsRead(mtext.get(), contents);
  std::string style = r.Find(7) ? m_cx.Text(r, 7) : std::string("Standard");
  m_cx.Check(mtext->setTextStyle(m_tables.EnsureStyle(style, r.LineOf(7))), r, 7, "the text style");
  // The angle (50) is written again as read while the text is unchanged;
  // the writer writes the direction.
  r.Restated(50);
  double rotation = r.Peek(50) != nullptr ? Radians(r.Peek(50)->real) : 0.0;
  if (r.Find(11)) {  // the direction of the text in the world, which wins over the angle
    ZcGePoint3d d = r.Point(11);
    rotation = dxf::RotationOfDirection(n, ZcGeVector3d(d.x, d.y, d.z));
    m_cx.asRead.values.push_back(d);
  }
  m_cx.Check(mtext->setRotation(rotation), r, 50, "the rotation");
  // The extents the text took where it was written: true while it is unchanged.
  r.Restated(42);
  r.Restated(43);
  return EntityPtr(mtext.release());
}

// Walks a record's groups in the order their counts and codes prescribe.
class Cursor {
 public:
  Cursor(const Record& r, size_t at) : m_r(r), m_i(at) { Pass(); }
  bool At(int code) const { return m_i < m_r.groups.size() && m_r.groups[m_i].code == code; }
  // The next group, whatever its code; null at the end or at extended data.
  const Group* Take() {
    if (m_i >= m_r.groups.size() || m_r.groups[m_i].Extended()) return nullptr;
    m_r.groups[m_i].use = Group::kHeld;
    const Group* g = &m_r.groups[m_i++];
    Pass();
    return g;
  }
  const Group& Expect(int code) {
    if (!At(code))
      Fail(m_i < m_r.groups.size() ? m_r.groups[m_i].line : m_r.line,
           std::string(m_r.type) + ": group " + std::to_string(code) + " expected");
    m_r.groups[m_i].use = Group::kHeld;
    const Group& g = m_r.groups[m_i++];
    Pass();
    return g;
  }
  double Real(int code) { return Expect(code).real; }
  ZcGePoint2d Point(int code) {
    double x = Real(code);
    return ZcGePoint2d(x, Real(code + 10));
  }
  // A count of what follows; the file holds what it counts or is refused.
  int64_t Count(int code) {
    const Group& g = Expect(code);
    if (g.integer < 0) Fail(g.line, std::string(m_r.type) + ": a negative count");
    return g.integer;
  }

 private:
  // (Another application's data stands apart from what the record counts.)
  void Pass() {
    while (m_i < m_r.groups.size() && m_r.groups[m_i].use == Group::kData) ++m_i;
  }
  const Record& m_r;
  size_t m_i;
};

// A hatch loop as vertices with bulges.
struct LoopPath {
  std::vector<ZcGePoint2d> vertices;
  std::vector<double> bulges;
  void Add(const ZcGePoint2d& p, double bulge) {
    vertices.push_back(p);
    bulges.push_back(bulge);
  }
};

// An arc edge from its DXF form: clockwise arcs keep their angles mirrored.
void AddArcEdge(LoopPath& path, const ZcGePoint2d& c, double radius, double a0, double a1, bool ccw) {
  double start = ccw ? a0 : -a0, end = ccw ? a1 : -a1;
  double sweep = ccw ? NormalizeAngle(end - start) : NormalizeAngle(start - end);
  if (sweep == 0.0) sweep = 2.0 * kPi;
  double sign = ccw ? 1.0 : -1.0;
  auto at = [&](double t) { return ZcGePoint2d(c.x + radius * std::cos(t), c.y + radius * std::sin(t)); };
  if (sweep > 2.0 * kPi - 1e-9) {  // a whole circle: two halves, as a bulge cannot turn all round
    path.Add(at(start), sign);
    path.Add(at(start + sign * kPi), sign);
  } else {
    path.Add(at(start), sign * std::tan(sweep / 4.0));
  }
}

EntityPtr EntitiesReader::Hatch(const Record& r) {
  auto hatch = Make<ZcDbHatch>();
  size_t at = 0;
  while (at < r.groups.size() && (r.groups[at].code != 91 || r.groups[at].use == Group::kData)) ++at;
  Cursor c(r, at);
  int64_t loops = r.Find(91) ? c.Count(91) : 0;
  for (int64_t l = 0; l < loops; ++l) {
    int64_t flags = c.Expect(92).integer;
    LoopPath path;
    if (flags & ZcDbHatch::kPolyline) {
      bool bulged = c.Expect(72).integer != 0;
      c.Expect(73);
      for (int64_t n = c.Count(93), k = 0; k < n; ++k) {
        ZcGePoint2d p = c.Point(10);
        path.Add(p, bulged && c.At(42) ? c.Real(42) : 0.0);
      }
    } else {
      for (int64_t n = c.Count(93), k = 0; k < n; ++k) {
        const Group& type = c.Expect(72);
        if (type.integer == 1) {
          path.Add(c.Point(10), 0.0);
          c.Point(11);
        } else if (type.integer == 2) {
          ZcGePoint2d center = c.Point(10);
          double radius = c.Real(40), a0 = c.Real(50), a1 = c.Real(51);
          AddArcEdge(path, center, radius, Radians(a0), Radians(a1), c.Expect(73).integer != 0);
        } else if (type.integer == 3) {  // an elliptic arc, as short lines
          ZcGePoint2d center = c.Point(10), major = c.Point(11);
          double ratio = c.Real(40), a0 = Radians(c.Real(50)), a1 = Radians(c.Real(51));
          bool ccw = c.Expect(73).integer != 0;
          double start = ccw ? a0 : -a0, sweep = ccw ? NormalizeAngle(a1 - a0) : -NormalizeAngle(a0 - a1);
          if (sweep == 0.0) sweep = 2.0 * kPi;
          int steps = 32;
          for (int s = 0; s < steps; ++s) {
            double t = start + sweep * s / steps;
            path.Add(ZcGePoint2d(center.x + major.x * std::cos(t) - ratio * major.y * std::sin(t),
                                 center.y + major.y * std::cos(t) + ratio * major.x * std::sin(t)),
                     0.0);
          }
        } else if (type.integer == 4) {  // a spline, through its control points
          m_cx.Note("spline edges of hatches are drawn through their control points", false);
          c.Expect(94);
          bool rational = c.Expect(73).integer != 0;
          c.Expect(74);
          int64_t knots = c.Count(95), points = c.Count(96);
          for (int64_t k2 = 0; k2 < knots; ++k2) c.Expect(40);
          for (int64_t k2 = 0; k2 < points; ++k2) {
            path.Add(c.Point(10), 0.0);
            if (rational && c.At(42)) c.Expect(42);
          }
          if (c.At(97))
            for (int64_t fit = c.Count(97), k2 = 0; k2 < fit; ++k2) c.Point(11);
          if (c.At(12)) c.Point(12);
          if (c.At(13)) c.Point(13);
        } else {
          Fail(type.line, "HATCH: edge type " + std::to_string(type.integer) + " is not known");
        }
      }
    }
    if (c.At(97))
      for (int64_t n = c.Count(97), k = 0; k < n; ++k) c.Expect(330);
    ZcGePoint2dArray vertices;
    ZcGeDoubleArray bulges;
    for (const ZcGePoint2d& p : path.vertices) vertices.append(p);
    bool bulged = false;
    for (double b : path.bulges) bulged = bulged || b != 0.0;
    if (bulged)
      for (double b : path.bulges) bulges.append(b);
    m_cx.Check(hatch->appendLoop(static_cast<int>(flags & ~ZcDbHatch::kPolyline), vertices, bulges), r.LineOf(92), r,
          "a boundary loop");
  }
  // The solid flag and the pattern's lines restate the pattern the writer
  // writes from its name.
  r.Find(70);
  if (const Group* lines = r.Find(78)) {
    for (size_t i = static_cast<size_t>(lines - r.groups.data()) + 1; i < r.groups.size(); ++i) {
      int code = r.groups[i].code;
      if (code != 53 && code != 43 && code != 44 && code != 45 && code != 46 && code != 79 && code != 49) break;
      r.groups[i].use = Group::kHeld;
    }
  }
  auto type = static_cast<ZcDbHatch::HatchPatternType>(InRange(r, 76, 1, 0, 2));
  Zcad::ErrorStatus es = hatch->setPattern(type, m_cx.Text(r, 2).c_str());
  if (es != Zcad::eUnknownHatchPattern) m_cx.Check(es, r, 2, "the pattern");
  if (r.Find(41))
    m_cx.Check(type == ZcDbHatch::kUserDefined ? hatch->setPatternSpace(r.Real(41)) : hatch->setPatternScale(r.Real(41)),
          r, 41, "the pattern scale");
  if (r.Find(52)) m_cx.Check(hatch->setPatternAngle(Radians(r.Real(52))), r, 52, "the pattern angle");
  hatch->setPatternDouble(r.Int(77) != 0);
  hatch->setHatchStyle(static_cast<ZcDbHatch::HatchStyle>(InRange(r, 75, 0, 0, 2)));
  hatch->setAssociative(r.Int(71) != 0);
  m_cx.Check(hatch->setNormal(NormalKept(r)), r, 210, "the normal");
  m_cx.Check(hatch->setElevation(r.Point(10).z), r, 30, "the elevation");
  return EntityPtr(hatch.release());
}

EntityPtr EntitiesReader::Dimension(const Record& r) {
  int64_t type = r.Bits(70, 7);
  ZcGeVector3d n = NormalKept(r);
  std::unique_ptr<ZcDbDimension, DestroyEntity> dim;
  if (type == 0) {
    auto d = Make<ZcDbRotatedDimension>();
    m_cx.Check(d->setXLine1Point(r.Point(13)), r, 13, "the first point");
    m_cx.Check(d->setXLine2Point(r.Point(14)), r, 14, "the second point");
    m_cx.Check(d->setDimLinePoint(r.Point(10)), r, 10, "the dimension line point");
    m_cx.Check(d->setRotation(Radians(r.Real(50))), r, 50, "the rotation");
    m_cx.Check(d->setOblique(Radians(r.Real(52))), r, 52, "the oblique angle");
    dim.reset(d.release());
  } else if (type == 1) {
    auto d = Make<ZcDbAlignedDimension>();
    m_cx.Check(d->setXLine1Point(r.Point(13)), r, 13, "the first point");
    m_cx.Check(d->setXLine2Point(r.Point(14)), r, 14, "the second point");
    m_cx.Check(d->setDimLinePoint(r.Point(10)), r, 10, "the dimension line point");
    m_cx.Check(d->setOblique(Radians(r.Real(52))), r, 52, "the oblique angle");
    dim.reset(d.release());
  } else if (type == 2 || type == 5) {
    auto d = Make<ZcDb3PointAngularDimension>();
    ZcGePoint3d center = r.Point(15), x1 = r.Point(13), x2 = r.Point(14), arc = r.Point(10);
    if (type == 2) {
      // Between two lines (13-14 and 15-10): their crossing is the centre, and
      // each line's end away from it gives the side of the angle.
      ZcGePoint3d a = r.Point(13), b = r.Point(14), p = r.Point(15), q = r.Point(10);
      ZcGeVector3d u = b - a, v = q - p;
      double den = u.x * v.y - u.y * v.x;
      if (std::fabs(den) < 1e-12 * (u.length() * v.length() + 1e-300)) return nullptr;  // between parallel lines
      double t = ((p.x - a.x) * v.y - (p.y - a.y) * v.x) / den;
      center = a + u * t;
      x1 = center.distanceTo(a) > center.distanceTo(b) ? a : b;
      x2 = center.distanceTo(p) > center.distanceTo(q) ? p : q;
      arc = FromOcs(n, r.Point(16));
    }
    m_cx.Check(d->setCenterPoint(center), r, 15, "the centre");
    m_cx.Check(d->setXLine1Point(x1), r, 13, "the first point");
    m_cx.Check(d->setXLine2Point(x2), r, 14, "the second point");
    m_cx.Check(d->setArcPoint(arc), r, 10, "the arc point");
    dim.reset(d.release());
  } else {
    return nullptr;  // diameter, radius and ordinate dimensions
  }
  m_cx.Check(dim->setNormal(n), r, 210, "the normal");
  m_cx.Check(dim->setTextPosition(Ocs(r, 11, n)), r, 11, "the text position");
  m_cx.Check(dim->setDimensionText(m_cx.Text(r, 1).c_str()), r, 1, "the text");
  m_cx.Check(dim->setHorizontalRotation(Radians(r.Real(51))), r, 51, "the horizontal direction");
  // Its style override, which the values of its style take once the file
  // is read (DimensionStyles: the styles may come after it).
  m_override = dxf::DimensionOverride();
  m_tables.XData(dim.get(), r, &m_override);
  // Its picture (group 2 of its AcDbDimension data), drawn in its style, is
  // saved again while the dimension is unchanged; the writer draws one anew
  // for a dimension the run changed.
  if (size_t at = dxf::DimensionPictureName(r.groups, true).at; at != SIZE_MAX && r.groups[at].use == Group::kUnread)
    r.groups[at].use = Group::kRestated;
  NamePicture(r.groups, true);
  return EntityPtr(dim.release());
}

void EntitiesReader::DimensionStyles() {
  ZcDbDatabase* db = m_cx.db.get();
  std::unordered_map<const ZcDbKeptObject*, DimensionValues> styles;
  for (auto& [id, override] : m_dimensions) {
    ZcDbDimension* dimension = nullptr;
    if (zcdbOpenObject(dimension, id, ZcDb::kForWrite) != Zcad::eOk) continue;
    CloseOnExit close{dimension};
    const ZcDbKeptObject* style =
        dxf::DimensionStyleNamed(db, dxf::DimensionStyleName(DbInternals::KeptGroupsOf(dimension)));
    DimensionValues values;
    if (style == nullptr) {
      m_cx.Note("dimensions that name a dimension style the drawing does not define are drawn in the host's style");
    } else if (auto known = styles.find(style); known != styles.end()) {
      values = known->second;
    } else {
      bool unread = false;
      values = styles.emplace(style, dxf::StyleValuesOf(style->groups(), &unread)).first->second;
      if (unread)
        m_cx.Note("dimension style values that are no value of their kind are drawn as the host's and kept as read");
    }
    override.ApplyTo(values);
    // Other programs take a scale of 0 from a sheet's viewport, and apply a
    // factor below 0 on sheets only: drawn at 1, kept as read.
    if (!(values.dimscale > 0.0)) m_cx.Note("dimension scales of 0 or below are drawn at 1 and kept as read");
    if (!(values.dimlfac > 0.0)) m_cx.Note("dimension linear factors of 0 or below are drawn as 1 and kept as read");
    // A text of no height is none: no program draws it, and the host's
    // reader refuses a TEXT of it in the dimension's picture.
    const double height = std::fabs(values.dimtxt) * (values.dimscale > 0.0 ? values.dimscale : 1.0);
    if (!(height > 0.0 && std::isfinite(height)))
      m_cx.Note("dimension texts of no height (DIMTXT 0, or out of the number range at their scale) are drawn at the "
                "host's height (2.5 at their scale) and kept as read");
    dimension->setStyleValues(values);
  }
  m_dimensions.clear();
}

// ---------------------------------------------------------------- custom entities and proxies

const ZcRxClass* EntitiesReader::CustomClass(std::string_view dxfName) {
  auto cached = m_customClasses.find(dxfName);
  if (cached != m_customClasses.end()) return cached->second;
  auto fits = [&](const ZcRxClass* cls) {
    return cls != nullptr && !cls->isBuiltIn() && cls->constructor() != nullptr &&
           cls->isDerivedFrom(ZcDbEntity::desc()) && SameName(cls->dxfName(), dxfName);
  };
  const ZcRxClass* found = nullptr;
  auto info = m_cx.classes.find(dxfName);
  if (info != m_cx.classes.end())
    found = ZcRxClass::cast(zcrxClassDictionary()->at(info->second.className.c_str()));
  if (!fits(found)) {
    found = nullptr;
    for (const auto& entry : zcrxClassDictionary()->entries())
      if (fits(ZcRxClass::cast(entry.second))) {
        found = ZcRxClass::cast(entry.second);
        break;
      }
  }
  m_customClasses.emplace(std::string(dxfName), found);
  return found;
}

// The groups of a record as DXF filer groups (points joined), for an
// entity's own DXF reader; the entity's handle and owner stay out.
std::vector<DxfGroup> EntitiesReader::DxfGroups(const Record& r, size_t from) const {
  std::vector<DxfGroup> groups;
  bool owner = true;
  for (size_t i = from; i < r.groups.size(); ++i) {
    const Group& g = r.groups[i];
    if (g.code == 100) owner = false;
    if (g.code == 5 || g.code == 102 || (owner && g.code == 330) || g.use == Group::kData) continue;
    DxfGroup d;
    d.code = g.code;
    switch (DxfKindOfGroupCode(g.code)) {
      case DxfValueKind::kPoint:
        d.real[0] = g.real;
        for (int k = 1; k <= 2 && i + 1 < r.groups.size() && r.groups[i + 1].code == g.code + 10 * k; ++k)
          d.real[k] = r.groups[++i].real;
        break;
      case DxfValueKind::kReal: d.real[0] = g.real; break;
      case DxfValueKind::kString: d.text = m_cx.Text(g); break;
      case DxfValueKind::kHandle:
      case DxfValueKind::kBinary: d.text = std::string(g.value); break;
      default: d.integer = g.integer; break;
    }
    groups.push_back(std::move(d));
  }
  return groups;
}

std::string EntitiesReader::ProxyGraphics(const Record& r, std::vector<std::string>& layers,
                                          std::vector<std::string>& linetypes) {
  size_t i = 0;
  for (; i < r.groups.size(); ++i) {
    const Group& g = r.groups[i];
    if (g.code == 100 && Trim(g.value) != "AcDbEntity") return std::string();
    if (g.code == 92 && g.use != Group::kData) break;
  }
  if (i == r.groups.size()) return std::string();
  const Group& count = r.groups[i];
  count.use = Group::kHeld;  // written with the graphics the entity has when saved
  std::string data;
  std::vector<std::pair<size_t, size_t>> chunks;  // where each 310 group starts in the data, and its line
  for (++i; i < r.groups.size() && r.groups[i].code == 310; ++i) {
    chunks.emplace_back(data.size(), r.groups[i].line);
    AppendBytes(data, r.groups[i].value);
    r.groups[i].use = Group::kHeld;
  }
  if (count.integer != static_cast<int64_t>(data.size()))
    Fail(count.line, std::string(r.type) + ": group 92 counts " + std::to_string(count.integer) +
                         " bytes of graphics, the 310 groups after it hold " + std::to_string(data.size()));
  if (data.empty()) return data;
  // The numbers become places in the entity's own lists of names.
  std::map<std::pair<uint32_t, uint32_t>, uint32_t> local;
  size_t badOffset = 0;
  std::string why;
  bool ok = proxy::Check(
      data,
      [&](uint32_t command, uint32_t number) {
        bool layer = command == proxy::kLayer;
        auto [it, added] = local.emplace(std::make_pair(command, number), 0);
        if (added) {
          const std::vector<std::string>& table = layer ? m_tables.fileLayers : m_tables.fileLinetypes;
          std::vector<std::string>& names = layer ? layers : linetypes;
          it->second = static_cast<uint32_t>(names.size());
          names.push_back(number < table.size() ? table[number] : std::string());  // none: the trait stays
        }
        return it->second;
      },
      badOffset, why);
  if (!ok) {
    size_t line = chunks.front().second;
    for (const auto& [start, chunkLine] : chunks)
      if (start <= badOffset) line = chunkLine;
    Fail(line, std::string(r.type) + ": " + why);
  }
  return data;
}

void EntitiesReader::Custom(const Record& r, const ZcRxClass* cls, ZcDbObjectId block) {
  {
    // The class draws itself: stored graphics are checked only.
    std::vector<std::string> layers, linetypes;
    ProxyGraphics(r, layers, linetypes);
  }
  ZcRxObject* made = cls->create();
  EntityPtr entity(ZcDbEntity::cast(made));
  if (entity == nullptr) {
    cls->destroy(made);
    Fail(r.line, std::string(cls->name()) + " makes no entity");
  }
  size_t marker = 0;
  while (marker < r.groups.size() && !(r.groups[marker].code == 100 && Trim(r.groups[marker].value) == kFiledItemsMarker))
    ++marker;
  if (marker == r.groups.size()) {
    // Written by a program that knows only the class's DXF form: the class
    // reads what it reads of it, and writes it all.
    Properties(entity.get(), r, true);
    for (const Group& g : r.groups)
      if (g.code != 102 && g.use == Group::kUnread) g.use = Group::kHeld;
    DxfGroupFiler filer(m_cx.db.get());
    filer.setGroups(DxfGroups(r, 0));
    Zcad::ErrorStatus es = Zcad::eOk;
    std::string failure;
    if (!dxf::GuardedCall(failure, [&] { es = entity->dxfInFields(&filer); })) Fail(r.line, std::string(r.type) + ": " + failure);
    m_cx.Check(es, r.line, r, "the entity's DXF data");
    m_tables.XData(entity.get(), r);
    Append(block, std::move(entity), r)->close();
    return;
  }
  // The filed items, checked against their count; the common data before
  // them and the class's DXF form are the class's to write again.
  PendingCustom pending;
  Properties(entity.get(), r, true, &pending.color);
  r.Find(67);
  bool own = false;
  for (size_t i = 0; i < marker; ++i) {
    own = own || (r.groups[i].code == 100 && Trim(r.groups[i].value) != "AcDbEntity");
    if (own) r.groups[i].use = Group::kHeld;
  }
  r.groups[marker].use = Group::kHeld;
  pending.line = r.line;
  Cursor c(r, marker + 1);
  const Group& countGroup = c.Expect(90);
  if (countGroup.integer < 0) Fail(countGroup.line, std::string(r.type) + ": a negative count");
  auto add = [&](FilerItemType type) -> FilerItem& {
    pending.items.emplace_back();
    pending.items.back().type = type;
    return pending.items.back();
  };
  auto integer = [&](const Group& g, FilerItemType type, int64_t low, int64_t high) {
    if (g.integer < low || g.integer > high)
      Fail(g.line, std::string(r.type) + ": " + std::to_string(g.integer) + " is out of range for a " +
                       FilerItemTypeName(type));
    add(type).integer = g.integer;
  };
  auto real = [&](const Group& g, FilerItemType type, int n) {
    FilerItem& item = add(type);
    item.real[0] = g.real;
    for (int k = 1; k < n; ++k) item.real[k] = c.Real(g.code + 10 * k);
  };
  std::string text;
  while (const Group* next = c.Take()) {
    const Group& g = *next;
    switch (g.code) {
      case 290: integer(g, FilerItemType::kBool, 0, 1); break;
      case 70: integer(g, FilerItemType::kInt16, INT16_MIN, INT16_MAX); break;
      case 71: integer(g, FilerItemType::kUInt16, 0, UINT16_MAX); break;
      case 91: integer(g, FilerItemType::kInt32, INT32_MIN, INT32_MAX); break;
      case 92: integer(g, FilerItemType::kUInt32, 0, UINT32_MAX); break;
      case 40: real(g, FilerItemType::kDouble, 1); break;
      case 11: real(g, FilerItemType::kPoint2d, 2); break;
      case 10: real(g, FilerItemType::kPoint3d, 3); break;
      case 12: real(g, FilerItemType::kVector3d, 3); break;
      case 13: real(g, FilerItemType::kScale3d, 3); break;
      case 3:
        text += g.value;
        if (!c.At(3) && !c.At(1)) Fail(g.line, std::string(r.type) + ": a text piece without its end");
        break;
      case 1:
        text += g.value;
        add(FilerItemType::kString).text = m_cx.Decode(text);
        text.clear();
        break;
      case 94: {
        if (g.integer < 0) Fail(g.line, std::string(r.type) + ": a negative count");
        std::string bytes;
        while (static_cast<int64_t>(bytes.size()) < g.integer) {
          const Group& chunk = c.Expect(310);
          if (bytes.size() + chunk.value.size() / 2 > static_cast<size_t>(g.integer))
            Fail(chunk.line, std::string(r.type) + ": more bytes than group 94 counts");
          AppendBytes(bytes, chunk.value);
        }
        add(FilerItemType::kBytes).text = std::move(bytes);
        break;
      }
      case 360:
      case 350:
      case 340:
      case 330: {
        pending.idHandles.push_back(pending.items.size());
        add(g.code == 360   ? FilerItemType::kHardOwnershipId
            : g.code == 350 ? FilerItemType::kSoftOwnershipId
            : g.code == 340 ? FilerItemType::kHardPointerId
                            : FilerItemType::kSoftPointerId)
            .handle = ZcDbHandle(static_cast<uint64_t>(g.integer));
        break;
      }
      default:
        Fail(g.line, std::string(r.type) + ": group code " + std::to_string(g.code) +
                         " has no place among the filed items");
    }
  }
  if (countGroup.integer != static_cast<int64_t>(pending.items.size()))
    Fail(countGroup.line, std::string(r.type) + ": group 90 counts " + std::to_string(countGroup.integer) +
                              " filed items, the entity has " + std::to_string(pending.items.size()));
  ZcDbEntity* added = Append(block, std::move(entity), r);
  pending.id = added->objectId();
  added->close();
  m_customs.push_back(std::move(pending));
}

// Kinds of entities the host keeps as read whose groups give the common
// codes no meaning of their own: those are read wherever they stand, as for
// the kinds the host models (LibreCAD writes them after the subclass marker).
using dxf::IsStandardKind;

// What a note calls the entities of a record kept as read.
std::string KeptKind(const Record& r) {
  if (r.type == "DIMENSION") {
    static const char* const kTypes[] = {"rotated", "aligned", "angular", "diameter",
                                         "radius",  "angular", "ordinate", "other"};
    int64_t type = r.Peek(70) != nullptr ? r.Peek(70)->integer & 7 : 0;
    return type == 2 ? "angular dimensions between parallel lines" : std::string(kTypes[type]) + " dimensions";
  }
  if (r.type == "POLYLINE") {
    int64_t flags = r.Peek(70) != nullptr ? r.Peek(70)->integer : 0;
    return flags & 64 ? "polyface meshes" : flags & 16 ? "polygon meshes" : "3D polylines";
  }
  return KindForNote(r.type) + " entities";
}

// Whether a kind's name can be written again as read: a line of the file
// holds no control character that a reader would take for a line's end or
// drop.
bool WritableKind(std::string_view kind) {
  for (char c : kind)
    if (static_cast<unsigned char>(c) < 0x20 || c == 0x7F) return false;
  return true;
}

void EntitiesReader::Seqend(const Record& s, const ZcDbEntity* owner) {
  if (const Group* handle = s.Find(5); handle != nullptr && handle->integer > 0)
    DbInternals::KeptOf(m_cx.db.get()).seqendHandles[owner->objectId().slot()] = static_cast<uint64_t>(handle->integer);
  s.Owner();
  // Its layer is its entity's unless the file said another, which is kept.
  if (const Group* layer = s.Peek(8)) {
    std::string name = m_cx.Text(*layer);
    if (SameName(name, owner->layer().kszPtr())) s.Find(8);
    else if (!name.empty()) m_tables.EnsureLayer(name, layer->line);
  }
  // (Its extended data is kept with its groups: the applications it names are the drawing's.)
  for (const Group& g : s.groups)
    if (g.code == 1001 && !m_cx.Text(g).empty()) m_tables.EnsureRegApp(m_cx.Text(g), g.line);
  if (KeptGroups kept = m_cx.Kept(s, std::string_view(), true); !kept.empty())
    DbInternals::KeptOf(m_cx.db.get()).seqends[owner->objectId().slot()] = std::move(kept);
  if (s.otherForm != 0)
    if (RecordText text = m_cx.RecordAsRead(s, true); !text.empty())
      DbInternals::KeptOf(m_cx.db.get()).seqendTexts[owner->objectId().slot()] = std::move(text);
}

void EntitiesReader::Kept(const Record& r, ZcDbObjectId block) {
  // Followers as the groups kept with the entity tell them: a 66 after the
  // first extended data group is not kept, so a save would not tell them.
  const Group* follows = nullptr;
  for (const Group& g : r.groups) {
    if (g.Extended()) break;
    if (g.code == 66 && g.use != Group::kData) {
      follows = &g;
      break;
    }
  }
  bool followed = r.type == "POLYLINE" || (follows != nullptr && follows->integer == 1);
  if (!WritableKind(r.type)) {
    m_cx.Note(KeptKind(r) + " are left out: the name of their kind holds control characters");
    Record f;
    while (followed) {
      m_cx.ReadRecord(f);
      if (f.type == "ENDSEC" || f.type == "ENDBLK") Fail(f.line, "SEQEND expected");
      followed = f.type != "SEQEND";
    }
    return;
  }
  // (A dimension's picture is kept as a whole.)
  if (!m_inPicture) m_cx.Note(KeptKind(r) + " are kept as read: the host does not model them", false);
  m_cx.asRead = AsRead();  // what a builder that gave the record up kept of it
  auto kept = Make<ZcDbKeptEntity>();
  bool standard = IsStandardKind(r.type);
  Properties(kept.get(), r, !standard);
  m_tables.XData(kept.get(), r);
  r.Find(5);
  r.Owner();
  kept->setOriginal(m_cx.Kept(r, r.type, false, 5));
  NamePicture(r.groups, r.type == "DIMENSION");
  ZcDbEntity* added = Append(block, EntityPtr(kept.release()), r);
  m_handles.asReadEntities.push_back(added->objectId());
  auto* owner = static_cast<ZcDbKeptEntity*>(added);
  CloseOnExit closeOwner{owner};
  if (!followed) return;
  bool polyline = r.type == "POLYLINE";
  Record f;
  for (;;) {
    m_cx.ReadRecord(f);
    if (f.type == "SEQEND") return Seqend(f, owner);
    if (polyline ? f.type != "VERTEX" : f.type == "ENDSEC" || f.type == "ENDBLK")
      Fail(f.line, polyline ? "VERTEX or SEQEND expected after a POLYLINE" : "SEQEND expected");
    if (!WritableKind(f.type)) {
      m_cx.Note(KindForNote(f.type) + " entities are left out: the name of their kind holds control characters");
      continue;
    }
    m_cx.asRead = AsRead();
    auto follower = Make<ZcDbKeptEntity>();
    bool standardFollower = IsStandardKind(f.type);
    Properties(follower.get(), f, !standardFollower);
    m_tables.XData(follower.get(), f);
    f.Find(5);
    f.Owner();
    follower->setOriginal(m_cx.Kept(f, f.type, false, 5));
    NamePicture(f.groups, false);
    Follower(std::move(follower), f, "the entity", [&](ZcDbKeptEntity* e) { return owner->appendFollower(e); });
  }
}

void EntitiesReader::Proxy(const Record& r, ZcDbObjectId block) {
  auto proxy = Make<ZcDbProxyEntity>();
  Properties(proxy.get(), r, true);
  m_tables.XData(proxy.get(), r);
  std::vector<std::string> layers, linetypes;
  std::string graphics = ProxyGraphics(r, layers, linetypes);
  // What follows the common data is kept as the file held it.
  r.Find(5);
  r.Owner();
  const ReadContext::ClassInfo& info = m_cx.classes[std::string(r.type)];
  proxy->setOriginal(std::string(r.type).c_str(), info.className.c_str(), info.appName.c_str(), info.proxyFlags,
                     m_cx.Kept(r, r.type, false, 5));
  m_cx.Check(proxy->setGraphics(std::move(graphics), std::move(layers), std::move(linetypes)), r, 92,
             "the proxy graphics");
  m_cx.Note(std::string(r.type) + " entities are kept as they are: their class is not registered");
  NamePicture(r.groups, false);
  ZcDbEntity* added = Append(block, EntityPtr(proxy.release()), r);
  m_handles.asReadEntities.push_back(added->objectId());
  added->close();
}

// ---------------------------------------------------------------- the end

void EntitiesReader::UndefinedBlocks() {
  // A reference to a dimension's picture that the file lacks shows nothing
  // in other programs either: it is left out, not the drawing refused.
  for (auto it = m_tables.undefinedBlocks.begin(); it != m_tables.undefinedBlocks.end();) {
    if (!IsDimensionPicture(it->second.second)) {
      ++it;
      continue;
    }
    ZcDbObjectId picture = RecordId(BlockTableOf(m_cx.db.get()), it->second.second.c_str());
    for (ZcDbObjectId id : m_handles.asReadEntities) {
      auto* reference = ZcDbBlockReference::cast(DbInternals::ObjectOf(id));
      if (reference == nullptr || reference->blockTableRecord() != picture) continue;
      zcdbOpenObject(reference, id, ZcDb::kForWrite);
      reference->erase();
      reference->close();
    }
    DbInternals::SetErased(DbInternals::ObjectOf(picture), true);
    m_cx.Note("block references to dimension pictures the file does not define are left out");
    it = m_tables.undefinedBlocks.erase(it);
  }
  if (!m_tables.undefinedBlocks.empty()) {
    const auto& [line, name] = m_tables.undefinedBlocks.begin()->second;
    Fail(line, "a block reference names " + m_cx.NameForMessage(name) + ", a block the file does not define");
  }
}

// The entity's common groups are its own, as every program reads them: one
// that keeps the entity as a proxy renames its layer or linetype, or
// recolours it, there and not in the copy its filed items hold (nor does a
// plug-in of a run without its class). So the groups stand, and the copy
// follows them at the next save. Its colour's names and kinds the groups
// cannot tell (none, foreground) stay while the groups say what the copy
// would write of its colour.
void EntitiesReader::TakeCommonAsRead(ZcDbEntity* entity, const DbInternals::CommonProperties& asRead,
                                      const ColorGroups& color) {
  DbInternals::CommonProperties common = asRead;
  DxfGroupFiler filed(m_cx.db.get());
  entity->ZcDbEntity::dxfOutFields(&filed);
  ColorGroups written;
  for (const DxfGroup& g : filed.groups()) {
    if (g.code == 62) written.index = g.integer;
    if (g.code == 420) written.rgb = g.integer;
  }
  if (written == color) common.color = entity->color();
  DbInternals::SetCommon(entity, common);
}

void EntitiesReader::ReadFiledItems() {
  // Custom entities read their filed items, ids resolved through the file's handles.
  for (PendingCustom& pending : m_customs) {
    for (size_t index : pending.idHandles) {
      FilerItem& item = pending.items[index];
      item.id = m_handles.ObjectOfFileHandle(item.handle.value());
      item.handle = item.id.handle();
    }
    ZcDbEntity* entity = nullptr;
    zcdbOpenObject(entity, pending.id, ZcDb::kForWrite);
    ItemFiler filer(ZcDb::kFileFiler, m_cx.db.get());
    filer.setItems(std::move(pending.items));
    Zcad::ErrorStatus es = Zcad::eOk;
    std::string failure, what = std::string(entity->isA()->name()) + " " + entity->objectHandle().ascii();
    const DbInternals::CommonProperties asRead = DbInternals::CommonOf(entity);
    bool ran = dxf::GuardedCall(failure, [&] { es = entity->dwgInFields(&filer); });
    if (ran && es == Zcad::eOk) TakeCommonAsRead(entity, asRead, pending.color);
    entity->close();
    if (!ran) Fail(pending.line, what + ": " + failure);
    if (es != Zcad::eOk)
      Fail(pending.line, what + ": the filed items do not fit its class (" + zcadErrorStatusText(es) + ")");
    if (!filer.atEnd())
      Fail(pending.line, what + ": " + std::to_string(filer.items().size() - filer.position()) +
                             " filed items were left over");
  }
}

}  // namespace dxfread
}  // namespace host
}  // namespace kvx
