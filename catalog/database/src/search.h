// The object search by a text typed by the user: every object whose name or
// designation contains it, "%" and "_" in it matching any run of characters
// and any one character, as the LIKE of the database does.
#pragma once

#include <functional>

#include "FxDataService.h"

namespace FxDataServices {

// The longest run of the pattern between its wildcards.
CString LongestLiteral(const CString& pattern);

// Calls found(id, name) for every match in the order of the objects' rows.
// A pattern whose longest run between wildcards has three or more characters
// takes its candidates from the substring index a210_search, a run of one or
// two from the index of short runs a210_short, each checked with the LIKE of
// the scan; a common term (more candidates than the index pays for), a
// pattern of wildcards only, a file without the index, or `scan` scans a210.
// Every way gives the same rows in the same order. False when a statement
// did not open.
bool SearchObjects(FxDataService& service, const CString& pattern,
                   const std::function<void(int, const CString&)>& found, bool scan = false);

}  // namespace FxDataServices
