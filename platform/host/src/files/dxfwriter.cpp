// Saving drawings as ASCII DXF (AC1015): the standard entities in their
// standard form, custom entities under their DXF names with the items of
// their drawing filer, proxies as they were read.
#include <algorithm>
#include <charconv>
#include <cmath>
#include <functional>
#include <map>
#include <unordered_map>

#include "files/dxfcodec.h"
#include "graphics/proxygraphics.h"
#include "host/entities/dbdim.h"
#include "host/entities/dbents.h"
#include "host/entities/dbhatch.h"
#include "host/entities/dbproxy.h"
#include "host/files/dxffile.h"
#include "host/graphics/girecorder.h"
#include "host/graphics/picture.h"
#include "internal.h"

namespace kvx {
namespace host {

// The subclass marker after which a custom entity's filed items follow.
extern const char* const kFiledItemsMarker;
const char* const kFiledItemsMarker = "ZcDbFiledItems";

namespace {

using dxf::AppendEncodedText;
using dxf::Degrees;
using dxf::ToOcs;

bool IsZAxis(const ZcGeVector3d& n) { return n.x == 0.0 && n.y == 0.0 && n.z == 1.0; }

// What the file an entity was read from held (AsRead) is written again
// while it reads back as what the entity holds: a normal the entity made a
// unit vector, a point in object coordinates (of the normal written), an
// MTEXT's direction. Else the entity's own, converted.
ZcGeVector3d UnitNormalToWrite(const ZcDbEntity* e, const ZcGeVector3d& normal) {
  if (IsZAxis(normal)) return normal;
  const AsRead* read = DbInternals::AsReadOf(e);
  return read != nullptr && dxf::Same(read->normal.normal(), normal) ? read->normal : normal;
}
ZcGePoint3d OcsToWrite(const ZcDbEntity* e, const ZcGeVector3d& normal, const ZcGePoint3d& world,
                       double elevation = 0.0) {
  if (IsZAxis(normal) && elevation == 0.0) return world;
  if (const AsRead* read = DbInternals::AsReadOf(e))
    for (const ZcGePoint3d& p : read->values)
      if (dxf::Same(dxf::FromOcs(normal, p, elevation), world)) return p;
  return ToOcs(normal, world, elevation);
}
// The palette index beside a colour: for a true colour the one its file held
// beside it (what programs without true colours show), while the object
// still has that true colour; else the colour's own.
int PaletteIndexToWrite(const ZcDbObject* object, const ZcCmColor& color) {
  if (color.isByColor())
    if (const AsRead* read = DbInternals::AsReadOf(object))
      if (read->colorIndex >= 0 && read->colorRgb == color.rgb()) return read->colorIndex;
  return color.colorIndex();
}
ZcGeVector3d DirectionToWrite(const ZcDbMText* m, const ZcGeVector3d& normal) {
  if (const AsRead* read = DbInternals::AsReadOf(m))
    for (const ZcGePoint3d& p : read->values)
      if (dxf::Same(dxf::RotationOfDirection(normal, p.asVector()), m->rotation())) return p.asVector();
  return dxf::DirectionOfRotation(normal, m->rotation());
}

// What an entity draws now, into `drawn`, within the save's draw budget:
// false, with nothing drawn, once the budget ran out (a part of its graphics
// would show what it is not). A save streams past the graphics the display
// keeps for each entity: it neither uses nor keeps them.
bool DrawnNow(const ZcDbEntity* entity, DrawBudget& budget, std::vector<GiPrimitive>& drawn) {
  drawn.clear();
  GiRecorder recorder(&budget);
  recorder.setSink([&](const GiPrimitive& p) { drawn.push_back(p); });
  recorder.drawEntity(entity);
  if (!recorder.budgetExceeded()) return true;
  drawn.clear();
  return false;
}

// A refusal to save, with why.
struct SaveError {
  std::string message;
};

class Writer {
 public:
  Writer(ZcDbDatabase* db, TextOutput& output)
      : m_db(db), m_output(output), m_graphicsBudget(DrawBudget::ForDrawing(db)) {}
  // False when the output could not be written.
  bool Write();

 private:
  // Groups.
  void Code(int code) {
    char line[24];
    m_out.append(line, dxf::CodeLine(line, code) - line);
  }
  void Raw(int code, std::string_view text) {
    // A carriage return at a line's end reads as part of the line's end, so a
    // value kept as read with one there is written without it: as it reads.
    while (!text.empty() && text.back() == '\r') text.remove_suffix(1);
    if (code == 0 || code == 9) Begin(code, text);
    char line[256];
    char* end = dxf::CodeLine(line, code);
    if (text.size() < sizeof line - 25) {
      end = std::copy(text.begin(), text.end(), end);
      *end++ = '\n';
      m_out.append(line, end - line);
      return;
    }
    m_out.append(line, end - line);
    m_out += text;
    m_out += '\n';
  }
  void Str(int code, std::string_view utf8) {
    if (code == 0 || code == 9) Begin(code, utf8);
    Code(code);
    AppendEncodedText(m_out, utf8);
    m_out += '\n';
  }
  void Str(int code, const CString& utf8) { Str(code, std::string_view(utf8.GetString(), utf8.GetLength())); }
  void Str(int code, const char* utf8) { Str(code, std::string_view(utf8 ? utf8 : "")); }
  void Str(int code, const std::string& utf8) { Str(code, std::string_view(utf8)); }
  // A long text as pieces under `pieceCode` and its end under `code`.
  void LongStr(int code, int pieceCode, std::string_view utf8) {
    std::vector<std::string> pieces = dxf::EncodeTextPieces(utf8, 250);
    for (size_t i = 0; i + 1 < pieces.size(); ++i) Raw(pieceCode, pieces[i]);
    Raw(code, pieces.back());
  }
  // A number group goes on in one piece: code, value and both line ends.
  // The reader takes finite numbers only: a drawing holding another would
  // be saved for good and never open again.
  void Real(int code, double v) {
    if (!std::isfinite(v)) NotFinite(code, v);
    char line[24 + dxf::kShortestRoom + 2 + 1];
    char* end = dxf::RealText(dxf::CodeLine(line, code), v);
    *end++ = '\n';
    m_out.append(line, end - line);
  }
  void Int(int code, int64_t v) {
    char line[24 + 21 + 1];
    char* end = std::to_chars(dxf::CodeLine(line, code), line + sizeof line - 1, v).ptr;
    *end++ = '\n';
    m_out.append(line, end - line);
  }
  void Hex(int code, uint64_t v) {
    if (code == 5 || code == 105) {
      if (v > m_lastHandle) m_lastHandle = v;
      m_handle = v;
    }
    char line[24 + 16 + 1];
    char* digits = dxf::CodeLine(line, code);
    char* end = std::to_chars(digits, line + sizeof line - 1, v, 16).ptr;
    for (char* p = digits; p < end; ++p)
      if (*p >= 'a') *p = static_cast<char>(*p - 'a' + 'A');
    *end++ = '\n';
    m_out.append(line, end - line);
  }
  void Point(int code, const ZcGePoint3d& p) {
    Real(code, p.x);
    Real(code + 10, p.y);
    Real(code + 20, p.z);
  }
  void Point(int code, const ZcGeVector3d& v) { Point(code, ZcGePoint3d(v.x, v.y, v.z)); }
  void Point2(int code, double x, double y) {
    Real(code, x);
    Real(code + 10, y);
  }
  void Normal(const ZcGeVector3d& n) {
    if (!IsZAxis(n)) Point(210, n);
  }
  void Binary(int code, std::string_view bytes) {
    Code(code);
    for (unsigned char b : bytes) {
      m_out += "0123456789ABCDEF"[b >> 4];
      m_out += "0123456789ABCDEF"[b & 15];
    }
    m_out += '\n';
  }
  void Marker(const char* subclass) { Raw(100, subclass); }
  // What is being written, for a refusal to name: a record starts at group
  // 0, a header variable at group 9.
  void Begin(int code, std::string_view name) {
    m_what.assign(name);
    if (code == 0) m_handle = 0;
  }
  [[noreturn]] void NotFinite(int code, double v) const {
    char number[dxf::kShortestRoom];
    std::string text(number, dxf::ShortestReal(number, v));
    std::string what = m_what;
    if (m_handle != 0) what += " " + ZcDbHandle(m_handle).ascii();
    throw SaveError{what + ": the number " + text + " (group " + std::to_string(code) +
                    ") is not finite; a drawing holding it could not be opened again"};
  }
  // Handles of what the drawing does not keep as objects: after every
  // object the file holds (Pictures finds the last), so that the drawing
  // opened from the file gives the same ones again (it holds no object it
  // did not save, an erased one, say, whose handle would come in between).
  uint64_t NewHandle();
  void Held(const std::function<void(const ZcDbObject*)>& holds, const std::function<void(const ZcDbEntity*)>& entity);
  // Hands the text written so far on once it is a piece.
  void Flush(bool always = false) {
    if (!always && m_out.size() < TextOutput::kTextPiece) return;
    m_written += m_out.size();
    m_ok = m_output.Hand(m_out) && m_ok;
  }

  void Header();
  void Classes();
  void Tables();
  void Blocks();
  void EntitiesSection();
  void Objects();
  void Dictionary(const ZcDbDictionary* dictionary, uint64_t owner);
  // A table's live records; `extra` more are written by `tail` before its end.
  template <class Table, class Record, class F>
  void SymbolTable(const char* name, ZcDbObjectId tableId, F&& body, int extra = 0,
                   const std::function<void(uint64_t)>& tail = {});
  void TableStart(const char* name, uint64_t handle, int count);
  // A table the host does not model: its head and records kept as read, and
  // `own` writes a record of the host's when `ownToo` tells so.
  void KeptTable(const char* name, const std::function<bool(const std::vector<const ZcDbKeptObject*>&)>& ownToo,
                 const std::function<void(uint64_t)>& own);
  void KeptObject(const ZcDbKeptObject* kept, int handleCode);
  void RecordStart(const char* type, const ZcDbObject* record, uint64_t table, const char* subclass);
  // The extended data of an object; a dimension adds its scale and its
  // linear factor as a dimension style override of the application "ACAD".
  void XData(const ZcDbObject* object, const double* dimscale = nullptr, const double* dimlfac = nullptr);

  void Entity(const ZcDbEntity* entity, uint64_t owner, bool paper);
  void Common(const ZcDbEntity* entity, const char* type, uint64_t owner, bool paper);
  // `marked`: the common data under its subclass marker (AcDbEntity), as
  // every entity but one kept as read from a file without markers.
  void Properties(const ZcDbEntity* entity, bool paper, bool marked = true);
  void Seqend(const ZcDbEntity* owner);
  void TextBody(const ZcDbText* text);
  void Hatch(const ZcDbHatch* hatch);
  void Dimension(const ZcDbDimension* dimension);
  void Custom(const ZcDbEntity* entity, uint64_t owner, bool paper);
  void Proxy(const ZcDbProxyEntity* proxy, uint64_t owner, bool paper);
  void Kept(const ZcDbKeptEntity* kept, uint64_t owner, bool paper);
  // Groups kept as the file held them: texts encoded again, the rest as written.
  void GroupsAsRead(const std::vector<ZcDbProxyEntity::Group>& groups);
  // `entityEnd` runs where the common entity groups end (before the class's own).
  void DxfGroups(const std::vector<DxfGroup>& groups, bool paper, const std::function<void()>& entityEnd);
  // Proxy graphics: the byte count and the bytes in pieces.
  void Graphics(std::string_view data);
  // A name's place in the written layer or linetype table.
  uint32_t TableIndex(ZcDbObjectId tableId, std::unordered_map<std::string, uint32_t>& index, const std::string& name);

  // Other programs draw a dimension from an anonymous block of its picture;
  // the host's dimensions draw themselves, and its reader skips these blocks.
  struct Picture {
    std::string name;
    uint64_t record;
    std::vector<GiPrimitive> primitives;
  };
  void Pictures();
  void PictureBlock(const Picture& picture);

  ZcDbDatabase* m_db;
  TextOutput& m_output;
  uint64_t m_next = 1;
  uint64_t m_low = 1;             // past the handles a file keeps: the next one to try from the first
  std::vector<uint64_t> m_held;   // then: the handles of the objects the file holds, in order
  std::vector<uint64_t> m_kept;   // the handles of the records and objects kept as read, in order
  std::string m_out;
  size_t m_written = 0;       // bytes handed on
  size_t m_seedAt = 0;        // where the handle seed's digits are
  uint64_t m_lastHandle = 0;  // the highest handle written
  std::string m_what;         // the record or header variable being written
  uint64_t m_handle = 0;      // that record's handle, 0 before it is written
  bool m_ok = true;
  std::vector<Picture> m_pictures;
  std::unordered_map<const ZcDbEntity*, size_t> m_pictureOf;
  std::unordered_map<std::string, uint32_t> m_layerIndex, m_linetypeIndex;  // folded names
  // The graphics the save writes (dimension pictures, proxy graphics) are one
  // pass over the drawing: a drawing that fans out saves whole, with the
  // graphics of the entities after the budget ran out left out.
  DrawBudget m_graphicsBudget;
};

// ---------------------------------------------------------------- sections

bool Writer::Write() {
  m_out.reserve(TextOutput::kTextPiece + 65536);
  Pictures();
  Header();
  Classes();
  Tables();
  Blocks();
  EntitiesSection();
  Objects();
  Raw(0, "EOF");
  Flush(true);
  // The handle seed follows every handle given out: known only now, written
  // into its place in the header (16 digits, kept for it).
  char seed[17];
  std::snprintf(seed, sizeof seed, "%016llX", static_cast<unsigned long long>(std::max(m_next, m_lastHandle + 1)));
  return m_ok && m_output.Rewrite(m_seedAt, std::string_view(seed, 16));
}

void Writer::Header() {
  Raw(0, "SECTION");
  Raw(2, "HEADER");
  auto var = [&](const char* name) { Raw(9, name); };
  var("$ACADVER"), Raw(1, "AC1015");
  var("$DWGCODEPAGE"), Raw(3, "ANSI_1251");
  var("$HANDSEED"), Code(5);
  m_seedAt = m_written + m_out.size();
  m_out += "0000000000000000\n";
  // The variables the drawing holds, each in its place among those kept as
  // read (after these where the file had none).
  const KeptVariable* asRead = nullptr;
  // A record the file named in other letters keeps the file's spelling while
  // it is still the record the drawing names: the variable reads as it did.
  auto name = [&](int code, ZcDbObjectId id) {
    std::string held = RecordName(id);
    if (asRead != nullptr && asRead->groups.size() == 1 && asRead->groups[0].first == code &&
        SameName(asRead->groups[0].second, held))
      held = asRead->groups[0].second;
    Str(code, held);
  };
  const std::pair<const char*, std::function<void()>> modelled[] = {
      {"$AUNITS", [&] { Int(70, m_db->aunits()); }},
      {"$AUPREC", [&] { Int(70, m_db->auprec()); }},
      {"$DIMSCALE", [&] { Real(40, m_db->dimscale()); }},
      {"$LTSCALE", [&] { Real(40, m_db->ltscale()); }},
      {"$CLAYER", [&] { name(8, m_db->clayer()); }},
      {"$CELTYPE", [&] { name(6, m_db->celtype()); }},
      {"$CECOLOR", [&] { Int(62, m_db->cecolor().colorIndex()); }},
      {"$CELWEIGHT", [&] { Int(370, m_db->celweight()); }},
      {"$CELTSCALE", [&] { Real(40, m_db->celtscale()); }},
      {"$TEXTSTYLE", [&] { name(7, m_db->textstyle()); }},
      {"$TEXTSIZE", [&] { Real(40, m_db->textsize()); }},
      {"$PROXYGRAPHICS", [&] { Int(70, m_db->saveproxygraphics()); }},
  };
  bool written[std::size(modelled)] = {};
  auto own = [&](std::string_view variable) {
    for (size_t i = 0; i < std::size(modelled); ++i) {
      if (variable != modelled[i].first) continue;
      if (!written[i]) var(modelled[i].first), modelled[i].second();
      written[i] = true;
      return true;
    }
    return false;
  };
  for (const KeptVariable& v : DbInternals::KeptOf(m_db).header) {
    asRead = &v;
    if (own(v.name)) continue;
    Str(9, v.name);
    for (const auto& [code, value] : v.groups) {
      if (dxf::KindOf(code) == dxf::Kind::kString)
        Str(code, value);
      else
        Raw(code, value);
    }
  }
  asRead = nullptr;
  for (const auto& m : modelled) own(m.first);
  Raw(0, "ENDSEC");
}

// Every live entity of every live block record, in order.
template <class F>
void ForEachEntity(ZcDbDatabase* db, F&& visit) {
  for (ZcDbSymbolTableRecord* r : BlockTableOf(db)->records()) {
    if (r->isErased()) continue;
    for (ZcDbEntity* e : static_cast<ZcDbBlockTableRecord*>(r)->entities())
      if (!e->isErased()) visit(static_cast<ZcDbBlockTableRecord*>(r), e);
  }
}

void Writer::Classes() {
  struct Info {
    std::string className, appName;
    int proxyFlags;
  };
  std::map<std::string, Info> classes;  // by DXF name
  ForEachEntity(m_db, [&](ZcDbBlockTableRecord*, ZcDbEntity* e) {
    if (auto* proxy = ZcDbProxyEntity::cast(e)) {
      HostRead access(proxy);
      classes.emplace(proxy->originalDxfName(),
                      Info{proxy->originalClassName(), proxy->applicationDescription(), proxy->proxyFlags()});
    } else if (!e->isA()->isBuiltIn()) {
      const ZcRxClass* cls = e->isA();
      std::string dxfName = *cls->dxfName() ? cls->dxfName() : Utf8ToUpper(cls->name());
      classes.emplace(dxfName, Info{cls->name(), cls->appName(), cls->proxyFlags()});
    }
  });
  for (const KeptClass& c : DbInternals::KeptOf(m_db).classes)
    classes.emplace(c.dxfName, Info{c.className, c.appName, c.proxyFlags});
  Raw(0, "SECTION");
  Raw(2, "CLASSES");
  for (const auto& [dxfName, info] : classes) {
    Raw(0, "CLASS");
    Str(1, dxfName);
    Str(2, info.className);
    Str(3, info.appName);
    Int(90, info.proxyFlags);
    Int(280, 0);
    Int(281, 1);
  }
  Raw(0, "ENDSEC");
}

void Writer::TableStart(const char* name, uint64_t handle, int count) {
  Raw(0, "TABLE");
  Raw(2, name);
  Hex(5, handle);
  Raw(330, "0");
  Marker("AcDbSymbolTable");
  Int(70, count);
}

void Writer::RecordStart(const char* type, const ZcDbObject* record, uint64_t table, const char* subclass) {
  Raw(0, type);
  Hex(5, record->objectHandle().value());
  Hex(330, table);
  Marker("AcDbSymbolTableRecord");
  Marker(subclass);
  Str(2, static_cast<const ZcDbSymbolTableRecord*>(record)->name());
}

template <class Table, class Record, class F>
void Writer::SymbolTable(const char* name, ZcDbObjectId tableId, F&& body, int extra,
                         const std::function<void(uint64_t)>& tail) {
  auto* table = ObjectAs<Table>(tableId);
  std::vector<Record*> live;
  for (ZcDbSymbolTableRecord* r : table->records())
    if (!r->isErased()) live.push_back(static_cast<Record*>(r));
  uint64_t handle = tableId.handle().value();
  TableStart(name, handle, static_cast<int>(live.size()) + extra);
  for (Record* r : live) {
    HostRead access(r);
    body(r, handle);
    XData(r);
  }
  if (tail) tail(handle);
  Raw(0, "ENDTAB");
}

void Writer::Tables() {
  Raw(0, "SECTION");
  Raw(2, "TABLES");
  // The viewport of the drawing's view where the file held none.
  KeptTable("VPORT", [&](const std::vector<const ZcDbKeptObject*>& kept) { return kept.empty(); },
            [&](uint64_t vports) {
              Raw(0, "VPORT");
              Hex(5, NewHandle());
              Hex(330, vports);
              Marker("AcDbSymbolTableRecord");
              Marker("AcDbViewportTableRecord");
              Raw(2, "*Active");
              Int(70, 0);
            });

  SymbolTable<ZcDbLinetypeTable, ZcDbLinetypeTableRecord>("LTYPE", m_db->linetypeTableId(), [&](auto* r, uint64_t t) {
    RecordStart("LTYPE", r, t, "AcDbLinetypeTableRecord");
    Int(70, 0);
    Str(3, r->comments());
    Int(72, 65);
    Int(73, r->numDashes());
    Real(40, r->patternLength());
    for (int i = 0; i < r->numDashes(); ++i) {
      Real(49, r->dashLengthAt(i));
      Int(74, 0);
    }
  });
  SymbolTable<ZcDbLayerTable, ZcDbLayerTableRecord>("LAYER", m_db->layerTableId(), [&](auto* r, uint64_t t) {
    RecordStart("LAYER", r, t, "AcDbLayerTableRecord");
    Int(70, (r->isFrozen() ? 1 : 0) | (r->VPDFLT() ? 2 : 0) | (r->isLocked() ? 4 : 0));
    int color = PaletteIndexToWrite(r, r->color());
    Int(62, r->isOff() ? -color : color);
    if (r->color().isByColor()) Int(420, r->color().rgb());
    std::string linetype = RecordName(r->linetypeObjectId());
    Str(6, linetype.empty() ? "Continuous" : linetype);
    if (!r->isPlottable()) Int(290, 0);
    Int(370, r->lineWeight());
  });
  SymbolTable<ZcDbTextStyleTable, ZcDbTextStyleTableRecord>("STYLE", m_db->textStyleTableId(), [&](auto* r, uint64_t t) {
    RecordStart("STYLE", r, t, "AcDbTextStyleTableRecord");
    Int(70, 0);
    Real(40, r->textSize());
    Real(41, r->xScale());
    Real(50, Degrees(r->obliquingAngle()));
    Int(71, 0);
    Real(42, r->priorSize());
    Str(3, r->fileName());
    Str(4, r->bigFontFileName());
  });
  KeptTable("VIEW", nullptr, nullptr);
  KeptTable("UCS", nullptr, nullptr);
  SymbolTable<ZcDbRegAppTable, ZcDbRegAppTableRecord>("APPID", m_db->regAppTableId(), [&](auto* r, uint64_t t) {
    RecordStart("APPID", r, t, "AcDbRegAppTableRecord");
    Int(70, 0);
  });
  // The host's one dimension style, so that other programs draw dimensions
  // alike, where the file held no style of its name.
  KeptTable("DIMSTYLE",
            [&](const std::vector<const ZcDbKeptObject*>& kept) {
              for (const ZcDbKeptObject* r : kept)
                for (const ZcDbKeptObject::Group& g : r->groups())
                  if (g.code == 2 && CString(g.value.c_str()).CompareNoCase("Standard") == 0) return false;
              return true;
            },
            [&](uint64_t dimstyles) {
              Raw(0, "DIMSTYLE");
              Hex(105, NewHandle());
              Hex(330, dimstyles);
              Marker("AcDbSymbolTableRecord");
              Marker("AcDbDimStyleTableRecord");
              Raw(2, "Standard");
              Int(70, 0);
              Real(40, m_db->dimscale() > 0.0 ? m_db->dimscale() : 1.0);
              Real(41, 2.5);
              Real(42, 0.625);
              Real(44, 1.25);
              Real(140, 2.5);
              Real(147, 0.625);
            });
  SymbolTable<ZcDbBlockTable, ZcDbBlockTableRecord>(
      "BLOCK_RECORD", m_db->blockTableId(),
      [&](auto* r, uint64_t t) { RecordStart("BLOCK_RECORD", r, t, "AcDbBlockTableRecord"); },
      static_cast<int>(m_pictures.size()), [&](uint64_t t) {
        for (const Picture& picture : m_pictures) {
          Raw(0, "BLOCK_RECORD");
          Hex(5, picture.record);
          Hex(330, t);
          Marker("AcDbSymbolTableRecord");
          Marker("AcDbBlockTableRecord");
          Str(2, picture.name);
        }
      });
  Raw(0, "ENDSEC");
}

void Writer::KeptTable(const char* name, const std::function<bool(const std::vector<const ZcDbKeptObject*>&)>& ownToo,
                       const std::function<void(uint64_t)>& own) {
  const ZcDbKeptObject* head = nullptr;
  std::vector<const ZcDbKeptObject*> records;
  for (ZcDbObjectId id : DbInternals::KeptOf(m_db).records) {
    auto* kept = ObjectAs<ZcDbKeptObject>(id);
    if (kept == nullptr || kept->isErased()) continue;
    std::string_view type = kept->dxfName();
    if (type == name) {
      records.push_back(kept);
    } else if (type == "TABLE" && head == nullptr && !kept->groups().empty() && kept->groups()[0].value == name) {
      head = kept;
    }
  }
  bool withOwn = ownToo && ownToo(records);
  uint64_t handle = head != nullptr ? head->objectHandle().value() : NewHandle();
  TableStart(name, handle, static_cast<int>(records.size()) + (withOwn ? 1 : 0));
  if (std::string_view(name) == "DIMSTYLE") Marker("AcDbDimStyleTable");
  for (const ZcDbKeptObject* r : records) KeptObject(r, std::string_view(name) == "DIMSTYLE" ? 105 : 5);
  if (withOwn) own(handle);
  Raw(0, "ENDTAB");
}

void Writer::KeptObject(const ZcDbKeptObject* kept, int handleCode) {
  HostRead access(kept);
  Raw(0, kept->dxfName());
  Hex(handleCode, kept->objectHandle().value());
  GroupsAsRead(kept->groups());
  XData(kept);
}

void Writer::Blocks() {
  Raw(0, "SECTION");
  Raw(2, "BLOCKS");
  for (ZcDbSymbolTableRecord* r : BlockTableOf(m_db)->records()) {
    if (r->isErased()) continue;
    auto* block = static_cast<ZcDbBlockTableRecord*>(r);
    HostRead access(block);
    uint64_t handle = block->objectHandle().value();
    bool paper = CString(block->name()).CompareNoCase("*Paper_Space") == 0;
    auto begin = [&](const char* type, const char* subclass) {
      Raw(0, type);
      Hex(5, NewHandle());
      Hex(330, handle);
      Marker("AcDbEntity");
      if (paper) Int(67, 1);
      Raw(8, "0");
      Marker(subclass);
    };
    begin("BLOCK", "AcDbBlockBegin");
    Str(2, block->name());
    Int(70, (block->name()[0] == '*' && !block->isLayout() ? 1 : 0) | (block->hasAttributeDefinitions() ? 2 : 0));
    Point(10, block->origin());
    Str(3, block->name());
    Raw(1, "");
    if (!block->isLayout())
      for (ZcDbEntity* e : block->entities())
        if (!e->isErased()) Entity(e, handle, false), Flush();
    begin("ENDBLK", "AcDbBlockEnd");
  }
  for (const Picture& picture : m_pictures) PictureBlock(picture);
  Raw(0, "ENDSEC");
}

// A dimension as the drawing opened from the file will hold it (its angles
// read back from degrees, its normal and text position as written), or null
// when that is the dimension to the last digit: its picture is drawn from
// that, so that a second save draws the same picture.
std::unique_ptr<ZcDbDimension, void (*)(ZcDbDimension*)> DimensionAsRead(const ZcDbDimension* d) {
  auto destroy = [](ZcDbDimension* dimension) { dimension->isA()->destroy(dimension); };
  std::unique_ptr<ZcDbDimension, void (*)(ZcDbDimension*)> none(nullptr, destroy);
  auto* rotated = ZcDbRotatedDimension::cast(d);
  auto* aligned = ZcDbAlignedDimension::cast(d);
  ZcGeVector3d written = UnitNormalToWrite(d, d->normal()), normal = written.normal();
  ZcGePoint3d text = dxf::FromOcs(written, OcsToWrite(d, written, d->textPosition()));
  double horizontal = dxf::AngleAsRead(d->horizontalRotation());
  double rotation = rotated ? dxf::AngleAsRead(rotated->rotation()) : 0.0;
  double oblique = rotated ? rotated->oblique() : aligned ? aligned->oblique() : 0.0;
  bool same = dxf::Same(normal, d->normal()) && dxf::Same(text, d->textPosition()) &&
              dxf::Same(horizontal, d->horizontalRotation()) &&
              (!rotated || dxf::Same(rotation, rotated->rotation())) && dxf::Same(dxf::AngleAsRead(oblique), oblique);
  if (same) return none;
  ZcDbDimension* copy = ZcDbDimension::cast(d->clone());
  if (copy == nullptr) return none;
  std::unique_ptr<ZcDbDimension, void (*)(ZcDbDimension*)> asRead(copy, destroy);
  copy->setNormal(normal);
  copy->setTextPosition(text);
  copy->setHorizontalRotation(horizontal);
  if (auto* r = ZcDbRotatedDimension::cast(copy)) r->setRotation(rotation), r->setOblique(dxf::AngleAsRead(oblique));
  if (auto* a = ZcDbAlignedDimension::cast(copy)) a->setOblique(dxf::AngleAsRead(oblique));
  return asRead;
}

// Every object the file holds, with what it owns; `entity` sees each entity
// of a block.
void Writer::Held(const std::function<void(const ZcDbObject*)>& holds,
                  const std::function<void(const ZcDbEntity*)>& entity) {
  for (ZcDbObjectId tableId : {m_db->blockTableId(), m_db->layerTableId(), m_db->linetypeTableId(),
                               m_db->textStyleTableId(), m_db->regAppTableId()}) {
    auto* table = ObjectAs<ZcDbSymbolTable>(tableId);
    holds(table);
    for (ZcDbSymbolTableRecord* r : table->records())
      if (!r->isErased()) holds(r);
  }
  std::function<void(const ZcDbDictionary*)> dictionaries = [&](const ZcDbDictionary* dictionary) {
    holds(dictionary);
    for (const auto& entry : dictionary->entries()) {
      auto* child = ObjectAs<ZcDbDictionary>(entry.second);
      if (child != nullptr && !child->isErased()) dictionaries(child);
    }
  };
  dictionaries(ObjectAs<ZcDbDictionary>(m_db->namedObjectsDictionaryId()));
  ForEachEntity(m_db, [&](ZcDbBlockTableRecord*, ZcDbEntity* e) {
    holds(e);
    std::unique_ptr<ZcDbObjectIterator> owned;
    if (auto* pline = ZcDb2dPolyline::cast(e)) owned.reset(pline->vertexIterator());
    else if (auto* ref = ZcDbBlockReference::cast(e)) owned.reset(ref->attributeIterator());
    else if (auto* kept = ZcDbKeptEntity::cast(e)) owned.reset(kept->followerIterator());
    if (owned)
      for (owned->start(); !owned->done(); owned->step()) holds(owned->entity());
    if (entity) entity(e);
  });
}

uint64_t Writer::NewHandle() {
  while (m_next <= dxf::kLastKeptHandle && std::binary_search(m_kept.begin(), m_kept.end(), m_next)) ++m_next;
  if (m_next <= dxf::kLastKeptHandle) return m_next++;
  while (std::binary_search(m_held.begin(), m_held.end(), m_low) ||
         std::binary_search(m_kept.begin(), m_kept.end(), m_low))
    ++m_low;
  return m_low++;
}

void Writer::Pictures() {
  // The last handle of an object the file holds, in the walk that finds the dimensions.
  uint64_t last = 0;
  std::vector<const ZcDbEntity*> dimensions;
  Held([&](const ZcDbObject* object) { last = std::max(last, object->objectHandle().value()); },
       [&](const ZcDbEntity* e) {
         if (ZcDbDimension::cast(e) != nullptr && e->isA()->isBuiltIn()) dimensions.push_back(e);
       });
  m_next = last + 1;
  // The records and objects kept as read keep their handles wherever they
  // lie: they are passed over, so that a drawing opened from the file gives
  // the others the same handles again.
  const DrawingKept& kept = DbInternals::KeptOf(m_db);
  for (const std::vector<ZcDbObjectId>* list : {&kept.records, &kept.objects})
    for (ZcDbObjectId id : *list) m_kept.push_back(id.handle().value());
  std::sort(m_kept.begin(), m_kept.end());
  // A drawing whose handles reach far up may run past those a file keeps:
  // then the free handles below them are given out.
  if (last > dxf::kLastKeptHandle / 2) {
    Held([&](const ZcDbObject* object) { m_held.push_back(object->objectHandle().value()); }, nullptr);
    std::sort(m_held.begin(), m_held.end());
  }

  ZcDbBlockTable* blocks = BlockTableOf(m_db);
  int number = 0;
  for (const ZcDbEntity* e : dimensions) {
    std::string name;
    do name = "*D" + std::to_string(++number);
    while (!RecordId(blocks, name.c_str()).isNull());
    m_pictureOf[e] = m_pictures.size();
    m_pictures.push_back(Picture{name, NewHandle(), {}});
    std::vector<GiPrimitive>& drawn = m_pictures.back().primitives;
    auto asRead = DimensionAsRead(static_cast<const ZcDbDimension*>(e));
    DrawnNow(asRead ? asRead.get() : e, m_graphicsBudget, drawn);
    // The picture is for other programs: a part that runs past the number
    // range is left out of it rather than refuse the save.
    drawn.erase(std::remove_if(drawn.begin(), drawn.end(), [](const GiPrimitive& p) { return !IsFinite(p); }),
                drawn.end());
  }
}

void Writer::PictureBlock(const Picture& picture) {
  auto start = [&](const char* type, const char* subclass) {
    Raw(0, type);
    Hex(5, NewHandle());
    Hex(330, picture.record);
    Marker("AcDbEntity");
    Raw(8, "0");
    if (std::string_view(type) != "BLOCK" && std::string_view(type) != "ENDBLK") Int(62, 0);
    Marker(subclass);
  };
  start("BLOCK", "AcDbBlockBegin");
  Str(2, picture.name);
  Int(70, 1);
  Point(10, ZcGePoint3d::kOrigin);
  Str(3, picture.name);
  Raw(1, "");
  for (const GiPrimitive& p : picture.primitives) {
    switch (p.kind) {
      case GiPrimitiveKind::kPolyline:
      case GiPrimitiveKind::kPolygon:
        if (p.kind == GiPrimitiveKind::kPolygon && p.points.size() >= 3 && p.points.size() <= 4) {
          start("SOLID", "AcDbTrace");  // the arrows: corners in the order 1, 2, 4, 3
          Point(10, p.points[0]);
          Point(11, p.points[1]);
          Point(12, p.points.back());
          Point(13, p.points[2]);
          break;
        }
        for (size_t i = 0; i + 1 < p.points.size(); ++i) {
          start("LINE", "AcDbLine");
          Point(10, p.points[i]);
          Point(11, p.points[i + 1]);
        }
        break;
      case GiPrimitiveKind::kCircle:
      case GiPrimitiveKind::kArc:
        start(p.kind == GiPrimitiveKind::kArc ? "ARC" : "CIRCLE", "AcDbCircle");
        Point(10, ToOcs(p.normal, p.center));
        Real(40, p.radius);
        Normal(p.normal);
        if (p.kind == GiPrimitiveKind::kArc) {
          Marker("AcDbArc");
          Real(50, Degrees(p.startAngle));
          Real(51, Degrees(p.startAngle + p.sweep));
        }
        break;
      case GiPrimitiveKind::kText:
        if (p.points.empty()) break;
        start("TEXT", "AcDbText");
        Point(10, p.points[0]);
        Real(40, p.height);
        Str(1, p.text);
        Real(50, Degrees(std::atan2(p.direction.y, p.direction.x)));
        if (p.widthFactor != 1.0) Real(41, p.widthFactor);
        Marker("AcDbText");
        break;
    }
  }
  start("ENDBLK", "AcDbBlockEnd");
}

void Writer::EntitiesSection() {
  Raw(0, "SECTION");
  Raw(2, "ENTITIES");
  for (bool paper : {false, true}) {
    auto* space = ObjectAs<ZcDbBlockTableRecord>(paper ? m_db->paperSpaceId() : m_db->modelSpaceId());
    if (space == nullptr) continue;
    for (ZcDbEntity* e : space->entities())
      if (!e->isErased()) Entity(e, space->objectHandle().value(), paper), Flush();
  }
  Raw(0, "ENDSEC");
}

void Writer::Objects() {
  Raw(0, "SECTION");
  Raw(2, "OBJECTS");
  Dictionary(ObjectAs<ZcDbDictionary>(m_db->namedObjectsDictionaryId()), 0);
  for (ZcDbObjectId id : DbInternals::KeptOf(m_db).objects) {
    auto* kept = ObjectAs<ZcDbKeptObject>(id);
    if (kept != nullptr && !kept->isErased()) KeptObject(kept, 5), Flush();
  }
  Raw(0, "ENDSEC");
}

// A dictionary with the dictionaries it holds; its entries kept as read are
// written with the objects kept as read, others are not saved.
void Writer::Dictionary(const ZcDbDictionary* dictionary, uint64_t owner) {
  HostRead access(dictionary);
  std::vector<const ZcDbDictionary*> children;
  Raw(0, "DICTIONARY");
  Hex(5, dictionary->objectHandle().value());
  Hex(330, owner);
  Marker("AcDbDictionary");
  Int(281, 1);
  for (const auto& [key, id] : dictionary->entries()) {
    const ZcDbObject* entry = DbInternals::ObjectOf(id);
    auto* child = ZcDbDictionary::cast(entry);
    if ((child == nullptr && ZcDbKeptObject::cast(entry) == nullptr) || entry->isErased()) continue;
    Str(3, key);
    Hex(350, id.handle().value());
    if (child != nullptr) children.push_back(child);
  }
  for (const ZcDbDictionary* child : children) Dictionary(child, dictionary->objectHandle().value());
}

// ---------------------------------------------------------------- extended data

void Writer::XData(const ZcDbObject* object, const double* dimscale, const double* dimlfac) {
  resbuf* xdata = object->xData();
  // A dimension's own scale and linear factor open its style override
  // (1000 DSTYLE, 1002 {) in the application "ACAD": the one the extended
  // data holds, or one written at the end of that application's data, or
  // with the application.
  bool override = dimscale != nullptr || dimlfac != nullptr, acad = false, dstyle = false;
  auto pairs = [&] {
    if (dimscale != nullptr) Int(1070, 40), Real(1040, *dimscale);
    if (dimlfac != nullptr) Int(1070, 144), Real(1040, *dimlfac);
    override = false;
  };
  auto whole = [&] {
    Raw(1000, "DSTYLE");
    Raw(1002, "{");
    pairs();
    Raw(1002, "}");
  };
  for (const resbuf* rb = xdata; rb != nullptr; rb = rb->rbnext) {
    bool opens = dstyle && rb->restype == 1002 && std::string_view(rb->resval.rstring ? rb->resval.rstring : "") == "{";
    if (rb->restype == 1001) {
      if (override && acad) whole();
      acad = CString(rb->resval.rstring).CompareNoCase("ACAD") == 0;
    }
    dstyle = acad && rb->restype == 1000 && CString(rb->resval.rstring).CompareNoCase("DSTYLE") == 0;
    switch (zcutResbufKind(rb->restype)) {
      case ZcRbKind::kString:
      case ZcRbKind::kHandle: Str(rb->restype, rb->resval.rstring ? rb->resval.rstring : ""); break;
      case ZcRbKind::kReal: Real(rb->restype, rb->resval.rreal); break;
      case ZcRbKind::kPoint:
        Point(rb->restype, ZcGePoint3d(rb->resval.rpoint[0], rb->resval.rpoint[1], rb->resval.rpoint[2]));
        break;
      case ZcRbKind::kShort: Int(rb->restype, rb->resval.rint); break;
      case ZcRbKind::kLong: Int(rb->restype, rb->resval.rlong); break;
      case ZcRbKind::kBinary:
        Binary(rb->restype, std::string_view(rb->resval.rbinary.buf ? rb->resval.rbinary.buf : "",
                                             rb->resval.rbinary.clen > 0 ? rb->resval.rbinary.clen : 0));
        break;
      default: break;
    }
    if (override && opens) pairs();
  }
  zcutRelRb(xdata);
  if (override) {
    if (!acad) Raw(1001, "ACAD");
    whole();
  }
}

// ---------------------------------------------------------------- entities

void Writer::Common(const ZcDbEntity* e, const char* type, uint64_t owner, bool paper) {
  Raw(0, type);
  Hex(5, e->objectHandle().value());
  Hex(330, owner);
  Properties(e, paper);
}

void Writer::Properties(const ZcDbEntity* e, bool paper, bool marked) {
  if (marked) Marker("AcDbEntity");
  if (paper) Int(67, 1);
  Str(8, e->layer());
  if (e->linetype().CompareNoCase("ByLayer") != 0) Str(6, e->linetype());
  ZcCmColor color = e->color();
  if (!color.isByLayer()) {
    Int(62, PaletteIndexToWrite(e, color));
    if (color.isByColor()) Int(420, color.rgb());
  }
  if (*color.colorName())
    Str(430, *color.bookName() ? std::string(color.bookName()) + "$" + color.colorName() : color.colorName());
  if (e->lineWeight() != ZcDb::kLnWtByLayer) Int(370, e->lineWeight());
  const AsRead* read = e->linetypeScale() == 1.0 ? DbInternals::AsReadOf(e) : nullptr;
  if (read != nullptr && !read->linetypeScale.empty()) Raw(48, read->linetypeScale);
  else if (e->linetypeScale() != 1.0) Real(48, e->linetypeScale());
  if (e->visibility() == ZcDb::kInvisible) Int(60, 1);
}

void Writer::Seqend(const ZcDbEntity* owner) {
  Raw(0, "SEQEND");
  Hex(5, NewHandle());
  Hex(330, owner->objectHandle().value());
  Marker("AcDbEntity");
  Str(8, owner->layer());
}

void Writer::Entity(const ZcDbEntity* e, uint64_t owner, bool paper) {
  HostRead access(e);
  if (auto* proxy = ZcDbProxyEntity::cast(e)) return Proxy(proxy, owner, paper);
  if (auto* kept = ZcDbKeptEntity::cast(e)) return Kept(kept, owner, paper);
  if (!e->isA()->isBuiltIn()) return Custom(e, owner, paper);
  const ZcRxClass* cls = e->isA();
  if (cls == ZcDbLine::desc()) {
    auto* line = static_cast<const ZcDbLine*>(e);
    Common(e, "LINE", owner, paper);
    Marker("AcDbLine");
    if (line->thickness() != 0.0) Real(39, line->thickness());
    Point(10, line->startPoint());
    Point(11, line->endPoint());
    Normal(line->normal());
  } else if (cls == ZcDbCircle::desc()) {
    auto* circle = static_cast<const ZcDbCircle*>(e);
    Common(e, "CIRCLE", owner, paper);
    Marker("AcDbCircle");
    if (circle->thickness() != 0.0) Real(39, circle->thickness());
    Point(10, OcsToWrite(e, circle->normal(), circle->center()));
    Real(40, circle->radius());
    Normal(circle->normal());
  } else if (cls == ZcDbArc::desc()) {
    auto* arc = static_cast<const ZcDbArc*>(e);
    Common(e, "ARC", owner, paper);
    Marker("AcDbCircle");
    if (arc->thickness() != 0.0) Real(39, arc->thickness());
    Point(10, OcsToWrite(e, arc->normal(), arc->center()));
    Real(40, arc->radius());
    Normal(arc->normal());
    Marker("AcDbArc");
    Real(50, Degrees(arc->startAngle()));
    Real(51, Degrees(arc->endAngle()));
  } else if (cls == ZcDbPolyline::desc()) {
    auto* pline = static_cast<const ZcDbPolyline*>(e);
    Common(e, "LWPOLYLINE", owner, paper);
    Marker("AcDbPolyline");
    Int(90, pline->numVerts());
    Int(70, pline->isClosed() ? 1 : 0);
    if (pline->constantWidth() != 0.0) Real(43, pline->constantWidth());
    if (pline->elevation() != 0.0) Real(38, pline->elevation());
    if (pline->thickness() != 0.0) Real(39, pline->thickness());
    for (unsigned int i = 0; i < pline->numVerts(); ++i) {
      ZcGePoint2d p;
      double bulge = 0.0, start = 0.0, end = 0.0;
      pline->getPointAt(i, p);
      pline->getBulgeAt(i, bulge);
      pline->getWidthsAt(i, start, end);
      Point2(10, p.x, p.y);
      if (start != -1.0) Real(40, start);
      if (end != -1.0) Real(41, end);
      if (bulge != 0.0) Real(42, bulge);
    }
    Normal(pline->normal());
  } else if (cls == ZcDb2dPolyline::desc()) {
    auto* pline = static_cast<const ZcDb2dPolyline*>(e);
    Common(e, "POLYLINE", owner, paper);
    Marker("AcDb2dPolyline");
    Int(66, 1);
    Point(10, ZcGePoint3d(0.0, 0.0, pline->elevation()));
    if (pline->thickness() != 0.0) Real(39, pline->thickness());
    static const int typeFlags[] = {0, 2, 4, 4}, curveTypes[] = {0, 0, 5, 6};
    Int(70, (pline->isClosed() ? 1 : 0) | typeFlags[pline->polyType()]);
    if (pline->defaultStartWidth() != 0.0) Real(40, pline->defaultStartWidth());
    if (pline->defaultEndWidth() != 0.0) Real(41, pline->defaultEndWidth());
    if (curveTypes[pline->polyType()] != 0) Int(75, curveTypes[pline->polyType()]);
    Normal(pline->normal());
    XData(e);
    std::unique_ptr<ZcDbObjectIterator> it(pline->vertexIterator());
    for (it->start(); !it->done(); it->step()) {
      auto* v = static_cast<const ZcDb2dVertex*>(it->entity());
      HostRead vertexAccess(v);
      Common(v, "VERTEX", e->objectHandle().value(), paper);
      Marker("AcDbVertex");
      Marker("AcDb2dVertex");
      Point(10, OcsToWrite(v, pline->normal(), v->position(), pline->elevation()));
      if (v->startWidth() != 0.0) Real(40, v->startWidth());
      if (v->endWidth() != 0.0) Real(41, v->endWidth());
      if (v->bulge() != 0.0) Real(42, v->bulge());
      static const int vertexFlags[] = {0, 16, 8, 1};
      Int(70, vertexFlags[v->vertexType()]);
      XData(v);
    }
    return Seqend(e);
  } else if (cls == ZcDbText::desc()) {
    Common(e, "TEXT", owner, paper);
    TextBody(static_cast<const ZcDbText*>(e));
    Marker("AcDbText");
    if (static_cast<const ZcDbText*>(e)->verticalMode() != ZcDb::kTextBase)
      Int(73, static_cast<const ZcDbText*>(e)->verticalMode());
  } else if (cls == ZcDbAttributeDefinition::desc()) {
    auto* def = static_cast<const ZcDbAttributeDefinition*>(e);
    Common(e, "ATTDEF", owner, paper);
    TextBody(def);
    Marker("AcDbAttributeDefinition");
    Str(3, def->prompt());
    Str(2, def->tag());
    Int(70, (def->isInvisible() ? 1 : 0) | (def->isConstant() ? 2 : 0) | (def->isVerifiable() ? 4 : 0) |
                (def->isPreset() ? 8 : 0));
    if (def->fieldLength() != 0) Int(73, def->fieldLength());
    if (def->verticalMode() != ZcDb::kTextBase) Int(74, def->verticalMode());
  } else if (cls == ZcDbBlockReference::desc() || cls == ZcDbTable::desc() || cls == ZcDbMInsertBlock::desc()) {
    auto* ref = static_cast<const ZcDbBlockReference*>(e);
    std::string block = RecordName(ref->blockTableRecord());
    if (block.empty() || ref->blockTableRecord().isErased()) return;  // it shows nothing and could not be read back
    std::unique_ptr<ZcDbObjectIterator> it(ref->attributeIterator());
    it->start();
    bool attributes = !it->done();
    Common(e, cls == ZcDbTable::desc() ? "ACAD_TABLE" : "INSERT", owner, paper);
    auto* multiple = ZcDbMInsertBlock::cast(e);
    Marker(multiple != nullptr ? "AcDbMInsertBlock" : "AcDbBlockReference");
    if (attributes) Int(66, 1);
    Str(2, block);
    ZcGeVector3d n = UnitNormalToWrite(e, ref->normal());
    Point(10, OcsToWrite(e, n, ref->position()));
    ZcGeScale3d s = ref->scaleFactors();
    if (s.sx != 1.0) Real(41, s.sx);
    if (s.sy != 1.0) Real(42, s.sy);
    const AsRead* read = DbInternals::AsReadOf(e);
    if (s.sz != 1.0 || (read != nullptr && read->zeroZScale)) Real(43, s.sz == 1.0 ? 0.0 : s.sz);
    if (ref->rotation() != 0.0) Real(50, Degrees(ref->rotation()));
    if (multiple != nullptr) {
      Int(70, multiple->columns());
      Int(71, multiple->rows());
      if (multiple->columnSpacing() != 0.0) Real(44, multiple->columnSpacing());
      if (multiple->rowSpacing() != 0.0) Real(45, multiple->rowSpacing());
    }
    Normal(n);
    if (cls == ZcDbTable::desc()) {
      Marker("AcDbTable");
      Int(280, 0);
    }
    XData(e);
    if (!attributes) return;
    for (; !it->done(); it->step()) {
      auto* a = static_cast<const ZcDbAttribute*>(it->entity());
      HostRead attributeAccess(a);
      Common(a, "ATTRIB", e->objectHandle().value(), paper);
      TextBody(a);
      Marker("AcDbAttribute");
      Str(2, a->tag());
      Int(70, (a->isInvisible() ? 1 : 0) | (a->isConstant() ? 2 : 0));
      if (a->fieldLength() != 0) Int(73, a->fieldLength());
      if (a->verticalMode() != ZcDb::kTextBase) Int(74, a->verticalMode());
      XData(a);
    }
    return Seqend(e);
  } else if (cls == ZcDbMText::desc()) {
    auto* mtext = static_cast<const ZcDbMText*>(e);
    Common(e, "MTEXT", owner, paper);
    Marker("AcDbMText");
    Point(10, mtext->location());
    Real(40, mtext->textHeight());
    Real(41, mtext->width());
    Int(71, mtext->attachment());
    Int(72, 1);
    LongStr(1, 3, mtext->contents().str());
    Str(7, mtext->textStyleName());
    ZcGeVector3d n = UnitNormalToWrite(e, mtext->normal());
    Normal(n);
    if (mtext->rotation() != 0.0)  // as the direction of the text, which every reader takes alike
      Point(11, DirectionToWrite(mtext, n));
  } else if (cls == ZcDbHatch::desc()) {
    Common(e, "HATCH", owner, paper);
    Hatch(static_cast<const ZcDbHatch*>(e));
  } else if (auto* dim = ZcDbDimension::cast(e)) {
    Common(e, "DIMENSION", owner, paper);
    return Dimension(dim);
  } else {
    return;  // a host class with no form in drawing files (a vertex or attribute on its own)
  }
  XData(e);
}

void Writer::TextBody(const ZcDbText* t) {
  ZcGeVector3d n = UnitNormalToWrite(t, t->normal());
  Marker("AcDbText");
  if (t->thickness() != 0.0) Real(39, t->thickness());
  Point(10, OcsToWrite(t, n, t->position()));
  Real(40, t->height());
  Str(1, t->textStringConst());
  if (t->rotation() != 0.0) Real(50, Degrees(t->rotation()));
  if (t->widthFactor() != 1.0) Real(41, t->widthFactor());
  if (t->oblique() != 0.0) Real(51, Degrees(t->oblique()));
  Str(7, t->textStyleName());
  if (t->horizontalMode() != ZcDb::kTextLeft) Int(72, t->horizontalMode());
  if (!t->isDefaultAlignment() || t->alignmentPoint() != t->position()) Point(11, OcsToWrite(t, n, t->alignmentPoint()));
  Normal(n);
}

void Writer::Hatch(const ZcDbHatch* h) {
  Marker("AcDbHatch");
  Point(10, ZcGePoint3d(0.0, 0.0, h->elevation()));
  Point(210, UnitNormalToWrite(h, h->normal()));
  Str(2, h->patternName());
  bool solid = h->isSolidFill();
  Int(70, solid ? 1 : 0);
  Int(71, h->associative() ? 1 : 0);
  Int(91, h->numLoops());
  for (const ZcDbHatch::Loop& loop : h->loops()) {
    // Loops are kept as polylines; the polyline flag tells the form, not the loop.
    Int(92, loop.type | ZcDbHatch::kPolyline);
    bool bulged = !loop.bulges.empty();
    Int(72, bulged ? 1 : 0);
    Int(73, 1);
    Int(93, static_cast<int64_t>(loop.vertices.size()));
    for (size_t i = 0; i < loop.vertices.size(); ++i) {
      Point2(10, loop.vertices[i].x, loop.vertices[i].y);
      if (bulged) Real(42, loop.bulges[i]);
    }
    Int(97, 0);
  }
  Int(75, h->hatchStyle());
  Int(76, h->patternType());
  if (!solid) {
    bool user = h->patternType() == ZcDbHatch::kUserDefined;
    // The angle as it reads back, which the lines follow.
    double turn = dxf::AngleAsRead(h->patternAngle());
    Real(52, Degrees(h->patternAngle()));
    Real(41, user ? h->patternSpace() : h->patternScale());
    Int(77, h->patternDouble() ? 1 : 0);
    // The pattern's lines in drawing units, so that other programs draw it.
    double scale = 1.0;
    std::vector<HatchPatternLine> lines = PatternLinesOf(*h, scale);
    Int(78, static_cast<int64_t>(lines.size()));
    for (const HatchPatternLine& line : lines) {
      double a = line.angle * kPi / 180.0 + turn;
      Real(53, Degrees(a));
      Real(43, scale * (line.originX * std::cos(turn) - line.originY * std::sin(turn)));
      Real(44, scale * (line.originX * std::sin(turn) + line.originY * std::cos(turn)));
      Real(45, scale * (line.offsetX * std::cos(a) - line.offsetY * std::sin(a)));
      Real(46, scale * (line.offsetX * std::sin(a) + line.offsetY * std::cos(a)));
      Int(79, static_cast<int64_t>(line.dashes.size()));
      for (double d : line.dashes) Real(49, d * scale);
    }
  }
  Int(98, 0);
}

void Writer::Dimension(const ZcDbDimension* d) {
  auto* rotated = ZcDbRotatedDimension::cast(d);
  auto* aligned = ZcDbAlignedDimension::cast(d);
  auto* angular = ZcDb3PointAngularDimension::cast(d);
  Marker("AcDbDimension");
  auto picture = m_pictureOf.find(d);
  if (picture != m_pictureOf.end()) Str(2, m_pictures[picture->second].name);
  Point(10, rotated ? rotated->dimLinePoint() : aligned ? aligned->dimLinePoint() : angular->arcPoint());
  ZcGeVector3d normal = UnitNormalToWrite(d, d->normal());
  Point(11, OcsToWrite(d, normal, d->textPosition()));
  Int(70, rotated ? 0 : aligned ? 1 : 5);
  if (!d->dimensionText().IsEmpty()) Str(1, d->dimensionText());
  if (d->horizontalRotation() != 0.0) Real(51, Degrees(d->horizontalRotation()));
  Raw(3, "Standard");
  Normal(normal);
  if (rotated || aligned) {
    Marker("AcDbAlignedDimension");
    Point(13, rotated ? rotated->xLine1Point() : aligned->xLine1Point());
    Point(14, rotated ? rotated->xLine2Point() : aligned->xLine2Point());
    if (rotated) Real(50, Degrees(rotated->rotation()));
    double oblique = rotated ? rotated->oblique() : aligned->oblique();
    if (oblique != 0.0) Real(52, Degrees(oblique));
    if (rotated) Marker("AcDbRotatedDimension");
  } else {
    Marker("AcDb3PointAngularDimension");
    Point(13, angular->xLine1Point());
    Point(14, angular->xLine2Point());
    Point(15, angular->centerPoint());
  }
  // The scale and the linear factor go as overrides of the drawing's style
  // (whose factor is 1) where they differ from it.
  double scale = d->dimscale(), factor = d->dimlfac();
  XData(d, scale != m_db->dimscale() ? &scale : nullptr, factor != 1.0 ? &factor : nullptr);
}

// Groups an object wrote through its DXF filer. Codes that would break the
// file's structure (entity start, handle, extended data) are left out.
void Writer::DxfGroups(const std::vector<DxfGroup>& groups, bool paper, const std::function<void()>& entityEnd) {
  bool ended = false;
  for (const DxfGroup& g : groups) {
    if (g.code == 0 || g.code == 5 || g.code >= 1000) continue;
    if (g.code == 100 && g.text != "AcDbEntity" && !ended) ended = true, entityEnd();
    switch (DxfKindOfGroupCode(g.code)) {
      case DxfValueKind::kPoint: Point(g.code, ZcGePoint3d(g.real[0], g.real[1], g.real[2])); break;
      case DxfValueKind::kReal: Real(g.code, g.real[0]); break;
      case DxfValueKind::kInt16:
      case DxfValueKind::kInt32:
      case DxfValueKind::kInt64:
      case DxfValueKind::kBool: Int(g.code, g.integer); break;
      case DxfValueKind::kString: Str(g.code, g.text); break;
      case DxfValueKind::kHandle:
      case DxfValueKind::kBinary: Raw(g.code, g.text); break;
      case DxfValueKind::kUnknown: continue;
    }
    if (paper && g.code == 100 && g.text == "AcDbEntity") Int(67, 1);
  }
  if (!ended) entityEnd();
}

void Writer::Graphics(std::string_view data) {
  if (data.empty()) return;
  Int(92, static_cast<int64_t>(data.size()));
  for (size_t at = 0; at < data.size(); at += 127) Binary(310, data.substr(at, 127));
}

uint32_t Writer::TableIndex(ZcDbObjectId tableId, std::unordered_map<std::string, uint32_t>& index, const std::string& name) {
  if (index.empty()) {
    uint32_t at = 0;
    for (ZcDbSymbolTableRecord* r : ObjectAs<ZcDbSymbolTable>(tableId)->records())
      if (!r->isErased()) index.emplace(Utf8ToLower(r->name()), at++);
  }
  auto it = index.find(Utf8ToLower(name));
  return it == index.end() ? 0 : it->second;
}

void Writer::Custom(const ZcDbEntity* e, uint64_t owner, bool paper) {
  const ZcRxClass* cls = e->isA();
  std::string what = std::string(cls->name()) + " " + e->objectHandle().ascii();
  Str(0, *cls->dxfName() ? cls->dxfName() : Utf8ToUpper(cls->name()));
  Hex(5, e->objectHandle().value());
  Hex(330, owner);
  DxfGroupFiler groups(m_db);
  ItemFiler items(ZcDb::kFileFiler, m_db);
  Zcad::ErrorStatus es = Zcad::eOk;
  std::string failure;
  bool ran = dxf::GuardedCall(failure, [&] {
    e->dxfOutFields(&groups);
    es = e->dwgOutFields(&items);
  });
  if (!ran) throw SaveError{what + ": " + failure};
  if (es != Zcad::eOk) throw SaveError{what + " could not file its fields (" + zcadErrorStatusText(es) + ")"};
  // Its graphics as drawn now, for programs without its module.
  std::string graphics;
  if (m_db->saveproxygraphics()) {
    std::vector<GiPrimitive> drawn;
    bool whole = true;
    if (!dxf::GuardedCall(failure, [&] { whole = DrawnNow(e, m_graphicsBudget, drawn); }))
      throw SaveError{what + ": " + failure};
    if (whole)
      graphics = proxy::Encode(
          drawn,
          [&](const std::string& name) { return TableIndex(m_db->layerTableId(), m_layerIndex, name); },
          [&](const std::string& name) { return TableIndex(m_db->linetypeTableId(), m_linetypeIndex, name); });
  }
  DxfGroups(groups.groups(), paper, [&] { Graphics(graphics); });
  Marker(kFiledItemsMarker);
  Int(90, static_cast<int64_t>(items.items().size()));
  for (const FilerItem& item : items.items()) {
    const double* r = item.real;
    switch (item.type) {
      case FilerItemType::kBool: Int(290, item.integer); break;
      case FilerItemType::kInt16: Int(70, item.integer); break;
      case FilerItemType::kUInt16: Int(71, item.integer); break;
      case FilerItemType::kInt32: Int(91, item.integer); break;
      case FilerItemType::kUInt32: Int(92, item.integer); break;
      case FilerItemType::kDouble: Real(40, r[0]); break;
      case FilerItemType::kPoint2d: Point2(11, r[0], r[1]); break;
      case FilerItemType::kPoint3d: Point(10, ZcGePoint3d(r[0], r[1], r[2])); break;
      case FilerItemType::kVector3d: Point(12, ZcGePoint3d(r[0], r[1], r[2])); break;
      case FilerItemType::kScale3d: Point(13, ZcGePoint3d(r[0], r[1], r[2])); break;
      case FilerItemType::kString: LongStr(1, 3, item.text); break;
      case FilerItemType::kBytes:
        Int(94, static_cast<int64_t>(item.text.size()));
        for (size_t at = 0; at < item.text.size(); at += 127)
          Binary(310, std::string_view(item.text).substr(at, 127));
        break;
      case FilerItemType::kHardOwnershipId: Hex(360, item.handle.value()); break;
      case FilerItemType::kSoftOwnershipId: Hex(350, item.handle.value()); break;
      case FilerItemType::kHardPointerId: Hex(340, item.handle.value()); break;
      case FilerItemType::kSoftPointerId: Hex(330, item.handle.value()); break;
    }
  }
}

void Writer::Proxy(const ZcDbProxyEntity* p, uint64_t owner, bool paper) {
  Str(0, p->originalDxfName());
  Hex(5, p->objectHandle().value());
  Hex(330, owner);
  Properties(p, paper);
  if (m_db->saveproxygraphics() && !p->graphics().empty()) {
    // The graphics as read, their layers and linetypes numbered as written now.
    std::string graphics = p->graphics();
    size_t at = 0;
    std::string why;
    proxy::Check(
        graphics,
        [&](uint32_t command, uint32_t number) {
          bool layer = command == proxy::kLayer;
          const std::vector<std::string>& names = layer ? p->graphicsLayers() : p->graphicsLinetypes();
          std::string name = number < names.size() ? names[number] : std::string();
          return layer ? TableIndex(m_db->layerTableId(), m_layerIndex, name)
                       : TableIndex(m_db->linetypeTableId(), m_linetypeIndex, name);
        },
        at, why);
    Graphics(graphics);
  }
  GroupsAsRead(p->groups());
  XData(p);
}

void Writer::GroupsAsRead(const std::vector<ZcDbProxyEntity::Group>& groups) {
  for (const ZcDbProxyEntity::Group& g : groups) {
    if (dxf::KindOf(g.code) == dxf::Kind::kString)
      Str(g.code, g.value);
    else
      Raw(g.code, g.value);
  }
}

void Writer::Kept(const ZcDbKeptEntity* k, uint64_t owner, bool paper) {
  // What a file of release 12 held has no subclass markers: so it is written
  // again, whole, for readers that tell the form by the markers.
  auto record = [&](const ZcDbKeptEntity* e, uint64_t ownedBy) {
    const std::vector<ZcDbProxyEntity::Group>& groups = e->groups();
    const bool marked =
        std::any_of(groups.begin(), groups.end(), [](const ZcDbProxyEntity::Group& g) { return g.code == 100; });
    Raw(0, e->dxfName());  // as the file held it, bytes and all
    Hex(5, e->objectHandle().value());
    Hex(330, ownedBy);
    Properties(e, paper, marked);
    GroupsAsRead(groups);
    XData(e);
  };
  record(k, owner);
  std::unique_ptr<ZcDbObjectIterator> it(k->followerIterator());
  for (it->start(); !it->done(); it->step()) {
    auto* f = ZcDbKeptEntity::cast(it->entity());
    if (f == nullptr) continue;
    HostRead access(f);
    record(f, k->objectHandle().value());
  }
  if (k->isFollowed()) Seqend(k);
}

}  // namespace

namespace {

Zcad::ErrorStatus WriteDrawing(ZcDbDatabase* database, TextOutput& output, std::string* error) {
  if (database == nullptr) return Zcad::eNullObjectPointer;
  std::string failure;
  bool written = false;
  try {
    if (dxf::GuardedCall(failure, [&] { written = Writer(database, output).Write(); })) {
      if (written) return Zcad::eOk;
      // The output refused a write: its own reason is the caller's to tell.
      failure.clear();
    }
  } catch (const SaveError& e) {
    failure = e.message;
  }
  if (error != nullptr) *error = failure;
  return Zcad::eFilerError;
}

}  // namespace

Zcad::ErrorStatus WriteDxf(ZcDbDatabase* database, std::string& text, std::string* error) {
  std::string written;
  StringOutput output(written);
  Zcad::ErrorStatus es = WriteDrawing(database, output, error);
  if (es != Zcad::eOk && error != nullptr && error->empty()) *error = "the text could not be written";
  if (es == Zcad::eOk) text = std::move(written);
  return es;
}

Zcad::ErrorStatus WriteDxfFile(ZcDbDatabase* database, const char* path, std::string* error) {
  if (path == nullptr || *path == '\0') return Zcad::eInvalidInput;
  if (database == nullptr) return Zcad::eNullObjectPointer;
  // Written as the drawing is walked; the file is replaced only once all of it is written.
  Zcad::ErrorStatus es = Zcad::eOk;
  std::string failure;
  Zcad::ErrorStatus saved = SaveFileStreamed(
      path,
      [&](std::FILE* out) {
        FileOutput output(out);
        es = WriteDrawing(database, output, &failure);
        // A write the system refused (a full disk) leaves its reason in
        // errno, which the safe save words into its own message.
        return output.Finish() && es == Zcad::eOk;
      },
      error);
  // A write the output refused has the safe save's words, which hold the
  // system's reason; what the writer itself refused has its own.
  if (es != Zcad::eOk && !failure.empty()) {
    if (error != nullptr) *error = failure;
    return es;
  }
  return saved != Zcad::eOk ? saved : es;
}

}  // namespace host
}  // namespace kvx
