// The blocks and entities of a drawing file: the standard entities in their
// standard form, custom entities under their DXF names with the items of
// their drawing filer, proxies and the kinds kept as read as they were read,
// and the pictures of dimensions that other programs draw them from.
#include "files/dxfwriter.h"

namespace kvx {
namespace host {
namespace dxfwrite {

void Writer::Blocks() {
  SectionStart("BLOCKS");
  for (ZcDbSymbolTableRecord* r : BlockTableOf(m_db)->records()) {
    if (!Holds(r)) continue;
    auto* block = static_cast<ZcDbBlockTableRecord*>(r);
    HostRead access(block);
    uint64_t handle = block->objectHandle().value();
    bool paper = CString(block->name()).CompareNoCase("*Paper_Space") == 0;
    auto ends = DbInternals::KeptOf(m_db).blocks.find(block->objectId().slot());
    bool kept = ends != DbInternals::KeptOf(m_db).blocks.end();
    auto handles = m_blockHandles.find(block);
    // While the run does not change the block record its BLOCK and ENDBLK
    // are written as read.
    const bool asRead = kept && !block->isModified();
    auto begin = [&](const char* type, const char* subclass, const KeptGroups* groups, uint64_t asRead) {
      Raw(0, type);
      StartKept(groups);
      Hex(5, asRead != 0 ? asRead : NewHandle());
      Owner(handle);
      Marker("AcDbEntity");
      if (paper) Int(67, 1);
      Default(8, "0");
      Marker(subclass);
    };
    const uint64_t beginHandle = handles != m_blockHandles.end() ? handles->second.first : 0;
    const uint64_t endHandle = handles != m_blockHandles.end() ? handles->second.second : 0;
    if (asRead && !ends->second.beginAsRead.empty()) {
      RecordAsRead(ends->second.beginAsRead, beginHandle != 0 ? beginHandle : NewHandle(), handle);
    } else {
      begin("BLOCK", "AcDbBlockBegin", kept ? &ends->second.begin : nullptr, beginHandle);
      Str(2, block->name());
      // Anonymous: a name of "*" but a layout's ("*Paper_Space0" too).
      std::string folded = Utf8Fold(block->name());
      bool anonymous = folded[0] == '*' && folded.rfind("*model_space", 0) != 0 && folded.rfind("*paper_space", 0) != 0;
      Flags(70, (anonymous ? 1 : 0) | (block->hasAttributeDefinitions() ? 2 : 0));
      Point(10, block->origin());
      Str(3, block->name());
      Default(1, "");
      EndKept();
    }
    if (!block->isLayout())
      for (ZcDbEntity* e : block->entities())
        if (!e->isErased()) Entity(e, handle, false), Flush();
    if (asRead && !ends->second.endAsRead.empty()) {
      RecordAsRead(ends->second.endAsRead, endHandle != 0 ? endHandle : NewHandle(), handle);
    } else {
      begin("ENDBLK", "AcDbBlockEnd", kept ? &ends->second.end : nullptr, endHandle);
      EndKept();
    }
  }
  for (const Picture& picture : m_pictures) PictureBlock(picture);
  SectionEnd("BLOCKS");
}

// How many entities a primitive of a dimension's picture is written as.
size_t PictureEntities(const GiPrimitive& p) {
  switch (p.kind) {
    case GiPrimitiveKind::kPolyline:
    case GiPrimitiveKind::kPolygon:
      if (p.kind == GiPrimitiveKind::kPolygon && p.points.size() >= 3 && p.points.size() <= 4) return 1;
      return p.points.size() > 1 ? p.points.size() - 1 : 0;
    case GiPrimitiveKind::kCircle:
    case GiPrimitiveKind::kArc: return 1;
    case GiPrimitiveKind::kText: return p.points.empty() ? 0 : 1;
  }
  return 0;
}

// Whether the reader takes the entity a primitive of a dimension's picture
// is written as: its numbers finite, a text of a height and a width, an arc
// or a circle of a radius. The picture is for other programs: what could
// not be read back is left out of it rather than refuse the drawing.
bool Readable(const GiPrimitive& p) {
  if (!IsFinite(p)) return false;
  switch (p.kind) {
    case GiPrimitiveKind::kText: return p.height > 0.0 && p.widthFactor > 0.0;
    case GiPrimitiveKind::kCircle:
    case GiPrimitiveKind::kArc: return p.radius > 0.0;
    default: return true;
  }
}

// A dimension as the drawing opened from the file will hold it (its angles
// read back from degrees, its normal and text position as written), or null
// when that is the dimension to the last digit: its picture is drawn from
// that, so that a second save draws the same picture.
std::unique_ptr<ZcDbDimension, void (*)(ZcDbDimension*)> DimensionAsRead(const ZcDbDimension* d) {
  auto destroy = [](ZcDbDimension* dimension) { dimension->isA()->destroy(dimension); };
  std::unique_ptr<ZcDbDimension, void (*)(ZcDbDimension*)> none(nullptr, destroy);
  auto* rotated = ZcDbRotatedDimension::cast(d);
  auto* aligned = ZcDbAlignedDimension::cast(d);
  ZcGeVector3d written = UnitNormalToWrite(d, d->normal()), normal = written.normal();
  ZcGePoint3d text = dxf::FromOcs(written, OcsToWrite(d, written, d->textPosition()));
  double horizontal = dxf::AngleAsRead(d->horizontalRotation());
  double rotation = rotated ? dxf::AngleAsRead(rotated->rotation()) : 0.0;
  double oblique = rotated ? rotated->oblique() : aligned ? aligned->oblique() : 0.0;
  bool same = dxf::Same(normal, d->normal()) && dxf::Same(text, d->textPosition()) &&
              dxf::Same(horizontal, d->horizontalRotation()) &&
              (!rotated || dxf::Same(rotation, rotated->rotation())) && dxf::Same(dxf::AngleAsRead(oblique), oblique);
  if (same) return none;
  ZcDbDimension* copy = ZcDbDimension::cast(d->clone());
  if (copy == nullptr) return none;
  std::unique_ptr<ZcDbDimension, void (*)(ZcDbDimension*)> asRead(copy, destroy);
  copy->setNormal(normal);
  copy->setTextPosition(text);
  copy->setHorizontalRotation(horizontal);
  if (auto* r = ZcDbRotatedDimension::cast(copy)) r->setRotation(rotation), r->setOblique(dxf::AngleAsRead(oblique));
  if (auto* a = ZcDbAlignedDimension::cast(copy)) a->setOblique(dxf::AngleAsRead(oblique));
  return asRead;
}

void Writer::Pictures() {
  const DrawingKept& kept = DbInternals::KeptOf(m_db);
  for (const auto& [list, handles] : {std::pair(&kept.records, &m_keptRecords), std::pair(&kept.objects, &m_keptObjects)}) {
    for (ZcDbObjectId id : *list) handles->push_back(id.handle().value());
    std::sort(handles->begin(), handles->end());
  }
  // The last handle of an object the file holds, in the walk that finds the dimensions.
  uint64_t last = 0;
  std::vector<const ZcDbEntity*> dimensions;
  // (And how many objects it holds, and how many SEQENDs it may write: the
  // handles the save gives out, SeedAsRead.)
  Held(
      [&](const ZcDbObject* object) {
        last = std::max(last, object->objectHandle().value());
        ++m_heldCount;
      },
      [&](const ZcDbEntity* e) {
        if (ZcDbDimension::cast(e) != nullptr && e->isA()->isBuiltIn() && !m_keptPictureOf.count(e) &&
            !WritesAsRead(e))
          dimensions.push_back(e);
        bool followed = ZcDb2dPolyline::cast(e) != nullptr;
        if (auto* ref = ZcDbBlockReference::cast(e)) {
          std::unique_ptr<ZcDbObjectIterator> it(ref->attributeIterator());
          it->start();
          followed = !it->done();
        } else if (auto* keptEntity = ZcDbKeptEntity::cast(e)) {
          followed = keptEntity->isFollowed();
        }
        // (A SEQEND keeps the handle the file gave it while no object took it.)
        if (!followed) return;
        ZcDbObjectId taken;
        if (auto seqend = kept.seqendHandles.find(e->objectId().slot());
            seqend != kept.seqendHandles.end() && seqend->second != 0 &&
            m_db->getZcDbObjectId(taken, false, ZcDbHandle(seqend->second)) != Zcad::eOk) {
          m_kept.push_back(seqend->second);
          m_seqendHandles.emplace(e, seqend->second);
        } else {
          ++m_sequences;
        }
      });
  m_next = m_firstNew = last + 1;
  // The records and objects kept as read keep their handles wherever they
  // lie: those the file holds are passed over, so that a drawing opened from
  // the file gives the others the same handles again.
  for (const std::vector<ZcDbObjectId>* list : {&kept.records, &kept.objects})
    for (ZcDbObjectId id : *list)
      if (Holds(DbInternals::ObjectOf(id))) m_kept.push_back(id.handle().value());
  // So are those of the BLOCK and ENDBLK of the blocks written, while no
  // object took them meanwhile.
  for (const auto& [slot, ends] : kept.blocks) {
    if (slot->object == nullptr || !Holds(slot->object)) continue;
    std::pair<uint64_t, uint64_t>& handles = m_blockHandles[slot->object];
    for (auto [from, to] : {std::pair{ends.beginHandle, &handles.first}, std::pair{ends.endHandle, &handles.second}}) {
      ZcDbObjectId id;
      if (from == 0 || m_db->getZcDbObjectId(id, false, ZcDbHandle(from)) == Zcad::eOk) continue;
      *to = from;
      m_kept.push_back(from);
    }
  }
  std::sort(m_kept.begin(), m_kept.end());
  // A drawing whose handles reach far up may run past those a file keeps:
  // then the free handles below them are given out.
  if (last > dxf::kLastKeptHandle / 2) {
    Held([&](const ZcDbObject* object) { m_held.push_back(object->objectHandle().value()); }, nullptr);
    std::sort(m_held.begin(), m_held.end());
  }

  ZcDbBlockTable* blocks = BlockTableOf(m_db);
  int number = 0;
  m_dimensionsAnew = !dimensions.empty();
  for (const ZcDbEntity* e : dimensions) {
    if (!e->isModified())
      Note("dimensions without a picture the drawing holds are saved with one the host draws in its own form");
    else if (const RecordText* read = DbInternals::RecordAsReadOf(e, true);
             read != nullptr && dxf::DimensionPictureName(dxf::GroupsOf(*read, m_fileEncoding), true).at != SIZE_MAX)
      Note("dimensions the run changed are saved with a picture the host draws anew in its own form");
    std::string name;
    do name = "*D" + std::to_string(++number);
    while (!RecordId(blocks, name.c_str()).isNull());
    m_pictureOf[e] = m_pictures.size();
    m_pictures.push_back(Picture{name, NewHandle(), {}, {}});
    Picture& picture = m_pictures.back();
    std::vector<GiPrimitive>& drawn = picture.primitives;
    auto asRead = DimensionAsRead(static_cast<const ZcDbDimension*>(e));
    DrawnNow(asRead ? asRead.get() : e, m_graphicsBudget, drawn);
    drawn.erase(std::remove_if(drawn.begin(), drawn.end(), [](const GiPrimitive& p) { return !Readable(p); }),
                drawn.end());
    // Its entities' handles come next, before any other the save gives out:
    // the drawing opened from the file holds them, and numbers the rest the
    // same again.
    size_t count = 2;  // BLOCK, ENDBLK
    for (const GiPrimitive& p : drawn) count += PictureEntities(p);
    for (size_t i = 0; i < count; ++i) picture.handles.push_back(NewHandle());
  }
}

// Written as the drawing opened from the file writes what it reads of it
// (the arcs' angles in range, the text's style), so that a save of that
// drawing, which keeps the picture, is the same.
// A text's style as the drawing spells its record (a text a plug-in made
// names "Standard", a drawing of another program holds "STANDARD"): the
// drawing opened from the file names it so.
std::string Writer::StyleAsHeld(const ZcString& name) const {
  ZcDbObjectId id = RecordId(TextStyleTableOf(m_db), name.GetString());
  return id.isNull() ? std::string(name.GetString()) : RecordName(id);
}

void Writer::PictureBlock(const Picture& picture) {
  size_t next = 0;
  // Texts in the text style "Standard" as the drawing spells it: a drawing
  // opened from the file names it so.
  ZcDbObjectId standard = RecordId(TextStyleTableOf(m_db), "Standard");
  const std::string style = standard.isNull() ? std::string("Standard") : RecordName(standard);
  auto start = [&](const char* type, const char* subclass) {
    Raw(0, type);
    Hex(5, picture.handles[next++]);
    Hex(330, picture.record);
    Marker("AcDbEntity");
    Raw(8, "0");
    if (std::string_view(type) != "BLOCK" && std::string_view(type) != "ENDBLK") Int(62, 0);
    Marker(subclass);
  };
  start("BLOCK", "AcDbBlockBegin");
  Str(2, picture.name);
  Int(70, 1);
  Point(10, ZcGePoint3d::kOrigin);
  Str(3, picture.name);
  Raw(1, "");
  for (const GiPrimitive& p : picture.primitives) {
    switch (p.kind) {
      case GiPrimitiveKind::kPolyline:
      case GiPrimitiveKind::kPolygon:
        if (p.kind == GiPrimitiveKind::kPolygon && p.points.size() >= 3 && p.points.size() <= 4) {
          start("SOLID", "AcDbTrace");  // the arrows: corners in the order 1, 2, 4, 3
          Point(10, p.points[0]);
          Point(11, p.points[1]);
          Point(12, p.points.back());
          Point(13, p.points[2]);
          break;
        }
        for (size_t i = 0; i + 1 < p.points.size(); ++i) {
          start("LINE", "AcDbLine");
          Point(10, p.points[i]);
          Point(11, p.points[i + 1]);
        }
        break;
      case GiPrimitiveKind::kCircle:
      case GiPrimitiveKind::kArc:
        start(p.kind == GiPrimitiveKind::kArc ? "ARC" : "CIRCLE", "AcDbCircle");
        Point(10, ToOcs(p.normal, p.center));
        Real(40, p.radius);
        Normal(p.normal);
        if (p.kind == GiPrimitiveKind::kArc) {
          Marker("AcDbArc");
          Real(50, Degrees(NormalizeAngle(p.startAngle)));
          Real(51, Degrees(NormalizeAngle(p.startAngle + p.sweep)));
        }
        break;
      case GiPrimitiveKind::kText: {
        if (p.points.empty()) break;
        start("TEXT", "AcDbText");
        Point(10, p.points[0]);
        Real(40, p.height);
        Str(1, p.text);
        double rotation = std::atan2(p.direction.y, p.direction.x);
        if (rotation != 0.0) Real(50, Degrees(rotation));
        if (p.widthFactor != 1.0) Real(41, p.widthFactor);
        Str(7, style);
        Marker("AcDbText");
        break;
      }
    }
  }
  start("ENDBLK", "AcDbBlockEnd");
}

void Writer::EntitiesSection() {
  SectionStart("ENTITIES");
  for (bool paper : {false, true}) {
    auto* space = ObjectAs<ZcDbBlockTableRecord>(paper ? m_db->paperSpaceId() : m_db->modelSpaceId());
    if (space == nullptr) continue;
    for (ZcDbEntity* e : space->entities())
      if (!e->isErased()) Entity(e, space->objectHandle().value(), paper), Flush();
  }
  SectionEnd("ENTITIES");
}

// ---------------------------------------------------------------- entities

void Writer::Common(const ZcDbEntity* e, const char* type, uint64_t owner, bool paper) {
  Raw(0, type);
  StartKept(DbInternals::KeptGroupsOf(e), e);
  Hex(5, e->objectHandle().value());
  Owner(owner);
  Properties(e, paper);
}

bool Writer::WritesAsRead(const ZcDbEntity* e) {
  const RecordText* text = DbInternals::RecordAsReadOf(e);
  if (text == nullptr) return false;
  if (text->kind() != "DIMENSION") return true;
  // Its picture, a block the file held, while the save holds it: else one
  // is drawn, and the dimension written anew (other programs draw it from
  // its picture).
  KeptGroups whole = dxf::GroupsOf(*text, m_fileEncoding);
  dxf::PictureName picture = dxf::DimensionPictureName(whole, true);
  if (picture.at == SIZE_MAX) return false;
  // (By the name as read: the run may have renamed it.)
  ZcDbObjectId id = BlockNamedAsRead(m_db, picture.value);
  return !id.isNull() && Holds(DbInternals::ObjectOf(id));
}

bool Writer::WriteAsRead(const ZcDbEntity* e, uint64_t owner, bool paper, int follows) {
  if (!WritesAsRead(e)) return false;
  const RecordText& text = *DbInternals::RecordAsReadOf(e);
  // Where it is now must be what its groups say: in paper space (67), with
  // followers or not (66, while their owner is unchanged they may go).
  bool inPaper = false, followed = false;
  for (size_t i = 0; i < text.marks(); ++i) {
    const RecordText::Mark m = text.mark(i);
    int64_t value = 0;
    if (m.modelled && m.at < text.xdataAt() && (m.code == 67 || m.code == 66) &&
        dxf::ReadInteger(dxf::ValueAt(text, m), value))
      (m.code == 67 ? inPaper : followed) = value == 1;
  }
  if (inPaper != paper || (follows >= 0 && followed != (follows == 1))) return false;
  // Its extended data as read, but where a dimension's values ask for a
  // pair its style override did not hold: the style it names is not the
  // one it was read with (the save writes the host's own "Standard" where
  // the file held none).
  const ZcDbDimension* d = ZcDbDimension::cast(e);
  const uint32_t overridden = d != nullptr ? OverriddenOf(d) : 0;
  const bool xdataAsRead = overridden == 0 || (overridden & ~dxf::OverriddenIn(text, m_fileEncoding)) == 0;
  const DimensionValues* values = d != nullptr ? &d->styleValues() : nullptr;
  if (TextAsRead(text, e->objectHandle().value(), owner, -1, xdataAsRead)) {
    if (!xdataAsRead) XData(e, values, overridden);
    return true;
  }
  const KeptGroups whole = dxf::GroupsOf(text, m_fileEncoding, m_textsAsRead);
  const std::string_view kind = whole.kind();
  AsReadStart record = BeginAsRead(whole, text.flags(), e->objectHandle().value(), owner);
  const bool hatch = kind == "HATCH";
  for (size_t i = 0; i < m_keptAt.size(); ++i) {
    const KeptAt& k = m_keptAt[i];
    const KeptGroups::Group& g = k.group;
    if (k.as == kLeftOut || HandleOrOwnerAsRead(i, record)) continue;
    // A path's count of its source objects counts those written.
    if (hatch && g.use == KeptGroups::kModelled && g.code == 97) {
      int64_t count = 0;
      dxf::ReadInteger(g.value, count);
      int64_t written = count;
      for (size_t s = i + 1; s < m_keptAt.size() && m_keptAt[s].group.code == 330; ++s)
        if (m_keptAt[s].as == kLeftOut) --written;
      if (written != count) {
        Int(97, written);
        continue;
      }
    }
    GroupAsRead(g.code, k.as == kAsNone ? std::string_view("0") : g.value, k.table, m_textsAsRead);
  }
  EndAsRead();
  XData(e, values, overridden);
  return true;
}

void Writer::Properties(const ZcDbEntity* e, bool paper, bool marked) {
  if (marked) Marker("AcDbEntity");
  if (paper) Int(67, 1);
  Str(8, e->layer());
  if (e->linetype().CompareNoCase("ByLayer") != 0) Str(6, e->linetype());
  ZcCmColor color = e->color();
  if (!color.isByLayer()) {
    Int(62, PaletteIndexToWrite(e, color));
    if (color.isByColor()) Int(420, color.rgb());
  }
  if (*color.colorName())
    Str(430, *color.bookName() ? std::string(color.bookName()) + "$" + color.colorName() : color.colorName());
  if (e->lineWeight() != ZcDb::kLnWtByLayer) Int(370, e->lineWeight());
  const AsRead* read = e->linetypeScale() == 1.0 ? DbInternals::AsReadOf(e) : nullptr;
  if (read != nullptr && !read->linetypeScale.empty()) Raw(48, read->linetypeScale);
  else if (e->linetypeScale() != 1.0) Real(48, e->linetypeScale());
  if (e->visibility() == ZcDb::kInvisible) Int(60, 1);
}

void Writer::Seqend(const ZcDbEntity* owner) {
  // Its handle as read, where the file gave it one no other record has.
  auto read = m_seqendHandles.find(owner);
  const uint64_t handle = read != m_seqendHandles.end() ? read->second : NewHandle();
  // As read where it held lines the writer writes otherwise, while its entity is unchanged.
  const auto& texts = DbInternals::KeptOf(m_db).seqendTexts;
  if (auto text = texts.find(owner->objectId().slot()); text != texts.end() && !owner->isModified())
    if (TextAsRead(text->second, handle, owner->objectHandle().value(), -1, true)) return;
  Raw(0, "SEQEND");
  const auto& seqends = DbInternals::KeptOf(m_db).seqends;
  auto kept = seqends.find(owner->objectId().slot());
  StartKept(kept != seqends.end() ? &kept->second : nullptr, owner);
  Hex(5, handle);
  Owner(owner->objectHandle().value());
  Marker("AcDbEntity");
  // A layer of its own stays while its entity is unchanged.
  if (owner->isModified() || !Place(8)) Str(8, owner->layer());
  EndKept();
}

void Writer::Entity(const ZcDbEntity* e, uint64_t owner, bool paper) {
  HostRead access(e);
  if (auto* proxy = ZcDbProxyEntity::cast(e)) return Proxy(proxy, owner, paper);
  if (auto* kept = ZcDbKeptEntity::cast(e)) return Kept(kept, owner, paper);
  if (!e->isA()->isBuiltIn()) return Custom(e, owner, paper);
  const ZcRxClass* cls = e->isA();
  // A record the run did not change, as read (a polyline or a block
  // reference with its followers, each as read or anew).
  if (cls != ZcDb2dPolyline::desc() && ZcDbBlockReference::cast(e) == nullptr && WriteAsRead(e, owner, paper)) return;
  if (cls == ZcDbLine::desc()) {
    auto* line = static_cast<const ZcDbLine*>(e);
    Common(e, "LINE", owner, paper);
    Marker("AcDbLine");
    if (line->thickness() != 0.0) Real(39, line->thickness());
    Point(10, line->startPoint());
    Point(11, line->endPoint());
    Normal(line->normal());
  } else if (cls == ZcDbCircle::desc()) {
    auto* circle = static_cast<const ZcDbCircle*>(e);
    Common(e, "CIRCLE", owner, paper);
    Marker("AcDbCircle");
    if (circle->thickness() != 0.0) Real(39, circle->thickness());
    Point(10, OcsToWrite(e, circle->normal(), circle->center()));
    Real(40, circle->radius());
    Normal(circle->normal());
  } else if (cls == ZcDbArc::desc()) {
    auto* arc = static_cast<const ZcDbArc*>(e);
    Common(e, "ARC", owner, paper);
    Marker("AcDbCircle");
    if (arc->thickness() != 0.0) Real(39, arc->thickness());
    Point(10, OcsToWrite(e, arc->normal(), arc->center()));
    Real(40, arc->radius());
    Normal(arc->normal());
    Marker("AcDbArc");
    Real(50, Degrees(arc->startAngle()));
    Real(51, Degrees(arc->endAngle()));
  } else if (cls == ZcDbPolyline::desc()) {
    auto* pline = static_cast<const ZcDbPolyline*>(e);
    Common(e, "LWPOLYLINE", owner, paper);
    Marker("AcDbPolyline");
    Int(90, pline->numVerts());
    Flags(70, pline->isClosed() ? 1 : 0);
    if (pline->constantWidth() != 0.0) Real(43, pline->constantWidth());
    if (pline->elevation() != 0.0) Real(38, pline->elevation());
    if (pline->thickness() != 0.0) Real(39, pline->thickness());
    for (unsigned int i = 0; i < pline->numVerts(); ++i) {
      ZcGePoint2d p;
      double bulge = 0.0, start = 0.0, end = 0.0;
      pline->getPointAt(i, p);
      pline->getBulgeAt(i, bulge);
      pline->getWidthsAt(i, start, end);
      Point2(10, p.x, p.y);
      if (start != -1.0) Real(40, start);
      if (end != -1.0) Real(41, end);
      if (bulge != 0.0) Real(42, bulge);
    }
    Normal(pline->normal());
  } else if (cls == ZcDb2dPolyline::desc()) {
    auto* pline = static_cast<const ZcDb2dPolyline*>(e);
    if (!WriteAsRead(e, owner, paper)) {
    Common(e, "POLYLINE", owner, paper);
    Marker("AcDb2dPolyline");
    Int(66, 1);
    Point(10, ZcGePoint3d(0.0, 0.0, pline->elevation()));
    if (pline->thickness() != 0.0) Real(39, pline->thickness());
    static const int typeFlags[] = {0, 2, 4, 4}, curveTypes[] = {0, 0, 5, 6};
    Flags(70, (pline->isClosed() ? 1 : 0) | typeFlags[pline->polyType()]);
    if (pline->defaultStartWidth() != 0.0) Real(40, pline->defaultStartWidth());
    if (pline->defaultEndWidth() != 0.0) Real(41, pline->defaultEndWidth());
    if (curveTypes[pline->polyType()] != 0) Int(75, curveTypes[pline->polyType()]);
    Normal(pline->normal());
    XData(e);
    }
    std::unique_ptr<ZcDbObjectIterator> it(pline->vertexIterator());
    for (it->start(); !it->done(); it->step()) {
      auto* v = static_cast<const ZcDb2dVertex*>(it->entity());
      HostRead vertexAccess(v);
      if (WriteAsRead(v, e->objectHandle().value(), paper)) continue;
      Common(v, "VERTEX", e->objectHandle().value(), paper);
      Marker("AcDbVertex");
      Marker("AcDb2dVertex");
      Point(10, OcsToWrite(v, pline->normal(), v->position(), pline->elevation()));
      if (v->startWidth() != 0.0) Real(40, v->startWidth());
      if (v->endWidth() != 0.0) Real(41, v->endWidth());
      if (v->bulge() != 0.0) Real(42, v->bulge());
      static const int vertexFlags[] = {0, 16, 8, 1};
      Flags(70, vertexFlags[v->vertexType()]);
      XData(v);
    }
    return Seqend(e);
  } else if (cls == ZcDbText::desc()) {
    Common(e, "TEXT", owner, paper);
    TextBody(static_cast<const ZcDbText*>(e));
    Marker("AcDbText");
    if (static_cast<const ZcDbText*>(e)->verticalMode() != ZcDb::kTextBase)
      Int(73, static_cast<const ZcDbText*>(e)->verticalMode());
  } else if (cls == ZcDbAttributeDefinition::desc()) {
    auto* def = static_cast<const ZcDbAttributeDefinition*>(e);
    Common(e, "ATTDEF", owner, paper);
    TextBody(def);
    Marker("AcDbAttributeDefinition");
    Str(3, def->prompt());
    Str(2, def->tag());
    Flags(70, (def->isInvisible() ? 1 : 0) | (def->isConstant() ? 2 : 0) | (def->isVerifiable() ? 4 : 0) |
                  (def->isPreset() ? 8 : 0));
    if (def->fieldLength() != 0) Int(73, def->fieldLength());
    if (def->verticalMode() != ZcDb::kTextBase) Int(74, def->verticalMode());
  } else if (cls == ZcDbBlockReference::desc() || cls == ZcDbTable::desc() || cls == ZcDbMInsertBlock::desc()) {
    auto* ref = static_cast<const ZcDbBlockReference*>(e);
    if (BlockGone(ref)) return;
    std::string block = RecordName(ref->blockTableRecord());
    std::unique_ptr<ZcDbObjectIterator> it(ref->attributeIterator());
    it->start();
    bool attributes = !it->done();
    if (!WriteAsRead(e, owner, paper, attributes ? 1 : 0)) {
    Common(e, cls == ZcDbTable::desc() ? "ACAD_TABLE" : "INSERT", owner, paper);
    auto* multiple = ZcDbMInsertBlock::cast(e);
    Marker(multiple != nullptr ? "AcDbMInsertBlock" : "AcDbBlockReference");
    if (attributes) Int(66, 1);
    Str(2, block);
    ZcGeVector3d n = UnitNormalToWrite(e, ref->normal());
    Point(10, OcsToWrite(e, n, ref->position()));
    ZcGeScale3d s = ref->scaleFactors();
    if (s.sx != 1.0) Real(41, s.sx);
    if (s.sy != 1.0) Real(42, s.sy);
    const AsRead* read = DbInternals::AsReadOf(e);
    if (s.sz != 1.0 || (read != nullptr && read->zeroZScale)) Real(43, s.sz == 1.0 ? 0.0 : s.sz);
    if (ref->rotation() != 0.0) Real(50, Degrees(ref->rotation()));
    if (multiple != nullptr) {
      Int(70, multiple->columns());
      Int(71, multiple->rows());
      if (multiple->columnSpacing() != 0.0) Real(44, multiple->columnSpacing());
      if (multiple->rowSpacing() != 0.0) Real(45, multiple->rowSpacing());
    }
    Normal(n);
    if (cls == ZcDbTable::desc()) {
      Marker("AcDbTable");
      Default(280, "0");
    }
    XData(e);
    }
    if (!attributes) return;
    for (; !it->done(); it->step()) {
      auto* a = static_cast<const ZcDbAttribute*>(it->entity());
      HostRead attributeAccess(a);
      if (WriteAsRead(a, e->objectHandle().value(), paper)) continue;
      Common(a, "ATTRIB", e->objectHandle().value(), paper);
      TextBody(a);
      Marker("AcDbAttribute");
      Str(2, a->tag());
      Flags(70, (a->isInvisible() ? 1 : 0) | (a->isConstant() ? 2 : 0));
      if (a->fieldLength() != 0) Int(73, a->fieldLength());
      if (a->verticalMode() != ZcDb::kTextBase) Int(74, a->verticalMode());
      XData(a);
    }
    return Seqend(e);
  } else if (cls == ZcDbMText::desc()) {
    auto* mtext = static_cast<const ZcDbMText*>(e);
    Common(e, "MTEXT", owner, paper);
    Marker("AcDbMText");
    Point(10, mtext->location());
    Real(40, mtext->textHeight());
    Real(41, mtext->width());
    Int(71, mtext->attachment());
    Default(72, "1");
    LongStr(1, 3, mtext->contents().str());
    Str(7, StyleAsHeld(mtext->textStyleName()));
    ZcGeVector3d n = UnitNormalToWrite(e, mtext->normal());
    Normal(n);
    if (mtext->rotation() != 0.0)  // as the direction of the text, which every reader takes alike
      Point(11, DirectionToWrite(mtext, n));
  } else if (cls == ZcDbHatch::desc()) {
    Common(e, "HATCH", owner, paper);
    Hatch(static_cast<const ZcDbHatch*>(e));
  } else if (auto* dim = ZcDbDimension::cast(e)) {
    Common(e, "DIMENSION", owner, paper);
    return Dimension(dim);
  } else {
    return;  // a host class with no form in drawing files (a vertex or attribute on its own)
  }
  XData(e);
}

void Writer::TextBody(const ZcDbText* t) {
  ZcGeVector3d n = UnitNormalToWrite(t, t->normal());
  Marker("AcDbText");
  if (t->thickness() != 0.0) Real(39, t->thickness());
  Point(10, OcsToWrite(t, n, t->position()));
  Real(40, t->height());
  Str(1, t->textString());  // (whole: a NUL it holds as read included)
  if (t->rotation() != 0.0) Real(50, Degrees(t->rotation()));
  if (t->widthFactor() != 1.0) Real(41, t->widthFactor());
  if (t->oblique() != 0.0) Real(51, Degrees(t->oblique()));
  Str(7, StyleAsHeld(t->textStyleName()));
  if (t->horizontalMode() != ZcDb::kTextLeft) Int(72, t->horizontalMode());
  if (!t->isDefaultAlignment() || t->alignmentPoint() != t->position()) Point(11, OcsToWrite(t, n, t->alignmentPoint()));
  Normal(n);
}

// What a hatch the run changed held that its form anew narrows, each
// named in a note: edges of splines and ellipses (written as polylines),
// the boundary objects it was associated with, the pattern's lines as the
// file held them.
void Writer::HatchNarrowed(const ZcDbHatch* h) {
  const RecordText* text = DbInternals::RecordAsReadOf(h, true);
  if (text == nullptr) return;
  const KeptGroups read = dxf::GroupsOf(*text, m_fileEncoding);
  bool polyline = false, marked = false;
  for (const KeptGroups::Group& g : read) {
    marked = marked || g.use == KeptGroups::kMarker;
    if (!marked || g.use == KeptGroups::kMarker) continue;
    int64_t value = 0;
    if (g.code == 92 && dxf::ReadInteger(g.value, value)) polyline = (value & ZcDbHatch::kPolyline) != 0;
    if (g.code == 72 && !polyline && dxf::ReadInteger(g.value, value) && (value == 3 || value == 4))
      Note("hatches the run changed were saved with their elliptic and spline edges as polylines");
    if (g.code == 97 && dxf::ReadInteger(g.value, value) && value > 0)
      Note("hatches the run changed were saved without the boundary objects they were associated with (97, 330)");
    if (g.code == 78 && dxf::ReadInteger(g.value, value) && value > 0)
      Note("hatches the run changed were saved with their pattern's lines drawn anew from the pattern");
  }
}

void Writer::Hatch(const ZcDbHatch* h) {
  HatchNarrowed(h);
  Marker("AcDbHatch");
  Point(10, ZcGePoint3d(0.0, 0.0, h->elevation()));
  Point(210, UnitNormalToWrite(h, h->normal()));
  Str(2, h->patternName());
  bool solid = h->isSolidFill();
  Int(70, solid ? 1 : 0);
  Int(71, h->associative() ? 1 : 0);
  Int(91, h->numLoops());
  for (const ZcDbHatch::Loop& loop : h->loops()) {
    // Loops are kept as polylines; the polyline flag tells the form, not the loop.
    Int(92, loop.type | ZcDbHatch::kPolyline);
    bool bulged = !loop.bulges.empty();
    Int(72, bulged ? 1 : 0);
    Int(73, 1);
    Int(93, static_cast<int64_t>(loop.vertices.size()));
    for (size_t i = 0; i < loop.vertices.size(); ++i) {
      Point2(10, loop.vertices[i].x, loop.vertices[i].y);
      if (bulged) Real(42, loop.bulges[i]);
    }
    Int(97, 0);
  }
  Int(75, h->hatchStyle());
  Int(76, h->patternType());
  if (!solid) {
    bool user = h->patternType() == ZcDbHatch::kUserDefined;
    // The angle as it reads back, which the lines follow.
    double turn = dxf::AngleAsRead(h->patternAngle());
    Real(52, Degrees(h->patternAngle()));
    Real(41, user ? h->patternSpace() : h->patternScale());
    Int(77, h->patternDouble() ? 1 : 0);
    // The pattern's lines in drawing units, so that other programs draw it.
    double scale = 1.0;
    std::vector<HatchPatternLine> lines = PatternLinesOf(*h, scale);
    Int(78, static_cast<int64_t>(lines.size()));
    for (const HatchPatternLine& line : lines) {
      double a = line.angle * kPi / 180.0 + turn;
      Real(53, Degrees(a));
      Real(43, scale * (line.originX * std::cos(turn) - line.originY * std::sin(turn)));
      Real(44, scale * (line.originX * std::sin(turn) + line.originY * std::cos(turn)));
      Real(45, scale * (line.offsetX * std::cos(a) - line.offsetY * std::sin(a)));
      Real(46, scale * (line.offsetX * std::sin(a) + line.offsetY * std::cos(a)));
      Int(79, static_cast<int64_t>(line.dashes.size()));
      for (double d : line.dashes) Real(49, d * scale);
    }
  }
  Default(98, "0");
}

void Writer::Dimension(const ZcDbDimension* d) {
  // A form the host writes narrower, noted.
  if (const RecordText* text = DbInternals::RecordAsReadOf(d, true)) {
    for (const KeptGroups::Group& g : dxf::GroupsOf(*text, m_fileEncoding)) {
      int64_t type = 0;
      if (g.code == 70 && g.use == KeptGroups::kModelled && dxf::ReadInteger(g.value, type) && (type & 7) == 2)
        Note("two-line angular dimensions the run changed were saved as three-point ones");
    }
  }
  auto* rotated = ZcDbRotatedDimension::cast(d);
  auto* aligned = ZcDbAlignedDimension::cast(d);
  auto* angular = ZcDb3PointAngularDimension::cast(d);
  Marker("AcDbDimension");
  auto picture = m_pictureOf.find(d);
  auto kept = m_keptPictureOf.find(d);
  if (kept != m_keptPictureOf.end())
    Str(2, kept->second);
  else if (picture != m_pictureOf.end())
    Str(2, m_pictures[picture->second].name);
  Point(10, rotated ? rotated->dimLinePoint() : aligned ? aligned->dimLinePoint() : angular->arcPoint());
  ZcGeVector3d normal = UnitNormalToWrite(d, d->normal());
  Point(11, OcsToWrite(d, normal, d->textPosition()));
  Flags(70, rotated ? 0 : aligned ? 1 : 5);
  if (!d->dimensionText().IsEmpty()) Str(1, d->dimensionText());
  if (d->horizontalRotation() != 0.0) Real(51, Degrees(d->horizontalRotation()));
  Default(3, "Standard");
  Normal(normal);
  if (rotated || aligned) {
    Marker("AcDbAlignedDimension");
    Point(13, rotated ? rotated->xLine1Point() : aligned->xLine1Point());
    Point(14, rotated ? rotated->xLine2Point() : aligned->xLine2Point());
    if (rotated) Real(50, Degrees(rotated->rotation()));
    double oblique = rotated ? rotated->oblique() : aligned->oblique();
    if (oblique != 0.0) Real(52, Degrees(oblique));
    if (rotated) Marker("AcDbRotatedDimension");
  } else {
    Marker("AcDb3PointAngularDimension");
    Point(13, angular->xLine1Point());
    Point(14, angular->xLine2Point());
    Point(15, angular->centerPoint());
  }
  XData(d, &d->styleValues(), OverriddenOf(d));
}

uint32_t Writer::OverriddenOf(const ZcDbDimension* d) {
  const std::string_view name = dxf::DimensionStyleName(DbInternals::KeptGroupsOf(d));
  DimensionValues own;
  const DimensionValues* style = &own;
  if (const ZcDbKeptObject* record = dxf::DimensionStyleNamed(m_db, name); record != nullptr && Holds(record)) {
    auto known = m_dimensionStyles.find(record);
    if (known == m_dimensionStyles.end())
      known = m_dimensionStyles.emplace(record, dxf::StyleValuesOf(record->groups())).first;
    style = &known->second;
  } else {
    if (m_ownStandard < 0) m_ownStandard = KeptTableOf("DIMSTYLE").withOwn ? 1 : 0;
    // (A style the drawing lacks is the host's, as the reader takes it.)
    if (m_ownStandard == 1 && SameName(Trim(name), "Standard")) own = dxf::HostStandard(m_db->dimscale());
  }
  uint32_t overridden = 0;
  for (const dxf::DimensionVariable& v : dxf::kDimensionVariables)
    if (!v.Same(d->styleValues(), *style)) overridden |= dxf::BitOf(&v);
  return overridden;
}

// Groups an object wrote through its DXF filer. Codes that would break the
// file's structure (entity start, handle, extended data) are left out.
void Writer::DxfGroups(const std::vector<DxfGroup>& groups, bool paper, const std::function<void()>& entityEnd) {
  bool ended = false;
  for (const DxfGroup& g : groups) {
    if (g.code == 0 || g.code == 5 || g.code >= 1000) continue;
    if (g.code == 100 && g.text != "AcDbEntity" && !ended) ended = true, entityEnd();
    if (g.code == 100) {
      Marker(g.text);
      if (paper && g.text == "AcDbEntity") Int(67, 1);
      continue;
    }
    switch (DxfKindOfGroupCode(g.code)) {
      case DxfValueKind::kPoint: Point(g.code, ZcGePoint3d(g.real[0], g.real[1], g.real[2])); break;
      case DxfValueKind::kReal: Real(g.code, g.real[0]); break;
      case DxfValueKind::kInt16:
      case DxfValueKind::kInt32:
      case DxfValueKind::kInt64:
      case DxfValueKind::kBool: Int(g.code, g.integer); break;
      case DxfValueKind::kString: Str(g.code, g.text); break;
      case DxfValueKind::kHandle: Raw(g.code, HeldOrNone(g.text)); break;
      case DxfValueKind::kBinary: Raw(g.code, g.text); break;
      case DxfValueKind::kUnknown: continue;
    }
    if (paper && g.code == 100 && g.text == "AcDbEntity") Int(67, 1);
  }
  if (!ended) entityEnd();
}

void Writer::Graphics(std::string_view data) {
  if (data.empty()) return;
  Int(92, static_cast<int64_t>(data.size()));
  for (size_t at = 0; at < data.size(); at += 127) Binary(310, data.substr(at, 127));
}

uint32_t Writer::TableIndex(ZcDbObjectId tableId, std::unordered_map<std::string, uint32_t>& index, const std::string& name) {
  // (By the name exactly, then letter case aside, as the table finds a
  // record: the first of those a guessed code page reads alike.)
  if (index.empty()) {
    uint32_t at = 0;
    for (ZcDbSymbolTableRecord* r : ObjectAs<ZcDbSymbolTable>(tableId)->records())
      if (!r->isErased()) index.emplace(r->name(), at), index.emplace('\n' + Utf8Fold(r->name()), at++);
  }
  auto it = index.find(name);
  if (it == index.end()) it = index.find('\n' + Utf8Fold(name));
  return it == index.end() ? 0 : it->second;
}

void Writer::Custom(const ZcDbEntity* e, uint64_t owner, bool paper) {
  const ZcRxClass* cls = e->isA();
  std::string what = std::string(cls->name()) + " " + e->objectHandle().ascii();
  Str(0, *cls->dxfName() ? cls->dxfName() : Utf8ToUpper(cls->name()));
  StartKept(DbInternals::KeptGroupsOf(e), e);
  Hex(5, e->objectHandle().value());
  Owner(owner);
  DxfGroupFiler groups(m_db);
  ItemFiler items(ZcDb::kFileFiler, m_db);
  Zcad::ErrorStatus es = Zcad::eOk;
  std::string failure;
  bool ran = dxf::GuardedCall(failure, [&] {
    e->dxfOutFields(&groups);
    es = e->dwgOutFields(&items);
  });
  if (!ran) throw SaveError{what + ": " + failure};
  if (es != Zcad::eOk) throw SaveError{what + " could not file its fields (" + zcadErrorStatusText(es) + ")"};
  // Its graphics as drawn now, for programs without its module.
  std::string graphics;
  if (m_db->saveproxygraphics()) {
    std::vector<GiPrimitive> drawn;
    bool whole = true;
    if (!dxf::GuardedCall(failure, [&] { whole = DrawnNow(e, m_graphicsBudget, drawn); }))
      throw SaveError{what + ": " + failure};
    if (whole)
      graphics = proxy::Encode(
          drawn,
          [&](const std::string& name) { return TableIndex(m_db->layerTableId(), m_layerIndex, name); },
          [&](const std::string& name) { return TableIndex(m_db->linetypeTableId(), m_linetypeIndex, name); });
  }
  DxfGroups(groups.groups(), paper, [&] { Graphics(graphics); });
  Marker(kFiledItemsMarker);
  Int(90, static_cast<int64_t>(items.items().size()));
  for (const FilerItem& item : items.items()) {
    const double* r = item.real;
    switch (item.type) {
      case FilerItemType::kBool: Int(290, item.integer); break;
      case FilerItemType::kInt16: Int(70, item.integer); break;
      case FilerItemType::kUInt16: Int(71, item.integer); break;
      case FilerItemType::kInt32: Int(91, item.integer); break;
      case FilerItemType::kUInt32: Int(92, item.integer); break;
      case FilerItemType::kDouble: Real(40, r[0]); break;
      case FilerItemType::kPoint2d: Point2(11, r[0], r[1]); break;
      case FilerItemType::kPoint3d: Point(10, ZcGePoint3d(r[0], r[1], r[2])); break;
      case FilerItemType::kVector3d: Point(12, ZcGePoint3d(r[0], r[1], r[2])); break;
      case FilerItemType::kScale3d: Point(13, ZcGePoint3d(r[0], r[1], r[2])); break;
      case FilerItemType::kString: LongStr(1, 3, item.text); break;
      case FilerItemType::kBytes:
        Int(94, static_cast<int64_t>(item.text.size()));
        for (size_t at = 0; at < item.text.size(); at += 127)
          Binary(310, std::string_view(item.text).substr(at, 127));
        break;
      case FilerItemType::kHardOwnershipId: Hex(360, HeldOrNone(item.handle)); break;
      case FilerItemType::kSoftOwnershipId: Hex(350, HeldOrNone(item.handle)); break;
      case FilerItemType::kHardPointerId: Hex(340, HeldOrNone(item.handle)); break;
      case FilerItemType::kSoftPointerId: Hex(330, HeldOrNone(item.handle)); break;
    }
  }
}

void Writer::Proxy(const ZcDbProxyEntity* p, uint64_t owner, bool paper) {
  Str(0, p->originalDxfName());
  StartKept(&p->groups(), p);
  HandleInPlace(5, p->objectHandle().value(), true);
  Owner(owner);
  Properties(p, paper);
  if (m_db->saveproxygraphics() && !p->graphics().empty()) {
    // The graphics as read, their layers and linetypes numbered as written now.
    std::string graphics = p->graphics();
    size_t at = 0;
    std::string why;
    proxy::Check(
        graphics,
        [&](uint32_t command, uint32_t number) {
          bool layer = command == proxy::kLayer;
          const std::vector<std::string>& names = layer ? p->graphicsLayers() : p->graphicsLinetypes();
          std::string name = number < names.size() ? names[number] : std::string();
          // (Named as the file named them: one the run renamed by its name now.)
          if (std::string now = NameNow(layer ? 'L' : 'T', name); !now.empty()) name = now;
          return layer ? TableIndex(m_db->layerTableId(), m_layerIndex, name)
                       : TableIndex(m_db->linetypeTableId(), m_linetypeIndex, name);
        },
        at, why);
    Graphics(graphics);
  }
  XData(p);
}

void Writer::Kept(const ZcDbKeptEntity* k, uint64_t owner, bool paper) {
  // What a file of release 12 held has no subclass markers: so it is written
  // again, whole, for readers that tell the form by the markers.
  auto record = [&](const ZcDbKeptEntity* e, uint64_t ownedBy) {
    if (WriteAsRead(e, ownedBy, paper)) return;
    const KeptGroups& groups = e->groups();
    const bool marked = std::any_of(groups.begin(), groups.end(),
                                    [](const KeptGroups::Group& g) { return g.use == KeptGroups::kMarker; });
    Raw(0, e->dxfName());  // as the file held it, bytes and all
    StartKept(&groups, e);
    HandleInPlace(5, e->objectHandle().value(), true);
    Owner(ownedBy);
    Properties(e, paper, marked);
    XData(e);
  };
  record(k, owner);
  std::unique_ptr<ZcDbObjectIterator> it(k->followerIterator());
  for (it->start(); !it->done(); it->step()) {
    auto* f = ZcDbKeptEntity::cast(it->entity());
    if (f == nullptr) continue;
    HostRead access(f);
    record(f, k->objectHandle().value());
  }
  if (k->isFollowed()) Seqend(k);
}

}  // namespace dxfwrite
}  // namespace host
}  // namespace kvx
