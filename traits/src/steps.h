// Writing steps that one export shares with another; each opens its own
// connection.
#pragma once

#include "framework/ctrls.h"
#include "framework/cstring.h"

namespace sylvor {

// The colour row of `index` updated or inserted; its id, 0 when nothing could be read or written.
int AppendColor(int index, CString name, int red, int green, int blue);
// The id of the line-type row of that name, inserted when missing; 0 on failure.
int AppendLineType(const CString& name);
// A new layer row under the largest code + 1; its code, 0 when nothing was inserted.
int InsertLayer(const CString& name);

// Inserts a list row at `position` (the end when beyond the count) with the
// text, and the same value, all 32 bits of it, as item data.
void InsertListRow(CListCtrl* list, int position, const CString& text);

}  // namespace sylvor
