// What the rows a list shows need of a database library's connection, inside
// the transaction of the writer that acts on them: a reading statement, a
// writing one, and the refusal of a store before it writes. Each library
// answers in its own words for a failed statement.
#pragma once

#include <functional>
#include <string>
#include <vector>

#include "data/ado.h"

namespace kvx::rows {

using Values = std::vector<_variant_t>;

class Base {
 public:
  virtual ~Base() = default;

  // Calls `row` for every row of a reading statement; false when it did not
  // open (its error shown).
  virtual bool Read(const char* sql, const Values& values,
                    const std::function<void(const ADODB::Recordset&)>& row) = 0;
  // One writing statement; false when it failed (its error shown).
  virtual bool Write(const char* sql, const Values& values) = 0;
  // The base's file, as the refusals name it.
  virtual std::string File() = 0;
  // Refuses the store before it writes: the text in a box with the error
  // icon, and a failed store of the run noted, told, naming the file
  // (kvx::NoteToldStoreFailure). Answers false.
  virtual bool Refuse(const std::string& text) = 0;
  // Brings a base made before the marks of keys were kept up to the tables
  // the writers need, in the transaction of its first store (MakeMarks); a
  // library whose writers need more adds it.
  virtual bool BringUpToDate();
};

}  // namespace kvx::rows
