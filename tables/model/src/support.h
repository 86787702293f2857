// Helpers shared by the model's sources: the error boundary of the model's
// operations and the one walk over any range.
#pragma once

#include <exception>

#include "framework/exceptions.h"
#include "tables/cell.h"

namespace DATA_TABLES {
namespace detail {

// The model's report of a standard-library failure: the exception's
// description in a box captioned "error", with no owner window.
void ReportStdException(const std::exception& e);

// Runs `body`; a failure is reported (class-library exceptions with their own
// report) and the operation answers `failed`. What was stored before stays.
template <class R, class F>
R Guarded(R failed, F&& body) {
  try {
    return body();
  } catch (CException* e) {
    e->ReportError();
    e->Delete();
  } catch (const std::exception& e) {
    ReportStdException(e);
  }
  return failed;
}

// Visits every cell of `range` once. MoveFirst, GetCurrent, then MoveNext(0):
// the one pattern that walks both families from the first cell. A step that
// answers the cell before ends the walk. Answers false, visiting nothing, for
// null or a range whose MoveFirst answers false (a plain cell).
template <class F>
bool ForEachCell(IcRange* range, F&& visit) {
  if (range == nullptr || !range->MoveFirst()) return false;
  IcCell* previous = nullptr;
  for (IcCell* cell = range->GetCurrent(); cell != nullptr && cell != previous;
       cell = range->MoveNext(0)) {
    visit(cell);
    previous = cell;
  }
  return true;
}

}  // namespace detail
}  // namespace DATA_TABLES
