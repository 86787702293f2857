// Regeneration: the world draw of 10,000 symbols of each class (fewer of the
// ones that draw hundreds of primitives each: welds, walls, boundaries of 63
// points, axis grids of 20 × 20 axes), set
// against the world draw of the same primitives as plain host entities (lines
// and polylines, circles, arcs, texts), and the SVG export of the symbols'
// drawing. A class joins with one row of kBenchSymbols. Items are symbols (or
// their primitives' plain entities), one regeneration or export each.
#include <benchmark/benchmark.h>

#include <functional>
#include <memory>
#include <string>

#include "host/host.h"
#include "host/graphics/picture.h"
#include "registry/FxSettings.h"
#include "symbols/KvxSymAxis.h"
#include "symbols/KvxSymBound.h"
#include "symbols/KvxSymBreak.h"
#include "symbols/KvxSymGradeLevel.h"
#include "symbols/KvxSymJNode.h"
#include "symbols/KvxSymNote.h"
#include "symbols/KvxSymSection.h"
#include "symbols/KvxSymWall.h"
#include "symbols/KvxSymWeld.h"
#include "test_root.h"

namespace {

constexpr int kSymbols = 10000;

SECTIONSIZE Sizes(std::initializer_list<double> values) {
  SECTIONSIZE size;
  int i = 0;
  for (double v : values) size[i++] = v;
  return size;
}

void AddPoints(KvxSymFrame* symbol, const ZcGePoint3d& at, std::initializer_list<ZcGeVector3d> offsets) {
  DWORD key = 1;
  for (const ZcGeVector3d& v : offsets) symbol->GetBasePoints()[key++] = at + v;
}

struct BenchSymbol {
  const char* name;
  // A typical symbol of the class placed at `at` (registers the class on first use).
  std::function<ZcDbEntity*(const ZcGePoint3d& at)> make;
  // How many of them one drawing holds.
  int count = kSymbols;
};

// An axis grid of 20 letter and 20 digit axes 6000 apart, with bubbles at one
// end of each, a chain row and an overall dimension.
KvxSymAxis* Grid(const ZcGePoint3d& at, DWORD type) {
  KvxSymAxis::rxInit();
  auto* g = new KvxSymAxis;
  g->SetType(type);
  g->SetScale(1);
  g->SetSymDiametr(10);
  g->SetSymShift(2);
  g->SetOlSize(5);
  g->SetDimRow(1);
  g->SetDimTotal(1);
  g->DimOffset = 8;
  g->DimSpacing = 6;
  const double step = type == 801 ? 6000.0 : 4.5;  // polar digit steps are degrees
  for (DWORD k = 0; k < 20; ++k) {
    g->RecsAx[k] = kvx::Format("%c", static_cast<char>('A' + k));
    g->SpacingsAx[k] = k == 0 ? (type == 801 ? 0.0 : 1000.0) : 1000.0;
    g->RecsNx[k] = kvx::Format("%u", k + 1);
    g->SpacingsNx[k] = k == 0 ? 0.0 : step;
  }
  g->SetAxlong(type == 801 ? 19000.0 : 20000.0);
  g->SetNxlong(19 * step);
  g->SetAxPos(type == 801 ? VIDU_CODES::kAbLeft : VIDU_CODES::kAbStart);
  g->SetNxPos(type == 801 ? VIDU_CODES::kNmDown : VIDU_CODES::kNmShow);
  g->GetBasePoints()[1] = at;
  return g;
}

const BenchSymbol kBenchSymbols[] = {
    {"Section101",
     [](const ZcGePoint3d& at) {
       KvxSymSection::rxInit();
       auto* s = new KvxSymSection;
       s->UpdateSize(Sizes({10, 8, 10, 3, 2, 2}));
       s->SetCaption("А");
       s->SetSubty(101);
       AddPoints(s, at, {{0, 0, 0}, {80, 60, 0}, {110, 20, 0}});
       return s;
     }},
    {"Break202",
     [](const ZcGePoint3d& at) {
       KvxSymBreak::rxInit();
       auto* b = new KvxSymBreak;
       b->SetSize(5);
       b->SetOutShelf(3.5);
       b->SetSubty(202);
       AddPoints(b, at, {{0, 0, 0}, {100, 0, 0}, {100, 20, 0}});
       return b;
     }},
    {"GradeLevel301",
     [](const ZcGePoint3d& at) {
       KvxSymGradeLevel::rxInit();
       auto* g = new KvxSymGradeLevel;
       g->UpdateSize(Sizes({15, 0, 8, 3, 6, 1}));
       g->SetCaption("+12.500");
       g->SetComment("пол");
       g->SetSubty(301);
       AddPoints(g, at, {{0, 0, 0}, {20, 0, 0}, {20, 10, 0}});
       return g;
     }},
    {"JNode",
     [](const ZcGePoint3d& at) {
       KvxSymJNode::rxInit();
       auto* n = new KvxSymJNode;
       n->SetSize(10);
       n->SetCaption("12");
       AddPoints(n, at, {{0, 0, 0}});
       return n;
     }},
    {"Note401",
     [](const ZcGePoint3d& at) {
       KvxSymNote::rxInit();
       auto* n = new KvxSymNote;
       n->UpdateSize(Sizes({15, 0, 0, 4, 2, 1, 0.5, 3}));
       n->SetCaption("1");
       n->SetComment("поз.");
       n->SetType(401);
       n->SetSubty(3);
       AddPoints(n, at, {{0, 0, 0}, {20, 0, 0}, {10, 10, 0}, {30, 10, 0}});
       return n;
     }},
    {"Note402",
     [](const ZcGePoint3d& at) {
       KvxSymNote::rxInit();
       auto* n = new KvxSymNote;
       n->UpdateSize(Sizes({15, 0, 0, 4, 2, 1, 0.5, 3}));
       n->SetCaption("2");
       n->SetType(402);
       n->SetSubty(2);
       AddPoints(n, at, {{0, 0, 0}, {20, 0, 0}, {40, 0, 0}, {50, 10, 0}, {70, 10, 0}});
       n->UpdateSideIxs();
       return n;
     }},
    {"Bound601x63",
     [](const ZcGePoint3d& at) {
       KvxSymBound::rxInit();
       auto* b = new KvxSymBound;
       b->SetType(601);
       b->SetWidth(5);
       b->SetScale(1);
       b->SetTwoSide(false);
       b->SetOnEdit(false);
       for (DWORD key = 1; key <= 63; ++key)
         b->GetBasePoints()[key] = at + ZcGeVector3d(key * 20.0, (key % 2) * 15.0, 0);
       return b;
     },
     100},
    {"Weld701",
     [](const ZcGePoint3d& at) {
       KvxSymWeld::rxInit();
       auto* w = new KvxSymWeld;
       w->SetScale(1);
       w->SetWidth(5);
       w->SetEwidth(2);
       w->SetEDivide(3);
       w->SetSublineSz(4);
       w->SetSublineDv(2);
       w->SetTwoSide(1);
       w->SetInvisible(true);
       AddPoints(w, at, {{0, 0, 0}, {100, 0, 0}, {100, 50, 0}});
       return w;
     },
     1000},
    {"Wall",
     [](const ZcGePoint3d& at) {
       KvxSymWall::rxInit();
       auto* w = new KvxSymWall;
       w->SetScale(1);
       w->SetWidth(5);
       w->SetTwoSide(true);
       w->SetHatch("SPBDLINE");
       AddPoints(w, at, {{0, 0, 0}, {100, 0, 0}, {100, 50, 0}});
       return w;
     },
     500},
    {"Axis801x20x20", [](const ZcGePoint3d& at) { return Grid(at, 801); }, 200},
    {"Axis802x20x20", [](const ZcGePoint3d& at) { return Grid(at, 802); }, 200},
};

ZcGePoint3d Spot(int i) { return {(i % 100) * 150.0, (i / 100) * 100.0, 0.0}; }

void Append(ZcDbDatabase& db, ZcDbEntity* entity) {
  ZcDbBlockTableRecord* space = nullptr;
  zcdbOpenObject(space, db.modelSpaceId(), ZcDb::kForWrite);
  space->appendZcDbEntity(entity);
  entity->close();
  space->close();
}

// A plain host entity that draws the primitive.
ZcDbEntity* PlainEntity(const kvx::host::GiPrimitive& p) {
  using kvx::host::GiPrimitiveKind;
  switch (p.kind) {
    case GiPrimitiveKind::kCircle: return new ZcDbCircle(p.center, p.normal, p.radius);
    case GiPrimitiveKind::kArc:
      return new ZcDbArc(p.center, p.radius, p.startAngle, p.startAngle + p.sweep);
    case GiPrimitiveKind::kText: return new ZcDbText(p.points[0], p.text.c_str(), ZcDbObjectId(), p.height);
    default:
      if (p.points.size() == 2) return new ZcDbLine(p.points[0], p.points[1]);
      auto* line = new ZcDbPolyline;
      for (const ZcGePoint3d& q : p.points) line->addVertexAt(line->numVerts(), q.convert2d());
      line->setClosed(p.kind == GiPrimitiveKind::kPolygon);
      return line;
  }
}

// 10,000 symbols in one drawing, and their primitives as plain entities in another.
struct Drawings {
  explicit Drawings(const BenchSymbol& symbol) {
    zcdbHostApplicationServices()->setWorkingDatabase(&symbols);
    kvx::host::GiRecorder recorder;
    for (int i = 0; i < symbol.count; ++i) {
      ZcDbEntity* entity = symbol.make(Spot(i));
      recorder.clear();
      recorder.drawEntity(entity);
      Append(symbols, entity);
      for (const auto& p : recorder.primitives()) Append(plain, PlainEntity(p));
    }
  }
  ~Drawings() { zcdbHostApplicationServices()->setWorkingDatabase(nullptr); }
  ZcDbDatabase symbols, plain;
};

// A regeneration that reuses its recorder. One pass before the timed loop
// grows the recorder to the drawing's size, so the loop times the drawing and
// not the first growth (BM_Svg times the cold path).
void DrawAll(benchmark::State& state, ZcDbDatabase& db, int count) {
  kvx::host::GiRecorder recorder;
  recorder.drawBlock(&db);
  for (auto _ : state) {
    recorder.clear();
    recorder.drawBlock(&db);
    benchmark::DoNotOptimize(recorder.primitives().data());
  }
  state.SetItemsProcessed(state.iterations() * count);
  state.counters["primitives"] = static_cast<double>(recorder.primitives().size());
}

void BM_Symbols(benchmark::State& state, const BenchSymbol* symbol) {
  Drawings drawings(*symbol);
  DrawAll(state, drawings.symbols, symbol->count);
}

void BM_Primitives(benchmark::State& state, const BenchSymbol* symbol) {
  Drawings drawings(*symbol);
  DrawAll(state, drawings.plain, symbol->count);
}

// The picture a user asks for: every iteration draws the symbols into a fresh
// recorder and writes the SVG text, as one export does.
void BM_Svg(benchmark::State& state, const BenchSymbol* symbol) {
  Drawings drawings(*symbol);
  size_t bytes = 0;
  for (auto _ : state) {
    std::string svg = kvx::host::DrawingToSvg(&drawings.symbols);
    bytes = svg.size();
    benchmark::DoNotOptimize(svg.data());
  }
  state.SetItemsProcessed(state.iterations() * symbol->count);
  state.counters["svg bytes"] = static_cast<double>(bytes);
}

// The level value's caption reads "RoundzLevel" on every call (the jig calls
// it while point 1 of a linked mark is dragged); drawing reads no setting.
void BM_LevelValueCaption(benchmark::State& state) {
  kvx::test::TestRoot root;
  FxSettings().SetDword("", "RoundzLevel", 3);
  KvxSymGradeLevel mark;
  double value = 0.0;
  for (auto _ : state) {
    mark.SetLevelValue(value += 0.25);
    benchmark::DoNotOptimize(mark.GetCaption().GetString());
  }
}
BENCHMARK(BM_LevelValueCaption);

int Register() {
  for (const BenchSymbol& symbol : kBenchSymbols) {
    benchmark::RegisterBenchmark((std::string("BM_Symbols/") + symbol.name).c_str(), BM_Symbols, &symbol)
        ->Unit(benchmark::kMillisecond);
    benchmark::RegisterBenchmark((std::string("BM_Primitives/") + symbol.name).c_str(), BM_Primitives, &symbol)
        ->Unit(benchmark::kMillisecond);
    benchmark::RegisterBenchmark((std::string("BM_Svg/") + symbol.name).c_str(), BM_Svg, &symbol)
        ->Unit(benchmark::kMillisecond);
  }
  return 0;
}
const int kRegistered = Register();

}  // namespace
