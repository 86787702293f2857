// The axis grid's data: registration, grips, snaps, transformation and filing.
#include "symbols/KvxSymAxis.h"

#include <cfloat>
#include <cmath>
#include <cstring>
#include <memory>
#include <new>
#include <string>
#include <vector>

#include "symbols/MirtolClient.h"

KVX_DEFINE_SYMBOL_MEMBERS(KvxSymAxis, "KVXSYMAXIS", 3071)

namespace {
// A filed name count beyond this is refused: it is far more axes than any
// grid holds, and its spacing block (count × 8 bytes) must not make a corrupt
// drawing allocate gigabytes.
constexpr int64_t kMaxFiledAxes = 1000000;

// Names are filed joined into one string, each followed by "|". A "|" or a
// "\" inside a name is filed behind a "\" so that the name survives; a "\"
// before any other character stands for itself, as in the drawings filed
// before names could hold the separator.
std::string JoinNames(const KvxSymAxis::NameMap& names, int32_t count) {
  std::string joined;
  for (int32_t k = 0; k < count; ++k) {
    auto it = names.find(static_cast<DWORD>(k));
    if (it != names.end()) {
      for (const char* c = it->second.kszPtr(); *c != '\0'; ++c) {
        if (*c == '|' || *c == '\\') joined += '\\';
        joined += *c;
      }
    }
    joined += '|';
  }
  return joined;
}

// The names of a joined string in order; the last one may lack its "|".
std::vector<ZcString> SplitNames(const char* joined) {
  std::vector<ZcString> names;
  std::string name;
  bool open = false;
  for (const char* c = joined; *c != '\0'; ++c) {
    if (*c == '\\' && (c[1] == '|' || c[1] == '\\')) {
      name += *++c;
      open = true;
    } else if (*c == '|') {
      names.emplace_back(name);
      name.clear();
      open = false;
    } else {
      name += *c;
      open = true;
    }
  }
  if (open) names.emplace_back(name);
  return names;
}

// Spacings are filed as one block of little-endian IEEE doubles, keys 0 … count − 1.
std::string EncodeSpacings(const KvxSymAxis::SpacingMap& spacings, int32_t count) {
  std::string bytes;
  bytes.reserve(static_cast<size_t>(count) * 8);
  for (int32_t k = 0; k < count; ++k) {
    auto it = spacings.find(static_cast<DWORD>(k));
    double value = it == spacings.end() ? 0.0 : it->second;
    uint64_t bits = 0;
    std::memcpy(&bits, &value, sizeof bits);
    for (int i = 0; i < 8; ++i) bytes += static_cast<char>((bits >> (8 * i)) & 0xFF);
  }
  return bytes;
}

// Reads a block of `count` spacings; false (with the filer's status set) when
// the block is not there or not of that size.
bool ReadSpacings(ZcDbDwgFiler* filer, int64_t count, std::vector<double>& spacings) {
  const size_t size = static_cast<size_t>(count) * 8;
  std::unique_ptr<unsigned char[]> bytes(new (std::nothrow) unsigned char[size == 0 ? 1 : size]);
  if (!bytes) {
    filer->setFilerStatus(Zcad::eOutOfMemory);
    return false;
  }
  filer->readBytes(bytes.get(), size);
  if (filer->filerStatus() != Zcad::eOk) return false;
  spacings.resize(static_cast<size_t>(count));
  for (size_t k = 0; k < spacings.size(); ++k) {
    uint64_t bits = 0;
    for (int i = 0; i < 8; ++i) bits |= static_cast<uint64_t>(bytes[k * 8 + i]) << (8 * i);
    std::memcpy(&spacings[k], &bits, sizeof bits);
  }
  return true;
}

// The largest spacing, and sum of spacings, a grid holds: the range of a
// numeric field (FLT_MAX). Spacings are filed as bytes, which the drawing's
// reader does not check as it checks its numbers; a spacing that is not
// finite, or spacings whose sum runs past the range, would draw the grid at
// infinity and make every later save of the drawing fail.
constexpr double kMaxSpacing = FLT_MAX;

// Whether every spacing and every running sum of them lies within the range.
bool SpacingsInRange(const std::vector<double>& spacings) {
  double sum = 0.0;
  for (double spacing : spacings) {
    sum += spacing;
    if (!(std::fabs(spacing) <= kMaxSpacing) || !(std::fabs(sum) <= kMaxSpacing)) return false;
  }
  return true;
}

std::vector<double> SpacingsOf(const KvxSymAxis::SpacingMap& spacings, double factor = 1.0) {
  std::vector<double> values;
  values.reserve(spacings.size());
  for (const auto& entry : spacings) values.push_back(entry.second * factor);
  return values;
}

// Reads a name count: a negative one, or one beyond kMaxFiledAxes, marks the
// stream as corrupt.
bool ReadNameCount(ZcDbDwgFiler* filer, int64_t& count) {
  if (!kvx::sym::ReadCount<int32_t>(filer, count)) return false;
  if (count > kMaxFiledAxes) filer->setFilerStatus(Zcad::eFilerError);
  return filer->filerStatus() == Zcad::eOk;
}

// A stretch factor that differs from 1 by rounding alone is 1, so that turning
// a grid does not creep its spacings.
double Stretch(const ZcGeVector3d& v) {
  double f = std::hypot(v.x, v.y);
  return std::fabs(f - 1.0) < 1e-12 ? 1.0 : f;
}

void StretchAll(KvxSymAxis::SpacingMap& spacings, double& total, double factor) {
  if (factor == 1.0) return;
  for (auto& entry : spacings) entry.second *= factor;
  total *= factor;
}
}  // namespace

Zcad::ErrorStatus KvxSymAxis::explode(ZcDbVoidPtrArray&) const { return Zcad::eOk; }

Zcad::ErrorStatus KvxSymAxis::transformBy(const ZcGeMatrix3d& xform) {
  assertWriteEnabled();
  if (m_basePoints.empty()) return Zcad::eOk;
  // The grid has one base point, so its angle and spacings follow the
  // transformation of its own axes.
  const double a = MirtolClient::DegToRad(m_angle);
  const ZcGeVector3d u(std::cos(a), std::sin(a), 0.0), v(-std::sin(a), std::cos(a), 0.0);
  ZcGeVector3d tu = u, tv = v;
  tu.transformBy(xform);
  tv.transformBy(xform);
  if (tu.x != 0.0 || tu.y != 0.0) {
    // A stretch that would run the spacings past their range is refused
    // whole, the grid left as it was.
    const double axFactor = m_type == 802 ? Stretch(tu) : Stretch(tv);
    const double nxFactor = m_type == 802 ? 1.0 : Stretch(tu);
    if (!SpacingsInRange(SpacingsOf(SpacingsAx, axFactor)) || !SpacingsInRange(SpacingsOf(SpacingsNx, nxFactor)) ||
        !SpacingsInRange({m_axlong * axFactor}) || !SpacingsInRange({m_nxlong * nxFactor}))
      return Zcad::eInvalidInput;
  }
  for (auto& entry : m_basePoints) entry.second.transformBy(xform);
  if (tu.x == 0.0 && tu.y == 0.0) return Zcad::eOk;
  const double turn = std::atan2(MirtolClient::CrossProduct2d(u.x, u.y, tu.x, tu.y),
                                 MirtolClient::DotProduct2d(u.x, u.y, tu.x, tu.y));
  m_angle += turn * 180.0 / MirtolClient::kPi;
  if (m_type == 802) {
    // Polar: the radii stretch; the digit axes' steps are angles.
    StretchAll(SpacingsAx, m_axlong, Stretch(tu));
  } else {
    // Letter axes stack along the grid's Y direction, digit axes along its X.
    StretchAll(SpacingsAx, m_axlong, Stretch(tv));
    StretchAll(SpacingsNx, m_nxlong, Stretch(tu));
  }
  return Zcad::eOk;
}

Zcad::ErrorStatus KvxSymAxis::getGripPoints(ZcGePoint3dArray& gripPoints) const {
  assertReadEnabled();
  if (m_onEdit) return Zcad::eOk;
  return KvxSymFrame::getGripPoints(gripPoints);
}

Zcad::ErrorStatus KvxSymAxis::getOsnapPoints(ZcDb::OsnapMode osnapMode, intptr_t, const ZcGePoint3d&,
                                             const ZcGePoint3d&, const ZcGeMatrix3d&, const ZcGeMatrix3d&,
                                             ZcGePoint3dArray& snapPoints) const {
  assertReadEnabled();
  if (m_onEdit) return Zcad::eOk;
  if (osnapMode != ZcDb::kOsModeEnd && osnapMode != ZcDb::kOsModeMid && osnapMode != ZcDb::kOsModeNear)
    return Zcad::eOk;
  if (const ZcGePoint3d* origin = BasePoint(1)) snapPoints.append(*origin);
  return Zcad::eOk;
}

Zcad::ErrorStatus KvxSymAxis::dwgOutFields(ZcDbDwgFiler* filer) const {
  Zcad::ErrorStatus es = ZcDbEntity::dwgOutFields(filer);
  // A grid to be written as plain entities never stays in a drawing.
  if (m_explodeState) return es;
  const ZcGePoint3d* origin = BasePoint(1);
  filer->writeItem(1.1);
  filer->writePoint3d(origin != nullptr ? *origin : ZcGePoint3d::kOrigin);
  filer->writeItem(m_angle);
  filer->writeItem(m_scale);
  filer->writeItem(m_type);
  filer->writeItem(m_subty);
  filer->writeItem(static_cast<uint32_t>(m_axPos));
  filer->writeItem(static_cast<uint32_t>(m_nxPos));
  filer->writeItem(m_symDiametr);
  filer->writeItem(m_symShift);
  filer->writeItem(m_olSize);
  filer->writeItem(m_nxlong);
  filer->writeItem(m_axlong);
  filer->writeItem(static_cast<int32_t>(m_dimRow));
  filer->writeItem(static_cast<int32_t>(m_dimTotal));
  filer->writeItem(DimSpacing);
  filer->writeItem(DimOffset);
  const int32_t nAx = static_cast<int32_t>(RecsAx.size());
  const int32_t nNx = static_cast<int32_t>(RecsNx.size());
  filer->writeItem(nAx);
  filer->writeItem(nNx);
  filer->writeString(JoinNames(RecsAx, nAx).c_str());
  filer->writeString(JoinNames(RecsNx, nNx).c_str());
  std::string spacingsAx = EncodeSpacings(SpacingsAx, nAx);
  std::string spacingsNx = EncodeSpacings(SpacingsNx, nNx);
  filer->writeBytes(spacingsAx.data(), spacingsAx.size());
  filer->writeBytes(spacingsNx.data(), spacingsNx.size());
  return filer->filerStatus();
}

Zcad::ErrorStatus KvxSymAxis::dwgInFields(ZcDbDwgFiler* filer) {
  ZcDbEntity::dwgInFields(filer);
  double version = 0.0, angle = 0.0, scale = 0.0;
  ZcGePoint3d origin;
  DWORD type = 0, subty = 0;
  uint32_t axPos = 0, nxPos = 0;
  double symDiametr = 0.0, symShift = 0.0, olSize = 0.0, nxlong = 0.0, axlong = 0.0;
  int32_t dimRow = 0, dimTotal = 0;
  double dimSpacing = 0.0, dimOffset = 0.0;
  filer->readItem(&version);
  filer->readPoint3d(&origin);
  filer->readItem(&angle);
  filer->readItem(&scale);
  filer->readItem(&type);
  filer->readItem(&subty);
  filer->readItem(&axPos);
  filer->readItem(&nxPos);
  filer->readItem(&symDiametr);
  filer->readItem(&symShift);
  filer->readItem(&olSize);
  filer->readItem(&nxlong);
  filer->readItem(&axlong);
  filer->readItem(&dimRow);
  filer->readItem(&dimTotal);
  filer->readItem(&dimSpacing);
  filer->readItem(&dimOffset);
  int64_t nAx = 0, nNx = 0;
  if (!ReadNameCount(filer, nAx) || !ReadNameCount(filer, nNx)) return filer->filerStatus();
  ZcString joinedAx, joinedNx;
  filer->readString(joinedAx);
  filer->readString(joinedNx);
  std::vector<double> spacingsAx, spacingsNx;
  if (!ReadSpacings(filer, nAx, spacingsAx) || !ReadSpacings(filer, nNx, spacingsNx)) return filer->filerStatus();
  // The drawing is refused, naming the entity's line, and the grid stays as it was.
  if (!SpacingsInRange(spacingsAx) || !SpacingsInRange(spacingsNx)) return Zcad::eInvalidInput;
  // Every item is there: the grid takes what was read.
  m_basePoints[1] = origin;
  m_angle = angle;
  SetScale(scale);
  m_type = type;
  m_subty = subty;
  m_axPos = static_cast<VIDU_CODES::ABAXISPOS>(axPos);
  m_nxPos = static_cast<VIDU_CODES::NMAXISPOS>(nxPos);
  m_symDiametr = symDiametr;
  m_symShift = symShift;
  m_olSize = olSize;
  m_nxlong = nxlong;
  m_axlong = axlong;
  m_dimRow = dimRow;
  m_dimTotal = dimTotal;
  DimSpacing = dimSpacing;
  DimOffset = dimOffset;
  auto fill = [](const char* joined, const std::vector<double>& spacings, NameMap& names, SpacingMap& steps) {
    std::vector<ZcString> split = SplitNames(joined);
    names.clear();
    steps.clear();
    for (size_t k = 0; k < spacings.size(); ++k) {
      names[static_cast<DWORD>(k)] = k < split.size() ? split[k] : ZcString();
      steps[static_cast<DWORD>(k)] = spacings[k];
    }
  };
  fill(joinedAx.kszPtr(), spacingsAx, RecsAx, SpacingsAx);
  fill(joinedNx.kszPtr(), spacingsNx, RecsNx, SpacingsNx);
  return Zcad::eOk;
}

Zcad::ErrorStatus KvxSymAxis::dxfInFields(ZcDbDxfFiler* filer) {
  assertWriteEnabled();
  return ZcDbEntity::dxfInFields(filer);
}
