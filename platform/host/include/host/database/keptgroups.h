// The groups of a drawing file's record that the host keeps as read: those
// of a record it does not model at all (its kind with them), and on every
// record it does model, the groups its model does not hold, each with its
// place among the record's subclass markers. Many records keep some, so they
// are packed into one block of memory per record: a code, what the group is
// to the writer, its place and its text, a few bytes beside the text.
#pragma once

#include <cstddef>
#include <cstdint>
#include <iterator>
#include <string>
#include <string_view>

#include "framework/types.h"

namespace kvx {
namespace host {

class KVX_PLATFORM_API KeptGroups {
 public:
  // What a kept group is to the writer.
  enum Use : uint8_t {
    kAsRead,    // a group the model does not hold: written back in its place
    kRepeat,    // one more group of a code the model holds, after the one the model took
    kMarker,    // a subclass marker (100): the start of a place
    kBits,      // the bits of a flags group the model does not hold
    kRestates,  // says again, in another form, what the model holds: as read while the record is unchanged
    kRepeatBefore,  // one more group of a code the model holds, before the one it took: written before it
    kModelled,  // a group the model read: of a record as read whole, written so while the run does not change it
  };
  // Places: before the first subclass marker (the handle's and owner's
  // place), after the marker of that number, and at the record's end (a
  // record without markers).
  static constexpr uint8_t kHead = 0, kEnd = 255;

  struct Group {
    int code = 0;
    Use use = kAsRead;
    uint8_t place = kEnd;
    std::string_view value;  // a text as UTF-8, a number or handle as written
  };

  class Iterator {
   public:
    using iterator_category = std::forward_iterator_tag;
    using value_type = Group;
    using difference_type = std::ptrdiff_t;
    using pointer = const Group*;
    using reference = const Group&;
    Iterator() = default;
    Iterator(const char* at, const char* end) : m_at(at), m_end(end) { Load(); }
    const Group& operator*() const { return m_group; }
    const Group* operator->() const { return &m_group; }
    Iterator& operator++() {
      m_at = m_next;
      Load();
      return *this;
    }
    Iterator operator++(int) {
      Iterator was = *this;
      ++*this;
      return was;
    }
    bool operator==(const Iterator& other) const { return m_at == other.m_at; }
    bool operator!=(const Iterator& other) const { return m_at != other.m_at; }

   private:
    void Load();
    const char* m_at = nullptr;
    const char* m_end = nullptr;
    const char* m_next = nullptr;
    Group m_group;
  };

  KeptGroups() = default;
  KeptGroups(const KeptGroups& other);
  KeptGroups& operator=(const KeptGroups& other);
  KeptGroups(KeptGroups&& other) noexcept : m_data(other.m_data) { other.m_data = nullptr; }
  KeptGroups& operator=(KeptGroups&& other) noexcept;
  ~KeptGroups();

  bool empty() const { return m_data == nullptr || Count() == 0; }
  size_t size() const { return m_data == nullptr ? 0 : Count(); }
  // The kind of the record kept whole ("XRECORD"); "" for the groups kept
  // beside a model. A NUL follows it.
  std::string_view kind() const;
  Iterator begin() const;
  Iterator end() const;
  // The memory the groups take.
  size_t bytes() const;

  // Makes the block: groups added in order.
  class KVX_PLATFORM_API Builder {
   public:
    // `bytes`: about how many its groups take.
    explicit Builder(std::string_view kind = std::string_view(), size_t bytes = 0);
    // Starts again, for groups of another record (its memory kept).
    void Reset(std::string_view kind = std::string_view(), size_t bytes = 0);
    void Add(int code, std::string_view value, Use use = kAsRead, uint8_t place = kEnd);
    void Add(const Group& g) { Add(g.code, g.value, g.use, g.place); }
    size_t Count() const { return m_count; }
    KeptGroups Take();

   private:
    std::string m_bytes;
    uint32_t m_count = 0;
  };

 private:
  // [byte size, 4][group count, 4][kind length, 2][kind][NUL] then each group:
  // [code, 2][use, 1][place, 1][text length, 1 to 5 bytes][text].
  uint32_t Count() const;
  char* m_data = nullptr;
};

}  // namespace host
}  // namespace kvx
