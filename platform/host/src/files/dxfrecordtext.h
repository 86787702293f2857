// A record's text as its file held it (RecordText), read by the reader's
// and the writer's parts alike: the value a mark stands on, the same text
// with some values replaced, and its groups one by one, for a record a save
// writes group by group.
#pragma once

#include <string>
#include <utility>
#include <vector>

#include "files/dxfcodec.h"
#include "host/database/keptgroups.h"
#include "host/database/recordtext.h"

namespace kvx {
namespace host {
namespace dxf {

// The value's line a mark stands on, without its line end.
std::string_view ValueAt(const RecordText& text, const RecordText::Mark& mark);
// The text with the values of some marks (by their number, in order)
// replaced, each line keeping its line end.
RecordText Patched(const RecordText& text, const std::vector<std::pair<size_t, std::string>>& values);
// Its groups as a record kept as read holds them (KeptGroups, its kind the
// record's): up to its extended data (or through it, RecordText::kWithXData),
// texts as UTF-8 (read in `encoding`; `textsAsWritten`: their bytes as the
// file held them), numbers as written, handles trimmed, those the model read
// kModelled, the markers kMarker with their places.
KeptGroups GroupsOf(const RecordText& text, Encoding encoding, bool textsAsWritten = false);

}  // namespace dxf
}  // namespace host
}  // namespace kvx
