// Pictures of a drawing: SVG and the JSON lines of its primitives.
#include "host/graphics/picture.h"

#include <charconv>
#include <cmath>
#include <cstdio>
#include <fstream>
#include <map>

#include "host/geometry/textmetric.h"
#include "internal.h"

namespace kvx {
namespace host {

namespace {

// A number in its shortest form that reads back the same; null when not finite.
void AppendNumber(std::string& out, double v) {
  if (!std::isfinite(v)) {
    out += "null";
    return;
  }
  char buffer[40];
  auto r = std::to_chars(buffer, buffer + sizeof buffer, v == 0.0 ? 0.0 : v);
  out.append(buffer, r.ptr - buffer);
}

void AppendJsonString(std::string& out, const std::string& s) {
  out += '"';
  for (unsigned char c : s) {
    if (c == '"' || c == '\\') {
      out += '\\';
      out += static_cast<char>(c);
    } else if (c < 0x20) {
      out += Format("\\u%04x", c);
    } else {
      out += static_cast<char>(c);
    }
  }
  out += '"';
}

void AppendXmlText(std::string& out, const std::string& s) {
  for (char c : s) {
    switch (c) {
      case '&': out += "&amp;"; break;
      case '<': out += "&lt;"; break;
      case '>': out += "&gt;"; break;
      case '"': out += "&quot;"; break;
      default:
        if (static_cast<unsigned char>(c) >= 0x20 || c == '\t') out += c;
        break;
    }
  }
}

std::string RgbText(uint32_t rgb) { return Format("#%06X", rgb & 0xFFFFFF); }

// Writes the members of one JSON object.
class JsonObject {
 public:
  explicit JsonObject(std::string& out) : m_out(out) { m_out += '{'; }
  ~JsonObject() { m_out += '}'; }
  JsonObject(const JsonObject&) = delete;
  JsonObject& operator=(const JsonObject&) = delete;
  std::string& Key(const char* key) {
    if (!m_first) m_out += ',';
    m_first = false;
    m_out += '"';
    m_out += key;
    m_out += "\":";
    return m_out;
  }
  void Number(const char* key, double v) { AppendNumber(Key(key), v); }
  void String(const char* key, const std::string& v) { AppendJsonString(Key(key), v); }
  void Point(const char* key, const ZcGePoint3d& p) { AppendPoint(Key(key), p.x, p.y, p.z); }
  void Vector(const char* key, const ZcGeVector3d& v) { AppendPoint(Key(key), v.x, v.y, v.z); }
  static void AppendPoint(std::string& out, double x, double y, double z) {
    out += '[';
    AppendNumber(out, x);
    out += ',';
    AppendNumber(out, y);
    out += ',';
    AppendNumber(out, z);
    out += ']';
  }

 private:
  std::string& m_out;
  bool m_first = true;
};

}  // namespace

std::string PrimitivesToJsonLines(const std::vector<GiPrimitive>& primitives) {
  std::string out;
  for (const GiPrimitive& p : primitives) {
    {
      JsonObject o(out);
      o.String("handle", p.handle);
      o.String("class", p.className);
      o.String("kind", GiPrimitiveKindName(p.kind));
      if (!p.points.empty()) {
        std::string& points = o.Key("points");
        points += '[';
        for (size_t i = 0; i < p.points.size(); ++i) {
          if (i) points += ',';
          JsonObject::AppendPoint(points, p.points[i].x, p.points[i].y, p.points[i].z);
        }
        points += ']';
      }
      if (p.kind == GiPrimitiveKind::kCircle || p.kind == GiPrimitiveKind::kArc) {
        o.Point("center", p.center);
        o.Number("radius", p.radius);
        o.Vector("normal", p.normal);
      }
      if (p.kind == GiPrimitiveKind::kArc) {
        o.Number("startAngle", p.startAngle);
        o.Number("sweep", p.sweep);
      }
      if (p.kind == GiPrimitiveKind::kText) {
        o.String("text", p.text);
        o.Number("height", p.height);
        o.Number("widthFactor", p.widthFactor);
        o.Number("oblique", p.oblique);
        o.Vector("direction", p.direction);
        o.Vector("normal", p.normal);
      }
      JsonObject traits(o.Key("traits"));
      {
        JsonObject color(traits.Key("color"));
        color.Number("index", p.traits.color.colorIndex());
        if (p.traits.color.isByColor()) color.String("rgb", RgbText(p.traits.color.rgb()));
      }
      traits.String("layer", p.traits.layer);
      traits.String("linetype", p.traits.linetype);
      traits.Number("linetypeScale", p.traits.linetypeScale);
      traits.Number("lineWeight", p.traits.lineWeight);
      traits.Key("filled") += p.traits.fillType == kZcGiFillAlways ? "true" : "false";
      traits.Number("thickness", p.traits.thickness);
    }
    out += '\n';
  }
  return out;
}

std::string DrawingToJsonLines(ZcDbDatabase* database, bool* complete) {
  GiRecorder recorder;
  recorder.drawBlock(database);
  if (complete != nullptr) *complete = !recorder.budgetExceeded();
  return PrimitivesToJsonLines(recorder.primitives());
}

// ---------------------------------------------------------------- SVG

namespace {

constexpr double kPictureSize = 1000.0;       // pixels, the longer side
constexpr double kPixelsPerMillimetre = 96.0 / 25.4;
constexpr int kDefaultLineWeight = 25;        // hundredths of a millimetre

struct LayerLook {
  ZcCmColor color;
  int lineWeight = kDefaultLineWeight;
  bool hidden = false;
};

class SvgWriter {
 public:
  explicit SvgWriter(ZcDbDatabase* db) {
    if (ZcDbLayerTable* layers = LayerTableOf(db))
      for (ZcDbSymbolTableRecord* r : layers->records()) {
        auto* layer = static_cast<ZcDbLayerTableRecord*>(r);
        if (layer->isErased()) continue;
        LayerLook look;
        look.color = layer->color();
        look.lineWeight = layer->lineWeight() >= 0 ? layer->lineWeight() : kDefaultLineWeight;
        look.hidden = layer->isHidden();
        m_layers[Utf8ToLower(layer->name())] = look;
      }
  }

  std::string Write(const std::vector<GiPrimitive>& all) {
    std::vector<GiPrimitive> kept;
    for (const GiPrimitive& p : all)
      if (!Layer(p.traits.layer).hidden) kept.push_back(p);
    ZcDbExtents box = ExtentsOf(kept);
    if (!box.isValid()) box = ZcDbExtents(ZcGePoint3d::kOrigin, ZcGePoint3d(1.0, 1.0, 0.0));
    double w = box.maxPoint().x - box.minPoint().x, h = box.maxPoint().y - box.minPoint().y;
    double margin = std::max(std::max(w, h) * 0.02, 1e-6);
    double x0 = box.minPoint().x - margin, y0 = box.minPoint().y - margin;
    w += 2.0 * margin;
    h += 2.0 * margin;
    m_scale = kPictureSize / std::max(w, h);
    std::string& out = m_out;
    out += "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<svg xmlns=\"http://www.w3.org/2000/svg\" width=\"";
    Num(w * m_scale), out += "\" height=\"", Num(h * m_scale), out += "\" viewBox=\"";
    Num(x0), out += ' ', Num(-(y0 + h)), out += ' ', Num(w), out += ' ', Num(h), out += "\">\n";
    out += "<rect x=\"", Num(x0), out += "\" y=\"", Num(-(y0 + h)), out += "\" width=\"", Num(w);
    out += "\" height=\"", Num(h), out += "\" fill=\"#FFFFFF\"/>\n";
    out += "<g transform=\"scale(1,-1)\" fill=\"none\" stroke-linecap=\"round\" stroke-linejoin=\"round\">\n";
    for (const GiPrimitive& p : kept) Primitive(p);
    out += "</g>\n</svg>\n";
    return std::move(m_out);
  }

 private:
  const LayerLook& Layer(const std::string& name) {
    static const LayerLook none;
    auto it = m_layers.find(Utf8ToLower(name));
    return it == m_layers.end() ? none : it->second;
  }
  void Num(double v) { AppendNumber(m_out, v); }

  // The colour on white paper: by layer takes the layer's, by block outside
  // a block is the foreground, and the foreground (7) is black.
  std::string Color(const GiPrimitive& p) {
    ZcCmColor c = p.traits.color;
    if (c.isByLayer()) c = Layer(p.traits.layer).color;
    if (c.isByColor()) return RgbText(c.rgb());
    uint16_t index = c.colorIndex();
    if (index == 0 || index == 7 || index > 255) return "#000000";
    return RgbText(ZcCmColor::lookUpRGB(static_cast<uint8_t>(index)));
  }

  void Style(const GiPrimitive& p, bool filled) {
    std::string color = Color(p);
    int weight = p.traits.lineWeight;
    if (weight == ZcDb::kLnWtByLayer) weight = Layer(p.traits.layer).lineWeight;
    if (weight < 0) weight = kDefaultLineWeight;
    double pixels = std::max(weight / 100.0 * kPixelsPerMillimetre, 0.75);
    m_out += " stroke=\"" + color + "\" stroke-width=\"";
    Num(pixels / m_scale);
    m_out += '"';
    if (filled) m_out += " fill=\"" + color + "\"";
    m_out += "/>\n";
  }

  void Points(const std::vector<ZcGePoint3d>& points) {
    m_out += " points=\"";
    for (size_t i = 0; i < points.size(); ++i) {
      if (i) m_out += ' ';
      Num(points[i].x), m_out += ',', Num(points[i].y);
    }
    m_out += '"';
  }

  // An arc or circle seen from above; one in another plane as short lines.
  void Curve(const GiPrimitive& p) {
    bool whole = p.kind == GiPrimitiveKind::kCircle;
    if (std::fabs(std::fabs(p.normal.z) - 1.0) > 1e-9) {
      m_out += "<polyline";
      Points(ArcPoints(p, 64));
      return Style(p, false);
    }
    if (whole || p.points.size() < 3) {
      m_out += "<circle cx=\"", Num(p.center.x), m_out += "\" cy=\"", Num(p.center.y), m_out += "\" r=\"";
      Num(p.radius), m_out += '"';
      return Style(p, false);
    }
    m_out += "<path d=\"M ", Num(p.points[0].x), m_out += ' ', Num(p.points[0].y), m_out += " A ";
    Num(p.radius), m_out += ' ', Num(p.radius), m_out += p.sweep > kPi ? " 0 1 " : " 0 0 ";
    m_out += p.normal.z > 0.0 ? "1 " : "0 ";
    Num(p.points[2].x), m_out += ' ', Num(p.points[2].y), m_out += '"';
    Style(p, false);
  }

  void Text(const GiPrimitive& p) {
    if (p.points.empty() || p.text.empty()) return;
    double angle = std::atan2(p.direction.y, p.direction.x) * 180.0 / kPi;
    m_out += "<text transform=\"translate(", Num(p.points[0].x), m_out += ',', Num(p.points[0].y);
    m_out += ") rotate(", Num(angle), m_out += ") scale(1,-1)";
    if (p.oblique != 0.0) m_out += " skewX(", Num(-p.oblique * 180.0 / kPi), m_out += ')';
    m_out += "\" font-family=\"sans-serif\" font-size=\"", Num(p.height), m_out += "\" textLength=\"";
    Num(TextWidth(p.text.c_str(), p.height, p.widthFactor));
    m_out += "\" lengthAdjust=\"spacingAndGlyphs\" fill=\"" + Color(p) + "\">";
    AppendXmlText(m_out, p.text);
    m_out += "</text>\n";
  }

  void Primitive(const GiPrimitive& p) {
    switch (p.kind) {
      case GiPrimitiveKind::kPolyline:
        m_out += "<polyline";
        Points(p.points);
        return Style(p, false);
      case GiPrimitiveKind::kPolygon:
        m_out += "<polygon";
        Points(p.points);
        return Style(p, p.traits.fillType == kZcGiFillAlways);
      case GiPrimitiveKind::kCircle:
      case GiPrimitiveKind::kArc: return Curve(p);
      case GiPrimitiveKind::kText: return Text(p);
    }
  }

  std::map<std::string, LayerLook> m_layers;
  std::string m_out;
  double m_scale = 1.0;
};

}  // namespace

std::string DrawingToSvg(ZcDbDatabase* database, bool* complete) {
  GiRecorder recorder;
  recorder.drawBlock(database);
  if (complete != nullptr) *complete = !recorder.budgetExceeded();
  return SvgWriter(database).Write(recorder.primitives());
}

Zcad::ErrorStatus SaveTextFile(const char* path, const std::string& text, std::string* error) {
  if (path == nullptr || *path == '\0') return Zcad::eInvalidInput;
  // Written beside the file first, so that a failed write leaves the old file whole.
  std::string temporary = std::string(path) + ".kvxtmp";
  std::ofstream out(temporary, std::ios::binary | std::ios::trunc);
  out.write(text.data(), static_cast<std::streamsize>(text.size()));
  out.close();
  if (out && std::rename(temporary.c_str(), path) == 0) return Zcad::eOk;
  std::remove(temporary.c_str());
  if (error != nullptr) *error = std::string("cannot write ") + path;
  return Zcad::eFilerError;
}

}  // namespace host
}  // namespace kvx
