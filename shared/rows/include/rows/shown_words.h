// The words of a step that acts only on the row its user was shown, where
// another run changed or deleted the row since: nothing of the step is
// written, a box names the row and what the other run did, and ends with
// what the caller does about it (`tail`: "справочник прочитан заново"); the
// failed store is noted as told (win/stores.h), so the command and the run
// fail and the caller adds no box of its own.
#pragma once

#include <string>

#include "framework/cstring.h"
#include "rows/base.h"

namespace kvx::rows {

// A name as a box shows it, between «».
std::string Quoted(const CString& name);

// Refuses the step: "<row> в базе данных «<file>» <change> другой
// программой<detail>: <tail>." Answers false.
bool RefuseChanged(Base& base, const std::string& row, const std::string& change, const std::string& detail,
                   const char* tail);

// A row of which its name was shown, read again: refused as deleted when it
// was not `found`, as renamed (to `stored`) when its name is not the `same`
// as shown; `male` picks the words' form. True when it is as shown.
bool NamedAsShown(Base& base, const std::string& row, bool male, bool found, bool same, const CString& stored,
                  const char* tail);

}  // namespace kvx::rows
