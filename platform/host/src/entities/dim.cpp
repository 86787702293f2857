// Dimensions: aligned, rotated and three-point angular.
#include <algorithm>
#include <cmath>

#include "host/entities/dbdim.h"
#include "host/geometry/textmetric.h"
#include "internal.h"

using kvx::host::IsFinite;
using kvx::host::kPi;

namespace {
using kvx::host::DimensionValues;

// The values as they are drawn: sizes times the scale (one of 0 or below,
// which other programs take from a sheet's viewport, as 1), the text's
// height and the arrows' size, which have no side, and the gap around the
// text (below 0 it asks for a frame) without their signs. A text of no
// height (a height of 0, or one the scale takes out of the number range)
// is no text any reader takes: it is drawn at the host's height instead.
struct Drawn {
  // offset and beyond keep their signs: the gap left between an extension line's origin and its
  // start, and how far the line runs past the dimension line, both already scaled.
  double scale, arrow, text, gap, offset, beyond;
  // For example, a dimscale of 2 and a dimasz of -0.18 give an arrow of 0.36; a dimscale of 0
  // gives a scale of 1, so each size stays as stored.
  explicit Drawn(const DimensionValues& v)
      : scale(v.dimscale > 0.0 ? v.dimscale : 1.0),
        arrow(std::fabs(v.dimasz) * scale),
        text(TextHeight(v.dimtxt, scale)),
        gap(std::fabs(v.dimgap) * scale),
        offset(v.dimexo * scale),
        beyond(v.dimexe * scale) {}
  // The heights are tried in order: the style's height times the scale, then the host's height
  // times the scale, then the host's height alone. With dimtxt 0 and scale 2 the second is taken;
  // with a scale near 1e300 both products overflow and the bare host height is taken.
  static double TextHeight(double dimtxt, double scale) {
    const double host = DimensionValues().dimtxt;
    for (double height : {std::fabs(dimtxt) * scale, host * scale})
      if (height > 0.0 && std::isfinite(height)) return height;
    return host;
  }
};

// Only the eight doubles are tested. The integer values and dimpost are not, so Number clamps the
// decimals it gets.
bool Finite(const DimensionValues& v) {
  for (double value : {v.dimscale, v.dimasz, v.dimexo, v.dimexe, v.dimrnd, v.dimtxt, v.dimlfac, v.dimgap})
    if (!std::isfinite(value)) return false;
  return true;
}

// A number in a style's decimals (0 to 8), rounding, separator and zeros:
// `leading` and `trailing` leave those zeros out ("0.50" as ".5").
std::string Number(double value, int decimals, double rounding, int separator, bool leading, bool trailing) {
  // Rounding is skipped when it is 0 or below. For example, 2.37 with a rounding of 0.25 gives
  // round(9.48) = 9, so 2.25. A result that overflows leaves the value unrounded.
  if (rounding > 0.0) {
    const double rounded = std::round(value / rounding) * rounding;
    if (std::isfinite(rounded)) value = rounded;
  }
  // A decimals value of 12 prints 8 places, and one of -3 prints none.
  std::string text = kvx::Format("%.*f", std::clamp(decimals, 0, 8), value);
  // A small negative value, such as -0.001 at 2 decimals, prints as all zeros and loses its sign.
  if (text[0] == '-' && text.find_first_not_of("-0.") == std::string::npos) text.erase(0, 1);  // "-0.00"
  const size_t point = text.find('.');
  // Trailing zeros go only when there is a point, so "100" at 0 decimals is not cut to "1". "2.50"
  // becomes "2.5", and "3.00" becomes "3".
  if (trailing && point != std::string::npos) {
    while (text.back() == '0') text.pop_back();
    if (text.back() == '.') text.pop_back();
  }
  // digits skips a minus sign, so "-0.5" becomes "-.5".
  const size_t digits = text[0] == '-' ? 1 : 0;
  // Only a text that starts with "0." loses its zero. "10.5" is unchanged, and a bare "0" left by
  // the trailing step stays "0".
  if (leading && text.compare(digits, 2, "0.") == 0) text.erase(digits, 1);
  // Other programs store the separator as a character's code; one that is
  // no printable ASCII character is shown as the point.
  if (text.find('.') != std::string::npos && separator >= 0x21 && separator < 0x7F && separator != '.')
    text[text.find('.')] = static_cast<char>(separator);
  return text;
}
}  // namespace

// Setters of points and angles, which must be finite.
#define KVX_POINT_SETTER(CLASS, NAME, MEMBER) \
  Zcad::ErrorStatus CLASS::NAME(const ZcGePoint3d& p) { return kvx::host::Assign(this, MEMBER, p, IsFinite(p)); }
// The elevation setter uses this macro as well, so it must be finite like the angles.
#define KVX_ANGLE_SETTER(CLASS, NAME, MEMBER) \
  Zcad::ErrorStatus CLASS::NAME(double a) { return kvx::host::Assign(this, MEMBER, a, std::isfinite(a)); }

// ---------------------------------------------------------------- common

Zcad::ErrorStatus ZcDbDimension::setDimensionText(const char* text) {
  // A null text is stored as empty, and formattedText then shows the measured value alone.
  return kvx::host::Assign(this, m_text, text ? text : "");
}
KVX_POINT_SETTER(ZcDbDimension, setTextPosition, m_textPosition)
KVX_ANGLE_SETTER(ZcDbDimension, setHorizontalRotation, m_horizontalRotation)
KVX_ANGLE_SETTER(ZcDbDimension, setElevation, m_elevation)

Zcad::ErrorStatus ZcDbDimension::setDimscale(double scale) {
  // The setter refuses a scale of 0 or below. dwgInFields tests only finiteness, so Drawn and
  // subSetDatabaseDefaults still have to handle such scales.
  return kvx::host::Assign(this, m_values.dimscale, scale, kvx::host::IsPositive(scale));
}

Zcad::ErrorStatus ZcDbDimension::setDimlfac(double factor) {
  return kvx::host::Assign(this, m_values.dimlfac, factor, kvx::host::IsPositive(factor));
}

// Only finiteness is tested here, so a dimscale or dimlfac of 0 or below passes, although the
// single setters refuse it. Drawn and formattedText treat such values as 1.
Zcad::ErrorStatus ZcDbDimension::setStyleValues(const DimensionValues& values) {
  return kvx::host::Assign(this, m_values, values, Finite(values));
}

Zcad::ErrorStatus ZcDbDimension::setNormal(const ZcGeVector3d& normal) {
  // The normal is stored as a unit vector.
  return kvx::host::Assign(this, m_normal, normal.normal(), kvx::host::IsDirection(normal));
}

// What every kind of dimension carries through a transform: the middle of
// its text (where other programs put it), its normal and its extended data.
void ZcDbDimension::TransformCommon(const ZcGeMatrix3d& xform) {
  m_textPosition.transformBy(xform);
  // A pure move leaves the normal as it is.
  if (!kvx::host::MovesOnly(xform)) {
    ZcGeVector3d normal = m_normal;
    normal.transformBy(xform).normalize();
    // A transform that flattens the normal to zero length, such as a projection along it, keeps
    // the old normal.
    if (!normal.isZeroLength()) m_normal = normal;
  }
  kvx::host::DbInternals::TransformXData(this, xform);
}

// The drawing's dimension scale is the one for new dimensions.
void ZcDbDimension::subSetDatabaseDefaults(ZcDbDatabase* database) {
  // A drawing scale of 0 or below leaves the dimension's own scale.
  if (database->dimscale() > 0.0) m_values.dimscale = database->dimscale();
}

ZcString ZcDbDimension::formattedText() const {
  double value = 0.0;
  // The status from measurement is not checked; value stays 0 if nothing is set.
  measurement(value);
  const DimensionValues& v = m_values;
  std::string measured;
  // An angle is turned from radians into degrees and is never rounded. A dimadec below 0 falls
  // back to dimdec. The zero bits are 1 and 2 of dimazin here, and 4 and 8 of dimzin for lengths.
  // For example, 0.5 with dimdec 2 and dimzin 12 gives ".5".
  if (isAngular()) {
    measured = Number(value * 180.0 / kPi, v.dimadec < 0 ? v.dimdec : v.dimadec, 0.0, v.dimdsep, (v.dimazin & 1) != 0,
                      (v.dimazin & 2) != 0) +
               "\xC2\xB0";
  } else {
    // A factor of 0 or below is another program's for its sheets only.
    measured = Number(value * (v.dimlfac > 0.0 ? v.dimlfac : 1.0), v.dimdec, v.dimrnd, v.dimdsep, (v.dimzin & 4) != 0,
                      (v.dimzin & 8) != 0);
  }
  // The first "<>" in dimpost is replaced by the number; without one, dimpost is a suffix. With
  // 2.5, "<> mm" gives "2.5 mm" and "mm" gives "2.5mm".
  if (!v.dimpost.empty()) {
    const size_t at = v.dimpost.find("<>");
    measured = at == std::string::npos ? measured + v.dimpost
                                       : v.dimpost.substr(0, at) + measured + v.dimpost.substr(at + 2);
  }
  std::string text = m_text.str();
  // Only the first "<>" of the dimension's own text takes the measured text. A text without one is
  // shown as written and hides the measurement.
  if (text.empty()) return ZcString(measured);
  size_t at = text.find("<>");
  if (at != std::string::npos) text.replace(at, 2, measured);
  return ZcString(text);
}

// The arrow is a filled triangle with its tip on tip and its body behind it, against direction.
// For a size of 0.36, the base is 0.36 back from the tip and 0.06 to each side.
void ZcDbDimension::DrawArrow(ZcGiWorldDraw* mode, const ZcGePoint3d& tip, const ZcGeVector3d& direction) const {
  ZcGeVector3d along = direction.normal();
  // A zero direction draws no arrow.
  if (along.isZeroLength()) return;
  ZcGeVector3d across = m_normal.crossProduct(along);
  const double size = Drawn(m_values).arrow;
  ZcGePoint3d back = tip - along * size;
  ZcGePoint3d points[3] = {tip, back + across * (size / 6.0), back - across * (size / 6.0)};
  ZcGiSubEntityTraits& traits = mode->subEntityTraits();
  // The caller's fill type is saved and put back, so geometry drawn afterwards is not filled.
  ZcGiFillType fill = traits.fillType();
  traits.setFillType(kZcGiFillAlways);
  mode->geometry().polygon(3, points);
  traits.setFillType(fill);
}

void ZcDbDimension::DrawText(ZcGiWorldDraw* mode, const ZcGePoint3d& middle, ZcGeVector3d direction) const {
  direction.normalize();
  // A zero direction falls back to the X axis.
  if (direction.isZeroLength()) direction = ZcGeVector3d::kXAxis;
  // Text reads from left to right (or upwards).
  if (direction.x < -1e-9 || (std::fabs(direction.x) <= 1e-9 && direction.y < 0.0)) direction.negate();
  ZcGeVector3d up = m_normal.crossProduct(direction);
  const std::string text = kvx::host::DrawnText(formattedText());
  const Drawn drawn(m_values);
  const double height = drawn.text;
  double width = kvx::host::TextWidth(text.c_str(), height, 1.0);
  // The text is centred on middle by its measured width and lifted off the line by the gap along
  // up.
  ZcGePoint3d origin = middle - direction * (width / 2.0) + up * drawn.gap;
  mode->geometry().text(origin, m_normal, direction, height, 1.0, 0.0, text.c_str());
}

// p1 and p2 are the measured origins, and a and b are the ends of the dimension line that they
// project to.
void ZcDbDimension::DrawLinear(ZcGiWorldDraw* mode, const ZcGePoint3d& p1, const ZcGePoint3d& p2,
                               const ZcGePoint3d& a, const ZcGePoint3d& b) const {
  const Drawn drawn(m_values);
  const double offset = drawn.offset, beyond = drawn.beyond;
  for (const auto& [from, to] : {std::make_pair(p1, a), std::make_pair(p2, b)}) {
    ZcGeVector3d v = to - from;
    double length = v.length();
    // An origin within offset of its end of the dimension line gets no extension line. Otherwise
    // the line starts offset from the origin and runs beyond past the dimension line.
    if (length <= offset) continue;
    ZcGeVector3d u = v / length;
    ZcGePoint3d line[2] = {from + u * offset, to + u * beyond};
    mode->geometry().polyline(2, line);
  }
  ZcGePoint3d dimLine[2] = {a, b};
  mode->geometry().polyline(2, dimLine);
  DrawArrow(mode, a, a - b);
  DrawArrow(mode, b, b - a);
  // The text goes at the middle of the dimension line, along it.
  DrawText(mode, a + (b - a) * 0.5, b - a);
}

// dwgInFields must read these fields in exactly this order: eight doubles, five 16-bit integers,
// then dimpost.
Zcad::ErrorStatus ZcDbDimension::dwgOutFields(ZcDbDwgFiler* filer) const {
  ZcDbEntity::dwgOutFields(filer);
  filer->writeString(m_text);
  filer->writePoint3d(m_textPosition);
  filer->writeDouble(m_horizontalRotation);
  filer->writeDouble(m_elevation);
  filer->writeVector3d(m_normal);
  const DimensionValues& v = m_values;
  for (double value : {v.dimscale, v.dimasz, v.dimexo, v.dimexe, v.dimrnd, v.dimtxt, v.dimlfac, v.dimgap})
    filer->writeDouble(value);
  for (int16_t value : {v.dimzin, v.dimazin, v.dimadec, v.dimdec, v.dimdsep}) filer->writeInt16(value);
  filer->writeString(v.dimpost.c_str());
  return filer->filerStatus();
}

Zcad::ErrorStatus ZcDbDimension::dwgInFields(ZcDbDwgFiler* filer) {
  ZcDbEntity::dwgInFields(filer);
  filer->readString(m_text);
  filer->readPoint3d(&m_textPosition);
  filer->readDouble(&m_horizontalRotation);
  filer->readDouble(&m_elevation);
  filer->readVector3d(&m_normal);
  DimensionValues v;
  for (double* value : {&v.dimscale, &v.dimasz, &v.dimexo, &v.dimexe, &v.dimrnd, &v.dimtxt, &v.dimlfac, &v.dimgap})
    filer->readDouble(value);
  for (int16_t* value : {&v.dimzin, &v.dimazin, &v.dimadec, &v.dimdec, &v.dimdsep}) filer->readInt16(value);
  ZcString post;
  filer->readString(post);
  v.dimpost = post.str();
  // (What a filer brought that no dimension holds leaves its values as they were.)
  if (filer->filerStatus() == Zcad::eOk && Finite(v)) m_values = std::move(v);
  // This runs whatever the filer status is, so a normal that is not finite, or is zero, is always
  // replaced by the Z axis.
  if (!IsFinite(m_normal) || m_normal.isZeroLength()) m_normal = ZcGeVector3d::kZAxis;
  return filer->filerStatus();
}

// ---------------------------------------------------------------- aligned

KVX_POINT_SETTER(ZcDbAlignedDimension, setXLine1Point, m_x1)
KVX_POINT_SETTER(ZcDbAlignedDimension, setXLine2Point, m_x2)
KVX_POINT_SETTER(ZcDbAlignedDimension, setDimLinePoint, m_dimLine)
KVX_ANGLE_SETTER(ZcDbAlignedDimension, setOblique, m_oblique)

Zcad::ErrorStatus ZcDbAlignedDimension::measurement(double& value) const {
  // The true distance between the origins; m_oblique plays no part.
  value = m_x1.distanceTo(m_x2);
  return Zcad::eOk;
}

bool ZcDbAlignedDimension::worldDraw(ZcGiWorldDraw* mode) {
  assertReadEnabled();
  ZcGeVector3d along = (m_x2 - m_x1).normal();
  if (along.isZeroLength()) along = ZcGeVector3d::kXAxis;
  ZcGeVector3d across = normal().crossProduct(along);
  // h is the signed distance of the dimension line point from the measured line. For example, x1
  // (0,0), x2 (4,0) and a dimension line point at (2,1) give h = 1 and a dimension line from (0,1)
  // to (4,1).
  double h = (m_dimLine - m_x1).dotProduct(across);
  DrawLinear(mode, m_x1, m_x2, m_x1 + across * h, m_x2 + across * h);
  return true;
}

Zcad::ErrorStatus ZcDbAlignedDimension::subTransformBy(const ZcGeMatrix3d& xform) {
  assertWriteEnabled();
  m_x1.transformBy(xform);
  m_x2.transformBy(xform);
  m_dimLine.transformBy(xform);
  TransformCommon(xform);
  return Zcad::eOk;
}

Zcad::ErrorStatus ZcDbAlignedDimension::dwgOutFields(ZcDbDwgFiler* filer) const {
  ZcDbDimension::dwgOutFields(filer);
  filer->writePoint3d(m_x1);
  filer->writePoint3d(m_x2);
  filer->writePoint3d(m_dimLine);
  filer->writeDouble(m_oblique);
  return filer->filerStatus();
}

Zcad::ErrorStatus ZcDbAlignedDimension::dwgInFields(ZcDbDwgFiler* filer) {
  ZcDbDimension::dwgInFields(filer);
  filer->readPoint3d(&m_x1);
  filer->readPoint3d(&m_x2);
  filer->readPoint3d(&m_dimLine);
  filer->readDouble(&m_oblique);
  return filer->filerStatus();
}

// ---------------------------------------------------------------- rotated

KVX_ANGLE_SETTER(ZcDbRotatedDimension, setRotation, m_rotation)
KVX_POINT_SETTER(ZcDbRotatedDimension, setXLine1Point, m_x1)
KVX_POINT_SETTER(ZcDbRotatedDimension, setXLine2Point, m_x2)
KVX_POINT_SETTER(ZcDbRotatedDimension, setDimLinePoint, m_dimLine)
KVX_ANGLE_SETTER(ZcDbRotatedDimension, setOblique, m_oblique)

Zcad::ErrorStatus ZcDbRotatedDimension::measurement(double& value) const {
  ZcGeVector3d along(std::cos(m_rotation), std::sin(m_rotation), 0.0);
  // The length of x1 to x2 along the rotation. At rotation 0, x1 (0,0) and x2 (3,4) measure 3.
  value = std::fabs((m_x2 - m_x1).dotProduct(along));
  return Zcad::eOk;
}

bool ZcDbRotatedDimension::worldDraw(ZcGiWorldDraw* mode) {
  assertReadEnabled();
  ZcGeVector3d along(std::cos(m_rotation), std::sin(m_rotation), 0.0);
  // a and b are the feet of the origins on the line through m_dimLine along the rotation.
  ZcGePoint3d a = m_dimLine + along * (m_x1 - m_dimLine).dotProduct(along);
  ZcGePoint3d b = m_dimLine + along * (m_x2 - m_dimLine).dotProduct(along);
  DrawLinear(mode, m_x1, m_x2, a, b);
  return true;
}

Zcad::ErrorStatus ZcDbRotatedDimension::subTransformBy(const ZcGeMatrix3d& xform) {
  assertWriteEnabled();
  // A pure move leaves the rotation as it is. Otherwise the rotation is taken again from the
  // transformed direction's X and Y.
  if (!kvx::host::MovesOnly(xform)) {
    ZcGeVector3d along(std::cos(m_rotation), std::sin(m_rotation), 0.0);
    along.transformBy(xform);
    m_rotation = kvx::host::NormalizeAngle(std::atan2(along.y, along.x));
  }
  m_x1.transformBy(xform);
  m_x2.transformBy(xform);
  m_dimLine.transformBy(xform);
  TransformCommon(xform);
  return Zcad::eOk;
}

Zcad::ErrorStatus ZcDbRotatedDimension::dwgOutFields(ZcDbDwgFiler* filer) const {
  ZcDbDimension::dwgOutFields(filer);
  filer->writeDouble(m_rotation);
  filer->writePoint3d(m_x1);
  filer->writePoint3d(m_x2);
  filer->writePoint3d(m_dimLine);
  filer->writeDouble(m_oblique);
  return filer->filerStatus();
}

Zcad::ErrorStatus ZcDbRotatedDimension::dwgInFields(ZcDbDwgFiler* filer) {
  ZcDbDimension::dwgInFields(filer);
  filer->readDouble(&m_rotation);
  filer->readPoint3d(&m_x1);
  filer->readPoint3d(&m_x2);
  filer->readPoint3d(&m_dimLine);
  filer->readDouble(&m_oblique);
  return filer->filerStatus();
}

// ---------------------------------------------------------------- angular

KVX_POINT_SETTER(ZcDb3PointAngularDimension, setArcPoint, m_arc)
KVX_POINT_SETTER(ZcDb3PointAngularDimension, setCenterPoint, m_center)
KVX_POINT_SETTER(ZcDb3PointAngularDimension, setXLine1Point, m_x1)
KVX_POINT_SETTER(ZcDb3PointAngularDimension, setXLine2Point, m_x2)

void ZcDb3PointAngularDimension::Arc(double& start, double& sweep) const {
  // The angles are taken in the XY plane around the centre; Z and the normal are not used.
  auto angleOf = [&](const ZcGePoint3d& p) { return std::atan2(p.y - m_center.y, p.x - m_center.x); };
  double a1 = angleOf(m_x1), a2 = angleOf(m_x2), aq = angleOf(m_arc);
  double s = kvx::host::NormalizeAngle(a2 - a1);
  double q = kvx::host::NormalizeAngle(aq - a1);
  // An arc point on an extension line lies on both sides of the angle, and
  // rounding alone would pick one: such a point measures the smaller angle.
  constexpr double kOnLine = 1e-9;
  bool onLine = q < kOnLine || q > 2.0 * kPi - kOnLine || std::fabs(q - s) < kOnLine;
  // With x1 at 0°, x2 at 90° and the arc point at 45°, q is less than s, so start is 0 and sweep
  // is 90°. With the arc point at 180°, start is 90° and sweep is 270°.
  if (onLine ? s <= kPi : q <= s) {
    start = a1;
    sweep = s;
  } else {  // the arc point lies on the other side: the measured angle is the rest of the turn
    start = a2;
    sweep = 2.0 * kPi - s;
  }
}

Zcad::ErrorStatus ZcDb3PointAngularDimension::measurement(double& value) const {
  double start = 0.0;
  // The value is the sweep in radians; formattedText turns it into degrees.
  Arc(start, value);
  return Zcad::eOk;
}

bool ZcDb3PointAngularDimension::worldDraw(ZcGiWorldDraw* mode) {
  assertReadEnabled();
  double start = 0.0, sweep = 0.0;
  Arc(start, sweep);
  double radius = m_center.distanceTo(m_arc);
  // An arc point on the centre draws nothing.
  if (radius <= 0.0) return true;
  const Drawn drawn(styleValues());
  const double offset = drawn.offset, beyond = drawn.beyond;
  for (const ZcGePoint3d& p : {m_x1, m_x2}) {
    ZcGeVector3d v = p - m_center;
    double length = v.length();
    // Each extension line runs from offset past its origin to beyond past the arc.
    if (length == 0.0 || length + offset >= radius) continue;  // the arc crosses the line itself
    ZcGeVector3d u = v / length;
    ZcGePoint3d line[2] = {p + u * offset, m_center + u * (radius + beyond)};
    mode->geometry().polyline(2, line);
  }
  ZcGeVector3d first(std::cos(start), std::sin(start), 0.0);
  // The arc is always drawn about the Z axis, whatever m_normal is.
  mode->geometry().circularArc(m_center, radius, ZcGeVector3d::kZAxis, first, sweep);
  ZcGeVector3d last(std::cos(start + sweep), std::sin(start + sweep), 0.0);
  ZcGeVector3d z = ZcGeVector3d::kZAxis;
  // Both arrows lie tangent to the arc with their bodies along it. Their tips point away from the
  // arc's span, clockwise at its start and counterclockwise at its end.
  DrawArrow(mode, m_center + first * radius, -z.crossProduct(first));
  DrawArrow(mode, m_center + last * radius, z.crossProduct(last));
  double middle = start + sweep / 2.0;
  ZcGeVector3d radial(std::cos(middle), std::sin(middle), 0.0);
  // The text sits where the arc's middle radius meets it, along the tangent there.
  DrawText(mode, m_center + radial * radius, z.crossProduct(radial));
  return true;
}

Zcad::ErrorStatus ZcDb3PointAngularDimension::subTransformBy(const ZcGeMatrix3d& xform) {
  assertWriteEnabled();
  m_arc.transformBy(xform);
  m_center.transformBy(xform);
  m_x1.transformBy(xform);
  m_x2.transformBy(xform);
  TransformCommon(xform);
  return Zcad::eOk;
}

// dwgInFields reads the same four points in the same order: arc, centre, x1, x2.
Zcad::ErrorStatus ZcDb3PointAngularDimension::dwgOutFields(ZcDbDwgFiler* filer) const {
  ZcDbDimension::dwgOutFields(filer);
  filer->writePoint3d(m_arc);
  filer->writePoint3d(m_center);
  filer->writePoint3d(m_x1);
  filer->writePoint3d(m_x2);
  return filer->filerStatus();
}

Zcad::ErrorStatus ZcDb3PointAngularDimension::dwgInFields(ZcDbDwgFiler* filer) {
  ZcDbDimension::dwgInFields(filer);
  filer->readPoint3d(&m_arc);
  filer->readPoint3d(&m_center);
  filer->readPoint3d(&m_x1);
  filer->readPoint3d(&m_x2);
  return filer->filerStatus();
}
