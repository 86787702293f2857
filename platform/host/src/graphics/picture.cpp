// Pictures of a drawing: SVG and the JSON lines of its primitives.
#include "host/graphics/picture.h"

#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <charconv>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <map>
#include <set>
#include <string_view>
#include <unordered_map>
#include <utility>

#include "files/dxfcodec.h"
#include "host/geometry/textmetric.h"
#include "internal.h"
#include "win/safesave.h"

namespace kvx {
namespace host {

namespace {

// A number in its shortest form that reads back the same; null when not
// finite. At least dxf::kShortestRoom bytes at `at`; answers the end.
char* NumberText(char* at, double v) {
  if (!std::isfinite(v)) return std::copy_n("null", 4, at);
  return dxf::ShortestReal(at, v == 0.0 ? 0.0 : v);
}

void AppendNumber(std::string& out, double v) {
  char buffer[dxf::kShortestRoom];
  out.append(buffer, NumberText(buffer, v) - buffer);
}

void AppendJsonString(std::string& out, std::string_view s) {
  out += '"';
  size_t plain = 0;  // where the run of characters taken as they are starts
  for (size_t i = 0; i < s.size(); ++i) {
    unsigned char c = static_cast<unsigned char>(s[i]);
    if (c >= 0x20 && c != '"' && c != '\\') continue;
    out.append(s.data() + plain, i - plain);
    plain = i + 1;
    if (c == '"' || c == '\\') {
      out += '\\';
      out += static_cast<char>(c);
    } else {
      out += Format("\\u%04x", c);
    }
  }
  out.append(s.data() + plain, s.size() - plain);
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
    char text[3 * dxf::kShortestRoom + 4];
    char* at = text;
    *at++ = '[';
    at = NumberText(at, x);
    *at++ = ',';
    at = NumberText(at, y);
    *at++ = ',';
    at = NumberText(at, z);
    *at++ = ']';
    out.append(text, at - text);
  }

 private:
  std::string& m_out;
  bool m_first = true;
};

}  // namespace

namespace {

// The traits object of a JSON line. Primitives in a row mostly share their
// traits: the text is made again only when they change.
class JsonTraits {
 public:
  const std::string& Of(const GiTraits& t) {
    uint16_t index = t.color.colorIndex();
    const ZcCmColor& kept = m_traits.color;
    if (m_known && t.color.colorMethod() == kept.colorMethod() && index == m_index && t.color.rgb() == kept.rgb() &&
        t.layer == m_traits.layer && t.linetype == m_traits.linetype &&
        t.linetypeScale == m_traits.linetypeScale && t.lineWeight == m_traits.lineWeight &&
        t.fillType == m_traits.fillType && t.thickness == m_traits.thickness)
      return m_text;
    m_known = true;
    m_traits = t;
    m_index = index;
    m_text.clear();
    {
      JsonObject traits(m_text);
      {
        JsonObject color(traits.Key("color"));
        color.Number("index", index);
        if (t.color.isByColor()) color.String("rgb", RgbText(t.color.rgb()));
      }
      traits.String("layer", t.layer);
      traits.String("linetype", t.linetype);
      traits.Number("linetypeScale", t.linetypeScale);
      traits.Number("lineWeight", t.lineWeight);
      traits.Key("filled") += t.fillType == kZcGiFillAlways ? "true" : "false";
      traits.Number("thickness", t.thickness);
    }
    return m_text;
  }

 private:
  bool m_known = false;
  GiTraits m_traits;  // what the text was made of
  uint16_t m_index = 0;
  std::string m_text;
};

void AppendJsonLine(std::string& out, const GiPrimitive& p, JsonTraits& traits) {
  {
    JsonObject o(out);
    o.String("handle", p.handle);
    o.String("class", p.className);
    o.Key("kind") += '"', out += GiPrimitiveKindName(p.kind), out += '"';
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
    o.Key("traits") += traits.Of(p.traits);
  }
  out += '\n';
}

using PictureSink = TextOutput;

constexpr size_t kPiece = TextOutput::kTextPiece;

// The visible model space of a drawing, each primitive handed on as it is
// drawn, within the drawing's draw budget; `complete` (if given) tells
// whether all of it fitted.
void DrawModelSpace(ZcDbDatabase* database, const std::function<void(const GiPrimitive&)>& visit, bool names,
                    bool* complete) {
  GiRecorder recorder;
  recorder.setSink(visit, names);
  recorder.drawBlock(database);
  if (complete != nullptr) *complete = !recorder.budgetExceeded();
}

bool WriteJsonLines(ZcDbDatabase* database, PictureSink& sink, bool* complete) {
  std::string out;
  out.reserve(kPiece + 4096);
  bool ok = true;
  JsonTraits traits;
  DrawModelSpace(
      database,
      [&](const GiPrimitive& p) {
        AppendJsonLine(out, p, traits);
        if (out.size() >= kPiece) ok = sink.Hand(out) && ok;
      },
      true, complete);
  return sink.Hand(out) && ok;
}

}  // namespace

std::string PrimitivesToJsonLines(const std::vector<GiPrimitive>& primitives) {
  std::string out;
  JsonTraits traits;
  for (const GiPrimitive& p : primitives) AppendJsonLine(out, p, traits);
  return out;
}

std::string DrawingToJsonLines(ZcDbDatabase* database, bool* complete) {
  std::string text;
  StringOutput sink(text);
  WriteJsonLines(database, sink, complete);
  return text;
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

// Writes model space as it is drawn. The head of the picture (its size, the
// paper, the line widths) depends on everything drawn: it is written last,
// over room kept for it at the start.
class SvgWriter {
 public:
  SvgWriter(ZcDbDatabase* db, PictureSink& sink) : m_sink(sink) {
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

  bool Write(ZcDbDatabase* database, bool* complete) {
    m_out.reserve(kPiece + 4096);
    m_out.assign(kHeadRoom, ' ');
    m_out.back() = '\n';
    DrawModelSpace(
        database,
        [&](const GiPrimitive& p) {
          const LayerLook& layer = Layer(p.traits.layer);
          if (layer.hidden) return;
          AddExtents(m_box, p);
          Primitive(p, layer);
          if (m_out.size() >= kPiece) Flush();
        },
        false, complete);
    m_out += "</g>\n</svg>\n";
    Flush();
    std::string head = Head();
    if (head.size() > kHeadRoom) return false;  // never: the head holds a style per line weight
    head.resize(kHeadRoom, ' ');
    head.back() = '\n';
    return m_ok && m_sink.Rewrite(0, head);
  }

 private:
  static constexpr size_t kHeadRoom = 8192;

  void Flush() {
    m_ok = m_sink.Hand(m_out) && m_ok;
  }

  // The layer of a primitive, resolved once per name as it is written.
  const LayerLook& Layer(const std::string& name) {
    static const LayerLook none;
    auto known = m_resolved.find(name);
    if (known != m_resolved.end()) return *known->second;
    auto it = m_layers.find(Utf8ToLower(name));
    return *m_resolved.emplace(name, it == m_layers.end() ? &none : &it->second).first->second;
  }
  void Num(double v) { AppendNumber(m_out, v); }

  // The colour on white paper: by layer takes the layer's, by block outside
  // a block is the foreground, and the foreground (7) is black.
  static void AppendColor(std::string& out, const GiPrimitive& p, const LayerLook& layer) {
    ZcCmColor c = p.traits.color;
    if (c.isByLayer()) c = layer.color;
    uint32_t rgb = 0;
    if (c.isByColor()) {
      rgb = c.rgb();
    } else {
      uint16_t index = c.colorIndex();
      rgb = index == 0 || index == 7 || index > 255 ? 0 : ZcCmColor::lookUpRGB(static_cast<uint8_t>(index));
    }
    out += '#';
    for (int shift = 20; shift >= 0; shift -= 4) out += "0123456789ABCDEF"[(rgb >> shift) & 15];
  }

  // Strokes are as wide as their line weight on the picture: the widths in
  // drawing units are known at the end, so each weight is a style of the head.
  void Style(const GiPrimitive& p, const LayerLook& layer, bool filled) {
    int weight = p.traits.lineWeight;
    if (weight == ZcDb::kLnWtByLayer) weight = layer.lineWeight;
    if (weight < 0) weight = kDefaultLineWeight;
    m_weights.insert(weight);
    m_out += " class=\"w";
    AppendNumber(m_out, weight);
    std::string color;
    AppendColor(color, p, layer);
    m_out += "\" stroke=\"", m_out += color, m_out += '"';
    if (filled) m_out += " fill=\"", m_out += color, m_out += '"';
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
  void Curve(const GiPrimitive& p, const LayerLook& layer) {
    bool whole = p.kind == GiPrimitiveKind::kCircle;
    if (std::fabs(std::fabs(p.normal.z) - 1.0) > 1e-9) {
      m_out += "<polyline";
      Points(ArcPoints(p, 64));
      return Style(p, layer, false);
    }
    if (whole || p.points.size() < 3) {
      m_out += "<circle cx=\"", Num(p.center.x), m_out += "\" cy=\"", Num(p.center.y), m_out += "\" r=\"";
      Num(p.radius), m_out += '"';
      return Style(p, layer, false);
    }
    m_out += "<path d=\"M ", Num(p.points[0].x), m_out += ' ', Num(p.points[0].y), m_out += " A ";
    Num(p.radius), m_out += ' ', Num(p.radius), m_out += p.sweep > kPi ? " 0 1 " : " 0 0 ";
    m_out += p.normal.z > 0.0 ? "1 " : "0 ";
    Num(p.points[2].x), m_out += ' ', Num(p.points[2].y), m_out += '"';
    Style(p, layer, false);
  }

  void Text(const GiPrimitive& p, const LayerLook& layer) {
    if (p.points.empty() || p.text.empty()) return;
    double angle = std::atan2(p.direction.y, p.direction.x) * 180.0 / kPi;
    m_out += "<text transform=\"translate(", Num(p.points[0].x), m_out += ',', Num(p.points[0].y);
    m_out += ") rotate(", Num(angle), m_out += ") scale(1,-1)";
    if (p.oblique != 0.0) m_out += " skewX(", Num(-p.oblique * 180.0 / kPi), m_out += ')';
    m_out += "\" font-family=\"sans-serif\" font-size=\"", Num(p.height), m_out += "\" textLength=\"";
    Num(TextWidth(p.text.c_str(), p.height, p.widthFactor));
    m_out += "\" lengthAdjust=\"spacingAndGlyphs\" fill=\"";
    AppendColor(m_out, p, layer);
    m_out += "\">";
    AppendXmlText(m_out, p.text);
    m_out += "</text>\n";
  }

  void Primitive(const GiPrimitive& p, const LayerLook& layer) {
    switch (p.kind) {
      case GiPrimitiveKind::kPolyline:
        m_out += "<polyline";
        Points(p.points);
        return Style(p, layer, false);
      case GiPrimitiveKind::kPolygon:
        m_out += "<polygon";
        Points(p.points);
        return Style(p, layer, p.traits.fillType == kZcGiFillAlways);
      case GiPrimitiveKind::kCircle:
      case GiPrimitiveKind::kArc: return Curve(p, layer);
      case GiPrimitiveKind::kText: return Text(p, layer);
    }
  }

  // The picture's size, the paper and the line widths. A drawing out to the
  // ends of the number range is drawn scaled down by a power of two (`k`), so
  // that no size runs past the largest number.
  std::string Head() {
    ZcDbExtents box = m_box.isValid() ? m_box : ZcDbExtents(ZcGePoint3d::kOrigin, ZcGePoint3d(1.0, 1.0, 0.0));
    double k = 1.0;
    while (!std::isfinite(box.maxPoint().x * k - box.minPoint().x * k) ||
           !std::isfinite(box.maxPoint().y * k - box.minPoint().y * k))
      k *= 0.25;
    double x0 = box.minPoint().x * k, y0 = box.minPoint().y * k;
    double w = box.maxPoint().x * k - x0, h = box.maxPoint().y * k - y0;
    double margin = std::max(std::max(w, h) * 0.02, 1e-6 * k);
    x0 -= margin, y0 -= margin;
    w += 2.0 * margin, h += 2.0 * margin;
    double scale = kPictureSize / std::max(w, h);  // pixels per unit of the picture
    std::string head;
    std::swap(head, m_out);
    m_out += "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<svg xmlns=\"http://www.w3.org/2000/svg\" width=\"";
    Num(w * scale), m_out += "\" height=\"", Num(h * scale), m_out += "\" viewBox=\"";
    Num(x0), m_out += ' ', Num(-(y0 + h)), m_out += ' ', Num(w), m_out += ' ', Num(h), m_out += "\">\n<style>";
    for (int weight : m_weights) {
      double pixels = std::max(weight / 100.0 * kPixelsPerMillimetre, 0.75);
      m_out += ".w", AppendNumber(m_out, weight), m_out += "{stroke-width:", Num(pixels / scale / k), m_out += '}';
    }
    m_out += "</style>\n<rect x=\"", Num(x0), m_out += "\" y=\"", Num(-(y0 + h)), m_out += "\" width=\"", Num(w);
    m_out += "\" height=\"", Num(h), m_out += "\" fill=\"#FFFFFF\"/>\n";
    m_out += "<g transform=\"scale(", Num(k), m_out += ',', Num(-k);
    m_out += ")\" fill=\"none\" stroke-linecap=\"round\" stroke-linejoin=\"round\">";
    std::swap(head, m_out);
    return head;
  }

  PictureSink& m_sink;
  std::map<std::string, LayerLook> m_layers;
  std::unordered_map<std::string, const LayerLook*> m_resolved;
  std::set<int> m_weights;
  ZcDbExtents m_box;
  std::string m_out;
  bool m_ok = true;
};

}  // namespace

std::string DrawingToSvg(ZcDbDatabase* database, bool* complete) {
  std::string text;
  StringOutput sink(text);
  SvgWriter(database, sink).Write(database, complete);
  return text;
}

FileOutput::FileOutput(std::FILE* file) : m_file(file) {
  try {
    m_thread = std::thread([this] { Run(); });
  } catch (const std::system_error&) {
    // No thread: every piece is written as it comes.
  }
}

FileOutput::~FileOutput() { Finish(); }

bool FileOutput::Write(std::string_view text) {
  std::string piece(text);
  return Put(piece, -1);
}

bool FileOutput::Hand(std::string& piece) {
  bool ok = Put(piece, -1);
  piece.clear();
  return ok;
}

bool FileOutput::Rewrite(size_t offset, std::string_view text) {
  std::string piece(text);
  return Put(piece, static_cast<long>(offset)) && Finish();
}

bool FileOutput::Put(std::string& text, long offset) {
  std::unique_lock<std::mutex> lock(m_mutex);
  if (!m_thread.joinable()) {
    if (!m_ok) return false;
    errno = 0;
    if (!WriteNow(Piece{text, offset})) m_ok = false, m_error = errno != 0 ? errno : EIO;
    return m_ok;
  }
  m_changed.wait(lock, [&] { return m_queue.size() < kQueued || !m_ok; });
  if (!m_ok) return false;
  Piece piece;
  piece.offset = offset;
  std::swap(piece.text, text);
  m_queue.push_back(std::move(piece));
  m_changed.notify_all();
  if (!m_spare.empty()) {
    std::swap(text, m_spare.back());
    m_spare.pop_back();
  } else {
    lock.unlock();
    text.reserve(kTextPiece + 65536);
  }
  return true;
}

bool FileOutput::WriteNow(const Piece& piece) {
  const std::string& text = piece.text;
  if (!m_triedDirect && piece.offset < 0 && text.size() >= kTextPiece) StartDirect();
  if (m_fd >= 0) {
    if (piece.offset < 0) return m_direct ? Stage(text) : WriteAll(m_fd, text.data(), text.size());
    return StopDirect() && pwrite(m_fd, text.data(), text.size(), piece.offset) == static_cast<ssize_t>(text.size());
  }
  if (piece.offset < 0) return std::fwrite(text.data(), 1, text.size(), m_file) == text.size();
  long end = std::ftell(m_file);
  return end >= 0 && std::fseek(m_file, piece.offset, SEEK_SET) == 0 &&
         std::fwrite(text.data(), 1, text.size(), m_file) == text.size() && std::fseek(m_file, end, SEEK_SET) == 0;
}

void FileOutput::StartDirect() {
  m_triedDirect = true;
  if (std::fflush(m_file) != 0) return;
  int fd = fileno(m_file);
  off_t at = fd >= 0 ? lseek(fd, 0, SEEK_CUR) : -1;
  if (at < 0 || at % static_cast<off_t>(kAlign) != 0) return;
  void* stage = nullptr;
  if (posix_memalign(&stage, kAlign, kStage) != 0) return;
  int flags = fcntl(fd, F_GETFL);
  if (flags < 0 || fcntl(fd, F_SETFL, flags | O_DIRECT) != 0) {
    std::free(stage);
    errno = 0;
    return;
  }
  m_stage = static_cast<char*>(stage);
  m_fd = fd;
  m_direct = true;
}

bool FileOutput::StopDirect() {
  if (!m_direct) return true;
  m_direct = false;
  int flags = fcntl(m_fd, F_GETFL);
  if (flags < 0 || fcntl(m_fd, F_SETFL, flags & ~O_DIRECT) != 0) return false;
  size_t staged = std::exchange(m_staged, 0);
  return WriteAll(m_fd, m_stage, staged);
}

bool FileOutput::Stage(std::string_view text) {
  while (!text.empty()) {
    size_t n = std::min(text.size(), kStage - m_staged);
    std::memcpy(m_stage + m_staged, text.data(), n);
    m_staged += n;
    text.remove_prefix(n);
    if (m_staged == kStage) {
      m_staged = 0;
      if (!DirectOut(m_stage, kStage)) return false;
      if (!m_direct) return WriteAll(m_fd, text.data(), text.size());
    }
  }
  return true;
}

bool FileOutput::DirectOut(const char* data, size_t size) {
  while (size > 0) {
    ssize_t n = ::write(m_fd, data, size);
    if (n < 0 && errno == EINTR) continue;
    if (n > 0 && static_cast<size_t>(n) % kAlign == 0) {
      data += n, size -= static_cast<size_t>(n);
      continue;
    }
    // Not taken whole in blocks (a file system that refuses direct writes,
    // or a short write): the rest goes through the cache, where a real
    // failure shows again.
    if (n > 0) data += n, size -= static_cast<size_t>(n);
    if (!StopDirect()) return false;
    return WriteAll(m_fd, data, size);
  }
  return true;
}

void FileOutput::Run() {
  std::unique_lock<std::mutex> lock(m_mutex);
  for (;;) {
    m_changed.wait(lock, [&] { return !m_queue.empty() || m_closing; });
    if (m_queue.empty()) return;
    Piece piece = std::move(m_queue.front());
    m_queue.pop_front();
    bool ok = m_ok;
    if (ok) {
      lock.unlock();
      errno = 0;
      ok = WriteNow(piece);
      int error = errno;
      lock.lock();
      if (!ok) m_ok = false, m_error = error != 0 ? error : EIO;
    }
    piece.text.clear();
    if (m_spare.size() < kQueued) m_spare.push_back(std::move(piece.text));
    m_changed.notify_all();
  }
}

bool FileOutput::Finish() {
  std::unique_lock<std::mutex> lock(m_mutex);
  if (m_thread.joinable()) {
    // The thread writes what is queued (or drops it after a failure) and ends.
    m_closing = true;
    m_changed.notify_all();
    lock.unlock();
    m_thread.join();
    lock.lock();
  }
  if (m_direct) {
    errno = 0;
    if (!StopDirect() && m_ok) m_ok = false, m_error = errno != 0 ? errno : EIO;
  }
  std::free(std::exchange(m_stage, nullptr));
  if (!m_ok && m_error != 0) errno = m_error;
  return m_ok;
}

Zcad::ErrorStatus SaveFileStreamed(const char* path, const std::function<bool(std::FILE*)>& write, std::string* error) {
  if (path == nullptr || *path == '\0') return Zcad::eInvalidInput;
  // Through the safe replacement: the stream writes into its temporary file.
  const kvx::SafeSaveResult saved = kvx::SaveFileSafely(path, [&](int fd) {
    int own = dup(fd);
    std::FILE* out = own >= 0 ? fdopen(own, "wb") : nullptr;
    if (out == nullptr) {
      if (own >= 0) close(own);
      return false;
    }
    bool ok = write(out);
    int err = ok ? 0 : (errno != 0 ? errno : EIO);
    if (std::fclose(out) != 0 && ok) {
      ok = false;
      err = errno;
    }
    errno = err;
    return ok;
  });
  if (saved) return Zcad::eOk;
  if (error != nullptr) *error = saved.message;
  return Zcad::eFilerError;
}

Zcad::ErrorStatus SaveTextFile(const char* path, const std::string& text, std::string* error) {
  return SaveFileStreamed(
      path, [&](std::FILE* out) { return std::fwrite(text.data(), 1, text.size(), out) == text.size(); }, error);
}

Zcad::ErrorStatus WriteDrawingSvg(ZcDbDatabase* database, const char* path, std::string* error, bool* complete) {
  return SaveFileStreamed(
      path,
      [&](std::FILE* out) {
        FileOutput sink(out);
        bool written = SvgWriter(database, sink).Write(database, complete);
        return sink.Finish() && written;
      },
      error);
}

Zcad::ErrorStatus WriteDrawingJsonLines(ZcDbDatabase* database, const char* path, std::string* error,
                                        bool* complete) {
  return SaveFileStreamed(
      path,
      [&](std::FILE* out) {
        FileOutput sink(out);
        bool written = WriteJsonLines(database, sink, complete);
        return sink.Finish() && written;
      },
      error);
}

}  // namespace host
}  // namespace kvx
