// What every export shares: the connection of one step to the base of
// settings and symbols, the walk over a result, and the guard at the boundary.
#pragma once

#include <utility>

#include "FxDataService.h"
#include "framework/exceptions.h"

namespace sylvor {

using FxDataServices::Values;

// The database key of the base of settings and symbols: the only one this library opens.
constexpr const char* kDatabaseKey = "GBASES";

// Opens a connection to "GBASES" for its lifetime. Without a "GBASES" value
// nothing is opened and nothing is shown; a failed open has shown its error
// (a base held by another program says so) and is Failed().
class Session {
 public:
  Session();
  ~Session();
  Session(const Session&) = delete;
  Session& operator=(const Session&) = delete;

  bool IsOpen() const { return m_open; }
  // The base is named but could not be opened.
  bool Failed() const { return m_failed; }
  // IsOpen() for a step that stores: a base that could not be opened is a
  // store that failed (kvx::NoteStoreFailure, naming the file), so the
  // command fails as for a write that failed, not only shows a box.
  bool OpenToStore() const;
  FxDataServices::FxDataService& Service() { return m_service; }

  // Calls row(recordset) for every row of a reading statement; false when the
  // statement did not open (its error has been shown).
  template <class F>
  bool ForEachRow(const char* sql, const Values& values, F&& row) {
    ADODB::Recordset rs;
    if (!m_open || !m_service.OpenRecordset(sql, &rs, values)) return false;
    if (rs.RecordCount() != 0) {
      for (rs.MoveFirst(); !rs.IsEOF(); rs.MoveNext()) row(static_cast<const ADODB::Recordset&>(rs));
    }
    rs.Close();
    return true;
  }

 private:
  FxDataServices::FxDataService m_service;
  CString m_connection;
  bool m_open = false;
  bool m_failed = false;
};

// Field readers: a null number reads as 0, a null text as empty.
inline int IntField(const ADODB::Recordset& rs, const char* name) { return rs.GetField(name).ToInt32(); }
inline double DoubleField(const ADODB::Recordset& rs, const char* name) { return rs.GetField(name).ToDouble(); }
inline CString TextField(const ADODB::Recordset& rs, const char* name) { return rs.GetField(name).ToString(); }

// A number as the base keeps it: rounded to six decimals.
double SixDecimals(double value);

// Runs an export's body: a provider error met while reading a result is shown,
// any other exception goes to the framework's guard, and the export then
// answers `neutral`.
template <class R, class F>
R Guard(R neutral, F&& body) {
  R result = neutral;
  kvx::GuardedCall([&] {
    try {
      result = body();
    } catch (const _com_error& e) {
      FxDataServices::ShowProviderError(e);
    }
  });
  return result;
}

template <class F>
void Guard(F&& body) {
  Guard(0, [&] {
    body();
    return 0;
  });
}

}  // namespace sylvor
