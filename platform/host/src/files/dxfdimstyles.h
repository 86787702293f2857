// A dimension's values as a drawing file gives them: its dimension style
// (a DIMSTYLE record, kept as read), then its own override (ACAD's DSTYLE
// in its extended data). One table of the variables the host draws and
// measures a dimension by, for the reader, which gives a dimension those
// values, and the writer, which writes an override where a dimension's
// values differ from its style's. The drawing's header (`$DIMSCALE` and
// the like) is for new dimensions: no dimension read takes a value of it.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "files/dxfcodepage.h"
#include "host/database/keptgroups.h"
#include "host/database/recordtext.h"
#include "host/entities/dbdim.h"

class ZcDbDatabase;
class ZcDbKeptObject;

namespace kvx {
namespace host {
namespace dxf {

// A variable: its group in a DIMSTYLE record, which is its number in an
// override too (1070 number, then its value: 1040 a real, 1070 an integer,
// 1000 a text).
struct DimensionVariable {
  enum Kind : uint8_t { kReal, kInteger, kText };
  int16_t code;
  Kind kind;
  double DimensionValues::*real;
  int16_t DimensionValues::*integer;
  int ValueCode() const { return kind == kReal ? 1040 : kind == kInteger ? 1070 : 1000; }
  bool Same(const DimensionValues& a, const DimensionValues& b) const;
  void Copy(const DimensionValues& from, DimensionValues& to) const;
};

// Every variable, in the order of their codes.
constexpr size_t kDimensionVariableCount = 14;
extern const DimensionVariable kDimensionVariables[kDimensionVariableCount];
// The variable of a code, or null.
const DimensionVariable* DimensionVariableOf(int64_t code);
// A variable's bit in a set of them: its place among them.
inline uint32_t BitOf(const DimensionVariable* v) { return 1u << (v - kDimensionVariables); }

// What a dimension's override sets: the values, a bit for each variable set.
struct DimensionOverride {
  DimensionValues values;
  uint32_t set = 0;
  void ApplyTo(DimensionValues& to) const;
};

// The values a DIMSTYLE record holds, its groups as kept (texts as UTF-8,
// numbers as written); the host's where it lacks one or holds no value of
// the variable's kind there (`unread` set then).
DimensionValues StyleValuesOf(const KeptGroups& groups, bool* unread = nullptr);

// The DIMSTYLE record of the drawing (kept as read) of that name, as other
// programs compare names (letter case aside; one padded with blanks also
// without them); null where it holds none.
const ZcDbKeptObject* DimensionStyleNamed(ZcDbDatabase* db, std::string_view name);

// The values of the host's own "Standard", which a save writes where the
// drawing holds no style of that name (at the drawing's scale for new
// dimensions).
DimensionValues HostStandard(double dimscale);

// The style a dimension's groups name (its first group 3 before its
// extended data), as kept; "Standard" where they name none, as other
// programs read a dimension without one.
std::string_view DimensionStyleName(const KeptGroups* groups);

// The variables whose pairs (1070 number, a value of its kind) the style
// override (ACAD's DSTYLE) of a record's extended data holds as its file
// held it (its texts in `encoding`): a bit each (BitOf).
uint32_t OverriddenIn(const RecordText& record, Encoding encoding);

}  // namespace dxf
}  // namespace host
}  // namespace kvx
