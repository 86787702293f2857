// Saving drawings as ASCII DXF (AC1015): the pass over the drawing, its
// sections in order, the handles it gives out and the extended data every
// record writes; the sections are in files of their own (dxfwriter.h).
#include "files/dxfwriter.h"

namespace kvx {
namespace host {

const char* const kFiledItemsMarker = "ZcDbFiledItems";

namespace dxfwrite {

// ---------------------------------------------------------------- sections

bool Writer::Write() {
  m_out.reserve(TextOutput::kTextPiece + 65536);
  UnnamedPictures();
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

// Every object the file holds, with what it owns; `entity` sees each entity
// of a block.
void Writer::Held(const std::function<void(const ZcDbObject*)>& holds,
                  const std::function<void(const ZcDbEntity*)>& entity) {
  for (ZcDbObjectId tableId : {m_db->blockTableId(), m_db->layerTableId(), m_db->linetypeTableId(),
                               m_db->textStyleTableId(), m_db->regAppTableId()}) {
    auto* table = ObjectAs<ZcDbSymbolTable>(tableId);
    holds(table);
    for (ZcDbSymbolTableRecord* r : table->records())
      if (Holds(r)) holds(r);
  }
  std::function<void(const ZcDbDictionary*)> dictionaries = [&](const ZcDbDictionary* dictionary) {
    holds(dictionary);
    for (const auto& entry : dictionary->entries()) {
      auto* child = ObjectAs<ZcDbDictionary>(entry.second);
      if (child != nullptr && !child->isErased()) dictionaries(child);
    }
  };
  dictionaries(ObjectAs<ZcDbDictionary>(m_db->namedObjectsDictionaryId()));
  ForEachEntity([&](ZcDbBlockTableRecord*, ZcDbEntity* e) {
    if (auto* ref = ZcDbBlockReference::cast(e); ref != nullptr && BlockGone(ref)) return;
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
      case ZcRbKind::kString: Str(rb->restype, rb->resval.rstring ? rb->resval.rstring : ""); break;
      case ZcRbKind::kHandle:
        if (NamesHeld(rb->resval.rstring ? rb->resval.rstring : "")) {
          Str(rb->restype, rb->resval.rstring ? rb->resval.rstring : "");
        } else {
          Note(dxf::kXDataHandlesNamingNothing);
          Raw(rb->restype, "0");
        }
        break;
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

}  // namespace dxfwrite

namespace {

using dxfwrite::SaveError;
using dxfwrite::Writer;

Zcad::ErrorStatus WriteDrawing(ZcDbDatabase* database, TextOutput& output, std::string* error,
                               std::vector<std::string>* notes) {
  if (database == nullptr) return Zcad::eNullObjectPointer;
  std::string failure;
  bool written = false;
  try {
    if (dxf::GuardedCall(failure, [&] { written = Writer(database, output, notes).Write(); })) {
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

Zcad::ErrorStatus WriteDxf(ZcDbDatabase* database, std::string& text, std::string* error,
                           std::vector<std::string>* notes) {
  std::string written;
  StringOutput output(written);
  Zcad::ErrorStatus es = WriteDrawing(database, output, error, notes);
  if (es != Zcad::eOk && error != nullptr && error->empty()) *error = "the text could not be written";
  if (es == Zcad::eOk) text = std::move(written);
  return es;
}

Zcad::ErrorStatus WriteDxfFile(ZcDbDatabase* database, const char* path, std::string* error,
                               std::vector<std::string>* notes) {
  if (path == nullptr || *path == '\0') return Zcad::eInvalidInput;
  if (database == nullptr) return Zcad::eNullObjectPointer;
  // Written as the drawing is walked; the file is replaced only once all of it is written.
  Zcad::ErrorStatus es = Zcad::eOk;
  std::string failure;
  Zcad::ErrorStatus saved = SaveFileStreamed(
      path,
      [&](std::FILE* out) {
        FileOutput output(out);
        es = WriteDrawing(database, output, &failure, notes);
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