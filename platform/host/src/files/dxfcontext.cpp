// What every part of the reader shares: the records of the file's groups,
// the sections' bookkeeping, what is kept of the record being read.
#include "files/dxfreader.h"

namespace kvx {
namespace host {
namespace dxfread {

// ---------------------------------------------------------------- records

void ReadContext::ReadRecordStart(Record& r) {
  Group g;
  if (!lexer.Next(g)) Fail(lexer.Line(), "the file ends inside a section");
  if (g.code != 0) Fail(g.line, "group code 0 expected, found " + std::to_string(g.code));
  r.type = Trim(g.value);
  r.line = g.line;
  r.groups.clear();
}

void ReadContext::ReadRecordBody(Record& r) {
  Group g;
  while (lexer.Next(g)) {
    if (g.code == 0) {
      lexer.PushBack();
      break;
    }
    r.groups.push_back(g);
  }
}

void ReadContext::SkipRecordBody(Record* unread) {
  Group g;
  while (lexer.NextUnread(g)) {
    if (g.code == 0) {
      lexer.PushBack();
      break;
    }
    if (unread != nullptr) unread->groups.push_back(g);
  }
}

void ReadContext::OutOfPlace(Rank before) const {
  const SectionRead& now = sections.back();
  Fail(now.line, std::string("the section ") + kSectionNames[now.rank] + " is out of place: it must come before " +
                     kSectionNames[before]);
}

void ReadContext::AddedRecord(ZcDbObjectId id, bool made) {
  if (!inSection) return;
  InPlace([](const SectionRead& s) { return s.records; });  // the tables' order of records
  sections.back().records = true;
  if (made) madeIn.emplace(id.handle().value(), sections.back().rank);
}

void ReadContext::FoundRecord(ZcDbObjectId id) const {
  if (!afterLater) return;
  auto made = madeIn.find(id.handle().value());
  if (made != madeIn.end() && made->second > sections.back().rank) OutOfPlace(made->second);
}

void ReadContext::OwnHandle(bool taken) {
  if (!inSection) return;
  // Of two objects of one handle the first keeps it; the drawing's own
  // handles are given in the order of reading.
  InPlace([&](const SectionRead& s) { return taken || s.ownHandles; });
  sections.back().ownHandles = true;
}

void ReadContext::Guessed(std::string_view raw) const {
  if (std::none_of(raw.begin(), raw.end(), [](char c) { return static_cast<unsigned char>(c) >= 0x80; })) return;
  size_t& first = dxf::IsValidUtf8(raw) ? guessedUtf8 : guessedCp1252;
  first = std::min(first, sections.size() - 1);
  guessing = guessedUtf8 == kNowhere || guessedCp1252 == kNowhere;
}

void ReadContext::KeepAsRead(ZcDbObject* object) {
  if (asRead.Holds()) DbInternals::SetAsRead(object, std::move(asRead));
  asRead = AsRead();
}

void ReadContext::KeepPaletteIndex(const ZcCmColor& color, int64_t index) {
  if (index < -256 || index > 256) return;
  if (index < 0) index = -index;            // a layer's off mark, which means nothing here
  if (color.isByColor() && index != color.colorIndex()) {
    asRead.colorIndex = static_cast<int16_t>(index);
    asRead.colorRgb = color.rgb();
  }
}

}  // namespace dxfread
}  // namespace host
}  // namespace kvx
