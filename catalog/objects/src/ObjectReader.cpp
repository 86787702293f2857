// The object reader: placed catalog objects and selected entities back into
// geometry blocks.
#include "objects/ObjectReader.h"

#include <cfloat>
#include <cmath>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "framework/framework.h"
#include "objects/CatalogXData.h"
#include "objects/DrawGeometry.h"
#include "objects/Guard.h"

using namespace GEOTYPE_DEFINITION;
using kvx::belvik::ClosingOpen;

namespace {

constexpr WORD kFollowsBase = 1;  // every read point follows scope point 1
constexpr int kEmptyTextLength = 5;

// A value of the record as a whole number; 0, as for a value of no number
// kind, for a real that names none (not finite, or past the 32-bit range: a
// record another program wrote).
int32_t IntegerOf(const resbuf* item) {
  switch (zcutResbufKind(item->restype)) {
    case ZcRbKind::kLong: return item->resval.rlong;
    case ZcRbKind::kShort: return item->resval.rint;
    case ZcRbKind::kReal: {
      // Both bounds are exact doubles; the cast drops the fraction.
      const double value = item->resval.rreal;
      return value > -2147483649.0 && value < 2147483648.0 ? static_cast<int32_t>(value) : 0;
    }
    default: return 0;
  }
}

double RealOf(const resbuf* item) {
  return zcutResbufKind(item->restype) == ZcRbKind::kReal ? item->resval.rreal : IntegerOf(item);
}

// The scale of the record: a value that is no scale (not finite, not above
// 0) could not be taken out of the geometry, and 1 leaves the geometry as
// the drawing shows it.
double ScaleOf(double value) {
  if (std::isfinite(value) && value > 0.0) return value;
  zcutPrintf("\nМасштаб в данных объекта (%g) не является положительным конечным числом: взят масштаб 1.", value);
  return 1.0;
}

double PlaneDistance(const ZcGePoint3d& a, const ZcGePoint3d& b) {
  return std::sqrt((b.x - a.x) * (b.x - a.x) + (b.y - a.y) * (b.y - a.y));
}

// A polyline's vertex: where it stands and the bulge of the segment that
// starts at it.
struct BulgedVertex {
  ZcGePoint3d at;
  double bulge = 0.0;
};

// The vertices of a 2D polyline in order.
std::vector<BulgedVertex> VerticesOf(const ZcDb2dPolyline* polyline) {
  std::vector<BulgedVertex> vertices;
  std::unique_ptr<ZcDbObjectIterator> it(polyline->vertexIterator());
  for (it->start(); !it->done(); it->step()) {
    ZcDb2dVertex* vertex = ZcDb2dVertex::cast(it->entity());
    if (vertex == nullptr) continue;
    if (!vertex->isDatabaseResident()) {
      vertices.push_back({vertex->position(), vertex->bulge()});
      continue;
    }
    ClosingOpen<ZcDb2dVertex> open;
    if (zcdbOpenObject(open.object, it->objectId(), ZcDb::kForRead) == Zcad::eOk)
      vertices.push_back({open.object->position(), open.object->bulge()});
  }
  return vertices;
}

std::vector<BulgedVertex> VerticesOf(const ZcDbPolyline* polyline) {
  std::vector<BulgedVertex> vertices;
  for (unsigned int i = 0; i < polyline->numVerts(); ++i) {
    BulgedVertex vertex;
    polyline->getPointAt(i, vertex.at);
    polyline->getBulgeAt(i, vertex.bulge);
    vertices.push_back(vertex);
  }
  return vertices;
}

// The centre of the arc that a segment from `a` to `b` with that bulge (the
// tangent of a quarter of its angle, positive counter-clockwise) draws.
ZcGePoint3d BulgeCentre(const ZcGePoint3d& a, const ZcGePoint3d& b, double bulge) {
  const double dx = b.x - a.x, dy = b.y - a.y;
  // From the chord's middle along its left normal, by half the chord times
  // the cotangent of half the arc's angle.
  const double k = (1.0 - bulge * bulge) / (4.0 * bulge);
  return ZcGePoint3d((a.x + b.x) / 2.0 - dy * k, (a.y + b.y) / 2.0 + dx * k, a.z);
}

}  // namespace

void FxObjectReader::ResetExtent() {
  m_dMinX = m_dMinY = DBL_MAX;
  m_dMaxX = m_dMaxY = -DBL_MAX;
}

void FxObjectReader::AddExtentPoint(const ZcGePoint3d& p) {
  m_dMinX = std::min(m_dMinX, p.x);
  m_dMaxX = std::max(m_dMaxX, p.x);
  m_dMinY = std::min(m_dMinY, p.y);
  m_dMaxY = std::max(m_dMaxY, p.y);
}

void FxObjectReader::AddArcExtentPoint(const ZcGePoint3d& c, const ZcGePoint3d& p) {
  const double r = PlaneDistance(c, p);
  if (c.x < p.x)
    m_dMaxX = std::max(m_dMaxX, c.x + r);
  else
    m_dMinX = std::min(m_dMinX, c.x - r);
  if (c.y < p.y)
    m_dMaxY = std::max(m_dMaxY, c.y + r);
  else
    m_dMinY = std::min(m_dMinY, c.y - r);
}

void FxObjectReader::AddCircleExtentPoint(const ZcGePoint3d& c, const ZcGePoint3d& p) {
  const double r = PlaneDistance(c, p);
  AddExtentPoint(ZcGePoint3d(c.x - r, c.y - r, 0.0));
  AddExtentPoint(ZcGePoint3d(c.x + r, c.y + r, 0.0));
}

bool FxObjectReader::ReadPlacedObject(ZcDbObjectId id, IGeoBlock* block) {
  if (id.isNull() || block == nullptr) return false;
  m_bHasExtData = false;
  if (!ReadExtData(id, block)) return false;
  m_nItemCount = 0;
  m_dScale = block->GetScale();
  // The definition's entities stand in the definition's own coordinates:
  // the reference's position and rotation do not enter the read.
  bool result = ReadBlockDefinition(id, block);
  if (result) result = BuildScopePoints(block);
  if (result) result = MakeRelativeToBase(block);
  if (result) result = RemoveScale(block);
  if (result) result = PointsAreFinite(block);
  return result;
}

bool FxObjectReader::ReadExtData(ZcDbObjectId id, IGeoBlock* block) {
  ClosingOpen<ZcDbObject> object;
  if (zcdbOpenObject(object.object, id, ZcDb::kForRead) != Zcad::eOk) return false;
  resbuf* data = object.object->xData(kvx::belvik::kCatalogApp);
  if (data == nullptr) return false;
  int index = 0;
  int32_t option = 0;
  for (const resbuf* item = data->rbnext; item != nullptr; item = item->rbnext) {
    switch (++index) {
      case 1: block->GetExtData()->SetValueA(static_cast<DWORD>(IntegerOf(item))); break;
      case 2: block->SetType(static_cast<DWORD>(IntegerOf(item))); break;
      case 3: block->SetSubtype(static_cast<DWORD>(IntegerOf(item))); break;
      case 4: block->SetIntValue3(IntegerOf(item)); break;
      case 5: block->SetScale(ScaleOf(RealOf(item))); break;
      case 6: m_nPositionKey = IntegerOf(item); break;
      case 7: m_nRotationKey = IntegerOf(item); break;
      case 8: m_nExtValue8 = IntegerOf(item); break;
      default:
        // The options the object was placed with: pairs of number and value.
        if (index % 2 == 1) {
          option = IntegerOf(item);
        } else if (kvx::belvik::IsCarriedOption(option)) {
          // A value that cannot stand in the object placed again is left
          // out, as if the object had been placed without it.
          const double value = RealOf(item);
          const std::string fault = kvx::belvik::OptionFault(static_cast<DWORD>(option), value);
          if (fault.empty())
            block->SetParam(static_cast<DWORD>(option), value);
          else
            zcutPrintf("\nПараметр %d в данных объекта (%g) %s: действует его значение по умолчанию.",
                       static_cast<int>(option), value, fault.c_str());
          option = 0;
        }
        break;
    }
  }
  zcutRelRb(data);
  m_bHasExtData = true;
  return true;
}

bool FxObjectReader::ReadBlockDefinition(ZcDbObjectId id, IGeoBlock* block) {
  ResetExtent();
  bool read = false;
  kvx::belvik::Guarded([&] {
    ClosingOpen<ZcDbBlockReference> reference;
    if (zcdbOpenObject(reference.object, id, ZcDb::kForRead) != Zcad::eOk) return;
    ClosingOpen<ZcDbBlockTableRecord> definition;
    if (zcdbOpenObject(definition.object, reference.object->blockTableRecord(), ZcDb::kForRead) == Zcad::eOk) {
      // The definition's origin is the object's insertion point.
      m_origin = definition.object->origin();
      ZcDbBlockTableRecordIterator* it = nullptr;
      if (definition.object->newIterator(it) == Zcad::eOk) {
        std::unique_ptr<ZcDbBlockTableRecordIterator> owned(it);
        for (it->start(); !it->done(); it->step()) {
          ClosingOpen<ZcDbEntity> entity;
          if (it->getEntity(entity.object, ZcDb::kForRead) != Zcad::eOk) continue;
          // The read stands when anything was read; what was skipped is reported.
          if (ReadEntity(entity.object, block)) read = true;
        }
      }
    }
    ReadBlockLayer(reference.object, block);
  });
  return read;
}

void FxObjectReader::ReadBlockLayer(ZcDbBlockReference* reference, IGeoBlock* block) {
  block->GetTraits()->SetLayerName(CString(reference->layer()));
}

bool FxObjectReader::ReadSelection(IGeoBlock* block) {
  if (block == nullptr) return false;
  ResetExtent();
  m_bHasExtData = false;
  m_dScale = block->GetScale();
  zds_name selection;
  if (zcedSSGet(nullptr, nullptr, nullptr, nullptr, selection) != RTNORM) return false;
  int32_t count = 0;
  if (zcedSSLength(selection, &count) != RTNORM || count <= 0) {
    zcedSSFree(selection);
    return false;
  }
  for (int32_t i = 0; i < count; ++i) {
    zds_name name;
    ZcDbObjectId id;
    if (zcedSSName(selection, i, name) == RTNORM && zcdbGetObjectId(id, name) == Zcad::eOk)
      ReadSelectedEntity(id, block);
  }
  zcedSSFree(selection);
  bool result = BuildScopePoints(block);
  if (result) result = MakeRelativeToBase(block);
  if (result) result = PointsAreFinite(block);
  return result;
}

bool FxObjectReader::ReadSelectedEntity(ZcDbObjectId id, IGeoBlock* block) {
  if (id.isNull() || id.isErased()) return false;
  ClosingOpen<ZcDbEntity> entity;
  if (zcdbOpenZcDbEntity(entity.object, id, ZcDb::kForRead) != Zcad::eOk) return false;
  // Placed objects and entities of unknown classes are no geometry of their own.
  if (entity.object->isKindOf(ZcDbBlockReference::desc()) || entity.object->isKindOf(ZcDbProxyEntity::desc()))
    return false;
  bool read = false;
  kvx::belvik::Guarded([&] { read = ReadEntity(entity.object, block); });
  return read;
}

void FxObjectReader::ReadEntityTraits(const ZcDbEntity* entity, IGeoItemTraits* traits) {
  traits->SetColorIndex(entity->colorIndex());
  traits->SetMainLineTypeName(CString(entity->linetype()));
  traits->SetMainLineWeight(static_cast<int>(entity->lineWeight()));
}

void FxObjectReader::ReadTextTraits(const ZcDbEntity* entity, ZcDbObjectId styleId, double rotation, double height,
                                    IGeoItemTraits* traits) {
  ReadEntityTraits(entity, traits);
  ClosingOpen<ZcDbTextStyleTableRecord> style;
  if (zcdbOpenObject(style.object, styleId, ZcDb::kForRead) == Zcad::eOk && !style.object->isErased() &&
      style.object->name()[0] != '\0')
    traits->SetTextStyleName(style.object->name());
  traits->SetTextRotation(rotation);
  traits->SetTextHeight(height / m_dScale);
}

void FxObjectReader::ReadTextTraits(const ZcDbText* text, IGeoItemTraits* traits) {
  ReadTextTraits(text, text->textStyle(), text->rotation(), text->height(), traits);
  traits->SetTextOblique(text->oblique());
  traits->SetTextWidthFactor(text->widthFactor());
  traits->SetTextVerticalMode(static_cast<int>(text->verticalMode()));
  traits->SetTextHorizontalMode(static_cast<int>(text->horizontalMode()));
}

bool FxObjectReader::ReadEntity(ZcDbEntity* entity, IGeoBlock* block) {
  TGeoItem item;
  item.SetFlag(1);
  if (m_bHasExtData) item.SetId(static_cast<DWORD>(++m_nItemCount));
  // The annotations the placement drew (centre lines) are drawn again from
  // the object's parameters, like its dimensions: they are no geometry.
  if (kvx::belvik::IsCatalogAnnotation(entity)) return true;

  GeoPointRefMap* refs = item.GetPointRefs();
  refs->RemoveAll();
  const bool withPoints = !entity->isErased();
  IGeoPointsBlock* points = block->GetPointsBlock();
  auto add = [&](const ZcGePoint3d& p) {
    if (!withPoints) return;
    DWORD key = points->AddPoint(kFollowsBase, kFollowsBase, p.x, p.y, p.z);
    refs->SetAt(static_cast<DWORD>(refs->GetCount() + 1), key);
  };
  auto extent = [&](const ZcGePoint3d& p) {
    if (withPoints) AddExtentPoint(p);
  };

  const ZcRxClass* cls = entity->isA();
  if (cls == ZcDbLine::desc()) {
    auto* line = static_cast<ZcDbLine*>(entity);
    item.SetType(GEO_ITEM_LINE);
    for (const ZcGePoint3d& p : {line->startPoint(), line->endPoint()}) {
      add(p);
      extent(p);
    }
    ReadEntityTraits(entity, item.GetTraits());
  } else if (cls == ZcDbPolyline::desc()) {
    auto* polyline = static_cast<ZcDbPolyline*>(entity);
    return ReadPolyline(entity, VerticesOf(polyline), polyline->isClosed(), withPoints, block, item);
  } else if (cls == ZcDb2dPolyline::desc()) {
    auto* polyline = static_cast<ZcDb2dPolyline*>(entity);
    return ReadPolyline(entity, VerticesOf(polyline), polyline->isClosed(), withPoints, block, item);
  } else if (cls == ZcDbArc::desc()) {
    auto* arc = static_cast<ZcDbArc*>(entity);
    item.SetType(GEO_ITEM_ARC);
    ZcGePoint3d centre = arc->center(), start, end;
    arc->getStartPoint(start);
    arc->getEndPoint(end);
    add(centre);
    add(start);
    add(end);
    if (withPoints) {
      AddExtentPoint(centre);
      AddArcExtentPoint(centre, start);
      AddArcExtentPoint(centre, end);
    }
    ReadEntityTraits(entity, item.GetTraits());
  } else if (cls == ZcDbCircle::desc()) {
    auto* circle = static_cast<ZcDbCircle*>(entity);
    item.SetType(GEO_ITEM_CIRCLE);
    ZcGePoint3d centre = circle->center(), start;
    circle->getStartPoint(start);
    add(centre);
    add(start);
    if (withPoints) {
      AddExtentPoint(centre);
      AddCircleExtentPoint(centre, start);
    }
    ReadEntityTraits(entity, item.GetTraits());
  } else if (cls == ZcDbText::desc()) {
    auto* text = static_cast<ZcDbText*>(entity);
    item.SetType(GEO_ITEM_TEXT);
    add(text->position());
    add(text->alignmentPoint());
    extent(text->position());
    ReadTextTraits(text, item.GetTraits());
    CString string(text->textString());
    item.SetText(string);
    // The room a field reserves, as the placement recorded it; a text
    // without that record (no field, or one drawn by other means) takes
    // what it shows.
    const int reserved = kvx::belvik::ReservedLength(text);
    const int shown = string.IsEmpty() ? kEmptyTextLength
                                       : static_cast<int>(kvx::Utf8CharCount(string.GetString(), string.GetLength()));
    item.SetTextLength(reserved > 0 ? reserved : shown);
  } else if (cls == ZcDbMText::desc()) {
    return ReadMText(static_cast<ZcDbMText*>(entity), withPoints, block, item);
  } else if (cls == ZcDbAttribute::desc()) {
    auto* attribute = static_cast<ZcDbAttribute*>(entity);
    if (CString(attribute->tag()).Compare("OPNNAME") == 0) block->GetExtData()->SetCaption(CString(attribute->textString()));
    return true;
  } else if (cls == ZcDbRotatedDimension::desc()) {
    return true;
  } else {
    zcutPrintf("\nПропущен объект %s: его вид не читается.", cls != nullptr ? cls->name() : "?");
    return false;
  }
  block->AddItemCopy(&item);
  return true;
}

template <class Vertices>
bool FxObjectReader::ReadPolyline(ZcDbEntity* entity, const Vertices& vertices, bool closed, bool withPoints,
                                  IGeoBlock* block, TGeoItem& first) {
  ReadEntityTraits(entity, first.GetTraits());
  IGeoPointsBlock* points = block->GetPointsBlock();
  bool added = false;
  // One item of the polyline; those after the first take the next ids on
  // the editing road.
  auto emit = [&](DWORD type, const std::vector<ZcGePoint3d>& at) {
    TGeoItem item;
    item.CopyFrom(&first);
    item.SetType(type);
    if (added && m_bHasExtData) item.SetId(static_cast<DWORD>(++m_nItemCount));
    GeoPointRefMap* refs = item.GetPointRefs();
    refs->RemoveAll();
    for (const ZcGePoint3d& p : at) {
      const DWORD key = points->AddPoint(kFollowsBase, kFollowsBase, p.x, p.y, p.z);
      refs->SetAt(static_cast<DWORD>(refs->GetCount() + 1), key);
    }
    block->AddItemCopy(&item);
    added = true;
  };
  if (!withPoints) {
    emit(GEO_ITEM_POLYLINE, {});
    return true;
  }
  // Straight runs become polylines, a bulged segment an arc; a closed
  // polyline keeps its closing segment.
  const size_t count = vertices.size();
  const size_t segments = count < 2 ? 0 : closed ? count : count - 1;
  std::vector<ZcGePoint3d> run;
  auto flush = [&] {
    if (run.size() >= 2) emit(GEO_ITEM_POLYLINE, run);
    run.clear();
  };
  for (const auto& vertex : vertices) AddExtentPoint(vertex.at);
  for (size_t i = 0; i < segments; ++i) {
    const auto& from = vertices[i];
    const ZcGePoint3d& to = vertices[(i + 1) % count].at;
    if (from.bulge == 0.0 || from.at.isEqualTo(to)) {
      if (run.empty()) run.push_back(from.at);
      run.push_back(to);
      continue;
    }
    flush();
    const ZcGePoint3d centre = BulgeCentre(from.at, to, from.bulge);
    // Arcs run counter-clockwise: a clockwise segment starts at its end.
    const ZcGePoint3d& start = from.bulge > 0.0 ? from.at : to;
    const ZcGePoint3d& end = from.bulge > 0.0 ? to : from.at;
    emit(GEO_ITEM_ARC, {centre, start, end});
    AddExtentPoint(centre);
    AddArcExtentPoint(centre, start);
    AddArcExtentPoint(centre, end);
  }
  flush();
  // A polyline without a segment still stands for its points.
  if (!added) {
    std::vector<ZcGePoint3d> at;
    for (const auto& vertex : vertices) at.push_back(vertex.at);
    emit(GEO_ITEM_POLYLINE, at);
  }
  return true;
}

bool FxObjectReader::ReadMText(const ZcDbMText* text, bool withPoints, IGeoBlock* block, TGeoItem& first) {
  first.SetType(GEO_ITEM_TEXT);
  ReadTextTraits(text, text->textStyle(), text->rotation(), text->textHeight(), first.GetTraits());
  first.GetTraits()->SetTextWidthFactor(1.0);  // the host draws every line at its natural width
  std::vector<std::string> lines;
  std::istringstream plain(text->text().GetString());
  for (std::string line; std::getline(plain, line);) lines.push_back(line);
  if (!withPoints) {
    first.SetText(CString(text->text()));
    block->AddItemCopy(&first);
    return true;
  }
  // Where the host draws each line: the attachment's column gives the
  // line's alignment, its row whether the lines hang below the location,
  // are centred on it or stand on it; base lines follow 5/3 of the height
  // apart.
  const double height = text->textHeight(), spacing = height * 5.0 / 3.0;
  const double total = height + spacing * (lines.empty() ? 0.0 : static_cast<double>(lines.size() - 1));
  const int column = (text->attachment() - 1) % 3, row = (text->attachment() - 1) / 3;
  const double top = row == 0 ? 0.0 : row == 1 ? total / 2.0 : total;
  const ZcGeVector3d up(-std::sin(text->rotation()), std::cos(text->rotation()), 0.0);
  IGeoPointsBlock* points = block->GetPointsBlock();
  bool added = false;
  for (size_t i = 0; i < lines.size(); ++i) {
    if (lines[i].empty()) continue;
    TGeoItem item;
    item.CopyFrom(&first);
    if (added && m_bHasExtData) item.SetId(static_cast<DWORD>(++m_nItemCount));
    const ZcGePoint3d at = text->location() + up * (top - height - spacing * static_cast<double>(i));
    GeoPointRefMap* refs = item.GetPointRefs();
    refs->RemoveAll();
    for (DWORD index : {1u, 2u}) refs->SetAt(index, points->AddPoint(kFollowsBase, kFollowsBase, at.x, at.y, at.z));
    AddExtentPoint(at);
    item.GetTraits()->SetTextHorizontalMode(column);  // left, centre, right
    item.GetTraits()->SetTextVerticalMode(0);         // on the base line
    item.SetText(CString(lines[i].c_str()));
    item.SetTextLength(static_cast<int>(kvx::Utf8CharCount(lines[i].c_str(), lines[i].size())));
    block->AddItemCopy(&item);
    added = true;
  }
  return true;
}

bool FxObjectReader::BuildScopePoints(IGeoBlock* block) {
  IScopePointBlock* scopePoints = block->GetScopePointBlock();
  if (!scopePoints->IsEmpty()) scopePoints->RemoveAll();
  if (m_bHasExtData) return BuildScopePointsFromExtData(block);
  return BuildDefaultScopePoints(block);
}

bool FxObjectReader::BuildDefaultScopePoints(IGeoBlock* block) {
  const double midX = (m_dMaxX - m_dMinX) / 2.0 + m_dMinX, midY = (m_dMaxY - m_dMinY) / 2.0 + m_dMinY;
  struct Row {
    double x, y;
    WORD link;
    int kind;
  };
  const Row rows[9] = {{m_dMinX, m_dMinY, 8, 2}, {m_dMinX, midY, 1, 1}, {m_dMinX, m_dMaxY, 1, 1},
                       {midX, m_dMaxY, 1, 1},    {m_dMinX, m_dMaxY, 7, 1}, {m_dMinX, midY, 7, 1},
                       {m_dMaxX, m_dMinY, 1, 3}, {midX, m_dMinY, 1, 1},   {midX, midY, 1, 1}};
  for (DWORD key = 1; key <= 9; ++key) {
    const Row& row = rows[key - 1];
    block->GetScopePointBlock()->AddScopePoint(static_cast<int>(key), key, row.kind, row.x, row.y, 0.0, row.link, 0,
                                               0, 0);
  }
  m_nPositionKey = 1;
  return true;
}

bool FxObjectReader::BuildScopePointsFromExtData(IGeoBlock* block) {
  const double midX = (m_dMaxX - m_dMinX) / 2.0 + m_dMinX, midY = (m_dMaxY - m_dMinY) / 2.0 + m_dMinY;
  const double at[9][2] = {{m_dMinX, m_dMinY}, {m_dMinX, midY}, {m_dMinX, m_dMaxY}, {midX, m_dMaxY}, {m_dMaxX, m_dMaxY},
                           {m_dMaxX, midY},    {m_dMaxX, m_dMinY}, {midX, m_dMinY},  {midX, midY}};
  // The insertion point keeps its key and stays the point of the object it
  // was: the definition's origin, wherever that lies in the frame (a title
  // block hangs from its lower-right corner, a section stands on the middle
  // of its bottom). An object placed without one takes key 1.
  const DWORD insertion = m_nPositionKey > 0 ? static_cast<DWORD>(m_nPositionKey) : 1;
  // A direction point keeps its kind through an edit.
  const int turnKind = m_nExtValue8 == 4 ? 4 : 3;
  IScopePointBlock* scopePoints = block->GetScopePointBlock();
  for (DWORD key = 1; key <= 9; ++key) {
    if (key == insertion) continue;
    const int kind = static_cast<int>(key) == m_nRotationKey ? turnKind : 1;
    scopePoints->AddScopePoint(static_cast<int>(key), key, kind, at[key - 1][0], at[key - 1][1], 0.0, key == 1 ? 8 : 1,
                               0, 0, 0);
  }
  scopePoints->AddScopePoint(static_cast<int>(insertion), insertion, DRAW_GEOMETRY::kInsertionPoint, m_origin.x,
                             m_origin.y, m_origin.z, insertion == 1 ? 8 : 1, 0, 0, 0);
  return true;
}

namespace {

// Gives every scope point and every geometry point the coordinates `f` makes of its own.
template <class F>
void MoveEveryPoint(IGeoBlock* block, F f) {
  IScopePointBlock* scopePoints = block->GetScopePointBlock();
  for (POSITION pos = scopePoints->GetStartPosition(); pos != scopePoints->GetEndPosition();) {
    DWORD key = 0;
    IGeoPoint* point = nullptr;
    scopePoints->GetNextAssoc(pos, key, point);
    if (point == nullptr) continue;
    ZcGePoint3d moved = f(ZcGePoint3d(point->GetX(), point->GetY(), point->GetZ()));
    scopePoints->MoveScopePoint(key, moved.x, moved.y, moved.z);
  }
  IGeoPointsBlock* points = block->GetPointsBlock();
  for (POSITION pos = points->GetStartPosition(); pos != points->GetEndPosition();) {
    DWORD key = 0;
    IGeoPoint* point = nullptr;
    points->GetNextAssoc(pos, key, point);
    if (point == nullptr) continue;
    ZcGePoint3d moved = f(ZcGePoint3d(point->GetX(), point->GetY(), point->GetZ()));
    point->SetXYZ(moved.x, moved.y, moved.z);
  }
}

}  // namespace

bool FxObjectReader::MakeRelativeToBase(IGeoBlock* block) {
  IGeoPoint* base = block->GetScopePointBlock()->GetScopePoint(1);
  if (block->GetScopePointBlock()->IsEmpty() || block->GetPointsBlock()->GetCount() == 0 || base == nullptr)
    return false;
  const ZcGeVector3d shift(base->GetX(), base->GetY(), base->GetZ());
  MoveEveryPoint(block, [&](const ZcGePoint3d& p) { return p - shift; });
  return true;
}

bool FxObjectReader::RemoveScale(IGeoBlock* block) {
  if (block->IsEmpty()) return false;
  const double scale = block->GetScale();
  MoveEveryPoint(block, [&](const ZcGePoint3d& p) { return ZcGePoint3d(p.x / scale, p.y / scale, p.z / scale); });
  return true;
}

bool FxObjectReader::PointsAreFinite(IGeoBlock* block) {
  bool finite = true;
  MoveEveryPoint(block, [&](const ZcGePoint3d& p) {
    finite = finite && std::isfinite(p.x) && std::isfinite(p.y) && std::isfinite(p.z);
    return p;
  });
  // Geometry at both ends of the number range: its points cannot be told
  // from the insertion point, and a catalog storing them could never place it.
  if (!finite)
    zcutPrintf("\nГеометрия не прочитана: её точки от точки вставки не являются конечными числами "
               "(примитивы лежат у концов диапазона чисел).");
  return finite;
}
