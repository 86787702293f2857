// The overall dimensions and centre lines that a catalog object's numbered
// parameters ask for, built after the object's own entities.
#include <cmath>
#include <memory>
#include <string>

#include "objects/CatalogXData.h"
#include "objects/GeoParser.h"
#include "objects/Guard.h"
#include "registry/FxSettings.h"

using namespace GEOTYPE_DEFINITION;
using DRAW_GEOMETRY::IDrawGeometry;

namespace {

constexpr double kPi = 3.14159265358979323846;
// Dimension rotations are radians in the entity, whatever units the drawing shows.
constexpr double kQuarterTurn = kPi / 2.0;
constexpr double kThreeQuarterTurn = 3.0 * kPi / 2.0;
constexpr double kDefaultDistance = CatalogParam::kDefaultDimensionDistance;

// A size as a dimension of a catalog object shows it: up to two decimals,
// without trailing zeros ("135", "6000", "5.2").
std::string SizeText(double size) {
  std::string text = kvx::Format("%.2f", size);
  while (text.back() == '0') text.pop_back();
  if (text.back() == '.') text.pop_back();
  return text == "-0" ? "0" : text;
}

}  // namespace

double kvx::belvik::DimensionFactor(ZcDbDatabase* database, double scale, bool note) {
  FxSettings settings;
  if (settings.GetDword("", "SzDscale") == 0) return scale;
  const double fallback = database != nullptr ? database->dimscale() : 1.0;
  // The value is outside input (a hand edit, another program). Missing or 0
  // means none is set; any other value that is no scale the settings page
  // takes (nan, -1, inf, 1e308, 3e38, 1000001) would leave the dimensions
  // out or build them past the drawing, and spoil its DIMSCALE.
  CString text = settings.GetString(FxSettings::kParamsKey, "DDIMSCALE", "", false);
  char* end = nullptr;
  const double configured = kvx::StrToDouble(text, &end);
  bool number = end != text.GetString();
  for (; number && *end != '\0'; ++end) number = *end == ' ';
  if (number && configured >= kMinDefaultDimscale && configured <= kMaxDefaultDimscale) return configured;
  if (note && !(number && configured == 0.0) && !text.Trim().IsEmpty()) {
    if (number)
      zcutPrintf("\nЗначение «DDIMSCALE» в настройках (%g) не является масштабом от 1 : %.0f до %.0f : 1: взят "
                 "DIMSCALE чертежа (%g).",
                 configured, kMaxDefaultDimscale, kMaxDefaultDimscale, fallback);
    else
      zcutPrintf("\nЗначение «DDIMSCALE» в настройках не является числом: взят DIMSCALE чертежа (%g).", fallback);
  }
  return fallback;
}

double FxGeoParserBlock::DimensionFactor(IGeoBlock* block) {
  ZcDbDatabase* database = m_space != nullptr ? m_space->GetDatabase() : nullptr;
  // Told once per object, though its dimensions and centre lines both ask.
  const double factor = kvx::belvik::DimensionFactor(database, block->GetScale(), !m_dimscaleNoted);
  m_dimscaleNoted = true;
  // The configured dimension scale becomes the drawing's.
  if (database != nullptr && FxSettings().GetDword("", "SzDscale") != 0 && factor != database->dimscale())
    database->setDimscale(factor);
  return factor;
}

bool FxGeoParserBlock::AddDimensions(IGeoBlock* block, IDrawGeometry* target) {
  if (block == nullptr || target == nullptr || target->HasNoScopePoints()) return false;
  return kvx::belvik::Guarded([&] {
    ZcDbDatabase* database = m_space != nullptr ? m_space->GetDatabase() : nullptr;
    double distance = block->GetParam(CatalogParam::kDimensionDistance);
    const double d = (distance > 0.0 ? distance : kDefaultDistance) * DimensionFactor(block);
    // The object is drawn at its scale: its dimensions show its own size.
    // The factor makes the host measure it; the text written into each
    // dimension makes every program show it, also those that measure again
    // and ignore the factor. Both are made anew whenever the object is built.
    const double scale = block->GetScale();
    const double lengthFactor = scale > 0.0 && std::isfinite(1.0 / scale) ? 1.0 / scale : 1.0;
    struct Side {
      DWORD param;
      ZcGePoint3d first, second;
      bool turned;
      double rotation;
      ZcGePoint3d line;
    };
    const Side sides[] = {
        {CatalogParam::kDimensionLeft, m_lowerLeft, m_upperLeft, true, kQuarterTurn,
         ZcGePoint3d(m_upperLeft.x - d, m_upperLeft.y, m_upperLeft.z)},
        {CatalogParam::kDimensionTop, m_upperLeft, m_upperRight, false, 0.0,
         ZcGePoint3d(m_upperLeft.x, m_upperLeft.y + d, m_upperLeft.z)},
        {CatalogParam::kDimensionRight, m_lowerRight, m_upperRight, true, kThreeQuarterTurn,
         ZcGePoint3d(m_upperRight.x + d, m_upperRight.y, m_upperRight.z)},
        {CatalogParam::kDimensionBottom, m_lowerRight, m_lowerLeft, false, 0.0,
         ZcGePoint3d(m_lowerLeft.x, m_lowerLeft.y - d, m_lowerLeft.z)},
    };
    for (const Side& side : sides) {
      if (block->GetParam(side.param) <= 0.0) continue;
      auto dimension = std::make_unique<ZcDbRotatedDimension>();
      if (database != nullptr) dimension->setDatabaseDefaults(database);
      dimension->setXLine1Point(side.first);
      dimension->setXLine2Point(side.second);
      if (side.turned) dimension->setRotation(side.rotation);
      dimension->setDimLinePoint(side.line);
      dimension->setDimlfac(lengthFactor);
      double drawn = 0.0;
      if (dimension->measurement(drawn) == Zcad::eOk && std::isfinite(drawn * lengthFactor))
        dimension->setDimensionText(SizeText(drawn * lengthFactor).c_str());
      ZcDbRotatedDimension* raw = dimension.release();
      if (!target->AppendEntity(raw, nullptr)) delete raw;
    }
  });
}

bool FxGeoParserBlock::AddCentreLines(IGeoBlock* block, IDrawGeometry* target) {
  if (block == nullptr || target == nullptr) return false;
  return kvx::belvik::Quietly([&] {
    ZcDbDatabase* database = m_space != nullptr ? m_space->GetDatabase() : nullptr;
    const double e = block->GetParam(CatalogParam::kCentreLineExtension) * DimensionFactor(block);
    // The lines run through the middle of the object's nine scope points as
    // the placement registered them: relative to its insertion point and
    // scaled, as its entities stand in the block definition. A line whose
    // scope points are missing is not drawn.
    auto at = [&](DWORD key, ZcGePoint3d& p) { return target->GetScopePoint(key, &p); };
    auto add = [&](const ZcGePoint3d& start, const ZcGePoint3d& end) {
      auto line = std::make_unique<ZcDbLine>(start, end);
      if (database != nullptr) line->setDatabaseDefaults(database);
      line->setLinetype("CENTER");
      kvx::belvik::MarkAsAnnotation(line.get(), database);
      ZcDbLine* raw = line.release();
      if (!target->AppendEntity(raw, nullptr)) delete raw;
    };
    ZcGePoint3d left, upper, right, lowerRight, lower;
    if (block->GetParam(CatalogParam::kHorizontalCentreLine) > 0.0 && at(2, left) && at(6, right) &&
        at(7, lowerRight))
      add(ZcGePoint3d(left.x - e, left.y, left.z), ZcGePoint3d(lowerRight.x + e, right.y, right.z));
    if (block->GetParam(CatalogParam::kVerticalCentreLine) > 0.0 && at(8, lower) && at(4, upper))
      add(ZcGePoint3d(lower.x, lower.y - e, lower.z), ZcGePoint3d(upper.x, upper.y + e, upper.z));
  });
}
