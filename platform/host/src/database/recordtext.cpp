// The text of a record as its file held it.
#include "host/database/recordtext.h"

#include <cstring>
#include <new>

#include "host/runtime/rx.h"

namespace kvx {
namespace host {

namespace {

constexpr size_t kHeader = 20;

uint32_t Read32(const char* p) {
  uint32_t v;
  std::memcpy(&v, p, sizeof v);
  return v;
}

uint16_t Read16(const char* p) {
  uint16_t v;
  std::memcpy(&v, p, sizeof v);
  return v;
}

void Write32(char* p, uint32_t v) { std::memcpy(p, &v, sizeof v); }

// As a record's other groups kept as read: from the arena of a drawing being
// read, else the heap.
char* Allocate(size_t size) {
  void* p = ZcHeapOperators::allocRawMem(size);
  if (p == nullptr) throw std::bad_alloc();
  return static_cast<char*>(p);
}

}  // namespace

RecordText::RecordText(const RecordText& other) {
  if (other.m_data == nullptr) return;
  m_data = Allocate(other.bytes());
  std::memcpy(m_data, other.m_data, other.bytes());
}

RecordText& RecordText::operator=(const RecordText& other) {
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

RecordText RecordText::Make(std::string_view kind, std::string_view text, const std::vector<Mark>& marks,
                            uint32_t xdataAt, uint8_t flags) {
  if (kind.size() > UINT16_MAX) kind = kind.substr(0, UINT16_MAX);
  size_t size = kHeader + kind.size() + text.size() + 8 * marks.size();
  RecordText made;
  made.m_data = Allocate(size);
  char* p = made.m_data;
  Write32(p, static_cast<uint32_t>(size));
  Write32(p + 4, static_cast<uint32_t>(text.size()));
  Write32(p + 8, xdataAt);
  Write32(p + 12, static_cast<uint32_t>(marks.size()));
  uint16_t length = static_cast<uint16_t>(kind.size());
  std::memcpy(p + 16, &length, sizeof length);
  p[18] = static_cast<char>(flags);
  p[19] = 0;
  p += kHeader;
  std::memcpy(p, kind.data(), kind.size());
  p += kind.size();
  std::memcpy(p, text.data(), text.size());
  p += text.size();
  for (const Mark& m : marks) {
    Write32(p, m.at);
    std::memcpy(p + 4, &m.code, sizeof m.code);
    p[6] = m.modelled ? 1 : 0;
    p[7] = m.table;
    p += 8;
  }
  return made;
}

std::string_view RecordText::kind() const {
  if (m_data == nullptr) return std::string_view();
  return std::string_view(m_data + kHeader, Read16(m_data + 16));
}

std::string_view RecordText::text() const {
  if (m_data == nullptr) return std::string_view();
  return std::string_view(m_data + kHeader + Read16(m_data + 16), Read32(m_data + 4));
}

uint32_t RecordText::xdataAt() const { return m_data == nullptr ? 0 : Read32(m_data + 8); }

uint8_t RecordText::flags() const { return m_data == nullptr ? 0 : static_cast<uint8_t>(m_data[18]); }

size_t RecordText::marks() const { return m_data == nullptr ? 0 : Read32(m_data + 12); }

RecordText::Mark RecordText::mark(size_t i) const {
  const char* p = m_data + kHeader + Read16(m_data + 16) + Read32(m_data + 4) + 8 * i;
  Mark m;
  m.at = Read32(p);
  std::memcpy(&m.code, p + 4, sizeof m.code);
  m.modelled = p[6] != 0;
  m.table = p[7];
  return m;
}

size_t RecordText::bytes() const { return m_data == nullptr ? 0 : Read32(m_data); }

}  // namespace host
}  // namespace kvx
