// Pictures of a drawing: SVG and the JSON lines of its primitives.
#include "host/graphics/picture.h"

#include <fcntl.h>
#include <strings.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <condition_variable>
#include <deque>
#include <exception>
#include <mutex>
#include <new>
#include <thread>
#include <functional>
#include <limits>
#include <map>
#include <set>
#include <string_view>
#include <unordered_map>
#include <utility>

#include "files/dxfcodec.h"
#include "framework/quoting.h"
#include "host/entities/dbents.h"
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

// Text made in place: room is asked for ahead (`Room`, at least as much as
// will be written), written through the pointer, and taken (`Took`). The
// memory grows seldom, and is kept from one batch to the next.
class TextBuffer {
 public:
  char* Room(size_t n) {
    if (m_text.size() - m_length < n) m_text.resize(std::max(2 * m_text.size(), m_length + n + 65536));
    return m_text.data() + m_length;
  }
  void Took(char* end) { m_length = static_cast<size_t>(end - m_text.data()); }
  void Append(std::string_view text) { Took(std::copy(text.begin(), text.end(), Room(text.size()))); }
  size_t size() const { return m_length; }
  // Starts anew in the memory of `text`.
  void Begin(std::string& text) {
    std::swap(m_text, text);
    m_length = 0;
  }
  // Hands what was made to `text`, and keeps that memory for the next.
  void End(std::string& text) {
    m_text.resize(m_length);
    std::swap(m_text, text);
    m_length = 0;
  }

 private:
  std::string m_text;
  size_t m_length = 0;
};

template <size_t N>
char* Put(char* at, const char (&text)[N]) {
  std::memcpy(at, text, N - 1);
  return at + N - 1;
}
char* Put(char* at, std::string_view text) { return std::copy(text.begin(), text.end(), at); }

constexpr char kUpperHex[] = "0123456789ABCDEF";

// A JSON string takes at most six bytes for each byte of `s`, and two.
char* PutJsonString(char* at, std::string_view s) {
  *at++ = '"';
  for (char ch : s) {
    unsigned char c = static_cast<unsigned char>(ch);
    if (c >= 0x20 && c != '"' && c != '\\') {
      *at++ = ch;
    } else if (c == '"' || c == '\\') {
      *at++ = '\\';
      *at++ = ch;
    } else {
      at = Put(at, "\\u00");
      *at++ = "0123456789abcdef"[c >> 4];
      *at++ = "0123456789abcdef"[c & 15];
    }
  }
  *at++ = '"';
  return at;
}

// [x,y,z]: at most 3 * dxf::kShortestRoom + 4 bytes.
char* PutPoint(char* at, double x, double y, double z) {
  *at++ = '[';
  at = NumberText(at, x);
  *at++ = ',';
  at = NumberText(at, y);
  *at++ = ',';
  at = NumberText(at, z);
  *at++ = ']';
  return at;
}
constexpr size_t kPointRoom = 3 * dxf::kShortestRoom + 4;

void AppendJsonString(std::string& out, std::string_view s) {
  size_t at = out.size();
  out.resize(at + 6 * s.size() + 2);
  out.resize(static_cast<size_t>(PutJsonString(&out[at], s) - out.data()));
}

std::string RgbText(uint32_t rgb) { return Format("#%06X", rgb & 0xFFFFFF); }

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
    m_text.assign("{\"color\":{\"index\":");
    AppendNumber(m_text, index);
    if (t.color.isByColor()) AppendJsonString(m_text += ",\"rgb\":", RgbText(t.color.rgb()));
    AppendJsonString(m_text += "},\"layer\":", t.layer);
    AppendJsonString(m_text += ",\"linetype\":", t.linetype);
    AppendNumber(m_text += ",\"linetypeScale\":", t.linetypeScale);
    AppendNumber(m_text += ",\"lineWeight\":", t.lineWeight);
    m_text += t.fillType == kZcGiFillAlways ? ",\"filled\":true" : ",\"filled\":false";
    AppendNumber(m_text += ",\"thickness\":", t.thickness);
    m_text += '}';
    return m_text;
  }

 private:
  bool m_known = false;
  GiTraits m_traits;  // what the text was made of
  uint16_t m_index = 0;
  std::string m_text;
};

// One primitive's line, written in place.
void PutJsonLine(TextBuffer& out, const GiPrimitive& p, JsonTraits& traits) {
  const std::string& traitsText = traits.Of(p.traits);
  size_t room = 512 + 6 * (p.handle.size() + p.className.size() + p.text.size()) + 12 * dxf::kShortestRoom +
                kPointRoom * (p.points.size() + 4) + traitsText.size();
  char* at = out.Room(room);
  at = Put(at, "{\"handle\":");
  at = PutJsonString(at, p.handle);
  at = Put(at, ",\"class\":");
  at = PutJsonString(at, p.className);
  at = Put(at, ",\"kind\":\"");
  at = Put(at, std::string_view(GiPrimitiveKindName(p.kind)));
  *at++ = '"';
  if (!p.points.empty()) {
    at = Put(at, ",\"points\":[");
    for (size_t i = 0; i < p.points.size(); ++i) {
      if (i) *at++ = ',';
      at = PutPoint(at, p.points[i].x, p.points[i].y, p.points[i].z);
    }
    *at++ = ']';
  }
  if (p.kind == GiPrimitiveKind::kCircle || p.kind == GiPrimitiveKind::kArc) {
    at = PutPoint(Put(at, ",\"center\":"), p.center.x, p.center.y, p.center.z);
    at = NumberText(Put(at, ",\"radius\":"), p.radius);
    at = PutPoint(Put(at, ",\"normal\":"), p.normal.x, p.normal.y, p.normal.z);
  }
  if (p.kind == GiPrimitiveKind::kArc) {
    at = NumberText(Put(at, ",\"startAngle\":"), p.startAngle);
    at = NumberText(Put(at, ",\"sweep\":"), p.sweep);
  }
  if (p.kind == GiPrimitiveKind::kText) {
    at = PutJsonString(Put(at, ",\"text\":"), p.text);
    at = NumberText(Put(at, ",\"height\":"), p.height);
    at = NumberText(Put(at, ",\"widthFactor\":"), p.widthFactor);
    at = NumberText(Put(at, ",\"oblique\":"), p.oblique);
    at = PutPoint(Put(at, ",\"direction\":"), p.direction.x, p.direction.y, p.direction.z);
    at = PutPoint(Put(at, ",\"normal\":"), p.normal.x, p.normal.y, p.normal.z);
  }
  at = Put(Put(at, ",\"traits\":"), traitsText);
  at = Put(at, "}\n");
  out.Took(at);
}

using PictureSink = TextOutput;

constexpr size_t kPiece = TextOutput::kTextPiece;

// The entities whose drawing reads nothing but the entity itself: they are
// drawn on the picture's worker threads. Any other entity (a block
// reference reads its block's entities, an entity of a loaded module may
// read anything) is drawn on the drawing thread.
bool DrawsAlone(const ZcDbEntity* entity) {
  const ZcRxClass* cls = entity->isA();
  return cls == ZcDbLine::desc() || cls == ZcDbArc::desc() || cls == ZcDbCircle::desc() ||
         cls == ZcDbPolyline::desc() || cls == ZcDbText::desc();
}

bool IsDrawn(const ZcDbEntity* entity) { return !entity->isErased() && entity->visibility() == ZcDb::kVisible; }

// Draws the visible entities of model space into Parts and gives the
// drawing thread the Parts in drawing order (`deliver`). The entities are
// taken in batches of consecutive entities; worker threads draw a batch and
// turn what it draws into text (a copy of the prototype Worker per thread:
// `Start(Part&)`, `Add(const GiPrimitive&)`, `Mark()`, the length of the
// text so far, `Splice(text)`, `Finish(Part&)`). An entity that does not
// draw alone is left to the drawing thread, which draws it into its place
// in the batch's text as the batch is delivered. Memory stays bounded by
// kBatches.
//
// The pass has one draw budget, as a drawing drawn in one go: a batch
// counts its cost on a budget of its own, and the batch that takes the
// drawing past its budget is drawn again on the drawing thread from the
// cost before it, so that the picture ends at the same primitive as it
// would drawn in order. Without threads the batches are made as they are
// taken. Draw throws what a worker threw.
template <class Worker, class Part>
class PicturePipe {
 public:
  PicturePipe(ZcDbDatabase* database, const Worker& prototype, const std::function<void(Part&)>& deliver,
              bool names)
      : m_database(database), m_deliver(deliver), m_limit(DrawBudget::ForDrawing(database).limit),
        m_own(prototype, m_limit, names) {
    for (size_t i = 0; i < kBatches; ++i) m_free.push_back(i);
    unsigned cores = std::thread::hardware_concurrency();
    size_t threads = std::clamp<size_t>(cores > 2 ? cores - 2 : 1, 1, kMaxThreads);
    m_workers.reserve(threads);  // all made before a thread holds one
    for (size_t w = 0; w < threads; ++w) m_workers.emplace_back(prototype, m_limit, names);
    // No thread or too few (the system's refusal, or no memory for one):
    // batches are made as they are taken; the threads made are joined, never
    // left running past the pipe.
    try {
      m_threads.reserve(threads);
      for (size_t w = 0; w < threads; ++w) m_threads.emplace_back([this, w] { Run(m_workers[w]); });
    } catch (const std::system_error&) {
      Stop();
    } catch (const std::bad_alloc&) {
      Stop();
    }
  }
  ~PicturePipe() { Stop(); }
  PicturePipe(const PicturePipe&) = delete;
  PicturePipe& operator=(const PicturePipe&) = delete;

  // Draws model space; answers whether all of it fitted the budget.
  bool Draw() {
    auto* space = ObjectAs<ZcDbBlockTableRecord>(m_database ? m_database->modelSpaceId() : ZcDbObjectId());
    if (space != nullptr) {
      const std::vector<ZcDbEntity*>& entities = space->entities();
      for (size_t at = 0; at < entities.size() && !m_stopped; at += kBatch) {
        size_t index = m_threads.empty() ? NextFree() : Acquire();
        if (index == kNone) break;  // stopped while waiting
        Batch& b = m_batches[index];
        b.first = entities.data() + at;
        b.last = entities.data() + std::min(entities.size(), at + kBatch);
        Send(index);
      }
    }
    std::unique_lock<std::mutex> lock(m_mutex);
    while (!m_order.empty()) {
      m_changed.wait(lock, [&] { return m_batches[m_order.front()].done; });
      DeliverFront(lock);
    }
    lock.unlock();
    Stop();
    if (m_failure) std::rethrow_exception(m_failure);
    return !m_exceeded;
  }

 private:
  static constexpr size_t kBatch = 1024, kMaxThreads = 4, kBatches = 2 * kMaxThreads, kNone = ~size_t{0};
  // An entity left to the drawing thread, and where its text goes.
  struct Hole {
    const ZcDbEntity* entity;
    size_t at;
  };
  struct Batch {
    ZcDbEntity* const* first = nullptr;  // its entities
    ZcDbEntity* const* last = nullptr;
    std::vector<Hole> holes;
    bool exceeded = false;  // the batch alone went past the budget
    size_t used = 0;        // its cost, without its holes
    bool done = false;
    Part part;
  };
  // A worker thread's own: its Worker, its recorder and that recorder's budget.
  struct Drawer {
    Drawer(const Worker& prototype, size_t limit, bool names)
        : worker(prototype), budget(limit), recorder(&budget), names(names) {
      recorder.setSink([this](const GiPrimitive& p) { worker.Add(p); }, names);
    }
    // Made anew: the recorder's sink holds the Drawer it was made for.
    Drawer(Drawer&& other) : Drawer(other.worker, other.budget.limit, other.names) {}
    // A new budget of the same limit, of which `used` is spent.
    void Restart(size_t used) {
      budget = DrawBudget(budget.limit);
      budget.used = used;
    }
    Worker worker;
    DrawBudget budget;
    GiRecorder recorder;
    bool names;
  };

  // Draws a batch and turns it into text, on a budget of its own.
  static void Make(Drawer& d, Batch& b) {
    d.Restart(0);
    d.worker.Start(b.part);
    for (ZcDbEntity* const* e = b.first; e != b.last && !d.budget.exceeded; ++e) {
      if (!IsDrawn(*e)) continue;
      if (DrawsAlone(*e))
        d.recorder.drawEntity(*e);
      else
        b.holes.push_back(Hole{*e, d.worker.Mark()});
    }
    d.worker.Finish(b.part);
    b.used = d.budget.used;
    b.exceeded = d.budget.exceeded;
  }

  // Fills the holes of a batch on the budget left after it; false when
  // that is too little.
  bool FillHoles(Batch& b) {
    m_own.Restart(m_used + b.used);
    Part made;
    m_own.worker.Start(made);
    size_t at = 0;
    for (const Hole& hole : b.holes) {
      m_own.worker.Splice(std::string_view(b.part.text).substr(at, hole.at - at));
      at = hole.at;
      m_own.recorder.drawEntity(hole.entity);
      if (m_own.budget.exceeded) {
        m_own.worker.Finish(made);
        return false;
      }
    }
    m_own.worker.Splice(std::string_view(b.part.text).substr(at));
    m_own.worker.Finish(made);
    std::swap(made.text, b.part.text);  // the batch's text with its holes filled, then what they add beside
    m_deliver(b.part);
    made.text.clear();
    m_deliver(made);
    m_used = m_own.budget.used;
    return true;
  }

  // Draws a batch again here, in order, on the budget as it stood before it.
  void Redo(Batch& b) {
    m_own.Restart(m_used);
    m_own.worker.Start(b.part);
    for (ZcDbEntity* const* e = b.first; e != b.last && !m_own.budget.exceeded; ++e)
      if (IsDrawn(*e)) m_own.recorder.drawEntity(*e);
    m_own.worker.Finish(b.part);
    m_deliver(b.part);
    m_used = m_own.budget.used;
    m_exceeded = m_own.budget.exceeded;
  }

  // The first batch whose Part was made goes to the drawing; the one that
  // takes the drawing past its budget is drawn again and ends the pass.
  // A batch whose drawing threw holds no text of its own (its worker kept
  // it): nothing is delivered from then on, and Draw throws what it threw.
  void DeliverFront(std::unique_lock<std::mutex>& lock) {
    size_t index = m_order.front();
    m_order.pop_front();
    bool stop = m_stopped || m_failure != nullptr;
    lock.unlock();
    Batch& b = m_batches[index];
    if (!stop) {
      bool fits = !b.exceeded && b.used <= m_limit - m_used;
      if (fits && b.holes.empty()) {
        m_used += b.used;
        m_deliver(b.part);
      } else if (!fits || !FillHoles(b)) {
        Redo(b);
      }
      stop = m_exceeded;
    }
    b.holes.clear();
    b.exceeded = b.done = false;
    b.used = 0;
    lock.lock();
    m_stopped = stop;  // read by the workers under the lock
    m_free.push_back(index);
  }

  size_t NextFree() {
    size_t index = m_free.front();
    m_free.pop_front();
    return index;
  }

  // A batch to fill; Parts made meanwhile are delivered first. None once
  // the pass stopped.
  size_t Acquire() {
    std::unique_lock<std::mutex> lock(m_mutex);
    for (;;) {
      if (!m_order.empty() && m_batches[m_order.front()].done) {
        DeliverFront(lock);
        continue;
      }
      if (m_stopped) return kNone;
      if (!m_free.empty()) return NextFree();
      m_changed.wait(lock);
    }
  }

  void Send(size_t index) {
    if (m_threads.empty()) {  // made here and now
      Make(m_workers.front(), m_batches[index]);
      m_batches[index].done = true;
      m_order.push_back(index);
      std::unique_lock<std::mutex> lock(m_mutex);
      DeliverFront(lock);
      return;
    }
    {
      std::lock_guard<std::mutex> lock(m_mutex);
      m_ready.push_back(index);
      m_order.push_back(index);
    }
    m_changed.notify_all();
  }

  void Stop() {
    {
      std::lock_guard<std::mutex> lock(m_mutex);
      m_stopping = true;
    }
    m_changed.notify_all();
    for (std::thread& t : m_threads) t.join();
    m_threads.clear();
    m_stopping = false;
  }

  void Run(Drawer& drawer) {
    std::unique_lock<std::mutex> lock(m_mutex);
    for (;;) {
      m_changed.wait(lock, [&] { return !m_ready.empty() || m_stopping; });
      if (m_ready.empty()) return;
      size_t index = m_ready.front();
      m_ready.pop_front();
      bool skip = m_failure != nullptr || m_stopped;
      lock.unlock();
      Batch& b = m_batches[index];
      std::exception_ptr failure;
      if (!skip) {
        try {
          Make(drawer, b);
        } catch (...) {
          failure = std::current_exception();
        }
      }
      lock.lock();
      if (failure && !m_failure) m_failure = failure;
      b.done = true;
      m_changed.notify_all();
    }
  }

  ZcDbDatabase* m_database;
  const std::function<void(Part&)>& m_deliver;
  size_t m_limit;           // the pass's draw budget
  size_t m_used = 0;        // what the delivered batches cost
  bool m_exceeded = false;  // the pass went past its budget
  bool m_stopped = false;   // nothing more is drawn or delivered
  Drawer m_own;             // the drawing thread's: fills holes, draws again the batch that went past the budget
  Batch m_batches[kBatches];
  std::vector<Drawer> m_workers;
  std::deque<size_t> m_free, m_ready, m_order;  // m_order: sent, not yet delivered
  bool m_stopping = false;
  std::exception_ptr m_failure;
  std::mutex m_mutex;
  std::condition_variable m_changed;
  std::vector<std::thread> m_threads;
};

// The visible model space of a drawing, made into Parts beside the drawing
// (see PicturePipe) within the drawing's draw budget; `complete` (if
// given) tells whether all of it fitted.
template <class Worker, class Part>
void DrawModelSpace(ZcDbDatabase* database, const Worker& prototype, const std::function<void(Part&)>& deliver,
                    bool names, bool* complete) {
  PicturePipe<Worker, Part> pipe(database, prototype, deliver, names);
  bool whole = pipe.Draw();
  if (complete != nullptr) *complete = whole;
}

struct JsonPart {
  std::string text;
};

struct JsonWorker {
  JsonTraits traits;  // each worker's own: the text of a line does not depend on it
  TextBuffer out;
  void Start(JsonPart& part) { out.Begin(part.text); }
  void Add(const GiPrimitive& p) { PutJsonLine(out, p, traits); }
  size_t Mark() const { return out.size(); }
  void Splice(std::string_view text) { out.Append(text); }
  void Finish(JsonPart& part) { out.End(part.text); }
};

bool WriteJsonLines(ZcDbDatabase* database, PictureSink& sink, bool* complete) {
  std::string out;
  out.reserve(kPiece + 4096);
  bool ok = true;
  std::function<void(JsonPart&)> deliver = [&](JsonPart& part) {
    out += part.text;
    if (out.size() >= kPiece) ok = sink.Hand(out) && ok;
  };
  DrawModelSpace(database, JsonWorker(), deliver, true, complete);
  return sink.Hand(out) && ok;
}

}  // namespace

std::string PrimitivesToJsonLines(const std::vector<GiPrimitive>& primitives) {
  std::string out;
  JsonWorker worker;
  worker.out.Begin(out);
  for (const GiPrimitive& p : primitives) worker.Add(p);
  worker.out.End(out);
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

// A gap of a linetype narrower than this on the picture (in pixels of its
// longer side) cannot be seen: such a pattern is drawn solid.
constexpr double kNarrowestGap = 2.0;

// A linetype's dashes as the picture strokes them: runs of dash and gap in
// turn, a dash first (a dot is a dash of length 0), at the pattern's scale 1,
// and where the linetype's own pattern starts among them. A pattern without
// a gap, or without a dash, has no runs: it is drawn solid.
struct DashPattern {
  std::vector<double> runs;
  double offset = 0.0;
  double length = 0.0;  // of all runs
  double narrowestGap = 0.0;
};

// The runs of a linetype's dash lengths (a dash above 0, a gap below, a dot 0).
// Dashes or gaps in a row are one run, and so are the last and the first,
// which meet where the pattern repeats.
DashPattern MakeDashPattern(const std::vector<double>& lengths) {
  DashPattern pattern;
  std::vector<double> runs;  // gap first when the linetype starts with one
  bool gapFirst = false;
  for (size_t i = 0; i < lengths.size(); ++i) {
    bool gap = lengths[i] < 0.0;
    if (i == 0) gapFirst = gap;
    if (i > 0 && gap == (lengths[i - 1] < 0.0))
      runs.back() += std::fabs(lengths[i]);
    else
      runs.push_back(std::fabs(lengths[i]));
  }
  if (runs.size() < 2) return pattern;
  double shift = 0.0;  // how far into the first run the linetype starts
  if (runs.size() % 2 == 1) {
    shift = runs.back();
    runs.front() += runs.back();
    runs.pop_back();
  }
  double total = 0.0;
  for (double run : runs) total += run;
  if (!(total > 0.0) || !std::isfinite(total)) return pattern;
  if (gapFirst) {
    // The first run is a gap: the runs start with the dash after it.
    std::rotate(runs.begin(), runs.begin() + 1, runs.end());
    shift += total - runs.back();
  }
  pattern.offset = std::fmod(shift, total);
  pattern.length = total;
  pattern.narrowestGap = runs[1];
  for (size_t i = 1; i < runs.size(); i += 2) pattern.narrowestGap = std::min(pattern.narrowestGap, runs[i]);
  pattern.runs = std::move(runs);
  return pattern;
}

struct LayerLook {
  ZcCmColor color;
  int lineWeight = kDefaultLineWeight;
  bool hidden = false;
  DashPattern dashes;  // of the layer's linetype
};

// Writes model space as it is drawn. The head of the picture (its size, the
// paper, the line widths) depends on everything drawn: it is written last,
// in room kept for it at the start, which it then fits to its size.
class SvgWriter {
 public:
  SvgWriter(ZcDbDatabase* db, PictureSink& sink) : m_sink(sink) {
    if (db != nullptr) m_ltscale = db->ltscale();
    if (ZcDbLinetypeTable* linetypes = LinetypeTableOf(db))
      for (ZcDbSymbolTableRecord* r : linetypes->records()) {
        auto* linetype = static_cast<ZcDbLinetypeTableRecord*>(r);
        if (linetype->isErased()) continue;
        std::vector<double> lengths;
        for (int i = 0; i < linetype->numDashes(); ++i) lengths.push_back(linetype->dashLengthAt(i));
        m_linetypes[Utf8Fold(linetype->name())] = MakeDashPattern(lengths);
      }
    if (ZcDbLayerTable* layers = LayerTableOf(db))
      for (ZcDbSymbolTableRecord* r : layers->records()) {
        auto* layer = static_cast<ZcDbLayerTableRecord*>(r);
        if (layer->isErased()) continue;
        LayerLook look;
        look.color = layer->color();
        look.lineWeight = layer->lineWeight() >= 0 ? layer->lineWeight() : kDefaultLineWeight;
        look.hidden = layer->isHidden();
        auto linetype = m_linetypes.find(Utf8Fold(RecordName(layer->linetypeObjectId())));
        if (linetype != m_linetypes.end()) look.dashes = linetype->second;
        m_layers[Utf8Fold(layer->name())] = look;
      }
  }

  // Each worker of the picture is a copy; its layers and linetypes resolve
  // anew (the kept resolutions point into the tables of the writer they were
  // made by).
  SvgWriter(const SvgWriter& other)
      : m_sink(other.m_sink), m_layers(other.m_layers), m_linetypes(other.m_linetypes), m_ltscale(other.m_ltscale) {}
  SvgWriter& operator=(const SvgWriter&) = delete;

  // What a batch of primitives adds to the picture.
  struct Part {
    std::string text;
    ZcDbExtents box;
    std::set<int> weights;
    std::set<double> gaps;  // the narrowest gaps of the dashed strokes
  };
  // As a worker: a batch's elements, box, line weights and gaps.
  void Start(Part& part) {
    m_made.Begin(part.text);
    m_box = ZcDbExtents();
    m_weights.clear();
    m_gaps.clear();
    m_lastWeight = -1;
    m_lastGap = -1.0;
  }
  void Add(const GiPrimitive& p) {
    const LayerLook& layer = Layer(p.traits.layer);
    // What runs past the number range (a block scaled out of it) has no place
    // on any picture.
    if (layer.hidden || !IsFinite(p)) return;
    AddExtents(m_box, p);
    ResolveDashes(p, layer);
    Primitive(p, layer);
  }
  size_t Mark() const { return m_made.size(); }
  void Splice(std::string_view text) { m_made.Append(text); }
  void Finish(Part& part) {
    m_made.End(part.text);
    part.box = m_box;
    std::swap(part.weights, m_weights);
    std::swap(part.gaps, m_gaps);
  }

  bool Write(ZcDbDatabase* database, bool* complete) {
    m_out.reserve(kPiece + 4096);
    m_out.assign(kHeadRoom, ' ');
    m_out.back() = '\n';
    std::function<void(Part&)> deliver = [&](Part& part) {
      m_out += part.text;
      // Smallest and largest coordinates are the same whatever the grouping.
      const ZcGePoint3d &a0 = m_box.minPoint(), &a1 = m_box.maxPoint();
      const ZcGePoint3d &b0 = part.box.minPoint(), &b1 = part.box.maxPoint();
      m_box = ZcDbExtents(ZcGePoint3d(std::fmin(a0.x, b0.x), std::fmin(a0.y, b0.y), std::fmin(a0.z, b0.z)),
                          ZcGePoint3d(std::fmax(a1.x, b1.x), std::fmax(a1.y, b1.y), std::fmax(a1.z, b1.z)));
      m_weights.insert(part.weights.begin(), part.weights.end());
      m_gaps.insert(part.gaps.begin(), part.gaps.end());
      if (m_out.size() >= kPiece) Flush();
    };
    DrawModelSpace(database, *this, deliver, false, complete);
    std::string head = Head();
    m_out += "</g>\n";
    TooFineDashes();
    m_out += "</svg>\n";
    Flush();
    if (head.size() >= kHeadRoom) return false;  // never: the head holds a style per line weight
    head += '\n';
    return m_ok && m_sink.ReplaceStart(kHeadRoom, head);
  }

 private:
  // Room for the head while the body streams behind it; the head then
  // takes its own size (TextOutput::ReplaceStart).
  static constexpr size_t kHeadRoom = 8192;

  void Flush() {
    m_ok = m_sink.Hand(m_out) && m_ok;
  }

  // The layer of a primitive, resolved once per name as it is written.
  const LayerLook& Layer(const std::string& name) {
    static const LayerLook none;
    if (m_lastLayer != nullptr && name == m_lastLayerName) return *m_lastLayer;
    auto known = m_resolved.find(name);
    if (known == m_resolved.end()) {
      auto it = m_layers.find(Utf8Fold(name));
      known = m_resolved.emplace(name, it == m_layers.end() ? &none : &it->second).first;
    }
    m_lastLayerName = name;
    m_lastLayer = known->second;
    return *m_lastLayer;
  }
  void Num(double v) { AppendNumber(m_out, v); }

  // The colour on white paper: by layer takes the layer's, by block outside
  // a block is the foreground, and the foreground (7) is black. Seven bytes.
  static char* PutColor(char* at, const GiPrimitive& p, const LayerLook& layer) {
    const ZcCmColor& c = p.traits.color.isByLayer() ? layer.color : p.traits.color;
    uint32_t rgb = 0;
    if (c.isByColor()) {
      rgb = c.rgb();
    } else {
      uint16_t index = c.colorIndex();
      rgb = index == 0 || index == 7 || index > 255 ? 0 : ZcCmColor::lookUpRGB(static_cast<uint8_t>(index));
    }
    *at++ = '#';
    for (int shift = 20; shift >= 0; shift -= 4) *at++ = kUpperHex[(rgb >> shift) & 15];
    return at;
  }

  // The dashes a line, arc, circle or polyline is stroked with: those of its
  // linetype (by layer the layer's; by block the recorder resolved inside a
  // block, and outside one it has none) at LTSCALE times the entity's
  // linetype scale, each primitive one stroke from its start (an arc's start
  // point, a circle's point at angle 0). Solid when the linetype has no
  // dashes or the scale makes no finite pattern. Kept for Style.
  void ResolveDashes(const GiPrimitive& p, const LayerLook& layer) {
    m_dashes = nullptr;
    m_dashRoom = 0;
    if (p.kind != GiPrimitiveKind::kPolyline && p.kind != GiPrimitiveKind::kArc &&
        p.kind != GiPrimitiveKind::kCircle)
      return;
    const DashPattern& pattern = Linetype(p.traits.linetype, layer);
    const double scale = m_ltscale * p.traits.linetypeScale;
    if (pattern.runs.empty() || !(scale > 0.0) || !std::isfinite(pattern.length * scale) ||
        !(pattern.narrowestGap * scale > 0.0))
      return;
    m_dashes = &pattern;
    m_dashScale = scale;
    m_dashGap = pattern.narrowestGap * scale;
    m_dashRoom = 96 + (pattern.runs.size() + 1) * (dxf::kShortestRoom + 1);
  }

  // A linetype by its name as the primitive's traits give it.
  const DashPattern& Linetype(const std::string& name, const LayerLook& layer) {
    static const DashPattern solid;
    if (strcasecmp(name.c_str(), "ByLayer") == 0) return layer.dashes;
    if (m_lastLinetype == nullptr || name != m_lastLinetypeName) {
      auto it = m_linetypes.find(Utf8Fold(name));
      m_lastLinetypeName = name;
      m_lastLinetype = it == m_linetypes.end() ? &solid : &it->second;
    }
    return *m_lastLinetype;
  }

  // The stroke's dashes, in drawing units, from where its linetype starts.
  char* PutDashes(char* at) const {
    at = Put(at, " stroke-dasharray=\"");
    for (size_t i = 0; i < m_dashes->runs.size(); ++i) {
      if (i) *at++ = ' ';
      at = NumberText(at, m_dashes->runs[i] * m_dashScale);
    }
    *at++ = '"';
    if (m_dashes->offset != 0.0)
      at = NumberText(Put(at, " stroke-dashoffset=\""), m_dashes->offset * m_dashScale), *at++ = '"';
    return at;
  }

  // Dashed strokes are classed by their narrowest gap (its bits in
  // hexadecimal), so that the end of the picture, where its scale is known,
  // draws solid those whose gaps it cannot show.
  static char* PutGapClass(char* at, double gap) {
    uint64_t bits = 0;
    std::memcpy(&bits, &gap, sizeof bits);
    for (int shift = 60; shift >= 0; shift -= 4) *at++ = kUpperHex[(bits >> shift) & 15];
    return at;
  }
  void TooFineDashes() {
    bool any = false;
    for (double gap : m_gaps) {  // the narrowest first
      if (!(gap * m_pixelsPerUnit < kNarrowestGap)) break;
      char name[24];
      m_out += any ? ",.g" : "<style>.g";
      m_out.append(name, PutGapClass(name, gap));
      any = true;
    }
    if (any) m_out += "{stroke-dasharray:none}</style>\n";
  }

  // Strokes are as wide as their line weight on the picture: the widths in
  // drawing units are known at the end, so each weight is a style of the head.
  static constexpr size_t kStyleRoom = 64 + dxf::kShortestRoom;
  void Style(char* at, const GiPrimitive& p, const LayerLook& layer, bool filled) {
    int weight = p.traits.lineWeight;
    if (weight == ZcDb::kLnWtByLayer) weight = layer.lineWeight;
    if (weight < 0) weight = kDefaultLineWeight;
    if (weight != m_lastWeight) m_weights.insert(weight), m_lastWeight = weight;
    at = NumberText(Put(at, " class=\"w"), weight);
    if (m_dashes != nullptr) {
      if (m_dashGap != m_lastGap) m_gaps.insert(m_dashGap), m_lastGap = m_dashGap;
      at = PutGapClass(Put(at, " g"), m_dashGap);
    }
    char* color = Put(at, "\" stroke=\"");
    at = PutColor(color, p, layer);
    *at++ = '"';
    if (m_dashes != nullptr) at = PutDashes(at);
    if (filled) at = Put(Put(at, " fill=\""), std::string_view(color, 7)), *at++ = '"';
    m_made.Took(Put(at, "/>\n"));
  }

  static constexpr size_t PointsRoom(size_t count) { return 16 + count * (2 * dxf::kShortestRoom + 2); }
  static char* PutPoints(char* at, const std::vector<ZcGePoint3d>& points) {
    at = Put(at, " points=\"");
    for (size_t i = 0; i < points.size(); ++i) {
      if (i) *at++ = ' ';
      at = NumberText(at, points[i].x);
      *at++ = ',';
      at = NumberText(at, points[i].y);
    }
    *at++ = '"';
    return at;
  }
  template <size_t N>
  void Lines(const char (&tag)[N], const std::vector<ZcGePoint3d>& points, const GiPrimitive& p,
             const LayerLook& layer, bool filled) {
    char* at = m_made.Room(N + PointsRoom(points.size()) + kStyleRoom + m_dashRoom);
    Style(PutPoints(Put(at, tag), points), p, layer, filled);
  }

  // An arc or circle seen from above; one in another plane as short lines.
  void Curve(const GiPrimitive& p, const LayerLook& layer) {
    bool whole = p.kind == GiPrimitiveKind::kCircle;
    if (std::fabs(std::fabs(p.normal.z) - 1.0) > 1e-9) return Lines("<polyline", ArcPoints(p, 64), p, layer, false);
    char* at = m_made.Room(64 + 6 * dxf::kShortestRoom + kStyleRoom + m_dashRoom);
    if (whole || p.points.size() < 3) {
      at = NumberText(Put(at, "<circle cx=\""), p.center.x);
      at = NumberText(Put(at, "\" cy=\""), p.center.y);
      at = NumberText(Put(at, "\" r=\""), p.radius);
      *at++ = '"';
      return Style(at, p, layer, false);
    }
    at = NumberText(Put(at, "<path d=\"M "), p.points[0].x);
    *at++ = ' ';
    at = NumberText(at, p.points[0].y);
    at = NumberText(Put(at, " A "), p.radius);
    *at++ = ' ';
    at = NumberText(at, p.radius);
    at = p.sweep > kPi ? Put(at, " 0 1 ") : Put(at, " 0 0 ");
    at = p.normal.z > 0.0 ? Put(at, "1 ") : Put(at, "0 ");
    at = NumberText(at, p.points[2].x);
    *at++ = ' ';
    at = NumberText(at, p.points[2].y);
    *at++ = '"';
    Style(at, p, layer, false);
  }

  void Text(const GiPrimitive& p, const LayerLook& layer) {
    if (p.points.empty() || p.text.empty()) return;
    double angle = std::atan2(p.direction.y, p.direction.x) * 180.0 / kPi;
    char* at = m_made.Room(256 + 7 * dxf::kShortestRoom + 6 * p.text.size());
    at = NumberText(Put(at, "<text transform=\"translate("), p.points[0].x);
    *at++ = ',';
    at = NumberText(at, p.points[0].y);
    at = NumberText(Put(at, ") rotate("), angle);
    at = Put(at, ") scale(1,-1)");
    if (p.oblique != 0.0) at = NumberText(Put(at, " skewX("), -p.oblique * 180.0 / kPi), *at++ = ')';
    at = NumberText(Put(at, "\" font-family=\"sans-serif\" font-size=\""), p.height);
    // A text too long for the number range keeps the font's own width.
    double width = TextWidth(p.text.c_str(), p.height, p.widthFactor);
    if (std::isfinite(width))
      at = Put(NumberText(Put(at, "\" textLength=\""), width), "\" lengthAdjust=\"spacingAndGlyphs");
    at = PutColor(Put(at, "\" fill=\""), p, layer);
    at = Put(at, "\">");
    at = kvx::PutXmlText(at, p.text);
    m_made.Took(Put(at, "</text>\n"));
  }

  void Primitive(const GiPrimitive& p, const LayerLook& layer) {
    switch (p.kind) {
      case GiPrimitiveKind::kPolyline: return Lines("<polyline", p.points, p, layer, false);
      case GiPrimitiveKind::kPolygon: return Lines("<polygon", p.points, p, layer, p.traits.fillType == kZcGiFillAlways);
      case GiPrimitiveKind::kCircle:
      case GiPrimitiveKind::kArc: return Curve(p, layer);
      case GiPrimitiveKind::kText: return Text(p, layer);
    }
  }

  // The picture's size, the paper and the line widths. A drawing out to the
  // ends of the number range is drawn scaled down by a power of two (`k`), so
  // that no size runs past the largest number; a box that reaches past them
  // (a circle of the largest radius at the largest coordinate) ends there.
  std::string Head() {
    ZcDbExtents box = m_box.isValid() ? m_box : ZcDbExtents(ZcGePoint3d::kOrigin, ZcGePoint3d(1.0, 1.0, 0.0));
    auto inRange = [](const ZcGePoint3d& p) {
      auto clamp = [](double v) {
        const double largest = std::numeric_limits<double>::max();
        return std::isnan(v) ? 0.0 : std::clamp(v, -largest, largest);
      };
      return ZcGePoint3d(clamp(p.x), clamp(p.y), clamp(p.z));
    };
    box = ZcDbExtents(inRange(box.minPoint()), inRange(box.maxPoint()));
    double k = 1.0;
    // The margins add 4 % to the larger side.
    while (!std::isfinite(std::max(box.maxPoint().x * k - box.minPoint().x * k,
                                   box.maxPoint().y * k - box.minPoint().y * k) * 1.05))
      k *= 0.25;
    double x0 = box.minPoint().x * k, y0 = box.minPoint().y * k;
    double w = box.maxPoint().x * k - x0, h = box.maxPoint().y * k - y0;
    double margin = std::max(std::max(w, h) * 0.02, 1e-6 * k);
    x0 -= margin, y0 -= margin;
    w += 2.0 * margin, h += 2.0 * margin;
    double scale = kPictureSize / std::max(w, h);  // pixels per unit of the picture
    m_pixelsPerUnit = scale * k;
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
  std::map<std::string, DashPattern> m_linetypes;  // by name in lower case
  double m_ltscale = 1.0;
  std::unordered_map<std::string, const LayerLook*> m_resolved;
  std::set<int> m_weights;
  int m_lastWeight = -1;  // in m_weights
  std::set<double> m_gaps;
  double m_lastGap = -1.0;  // in m_gaps
  std::string m_lastLinetypeName;
  const DashPattern* m_lastLinetype = nullptr;  // that name's
  // The current primitive's dashes (none: solid), their scale and narrowest
  // gap, and the room they take.
  const DashPattern* m_dashes = nullptr;
  double m_dashScale = 1.0, m_dashGap = 0.0;
  size_t m_dashRoom = 0;
  double m_pixelsPerUnit = 1.0;  // of the finished picture
  std::string m_lastLayerName;
  const LayerLook* m_lastLayer = nullptr;  // that name's
  ZcDbExtents m_box;
  std::string m_out;  // the picture's next piece
  TextBuffer m_made;  // a worker's batch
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
  } catch (const std::bad_alloc&) {
    // (No memory for one: the same.)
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

bool FileOutput::ReplaceStart(size_t room, std::string_view head) {
  if (!Finish()) return false;
  const auto fail = [this](int error) {
    m_ok = false;
    m_error = errno = error != 0 ? error : EIO;
    return false;
  };
  if (std::fflush(m_file) != 0) return fail(errno);
  const int fd = fileno(m_file);
  struct stat info;
  if (fd < 0 || fstat(fd, &info) != 0) return fail(errno);
  const auto size = static_cast<size_t>(info.st_size);
  if (head.size() > room || size < room) return fail(EINVAL);
  const size_t gap = room - head.size();
  // Front to back: each block goes to where an earlier one was read.
  std::string block(kStage, '\0');
  for (size_t from = room; from < size;) {
    const ssize_t n = pread(fd, block.data(), std::min(block.size(), size - from), static_cast<off_t>(from));
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return fail(n == 0 ? EIO : errno);
    for (size_t done = 0; done < static_cast<size_t>(n);) {
      const ssize_t put = pwrite(fd, block.data() + done, static_cast<size_t>(n) - done,
                                 static_cast<off_t>(from - gap + done));
      if (put < 0 && errno == EINTR) continue;
      if (put <= 0) return fail(put == 0 ? EIO : errno);
      done += static_cast<size_t>(put);
    }
    from += static_cast<size_t>(n);
  }
  for (size_t done = 0; done < head.size();) {
    const ssize_t put = pwrite(fd, head.data() + done, head.size() - done, static_cast<off_t>(done));
    if (put < 0 && errno == EINTR) continue;
    if (put <= 0) return fail(put == 0 ? EIO : errno);
    done += static_cast<size_t>(put);
  }
  if (ftruncate(fd, static_cast<off_t>(size - gap)) != 0) return fail(errno);
  return true;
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
    // (Kept for the next piece where there is memory to keep it: nothing
    // may be thrown on this thread.)
    if (m_spare.size() < kQueued) {
      try {
        m_spare.push_back(std::move(piece.text));
      } catch (const std::bad_alloc&) {
      }
    }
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

Zcad::ErrorStatus SaveFileStreamed(const char* path, const std::function<bool(std::FILE*)>& write, std::string* error,
                                   SaveFlush flush) {
  if (path == nullptr || *path == '\0') return Zcad::eInvalidInput;
  // Through the safe replacement: the stream writes into its temporary file.
  const kvx::SafeSaveResult saved = kvx::SaveFileSafely(path, [&](int fd) {
    int own = fcntl(fd, F_DUPFD_CLOEXEC, 0);
    std::FILE* out = own >= 0 ? fdopen(own, "wb") : nullptr;
    if (out == nullptr) {
      if (own >= 0) close(own);
      return false;
    }
    bool ok = false;
    try {
      ok = write(out);
    } catch (...) {
      std::fclose(out);  // what it threw goes on through the save, which removes its temporary file
      throw;
    }
    int err = ok ? 0 : (errno != 0 ? errno : EIO);
    if (std::fclose(out) != 0 && ok) {
      ok = false;
      err = errno;
    }
    errno = err;
    return ok;
  }, flush);
  if (saved) return Zcad::eOk;
  if (error != nullptr) *error = saved.message;
  return Zcad::eFilerError;
}

namespace {

// A picture written by `write` into its file as it is made.
Zcad::ErrorStatus SavePicture(const char* path, std::string* error,
                              const std::function<bool(PictureSink&)>& write) {
  return SaveFileStreamed(
      path,
      [&](std::FILE* out) {
        FileOutput sink(out);
        bool written = write(sink);
        return sink.Finish() && written;
      },
      error, SaveFlush::kBySystem);
}

}  // namespace

Zcad::ErrorStatus WriteDrawingSvg(ZcDbDatabase* database, const char* path, std::string* error, bool* complete) {
  return SavePicture(path, error,
                     [&](PictureSink& sink) { return SvgWriter(database, sink).Write(database, complete); });
}

Zcad::ErrorStatus WriteDrawingJsonLines(ZcDbDatabase* database, const char* path, std::string* error,
                                        bool* complete) {
  return SavePicture(path, error, [&](PictureSink& sink) { return WriteJsonLines(database, sink, complete); });
}

}  // namespace host
}  // namespace kvx
