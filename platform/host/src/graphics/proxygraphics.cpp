// Proxy graphics: writing the primitives of a custom entity, checking what a
// file holds, and drawing it back.
#include "graphics/proxygraphics.h"

#include <cmath>
#include <cstring>

#include "framework/cstring.h"
#include "internal.h"

namespace kvx {
namespace host {
namespace proxy {

namespace {

// Numbers are little-endian, as on the machines the host runs on.
void Put32(std::string& out, uint32_t v) { out.append(reinterpret_cast<const char*>(&v), 4); }
void PutReal(std::string& out, double v) { out.append(reinterpret_cast<const char*>(&v), 8); }
// A point takes 24 bytes (x, y and z, 8 each), which is why the readers below step through points
// and fields in multiples of 24.
void PutPoint(std::string& out, const ZcGePoint3d& p) {
  PutReal(out, p.x);
  PutReal(out, p.y);
  PutReal(out, p.z);
}
void PutVector(std::string& out, const ZcGeVector3d& v) { PutPoint(out, ZcGePoint3d(v.x, v.y, v.z)); }
// The read uses memcpy, so `at` need not be aligned, but the caller must keep `at + 4` within
// `data`; Check ensures this for every field Draw reads.
uint32_t Get32(std::string_view data, size_t at) {
  uint32_t v;
  std::memcpy(&v, data.data() + at, 4);
  return v;
}
double GetReal(std::string_view data, size_t at) {
  double v;
  std::memcpy(&v, data.data() + at, 8);
  return v;
}
ZcGePoint3d GetPoint(std::string_view data, size_t at) {
  return ZcGePoint3d(GetReal(data, at), GetReal(data, at + 8), GetReal(data, at + 16));
}
ZcGeVector3d GetVector(std::string_view data, size_t at) {
  ZcGePoint3d p = GetPoint(data, at);
  return ZcGeVector3d(p.x, p.y, p.z);
}

// A text as UTF-16 (little-endian) with its terminating zero.
void PutUnicodeText(std::string& out, const std::string& utf8) {
  // A code point above 0xFFFF becomes a surrogate pair. For example, U+1F600 minus 0x10000 is
  // 0xF600; 0xF600 >> 10 is 0x3D, giving 0xD83D, and 0xF600 & 0x3FF is 0x200, giving 0xDE00.
  for (wchar_t c : Utf8ToWide(utf8)) {
    uint32_t cp = static_cast<uint32_t>(c);
    auto unit = [&](uint32_t u) {
      // Each unit is written low byte first.
      out += static_cast<char>(u & 0xFF);
      out += static_cast<char>(u >> 8);
    };
    if (cp >= 0x10000) {
      unit(0xD800 + ((cp - 0x10000) >> 10));
      unit(0xDC00 + ((cp - 0x10000) & 0x3FF));
    } else {
      unit(cp);
    }
  }
  // The two zero bytes end the text; TextSize looks for them when checking and drawing.
  out.append(2, '\0');
}

// Reads 2-byte units from `at` and stops at a zero unit or at `end`. A high surrogate is joined
// with the following low one.
std::string UnicodeText(std::string_view data, size_t at, size_t end) {
  std::wstring text;
  for (size_t i = at; i + 1 < end; i += 2) {
    uint32_t u = static_cast<unsigned char>(data[i]) | (static_cast<uint32_t>(static_cast<unsigned char>(data[i + 1])) << 8);
    if (u == 0) break;
    // `i + 3 < end` keeps the low unit wholly inside the command before it is read.
    if (u >= 0xD800 && u <= 0xDBFF && i + 3 < end) {
      uint32_t low = static_cast<unsigned char>(data[i + 2]) | (static_cast<uint32_t>(static_cast<unsigned char>(data[i + 3])) << 8);
      if (low >= 0xDC00 && low <= 0xDFFF) {
        u = 0x10000 + ((u - 0xD800) << 10) + (low - 0xDC00);
        i += 2;
      }
    }
    // A surrogate left unpaired, high or low, becomes U+FFFD rather than an invalid character.
    text += static_cast<wchar_t>(u >= 0xD800 && u <= 0xDFFF ? 0xFFFD : u);
  }
  return WideToUtf8(text);
}

// Where a text's zero ends within [at, end): its size with the zero, or 0.
size_t TextSize(std::string_view data, size_t at, size_t end, bool unicode) {
  // UTF-16 is scanned in aligned 2-byte steps, so a zero unit is only found at an even distance
  // from `at`.
  size_t step = unicode ? 2 : 1;
  for (size_t i = at; i + step <= end; i += step)
    if (data[i] == '\0' && (!unicode || data[i + 1] == '\0')) return i + step - at;
  // A return of 0 means no terminator lies before `end`; Check rejects a text command on this.
  return 0;
}

// The head is 96 bytes: three 24-byte vectors followed by three 8-byte reals. The text's
// characters start at body + 96.
constexpr size_t kTextHead = 3 * 24 + 3 * 8;  // position, normal, direction; height, width factor, oblique

}  // namespace

std::string Encode(const std::vector<GiPrimitive>& primitives, const std::function<uint32_t(const std::string&)>& layerIndex,
                   const std::function<uint32_t(const std::string&)>& linetypeIndex) {
  // The first 8 bytes hold the total size and the command count; both are only known at the end
  // and are patched in at the bottom.
  std::string out(8, '\0');
  uint32_t count = 0;
  size_t start = 0;
  // `begin` remembers where the command starts and writes a zero size as a placeholder, which
  // `end` replaces.
  auto begin = [&](uint32_t type) {
    start = out.size();
    Put32(out, 0);
    Put32(out, type);
  };
  auto end = [&] {
    while (out.size() % 4) out += '\0';
    uint32_t size = static_cast<uint32_t>(out.size() - start);
    std::memcpy(&out[start], &size, 4);
    ++count;
  };
  // These fields hold the traits last written; `first` forces every trait out before the first
  // primitive.
  bool first = true, fill = false;
  ZcCmColor color;
  uint32_t layer = 0, linetype = 0;
  int weight = 0;
  double linetypeScale = 0.0, thickness = 0.0;
  for (const GiPrimitive& p : primitives) {
    const GiTraits& t = p.traits;
    if (first || t.color.colorMethod() != color.colorMethod() || t.color.colorIndex() != color.colorIndex() ||
        t.color.rgb() != color.rgb()) {
      if (t.color.isByColor()) {
        begin(kTrueColor);
        // The top byte 0xC2 marks an RGB value; Draw's 0xC2 case reads it back as red, green and
        // blue from the low three bytes.
        Put32(out, 0xC2000000u | (t.color.rgb() & 0xFFFFFF));
      } else {
        begin(kColor);
        Put32(out, t.color.colorIndex());
      }
      end();
      color = t.color;
    }
    // Both lookups run for every primitive; only a changed index writes a command.
    uint32_t l = layerIndex(t.layer), lt = linetypeIndex(t.linetype);
    if (first || l != layer) begin(kLayer), Put32(out, l), end(), layer = l;
    if (first || lt != linetype) begin(kLinetype), Put32(out, lt), end(), linetype = lt;
    if (first || t.lineWeight != weight)
      begin(kLineWeight), Put32(out, static_cast<uint32_t>(static_cast<int32_t>(t.lineWeight))), end(), weight = t.lineWeight;
    if (first || t.linetypeScale != linetypeScale)
      begin(kLinetypeScale), PutReal(out, t.linetypeScale), end(), linetypeScale = t.linetypeScale;
    if (first || t.thickness != thickness) begin(kThickness), PutReal(out, t.thickness), end(), thickness = t.thickness;
    bool filled = t.fillType == kZcGiFillAlways;
    if (first || filled != fill || (filled && p.kind == GiPrimitiveKind::kPolygon))
      begin(kFill), Put32(out, filled ? 1 : 0), end(), fill = filled;
    first = false;
    switch (p.kind) {
      case GiPrimitiveKind::kPolyline:
      case GiPrimitiveKind::kPolygon:
        begin(p.kind == GiPrimitiveKind::kPolygon ? kPolygon : kPolyline);
        Put32(out, static_cast<uint32_t>(p.points.size()));
        for (const ZcGePoint3d& q : p.points) PutPoint(out, q);
        end();
        break;
      case GiPrimitiveKind::kCircle:
        begin(kCircle);
        PutPoint(out, p.center);
        PutReal(out, p.radius);
        PutVector(out, p.normal);
        end();
        break;
      case GiPrimitiveKind::kArc: {
        begin(kArc);
        PutPoint(out, p.center);
        PutReal(out, p.radius);
        PutVector(out, p.normal);
        // The start direction is taken from the arc's start point. A zero radius gives no
        // direction, so the X axis of the normal's object coordinate system is used instead.
        ZcGeVector3d from = ArcPoint(p, p.startAngle) - p.center;
        PutVector(out, from.isZeroLength() ? OcsXAxis(p.normal) : from.normal());
        PutReal(out, p.sweep);
        // This trailing 4-byte field is written, but Check does not require it (need is 88, not
        // 92) and Draw does not read it.
        Put32(out, 0);  // a simple arc
        end();
        break;
      }
      case GiPrimitiveKind::kText:
        // A text without a position writes no command, though any trait commands for it have
        // already been written above.
        if (p.points.empty()) break;
        begin(kUnicodeText);
        PutPoint(out, p.points[0]);
        PutVector(out, p.normal);
        PutVector(out, p.direction);
        PutReal(out, p.height);
        PutReal(out, p.widthFactor);
        PutReal(out, p.oblique);
        PutUnicodeText(out, p.text);
        end();
        break;
    }
  }
  // The count includes trait commands as well as primitives, as Check expects.
  uint32_t size = static_cast<uint32_t>(out.size());
  std::memcpy(&out[0], &size, 4);
  std::memcpy(&out[4], &count, 4);
  return out;
}

bool Check(std::string& data, const std::function<uint32_t(uint32_t command, uint32_t number)>& renumber,
           size_t& badOffset, std::string& why) {
  auto bad = [&](size_t at, std::string message) {
    badOffset = at;
    why = std::move(message);
    return false;
  };
  // The data must contain at least the size and count fields.
  if (data.size() < 8) return bad(0, "proxy graphics shorter than their header");
  if (Get32(data, 0) != data.size())
    return bad(0, Format("proxy graphics count %u bytes, the groups hold %zu", Get32(data, 0), data.size()));
  size_t at = 8;
  uint32_t commands = 0;
  while (at < data.size()) {
    if (data.size() - at < 8) return bad(at, "a proxy graphics command cut short");
    uint32_t size = Get32(data, at), type = Get32(data, at + 4);
    // A size below 8 could never advance `at`. Sizes must be multiples of 4 and must not run past
    // the data.
    if (size < 8 || size % 4 != 0 || size > data.size() - at)
      return bad(at, Format("a proxy graphics command of %u bytes", size));
    size_t payload = size - 8, body = at + 8;
    size_t need = 0;
    switch (type) {
      // The payloads are: circle, 24 + 8 + 24 = 56; three-point forms, 3 × 24 = 72; arc, 24 + 8 +
      // 24 + 24 + 8 = 88; matrix, 16 × 8 = 128.
      case kCircle: need = 56; break;
      case kCircle3p:
      case kArc3p: need = 72; break;
      case kArc: need = 88; break;
      case kPolyline:
      case kPolygon:
        need = 4;
        // The point count must fit the payload. For example, a payload of 52 bytes holds at most
        // (52 − 4) / 24 = 2 points. The `payload >= 4` guard avoids underflow; a shorter payload
        // fails the need check below.
        if (payload >= 4 && Get32(data, body) > (payload - 4) / 24)
          return bad(at, Format("a proxy graphics polyline of %u points in %zu bytes", Get32(data, body), payload));
        break;
      case kText:
      case kUnicodeText:
        // The head and a terminator must both lie inside the command, so Draw's TextSize − 1 never
        // underflows.
        if (payload < kTextHead || TextSize(data, body + kTextHead, at + size, type == kUnicodeText) == 0)
          return bad(at, "a proxy graphics text without its end");
        break;
      case kColor:
      case kLayer:
      case kLinetype:
      case kMarker:
      case kFill:
      case kTrueColor:
      case kLineWeight: need = 4; break;
      case kLinetypeScale:
      case kThickness: need = 8; break;
      case kPushMatrix: need = 128; break;
      // Unknown types are still counted and skipped by their size.
      default: break;  // a command the host does not draw: passed over
    }
    if (payload < need) return bad(at, Format("a proxy graphics command of type %u in %u bytes", type, size));
    // The renumbered value is written back into `data`, so Draw later sees the new numbers.
    // Commands before a failing one have already been renumbered when Check returns false.
    if (type == kLayer || type == kLinetype) {
      uint32_t number = renumber(type, Get32(data, body));
      std::memcpy(&data[body], &number, 4);
    }
    ++commands;
    at += size;
  }
  // The count is compared only after every command has been walked, so a bad count is reported at
  // offset 4.
  if (commands != Get32(data, 4))
    return bad(4, Format("proxy graphics count %u commands and hold %u", Get32(data, 4), commands));
  return true;
}

void Draw(std::string_view data, ZcGiWorldDraw* draw, const std::function<ZcDbObjectId(uint32_t)>& layer,
          const std::function<ZcDbObjectId(uint32_t)>& linetype) {
  ZcGiWorldGeometry& geometry = draw->geometry();
  ZcGiSubEntityTraits& traits = draw->subEntityTraits();
  int pushed = 0;
  std::vector<ZcGePoint3d> points;
  for (size_t at = 8; at + 8 <= data.size();) {
    uint32_t size = Get32(data, at), type = Get32(data, at + 4);
    if (size < 8 || size > data.size() - at) break;  // only checked data is drawn; this never holds
    size_t body = at + 8;
    switch (type) {
      // Color indexes above 256 are clamped to 256.
      case kColor: traits.setColor(static_cast<uint16_t>(std::min<uint32_t>(Get32(data, body), 256))); break;
      case kTrueColor: {
        uint32_t raw = Get32(data, body);
        ZcCmColor color;
        // The top byte selects the meaning: 0xC2 is RGB, 0xC3 is a palette index in the low byte,
        // 0xC1 is index 0, and anything else is index 256. Encode writes only 0xC2.
        switch (raw >> 24) {
          case 0xC2: color.setRGB(static_cast<uint8_t>(raw >> 16), static_cast<uint8_t>(raw >> 8), static_cast<uint8_t>(raw)); break;
          case 0xC3: color.setColorIndex(static_cast<uint16_t>(raw & 0xFF)); break;
          case 0xC1: color.setColorIndex(0); break;
          default: color.setColorIndex(256); break;
        }
        traits.setTrueColor(color);
        break;
      }
      case kLayer:
        if (ZcDbObjectId id = layer(Get32(data, body)); !id.isNull()) traits.setLayer(id);
        break;
      case kLinetype:
        if (ZcDbObjectId id = linetype(Get32(data, body)); !id.isNull()) traits.setLineType(id);
        break;
      case kLineWeight: {
        int32_t weight = static_cast<int32_t>(Get32(data, body));
        // A weight the database does not accept leaves the current line weight unchanged.
        if (ZcDb::IsValidLineWeight(weight)) traits.setLineWeight(static_cast<ZcDb::LineWeight>(weight));
        break;
      }
      case kLinetypeScale: traits.setLineTypeScale(GetReal(data, body)); break;
      case kThickness: traits.setThickness(GetReal(data, body)); break;
      case kFill: traits.setFillType(Get32(data, body) ? kZcGiFillAlways : kZcGiFillNever); break;
      case kPolyline:
      case kPolygon: {
        uint32_t n = Get32(data, body);
        points.clear();
        // Point i is read at body + 4 + 24 × i; Check has already ensured that all n points fit.
        for (uint32_t i = 0; i < n; ++i) points.push_back(GetPoint(data, body + 4 + 24 * i));
        // A zero-point command draws nothing.
        if (n == 0) break;
        if (type == kPolygon)
          geometry.polygon(n, points.data());
        else
          geometry.polyline(n, points.data());
        break;
      }
      case kCircle: geometry.circle(GetPoint(data, body), GetReal(data, body + 24), GetVector(data, body + 32)); break;
      case kCircle3p: geometry.circle(GetPoint(data, body), GetPoint(data, body + 24), GetPoint(data, body + 48)); break;
      case kArc:
        geometry.circularArc(GetPoint(data, body), GetReal(data, body + 24), GetVector(data, body + 32),
                             GetVector(data, body + 56), GetReal(data, body + 80));
        break;
      case kArc3p: geometry.circularArc(GetPoint(data, body), GetPoint(data, body + 24), GetPoint(data, body + 48)); break;
      case kText:
      case kUnicodeText: {
        size_t from = body + kTextHead;
        std::string text = type == kUnicodeText ? UnicodeText(data, from, at + size)
                                                : std::string(data.data() + from, TextSize(data, from, at + size, false) - 1);
        geometry.text(GetPoint(data, body), GetVector(data, body + 24), GetVector(data, body + 48),
                      GetReal(data, body + 72), GetReal(data, body + 80), GetReal(data, body + 88), text.c_str());
        break;
      }
      case kPushMatrix: {
        ZcGeMatrix3d m;
        for (int r = 0; r < 4; ++r)
          for (int c = 0; c < 4; ++c) m.entry[r][c] = GetReal(data, body + 8 * (4 * r + c));
        geometry.pushModelTransform(m);
        ++pushed;
        break;
      }
      case kPopMatrix:
        // Pops beyond the pushes in this data are ignored, so the data cannot pop a transform it
        // did not push. Any pushes left at the end are popped after the loop.
        if (pushed > 0) geometry.popModelTransform(), --pushed;
        break;
      default: break;
    }
    // Check ensured `size` is at least 8, so the loop always advances.
    at += size;
  }
  while (pushed-- > 0) geometry.popModelTransform();
}

}  // namespace proxy
}  // namespace host
}  // namespace kvx
