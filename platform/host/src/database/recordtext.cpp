// The text of a record as its file held it.
#include "host/database/recordtext.h"

#include <cstring>
#include <new>

#include "host/runtime/rx.h"

namespace kvx {
namespace host {

namespace {

// A record's buffer starts with a 13-byte header (total size, xdataAt and mark count as 4-byte
// values, then the flags byte) and ends with 6 bytes per mark (its 4-byte offset and a 2-byte
// packed code).
constexpr size_t kHeader = 13, kMark = 6;
// The tables a mark may name records of, in the order of their number in it.
constexpr char kTables[] = "LTSBAD";

// memcpy reads and writes at any byte offset without alignment, in the host's byte order.
uint32_t Read32(const char* p) {
  uint32_t v;
  std::memcpy(&v, p, sizeof v);
  return v;
}

void Write32(char* p, uint32_t v) { std::memcpy(p, &v, sizeof v); }

// As a record's other groups kept as read: from the arena of a drawing being
// read, else the heap.
char* Allocate(size_t size) {
  // Throws rather than returning null, so every caller may write to the result at once.
  void* p = ZcHeapOperators::allocRawMem(size);
  if (p == nullptr) throw std::bad_alloc();
  return static_cast<char*>(p);
}

}  // namespace

// An empty source leaves this one empty; otherwise the whole buffer, header and marks included, is
// copied.
RecordText::RecordText(const RecordText& other) {
  if (other.m_data == nullptr) return;
  m_data = Allocate(other.bytes());
  std::memcpy(m_data, other.m_data, other.bytes());
}

RecordText& RecordText::operator=(const RecordText& other) {
  // Built as a copy and then moved in, so a copy that throws leaves this object's old buffer in
  // place.
  if (this != &other) *this = RecordText(other);
  return *this;
}

RecordText& RecordText::operator=(RecordText&& other) noexcept {
  if (this != &other) {
    if (m_data != nullptr) ZcHeapOperators::freeRawMem(m_data);
    m_data = other.m_data;
    other.m_data = nullptr;
  }
  return *this;
}

RecordText::~RecordText() {
  if (m_data != nullptr) ZcHeapOperators::freeRawMem(m_data);
}

RecordText RecordText::Make(std::string_view text, const std::vector<Mark>& marks, uint32_t xdataAt, uint8_t flags) {
  // For example, text "0\nLINE\n" (7 bytes) with 2 marks gives 13 + 7 + 12 = 32 bytes.
  size_t size = kHeader + text.size() + kMark * marks.size();
  RecordText made;
  made.m_data = Allocate(size);
  char* p = made.m_data;
  Write32(p, static_cast<uint32_t>(size));
  Write32(p + 4, xdataAt);
  Write32(p + 8, static_cast<uint32_t>(marks.size()));
  p[12] = static_cast<char>(flags);
  p += kHeader;
  std::memcpy(p, text.data(), text.size());
  p += text.size();
  for (const Mark& m : marks) {
    Write32(p, m.at);
    // strchr also matches the terminating NUL, so a table of 0 is searched as '?', which no table
    // has. The code keeps bits 0..10 of the mark's code, bit 11 is the modelled flag, and bits
    // 12..15 hold the table's position counted from 1 ('S' gives 3, so 0x3000), with 0 for none.
    const char* tables = std::strchr(kTables, m.table != 0 ? m.table : '?');
    uint16_t code = static_cast<uint16_t>(static_cast<uint16_t>(m.code) & 0x7FF) | (m.modelled ? 0x800 : 0) |
                    static_cast<uint16_t>((tables != nullptr && m.table != 0 ? tables - kTables + 1 : 0) << 12);
    std::memcpy(p + 4, &code, sizeof code);
    p += kMark;
  }
  return made;
}

std::string_view RecordText::kind() const {
  // Its group 0's value: the second line.
  std::string_view t = text();
  // With no line break there is no second line and the kind is empty; a second line without a
  // closing break runs to the end of the text.
  size_t from = t.find('\n');
  if (from == std::string_view::npos) return std::string_view();
  size_t end = t.find('\n', ++from);
  std::string_view kind = t.substr(from, (end == std::string_view::npos ? t.size() : end) - from);
  while (!kind.empty() && (kind.back() == '\r' || kind.back() == ' ' || kind.back() == '\t')) kind.remove_suffix(1);
  while (!kind.empty() && (kind.front() == ' ' || kind.front() == '\t')) kind.remove_prefix(1);
  return kind;
}

std::string_view RecordText::text() const {
  if (m_data == nullptr) return std::string_view();
  // The text is what lies between the header and the marks area, both sizes read back from the
  // header.
  return std::string_view(m_data + kHeader, Read32(m_data) - kHeader - kMark * Read32(m_data + 8));
}

uint32_t RecordText::ValueLine(int line) const {
  if ((flags() & kHandleOwnerFirst) == 0) return 0;
  std::string_view t = text();
  size_t at = 0;
  for (int n = 0; n < line && at != std::string_view::npos; ++n) {
    at = t.find('\n', at);
    if (at != std::string_view::npos) ++at;
  }
  return at == std::string_view::npos ? 0 : static_cast<uint32_t>(at);
}

uint32_t RecordText::xdataAt() const { return m_data == nullptr ? 0 : Read32(m_data + 4); }

uint8_t RecordText::flags() const { return m_data == nullptr ? 0 : static_cast<uint8_t>(m_data[12]); }

size_t RecordText::marks() const { return m_data == nullptr ? 0 : Read32(m_data + 8); }

RecordText::Mark RecordText::mark(size_t i) const {
  // Needs a buffer and i < marks(). Marks fill the end of the buffer, so mark 0 of a 32-byte
  // record with 2 marks starts at 32 - 12 = 20.
  const char* p = m_data + Read32(m_data) - kMark * (marks() - i);
  Mark m;
  m.at = Read32(p);
  uint16_t code;
  std::memcpy(&code, p + 4, sizeof code);
  m.code = static_cast<int16_t>(code & 0x7FF);
  m.modelled = (code & 0x800) != 0;
  m.table = (code >> 12) != 0 ? kTables[(code >> 12) - 1] : 0;
  return m;
}

size_t RecordText::bytes() const { return m_data == nullptr ? 0 : Read32(m_data); }

}  // namespace host
}  // namespace kvx
