// Texts, attribute definitions, attributes and multiline texts.
#include <cmath>
#include <sstream>

#include "host/entities/dbents.h"
#include "host/geometry/textmetric.h"
#include "internal.h"

using kvx::host::IsFinite;
using kvx::host::UnitNormal;

namespace {
// The direction of a rotation angle in the plane of a normal.
ZcGeVector3d DirectionOf(const ZcGeVector3d& normal, double rotation) {
  // Builds an orthonormal frame in the plane: z is the unit normal, x comes from OcsXAxis and y =
  // z × x. A rotation of 0 therefore gives x, and π/2 gives y.
  ZcGeVector3d z = UnitNormal(normal);
  ZcGeVector3d x = kvx::host::OcsXAxis(z), y = z.crossProduct(x);
  return x * std::cos(rotation) + y * std::sin(rotation);
}
// The rotation angle of a direction in the plane of a normal.
double RotationOf(const ZcGeVector3d& normal, const ZcGeVector3d& direction) {
  // Inverse of DirectionOf over the same frame. The direction is projected onto x and y and atan2
  // gives the angle, so any component along the normal is ignored. The result then passes through
  // NormalizeAngle.
  ZcGeVector3d z = UnitNormal(normal);
  ZcGeVector3d x = kvx::host::OcsXAxis(z), y = z.crossProduct(x);
  return kvx::host::NormalizeAngle(std::atan2(direction.dotProduct(y), direction.dotProduct(x)));
}
// Carries a rotation angle and the normal of its plane through a transform.
// A text has no mirrored form of its own: its image in a mirror is the text
// seen from behind, its normal turned over, so that its up follows the
// image of its up as its direction follows the image of its direction.
void TransformRotation(const ZcGeMatrix3d& xform, ZcGeVector3d& normal, double& rotation) {
  // The direction must be taken from the old normal and rotation before the normal is transformed,
  // because DirectionOf builds its frame from whatever normal it is given.
  ZcGeVector3d direction = DirectionOf(normal, rotation);
  direction.transformBy(xform);
  normal.transformBy(xform).normalize();
  // Guards the later normalize and RotationOf against a normal that the transform reduced to
  // nothing.
  if (normal.isZeroLength()) normal = ZcGeVector3d::kZAxis;
  // Example: mirror x → -x. The normal Z stays Z and the direction X becomes -X; with det < 0 the
  // normal becomes -Z. Up is then (-Z) × (-X) = Y, which matches the mirrored up, so the text
  // reads from behind rather than upside down.
  if (xform.det() < 0.0) normal.negate();
  rotation = RotationOf(normal, direction);
}
Zcad::ErrorStatus StyleName(const ZcDbObject* owner, ZcDbObjectId id, ZcString& name) {
  // Checks run in order: a null id, an id from another database, an object that is not a text
  // style, then an erased style. The database check is skipped when the owner belongs to no
  // database.
  if (id.isNull()) return Zcad::eNullObjectId;
  if (owner->database() != nullptr && id.database() != owner->database()) return Zcad::eWrongDatabase;
  auto* style = kvx::host::ObjectAs<ZcDbTextStyleTableRecord>(id);
  if (style == nullptr) return Zcad::eWrongObjectType;
  if (style->isErased()) return Zcad::eWasErased;
  name = style->name();
  return Zcad::eOk;
}
ZcDbObjectId StyleIdOf(const ZcDbObject* owner, const ZcString& name) {
  // Entities keep their style by name, so the id is looked up again in the owner's database's
  // style table on every call.
  return kvx::host::RecordId(kvx::host::TextStyleTableOf(kvx::host::DatabaseOf(owner)), name);
}
Zcad::ErrorStatus SetStyle(ZcDbObject* owner, ZcString& style, ZcDbObjectId id) {
  ZcString name;
  Zcad::ErrorStatus es = StyleName(owner, id, name);
  // The stored name changes only when the id resolves to a usable style; otherwise StyleName's
  // error is returned and the old name stays.
  return es == Zcad::eOk ? kvx::host::Assign(owner, style, name) : es;
}
}  // namespace

namespace kvx {
namespace host {

// These write the fields directly, without going through Assign as setTextString and setContents
// do.
void DbInternals::SetTextAsRead(ZcDbText* text, std::string value) { text->m_text = ZcString(std::move(value)); }
void DbInternals::SetContentsAsRead(ZcDbMText* mtext, std::string value) {
  mtext->m_contents = ZcString(std::move(value));
}

// Strips the format codes from MText contents. Example: "{\fArial;x}\P1\S1^2;" gives "x\n11/2".
// The braces are dropped, \f and its argument up to ';' are skipped, \P becomes a newline, and in
// the stacked fraction '^' becomes '/'.
std::string PlainMText(const char* contents) {
  std::string out;
  if (contents == nullptr) return out;
  for (const char* p = contents; *p; ++p) {
    // Only unescaped braces are dropped here; an escaped brace is handled as a code below.
    if (*p == '{' || *p == '}') continue;
    if (*p != '\\') {
      out += *p;
      continue;
    }
    // p now points at the code letter; the loop's ++p later moves past it or past its argument.
    char code = *++p;
    switch (code) {
      // A lone backslash at the very end ends the text.
      case '\0': return out;
      case 'P': out += '\n'; break;
      case '~': out += ' '; break;
      case '\\': case '{': case '}': out += code; break;
      // These codes take no argument and add nothing to the output.
      case 'L': case 'l': case 'O': case 'o': case 'K': case 'k': break;
      case 'S':  // stacked fraction: a^b; reads a/b
        for (++p; *p && *p != ';'; ++p) out += (*p == '^' || *p == '#') ? '/' : *p;
        // An unterminated fraction ends the output here, because the loop's ++p would otherwise
        // step past the terminating NUL.
        if (*p == '\0') return out;
        break;
      default:  // a code with an argument up to ';'
        while (*p && *p != ';') ++p;
        // Same as for the fraction: an argument with no ';' runs to the end of the string, so the
        // output stops here.
        if (*p == '\0') return out;
        break;
    }
  }
  return out;
}

}  // namespace host
}  // namespace kvx

// ---------------------------------------------------------------- text

ZcDbText::ZcDbText(const ZcGePoint3d& position, const char* text, ZcDbObjectId style, double height, double rotation)
    : m_position(position), m_alignment(position), m_rotation(rotation), m_text(text ? text : "") {
  // A height that is zero or negative is ignored, and the member keeps the value it had before.
  if (height > 0.0) m_height = height;
  ZcString name;
  // A null, foreign or erased style id is silently ignored; the constructor reports no error for
  // it.
  if (StyleName(this, style, name) == Zcad::eOk) m_style = name;
}

Zcad::ErrorStatus ZcDbText::setPosition(const ZcGePoint3d& p) {
  return kvx::host::Assign(this, m_position, p, IsFinite(p));
}

Zcad::ErrorStatus ZcDbText::setAlignmentPoint(const ZcGePoint3d& p) {
  return kvx::host::Assign(this, m_alignment, p, IsFinite(p));
}

Zcad::ErrorStatus ZcDbText::setHorizontalMode(ZcDb::TextHorzMode mode) {
  // Only modes from kTextLeft through kTextFit are accepted; dwgInFields uses the same range as
  // 0..5.
  return kvx::host::Assign(this, m_horzMode, mode, mode >= ZcDb::kTextLeft && mode <= ZcDb::kTextFit);
}

Zcad::ErrorStatus ZcDbText::setVerticalMode(ZcDb::TextVertMode mode) {
  return kvx::host::Assign(this, m_vertMode, mode, mode >= ZcDb::kTextBase && mode <= ZcDb::kTextTop);
}

Zcad::ErrorStatus ZcDbText::setHeight(double height) {
  return kvx::host::Assign(this, m_height, height, kvx::host::IsPositive(height));
}

Zcad::ErrorStatus ZcDbText::setWidthFactor(double factor) {
  return kvx::host::Assign(this, m_widthFactor, factor, kvx::host::IsPositive(factor));
}

Zcad::ErrorStatus ZcDbText::setRotation(double angle) {
  return kvx::host::Assign(this, m_rotation, angle, IsFinite(angle));
}

Zcad::ErrorStatus ZcDbText::setOblique(double angle) {
  // The oblique angle is in radians and is limited to ±85 degrees, about ±1.4835.
  return kvx::host::Assign(this, m_oblique, angle, IsFinite(angle) && std::fabs(angle) <= 85.0 * kvx::host::kPi / 180.0);
}

Zcad::ErrorStatus ZcDbText::setTextString(const char* text) {
  return kvx::host::Assign(this, m_text, text ? text : "");
}

ZcDbObjectId ZcDbText::textStyle() const { return StyleIdOf(this, m_style); }

Zcad::ErrorStatus ZcDbText::setTextStyle(ZcDbObjectId styleId) { return SetStyle(this, m_style, styleId); }

Zcad::ErrorStatus ZcDbText::setNormal(const ZcGeVector3d& normal) {
  // The normalized vector is stored, but the validity check is made on the argument as given.
  return kvx::host::Assign(this, m_normal, normal.normal(), kvx::host::IsDirection(normal));
}

Zcad::ErrorStatus ZcDbText::setThickness(double thickness) {
  return kvx::host::Assign(this, m_thickness, thickness, IsFinite(thickness));
}

void ZcDbText::subSetDatabaseDefaults(ZcDbDatabase* database) {
  // Takes the name and width factor of the database's current text style. If that id is not a text
  // style, nothing changes.
  auto* style = kvx::host::ObjectAs<ZcDbTextStyleTableRecord>(database->textstyle());
  if (style == nullptr) return;
  m_style = style->name();
  m_widthFactor = style->xScale();
}

// Works out where the text's left baseline starts, which way it runs and the height and width
// factor it is drawn with. Default alignment uses the position and rotation directly. Align and
// fit stretch the text between its two points. The other modes work back from the alignment point.
ZcDbText::Placement ZcDbText::placement() const {
  Placement p;
  ZcGeVector3d normal = UnitNormal(m_normal);
  p.direction = DirectionOf(normal, m_rotation);
  p.height = m_height;
  p.widthFactor = m_widthFactor;
  // The width is measured with the stored height and width factor, before any stretching by align
  // or fit.
  p.width = kvx::host::TextWidth(kvx::host::DrawnText(m_text).c_str(), m_height, m_widthFactor);
  p.origin = m_position;
  if (isDefaultAlignment()) return p;
  if (m_horzMode == ZcDb::kTextAlign || m_horzMode == ZcDb::kTextFit) {
    // The text runs from the position to the alignment point.
    ZcGeVector3d chord = m_alignment - m_position;
    double length = chord.length();
    // Example: a measured width of 10 and a chord of 20. Align doubles the height, while fit
    // doubles the width factor and keeps the height. If the chord or the width is zero, the
    // rotation-based direction and sizes are kept.
    if (length > 0.0 && p.width > 0.0) {
      p.direction = chord / length;
      if (m_horzMode == ZcDb::kTextAlign)
        p.height *= length / p.width;
      else
        p.widthFactor *= length / p.width;
      p.width = length;
    }
    return p;
  }
  // Every mode other than left and right, such as center and middle, takes half the width.
  // Example: right/top with a width of 8 and a height of 2 gives dx = 8 and dy = 2.
  double dx = m_horzMode == ZcDb::kTextRight ? p.width : (m_horzMode == ZcDb::kTextLeft ? 0.0 : p.width / 2.0);
  double dy = 0.0;
  // Middle centres vertically on half the height, whatever the vertical mode is.
  if (m_horzMode == ZcDb::kTextMid || m_vertMode == ZcDb::kTextVertMid)
    dy = p.height / 2.0;
  else if (m_vertMode == ZcDb::kTextTop)
    dy = p.height;
  // up = normal × direction lies in the text plane, perpendicular to the direction, so the origin
  // is offset back along both.
  ZcGeVector3d up = normal.crossProduct(p.direction);
  p.origin = m_alignment - p.direction * dx - up * dy;
  return p;
}

Zcad::ErrorStatus ZcDbText::adjustAlignment(ZcDbDatabase*) {
  assertWriteEnabled();
  // Keeps the position in step with the alignment point for the alignment-driven modes. For align
  // and fit the position is already one end of the chord, so it is left alone.
  if (m_horzMode != ZcDb::kTextAlign && m_horzMode != ZcDb::kTextFit) m_position = placement().origin;
  return Zcad::eOk;
}

bool ZcDbText::worldDraw(ZcGiWorldDraw* mode) {
  assertReadEnabled();
  // Empty text draws nothing but still reports success.
  if (m_text.IsEmpty()) return true;
  Placement p = placement();
  const std::string drawn = kvx::host::DrawnText(m_text);
  mode->geometry().text(p.origin, UnitNormal(m_normal), p.direction, p.height, p.widthFactor, m_oblique, drawn.c_str());
  return true;
}

Zcad::ErrorStatus ZcDbText::getGeomExtents(ZcDbExtents& extents) const {
  assertReadEnabled();
  Placement p = placement();
  // The box holds the four corners of the rectangle that runs from the origin along the width and
  // up by the height.
  ZcGeVector3d up = UnitNormal(m_normal).crossProduct(p.direction) * p.height;
  ZcGeVector3d along = p.direction * p.width;
  ZcDbExtents box;
  box.addPoint(p.origin);
  box.addPoint(p.origin + along);
  box.addPoint(p.origin + up);
  box.addPoint(p.origin + along + up);
  extents = box;
  return Zcad::eOk;
}

Zcad::ErrorStatus ZcDbText::subTransformBy(const ZcGeMatrix3d& xform) {
  // Checked before assertWriteEnabled, so nothing changes on refusal. setAttributeFromBlock relies
  // on this error to fall back to moving points.
  if (!xform.isUniScaledOrtho()) return Zcad::eCannotScaleNonUniformly;
  assertWriteEnabled();
  m_position.transformBy(xform);
  m_alignment.transformBy(xform);
  // A pure translation leaves the height and rotation as they are. Otherwise the height is
  // multiplied by the scale and the rotation and normal are carried through together.
  if (!kvx::host::MovesOnly(xform)) {
    m_height *= xform.scale();
    TransformRotation(xform, m_normal, m_rotation);
  }
  kvx::host::DbInternals::TransformXData(this, xform);
  return Zcad::eOk;
}

Zcad::ErrorStatus ZcDbText::getGripPoints(ZcGePoint3dArray& points, ZcDbIntArray&, ZcDbIntArray&) const {
  assertReadEnabled();
  // Offers a single grip: the alignment point whenever the alignment is not the default.
  points.append(isDefaultAlignment() ? m_position : m_alignment);
  return Zcad::eOk;
}

Zcad::ErrorStatus ZcDbText::moveGripPointsAt(const ZcDbIntArray& indices, const ZcGeVector3d& offset) {
  assertWriteEnabled();
  // Only index 0 has an effect, and both points move together so that the placement keeps its
  // shape. A repeated 0 moves them again.
  for (int i : indices)
    if (i == 0) {
      m_position += offset;
      m_alignment += offset;
    }
  return Zcad::eOk;
}

// The write order here must match the read order in dwgInFields, and the derived classes append
// their own fields after these.
Zcad::ErrorStatus ZcDbText::dwgOutFields(ZcDbDwgFiler* filer) const {
  ZcDbEntity::dwgOutFields(filer);
  filer->writePoint3d(m_position);
  filer->writePoint3d(m_alignment);
  filer->writeDouble(m_height);
  filer->writeDouble(m_widthFactor);
  filer->writeDouble(m_rotation);
  filer->writeDouble(m_oblique);
  filer->writeDouble(m_thickness);
  filer->writeString(m_text);
  filer->writeString(m_style);
  filer->writeInt16(static_cast<int16_t>(m_horzMode));
  filer->writeInt16(static_cast<int16_t>(m_vertMode));
  filer->writeVector3d(m_normal);
  return filer->filerStatus();
}

Zcad::ErrorStatus ZcDbText::dwgInFields(ZcDbDwgFiler* filer) {
  ZcDbEntity::dwgInFields(filer);
  int16_t horz = 0, vert = 0;
  filer->readPoint3d(&m_position);
  filer->readPoint3d(&m_alignment);
  filer->readDouble(&m_height);
  filer->readDouble(&m_widthFactor);
  filer->readDouble(&m_rotation);
  filer->readDouble(&m_oblique);
  filer->readDouble(&m_thickness);
  filer->readString(m_text);
  filer->readString(m_style);
  filer->readInt16(&horz);
  filer->readInt16(&vert);
  filer->readVector3d(&m_normal);
  // Stored mode values outside 0..5 and 0..3 fall back to left and baseline.
  m_horzMode = horz >= 0 && horz <= 5 ? static_cast<ZcDb::TextHorzMode>(horz) : ZcDb::kTextLeft;
  m_vertMode = vert >= 0 && vert <= 3 ? static_cast<ZcDb::TextVertMode>(vert) : ZcDb::kTextBase;
  return filer->filerStatus();
}

// ---------------------------------------------------------------- attribute definitions

namespace {
// A tag must be non-null, non-empty and free of ' '. Other whitespace, such as a tab, is accepted.
bool IsValidTag(const char* tag) {
  if (tag == nullptr || *tag == '\0') return false;
  for (const char* p = tag; *p; ++p)
    if (*p == ' ') return false;
  return true;
}
}  // namespace

Zcad::ErrorStatus ZcDbAttributeDefinition::setTag(const char* tag) {
  return kvx::host::Assign(this, m_tag, tag, IsValidTag(tag));
}
Zcad::ErrorStatus ZcDbAttributeDefinition::setPrompt(const char* prompt) {
  return kvx::host::Assign(this, m_prompt, prompt ? prompt : "");
}
Zcad::ErrorStatus ZcDbAttributeDefinition::setInvisible(bool v) { assertWriteEnabled(); m_invisible = v; return Zcad::eOk; }
Zcad::ErrorStatus ZcDbAttributeDefinition::setConstant(bool v) { assertWriteEnabled(); m_constant = v; return Zcad::eOk; }
Zcad::ErrorStatus ZcDbAttributeDefinition::setVerifiable(bool v) { assertWriteEnabled(); m_verifiable = v; return Zcad::eOk; }
Zcad::ErrorStatus ZcDbAttributeDefinition::setPreset(bool v) { assertWriteEnabled(); m_preset = v; return Zcad::eOk; }
Zcad::ErrorStatus ZcDbAttributeDefinition::setFieldLength(int16_t length) {
  // A negative field length is refused; zero is accepted.
  return kvx::host::Assign(this, m_fieldLength, length, length >= 0);
}

bool ZcDbAttributeDefinition::worldDraw(ZcGiWorldDraw* mode) {
  assertReadEnabled();
  // A definition shows its tag; a constant one its value.
  ZcDbText shown(*this);
  if (!m_constant) shown.setTextString(m_tag);
  return shown.worldDraw(mode);
}

Zcad::ErrorStatus ZcDbAttributeDefinition::dwgOutFields(ZcDbDwgFiler* filer) const {
  ZcDbText::dwgOutFields(filer);
  // These fields follow the text part's fields, in the same order that dwgInFields reads them.
  filer->writeString(m_tag);
  filer->writeString(m_prompt);
  filer->writeBool(m_invisible);
  filer->writeBool(m_constant);
  filer->writeBool(m_verifiable);
  filer->writeBool(m_preset);
  filer->writeInt16(m_fieldLength);
  return filer->filerStatus();
}

Zcad::ErrorStatus ZcDbAttributeDefinition::dwgInFields(ZcDbDwgFiler* filer) {
  ZcDbText::dwgInFields(filer);
  filer->readString(m_tag);
  filer->readString(m_prompt);
  filer->readBool(&m_invisible);
  filer->readBool(&m_constant);
  filer->readBool(&m_verifiable);
  filer->readBool(&m_preset);
  filer->readInt16(&m_fieldLength);
  return filer->filerStatus();
}

// ---------------------------------------------------------------- attributes

Zcad::ErrorStatus ZcDbAttribute::setTag(const char* tag) {
  return kvx::host::Assign(this, m_tag, tag, IsValidTag(tag));
}
Zcad::ErrorStatus ZcDbAttribute::setInvisible(bool v) { assertWriteEnabled(); m_invisible = v; return Zcad::eOk; }
Zcad::ErrorStatus ZcDbAttribute::setFieldLength(int16_t length) {
  return kvx::host::Assign(this, m_fieldLength, length, length >= 0);
}

Zcad::ErrorStatus ZcDbAttribute::setAttributeFromBlock(const ZcDbAttributeDefinition* definition,
                                                       const ZcGeMatrix3d& blockTransform) {
  if (definition == nullptr) return Zcad::eNullEntityPointer;
  assertWriteEnabled();
  // Overwrites the whole text part, including the text string, with the definition's. Prompt,
  // verifiable and preset are not carried over.
  static_cast<ZcDbText&>(*this) = static_cast<const ZcDbText&>(*definition);
  m_tag = definition->tag();
  m_invisible = definition->isInvisible();
  m_constant = definition->isConstant();
  m_fieldLength = definition->fieldLength();
  // A failed transform leaves the copied, untransformed geometry. Only the two points are then
  // mapped from the definition's originals, and eOk is returned in either case.
  if (ZcDbText::transformBy(blockTransform) != Zcad::eOk) {
    // A block scaled unevenly moves the text's points only.
    ZcDbText::setPosition(blockTransform * definition->position());
    ZcDbText::setAlignmentPoint(blockTransform * definition->alignmentPoint());
  }
  return Zcad::eOk;
}

bool ZcDbAttribute::worldDraw(ZcGiWorldDraw* mode) {
  assertReadEnabled();
  // An invisible attribute draws nothing and still reports success.
  return m_invisible ? true : ZcDbText::worldDraw(mode);
}

Zcad::ErrorStatus ZcDbAttribute::dwgOutFields(ZcDbDwgFiler* filer) const {
  ZcDbText::dwgOutFields(filer);
  filer->writeString(m_tag);
  filer->writeBool(m_invisible);
  filer->writeBool(m_constant);
  filer->writeInt16(m_fieldLength);
  return filer->filerStatus();
}

Zcad::ErrorStatus ZcDbAttribute::dwgInFields(ZcDbDwgFiler* filer) {
  ZcDbText::dwgInFields(filer);
  filer->readString(m_tag);
  filer->readBool(&m_invisible);
  filer->readBool(&m_constant);
  filer->readInt16(&m_fieldLength);
  return filer->filerStatus();
}

// ---------------------------------------------------------------- multiline text

Zcad::ErrorStatus ZcDbMText::setLocation(const ZcGePoint3d& p) {
  return kvx::host::Assign(this, m_location, p, IsFinite(p));
}
Zcad::ErrorStatus ZcDbMText::setRotation(double angle) {
  return kvx::host::Assign(this, m_rotation, angle, IsFinite(angle));
}
Zcad::ErrorStatus ZcDbMText::setTextHeight(double height) {
  return kvx::host::Assign(this, m_height, height, kvx::host::IsPositive(height));
}
Zcad::ErrorStatus ZcDbMText::setWidth(double width) {
  // A width of zero is accepted, as is any finite positive width.
  return kvx::host::Assign(this, m_width, width, width >= 0.0 && std::isfinite(width));
}
Zcad::ErrorStatus ZcDbMText::setAttachment(AttachmentPoint attachment) {
  // The attachment must lie in kTopLeft..kBottomRight, the range that worldDraw splits into rows
  // and columns.
  return kvx::host::Assign(this, m_attachment, attachment, attachment >= kTopLeft && attachment <= kBottomRight);
}
Zcad::ErrorStatus ZcDbMText::setNormal(const ZcGeVector3d& normal) {
  return kvx::host::Assign(this, m_normal, normal.normal(), kvx::host::IsDirection(normal));
}
ZcDbObjectId ZcDbMText::textStyle() const { return StyleIdOf(this, m_style); }
Zcad::ErrorStatus ZcDbMText::setTextStyle(ZcDbObjectId styleId) { return SetStyle(this, m_style, styleId); }
Zcad::ErrorStatus ZcDbMText::setContents(const char* text) {
  return kvx::host::Assign(this, m_contents, text ? text : "");
}
ZcString ZcDbMText::text() const {
  assertReadEnabled();
  return ZcString(kvx::host::PlainMText(m_contents));
}

void ZcDbMText::subSetDatabaseDefaults(ZcDbDatabase* database) {
  // An empty record name leaves the current style name as it was.
  std::string style = kvx::host::RecordName(database->textstyle());
  if (!style.empty()) m_style = style.c_str();
}

bool ZcDbMText::worldDraw(ZcGiWorldDraw* mode) {
  assertReadEnabled();
  std::vector<std::string> lines;
  std::istringstream in(kvx::host::PlainMText(m_contents));
  // Each '\n' produced by PlainMText starts a new line. A trailing newline adds no empty last
  // line, because getline stops there.
  for (std::string line; std::getline(in, line);) lines.push_back(kvx::host::DrawnText(line.c_str()));
  if (lines.empty()) return true;
  // Baselines are 5/3 of the height apart. Total is the span from the top of the first line to the
  // last baseline.
  const double spacing = m_height * 5.0 / 3.0;
  double total = m_height + spacing * (lines.size() - 1);
  // Attachments 1..9 read row by row. Example: 5 gives column 1 and row 1, which is middle centre.
  int column = (m_attachment - 1) % 3, row = (m_attachment - 1) / 3;
  ZcGeVector3d normal = UnitNormal(m_normal);
  ZcGeVector3d along = DirectionOf(normal, m_rotation), up = normal.crossProduct(along);
  // Example: a height of 3 with two lines gives spacing 5 and total 8. With a bottom attachment,
  // top is 8, so dy is 5 for the first line and 0 for the second, placing the last baseline on the
  // location.
  double top = row == 0 ? 0.0 : (row == 1 ? total / 2.0 : total);
  for (size_t i = 0; i < lines.size(); ++i) {
    // Empty lines draw nothing but still use their slot, because dy depends on i.
    if (lines[i].empty()) continue;
    double width = kvx::host::TextWidth(lines[i].c_str(), m_height, 1.0);
    double dx = column == 0 ? 0.0 : (column == 1 ? -width / 2.0 : -width);
    double dy = top - m_height - spacing * static_cast<double>(i);
    mode->geometry().text(m_location + along * dx + up * dy, normal, along, m_height, 1.0, 0.0, lines[i].c_str());
  }
  return true;
}

Zcad::ErrorStatus ZcDbMText::subTransformBy(const ZcGeMatrix3d& xform) {
  // Same rule as for single-line text. The wrap width is scaled along with the height.
  if (!xform.isUniScaledOrtho()) return Zcad::eCannotScaleNonUniformly;
  assertWriteEnabled();
  m_location.transformBy(xform);
  if (!kvx::host::MovesOnly(xform)) {
    m_height *= xform.scale();
    m_width *= xform.scale();
    TransformRotation(xform, m_normal, m_rotation);
  }
  kvx::host::DbInternals::TransformXData(this, xform);
  return Zcad::eOk;
}

Zcad::ErrorStatus ZcDbMText::dwgOutFields(ZcDbDwgFiler* filer) const {
  ZcDbEntity::dwgOutFields(filer);
  filer->writePoint3d(m_location);
  filer->writeDouble(m_rotation);
  filer->writeDouble(m_height);
  filer->writeDouble(m_width);
  filer->writeInt16(static_cast<int16_t>(m_attachment));
  filer->writeVector3d(m_normal);
  filer->writeString(m_style);
  filer->writeString(m_contents);
  return filer->filerStatus();
}

Zcad::ErrorStatus ZcDbMText::dwgInFields(ZcDbDwgFiler* filer) {
  ZcDbEntity::dwgInFields(filer);
  // Starts at 1 so that a failed read still falls within range; any value read outside the range
  // becomes kTopLeft.
  int16_t attachment = 1;
  filer->readPoint3d(&m_location);
  filer->readDouble(&m_rotation);
  filer->readDouble(&m_height);
  filer->readDouble(&m_width);
  filer->readInt16(&attachment);
  filer->readVector3d(&m_normal);
  filer->readString(m_style);
  filer->readString(m_contents);
  m_attachment = attachment >= kTopLeft && attachment <= kBottomRight ? static_cast<AttachmentPoint>(attachment) : kTopLeft;
  return filer->filerStatus();
}
