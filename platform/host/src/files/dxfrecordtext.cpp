// Reading a record's text as its file held it.
#include "files/dxfrecordtext.h"

namespace kvx {
namespace host {
namespace dxf {

namespace {
// The end of the line that starts at `at`, before its line end.
size_t LineEnd(std::string_view text, size_t at) {
  size_t end = text.find('\n', at);
  if (end == std::string_view::npos) end = text.size();
  // Stops before a '\r' so a CRLF line end is not part of the value; the end > at test keeps an
  // empty line from stepping back before at.
  if (end > at && text[end - 1] == '\r') --end;
  return end;
}
}  // namespace

std::string_view ValueAt(const RecordText& text, const RecordText::Mark& mark) {
  std::string_view t = text.text();
  // A mark beyond the text gives an empty value instead of letting substr throw; a mark at the
  // very end also gives an empty value.
  if (mark.at > t.size()) return std::string_view();
  return t.substr(mark.at, LineEnd(t, mark.at) - mark.at);
}

// Each pair replaces the value line of the mark it indexes. Pairs must come in rising mark order,
// since one pointer walks them alongside the marks. For example, replacing a 3-byte value with 4
// bytes gives a change of +1, so every later mark moves one byte on.
RecordText Patched(const RecordText& text, const std::vector<std::pair<size_t, std::string>>& values) {
  std::string_view t = text.text();
  std::string out;
  out.reserve(t.size() + 16 * values.size());
  std::vector<RecordText::Mark> marks;
  marks.reserve(text.marks());
  size_t from = 0, next = 0;
  long shift = 0;
  uint32_t xdataAt = text.xdataAt();
  for (size_t i = 0; i < text.marks(); ++i) {
    RecordText::Mark m = text.mark(i);
    const uint32_t at = m.at;
    // The shift holds only earlier replacements, so a replaced mark keeps its own start.
    m.at = static_cast<uint32_t>(static_cast<long>(at) + shift);
    marks.push_back(m);
    if (next >= values.size() || values[next].first != i) continue;
    size_t end = LineEnd(t, at);
    out.append(t.substr(from, at - from));
    out += values[next].second;
    long change = static_cast<long>(values[next].second.size()) - static_cast<long>(end - at);
    // An xdata start at the text's end is not moved here; it is set to the new end after the loop.
    if (xdataAt > at && xdataAt != t.size()) xdataAt = static_cast<uint32_t>(static_cast<long>(xdataAt) + change);
    shift += change;
    from = end;
    ++next;
  }
  out.append(t.substr(from));
  if (text.xdataAt() == t.size()) xdataAt = static_cast<uint32_t>(out.size());
  return RecordText::Make(out, marks, xdataAt, text.flags());
}

KeptGroups GroupsOf(const RecordText& text, Encoding encoding, bool textsAsWritten) {
  std::string_view t = text.text();
  // Unless kWithXData is set, lexing stops at xdataAt, so the xdata groups are left out.
  size_t end = (text.flags() & RecordText::kWithXData) ? t.size() : text.xdataAt();
  Lexer lexer(t.substr(0, end));
  KeptGroups::Builder whole(text.kind(), end);
  std::vector<Group> groups;
  // (Its values were checked where the reader read them; a record it kept
  // unread, a table's head, may hold what its code does not allow: as it stands.)
  Group g;
  lexer.NextUnread(g);  // its group 0
  bool marked = false;
  while (lexer.NextUnread(g)) {
    groups.push_back(g);
    marked = marked || g.code == 100;
  }
  // If any group 100 is present, groups before the first one take kHead; otherwise every group
  // takes kEnd.
  uint8_t place = marked ? KeptGroups::kHead : KeptGroups::kEnd, markers = 0;
  size_t mark = 0;
  const uint32_t handleAt = text.HandleAt(), ownerAt = text.OwnerAt();
  for (const Group& group : groups) {
    const uint32_t at = static_cast<uint32_t>(group.Raw().data() - t.data());
    while (mark < text.marks() && text.mark(mark).at < at) ++mark;
    KeptGroups::Use use = KeptGroups::kAsRead;
    // A handleAt of 0 turns off handle and owner matching; otherwise those two groups count as
    // modelled.
    if (handleAt != 0 && (at == handleAt || at == ownerAt)) {
      use = KeptGroups::kModelled;
    } else if (group.code == 100) {
      // The count stops at kEnd - 1, so a marker's place never reaches kEnd.
      if (markers < KeptGroups::kEnd - 1) ++markers;
      place = markers;
      use = KeptGroups::kMarker;
    } else if (mark < text.marks() && text.mark(mark).at == at && text.mark(mark).modelled) {
      use = KeptGroups::kModelled;
    }
    // Strings are decoded unless kept as written; reals and integers keep their exact text; other
    // kinds are trimmed.
    switch (KindOf(group.code)) {
      case Kind::kString:
        whole.Add(group.code, textsAsWritten ? std::string(group.value) : DecodeText(group.value, encoding), use, place);
        break;
      case Kind::kReal:
      case Kind::kInteger: whole.Add(group.code, group.value, use, place); break;
      default: whole.Add(group.code, Trim(group.value), use, place); break;
    }
  }
  return whole.Take();
}

}  // namespace dxf
}  // namespace host
}  // namespace kvx
