/*
 * Builds the boxes that refuse a step whose shown row another run changed; each refusal goes
 * through Base::Refuse, which shows the box and answers false, so callers return these results
 * directly.
 */
#include "rows/shown_words.h"

#include "framework/quoting.h"

namespace kvx::rows {

std::string Quoted(const CString& name) { return "«" + kvx::EscapedValue(name.str()) + "»"; }

bool RefuseChanged(Base& base, const std::string& row, const std::string& change, const std::string& detail,
                   const char* tail) {
  return base.Refuse(row + " в базе данных «" + base.File() + "» " + change + " другой программой" + detail + ": " +
                     tail + ".");
}

bool NamedAsShown(Base& base, const std::string& row, bool male, bool found, bool same, const CString& stored,
                  const char* tail) {
  // A missing row is checked first, so a deleted row is never reported as renamed; only the rename
  // names the new stored name.
  if (!found) return RefuseChanged(base, row, male ? "удален" : "удалена", "", tail);
  if (!same) return RefuseChanged(base, row, male ? "переименован" : "переименована", " в " + Quoted(stored), tail);
  return true;
}

}  // namespace kvx::rows
