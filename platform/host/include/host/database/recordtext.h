// The text of a drawing file's record as the file held it, byte for byte:
// from its group 0 to the next record's, code lines, blanks and line ends
// as written. A save writes it again while the run does not change the
// record, in one copy, but for the few groups marked in it that a save may
// have to write otherwise (handles, names of records the run renamed, a
// table's count). One block of memory per record: a short head, the text
// and the marks (the handle and owner of a record that begins with them,
// as most do, are not marked: they stand in its second and third groups).
#pragma once

#include <cstddef>
#include <cstdint>
#include <string_view>
#include <vector>

#include "framework/types.h"

namespace kvx {
namespace host {

class KVX_PLATFORM_API RecordText {
 public:
  // A group of the text that a save may write otherwise than read.
  struct Mark {
    uint32_t at = 0;      // where its value's line starts in the text
    int16_t code = 0;
    bool modelled = false;  // the model read it (the record's handle, owner, count, ...)
    char table = 0;       // the table of the record it names by name (dxf::NameTable), 0: none
  };
  enum Flag : uint8_t {
    kHighBytes = 1,   // it holds bytes above 127: its texts are in the file's encoding
    kWithXData = 2,   // its groups, taken one by one, run through its extended data (no model holds that)
    kGroupsOnly = 16, // written group by group: a save puts its handle or owner where the file had none
    kEntity = 32,     // an entity's (its names: dxf::NameTables)
    kOwnCommon = 64,  // of a kind whose own data may use the codes of the common groups (past its marker)
    kHandleOwnerFirst = 128,  // its first group is its handle (5), its second its owner (330): not marked
  };

  RecordText() = default;
  RecordText(const RecordText& other);
  RecordText& operator=(const RecordText& other);
  RecordText(RecordText&& other) noexcept : m_data(other.m_data) { other.m_data = nullptr; }
  RecordText& operator=(RecordText&& other) noexcept;
  ~RecordText();

  static RecordText Make(std::string_view text, const std::vector<Mark>& marks, uint32_t xdataAt, uint8_t flags);

  bool empty() const { return m_data == nullptr; }
  // The record's kind, as its group 0 names it (trimmed).
  std::string_view kind() const;
  // Where the values of its handle and owner start in the text, where they
  // are its first two groups (kHandleOwnerFirst); 0 for none.
  uint32_t HandleAt() const { return ValueLine(3); }
  uint32_t OwnerAt() const { return ValueLine(5); }
  // Its bytes, from its group 0's code line to the end of its last group's line.
  std::string_view text() const;
  // Where its extended data starts in the text (the code line of its first
  // group 1000 or above outside other applications' data); the text's size
  // where it holds none.
  uint32_t xdataAt() const;
  uint8_t flags() const;
  size_t marks() const;
  Mark mark(size_t i) const;
  size_t bytes() const;

 private:
  // [byte size, 4][extended data at, 4][marks, 4][flags, 1][text][marks: at 4, code 2]
  // (a mark's code holds whether the model read it, 1 << 11, and the table it names, from 1 << 12)
  uint32_t ValueLine(int line) const;
  char* m_data = nullptr;
};

}  // namespace host
}  // namespace kvx
