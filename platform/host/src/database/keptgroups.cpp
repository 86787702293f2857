// The packed groups a record keeps as read.
#include "host/database/keptgroups.h"

#include <cstring>
#include <new>

#include "host/runtime/rx.h"

namespace kvx {
namespace host {

namespace {

constexpr size_t kHeader = 10;  // byte size, group count, kind length (the kind and a NUL follow)

// The memory of the groups comes from where the host's objects come from:
// the arena of a drawing being read, else the heap.
char* Allocate(size_t size) {
  // A null result from the allocator becomes std::bad_alloc.
  void* p = ZcHeapOperators::allocRawMem(size);
  if (p == nullptr) throw std::bad_alloc();
  return static_cast<char*>(p);
}

// memcpy reads fields that may sit at any offset, in native byte order.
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

void Append16(std::string& out, uint16_t v) { out.append(reinterpret_cast<const char*>(&v), sizeof v); }

}  // namespace

// Decodes the group at m_at and sets m_next just past its value. A null or past-the-end m_at
// collapses to m_end so the iterator equals end(). The length is 7 bits per byte, lowest bits
// first, and a set high bit means more bytes follow. For example, bytes 0xAC 0x02 give 0x2C | 2<<7
// = 300.
void KeptGroups::Iterator::Load() {
  if (m_at == nullptr || m_at >= m_end) {
    m_at = m_end;
    return;
  }
  const char* p = m_at;
  m_group.code = static_cast<int16_t>(Read16(p));
  m_group.use = static_cast<Use>(static_cast<uint8_t>(p[2]));
  m_group.place = static_cast<uint8_t>(p[3]);
  p += 4;
  size_t length = 0;
  for (int shift = 0;; shift += 7) {
    uint8_t b = static_cast<uint8_t>(*p++);
    length |= static_cast<size_t>(b & 0x7F) << shift;
    if ((b & 0x80) == 0) break;
  }
  m_group.value = std::string_view(p, length);
  m_next = p + length;
}

KeptGroups::KeptGroups(const KeptGroups& other) {
  if (other.m_data == nullptr) return;
  // The total size is in the header, so a copy is a single block copy.
  size_t n = other.bytes();
  m_data = Allocate(n);
  std::memcpy(m_data, other.m_data, n);
}

KeptGroups::~KeptGroups() {
  if (m_data != nullptr) ZcHeapOperators::freeRawMem(m_data);
}

KeptGroups& KeptGroups::operator=(const KeptGroups& other) {
  // The copy is built before anything is freed, so if allocation throws, *this is left unchanged.
  if (this != &other) *this = KeptGroups(other);
  return *this;
}

KeptGroups& KeptGroups::operator=(KeptGroups&& other) noexcept {
  if (this != &other) {
    if (m_data != nullptr) ZcHeapOperators::freeRawMem(m_data);
    m_data = other.m_data;
    other.m_data = nullptr;
  }
  return *this;
}

// Unlike bytes() and kind(), this reads the header without a null check.
uint32_t KeptGroups::Count() const { return Read32(m_data + 4); }

size_t KeptGroups::bytes() const { return m_data == nullptr ? 0 : Read32(m_data); }

std::string_view KeptGroups::kind() const {
  if (m_data == nullptr) return std::string_view();
  return std::string_view(m_data + kHeader, Read16(m_data + 8));
}

KeptGroups::Iterator KeptGroups::begin() const {
  if (m_data == nullptr) return Iterator();
  // Groups start after the header, the kind and the kind's NUL.
  return Iterator(m_data + kHeader + Read16(m_data + 8) + 1, m_data + bytes());
}

KeptGroups::Iterator KeptGroups::end() const {
  if (m_data == nullptr) return Iterator();
  return Iterator(m_data + bytes(), m_data + bytes());
}

KeptGroups::Builder::Builder(std::string_view kind, size_t bytes) { Reset(kind, bytes); }

void KeptGroups::Builder::Reset(std::string_view kind, size_t bytes) {
  m_bytes.reserve(kHeader + kind.size() + 1 + bytes);
  // The first 8 bytes are placeholders for the size and count, which Take fills in. A kind longer
  // than 65535 bytes is cut to that length.
  m_bytes.assign(8, '\0');
  if (kind.size() > UINT16_MAX) kind = kind.substr(0, UINT16_MAX);
  Append16(m_bytes, static_cast<uint16_t>(kind.size()));
  m_bytes += kind;
  m_bytes += '\0';  // so that the kind reads as a C string too
  m_count = 0;
}

void KeptGroups::Builder::Add(int code, std::string_view value, Use use, uint8_t place) {
  // The code is kept in 16 bits, so a value outside int16_t wraps. For example, a 300-byte value
  // is followed by the length bytes 0xAC 0x02.
  Append16(m_bytes, static_cast<uint16_t>(static_cast<int16_t>(code)));
  m_bytes += static_cast<char>(use);
  m_bytes += static_cast<char>(place);
  for (size_t n = value.size();; n >>= 7) {
    if (n < 0x80) {
      m_bytes += static_cast<char>(n);
      break;
    }
    m_bytes += static_cast<char>((n & 0x7F) | 0x80);
  }
  m_bytes += value;
  ++m_count;
}

// Fills in the total size and group count, then copies the bytes into memory from Allocate.
KeptGroups KeptGroups::Builder::Take() {
  KeptGroups kept;
  uint32_t size = static_cast<uint32_t>(m_bytes.size());
  std::memcpy(&m_bytes[0], &size, sizeof size);
  std::memcpy(&m_bytes[4], &m_count, sizeof m_count);
  kept.m_data = Allocate(m_bytes.size());
  std::memcpy(kept.m_data, m_bytes.data(), m_bytes.size());
  // This leaves a header with an empty kind and its NUL, so Add can be called again without Reset.
  m_bytes.assign(kHeader + 1, '\0');  // the next one has no kind
  m_count = 0;
  return kept;
}

}  // namespace host
}  // namespace kvx
