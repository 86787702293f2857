// What every export shares: the connection of one step to the base of
// settings and symbols, the walk over a result, and the guard at the boundary.
#pragma once

#include <string>
#include <utility>

#include "FxDataService.h"
#include "framework/exceptions.h"
#include "rows/base.h"
#include "traits/sylvor.h"

namespace sylvor {

using FxDataServices::Values;

// The database key of the base of settings and symbols: the only one this library opens.
constexpr const char* kDatabaseKey = "GBASES";

// What a session is for: reading, or one store.
enum class Purpose { kRead, kStore };

// Opens a connection to "GBASES" for its lifetime. Without a "GBASES" value
// nothing is opened and nothing is shown; a failed open has shown its error
// (a base held by another program says so) and is Failed(). A session that
// stores opens its connection to store: every failure on it, its open and
// the reads on the way included, is a failed store of the run
// (ADODB::Connection::SetMode), so the command fails, not only shows a box.
class Session {
 public:
  explicit Session(Purpose purpose = Purpose::kRead);
  ~Session();
  Session(const Session&) = delete;
  Session& operator=(const Session&) = delete;

  bool IsOpen() const { return m_open; }
  // The base is named but could not be opened.
  bool Failed() const { return m_failed; }
  // The base's file, for messages.
  std::string File() const;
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

// The session as the rows code shared with the catalog reaches it
// (rows/lasting_keys.h, rows/shown_words.h): its reads and statements, in
// the transaction of the store, and its refusals (RefuseStore).
class SessionRows : public kvx::rows::Base {
 public:
  explicit SessionRows(Session& db) : m_db(db) {}
  bool Read(const char* sql, const Values& values,
            const std::function<void(const ADODB::Recordset&)>& row) override {
    return m_db.ForEachRow(sql, values, row);
  }
  bool Write(const char* sql, const Values& values) override { return m_db.Service().ExecuteSql(sql, values); }
  std::string File() override { return m_db.File(); }
  bool Refuse(const std::string& text) override;
  // Whether a store was refused here: a row it acts on is not as the dialog
  // read it (or a key could not be given).
  bool Refused() const { return m_refused; }
  // What a store of a dialog's defaults answers (ShownStore): stored, or
  // refused here, or not stored for another reason.
  int Answer(bool stored) const { return stored ? kShownStored : m_refused ? kShownChanged : kShownNotStored; }

 private:
  Session& m_db;
  bool m_refused = false;
};

// The file of the base of settings and symbols, for messages ("GBASES"'s
// Data Source; the connection string itself when it names none).
std::string BaseFile(const CString& connection);

// A store the library refuses before it writes (a row it names is gone,
// values no field could hold): `text` is told with the error icon, and the
// store is a failed store of the run (kvx::NoteToldStoreFailure, naming
// the base), as one the base refused is, told.
void RefuseStore(const std::string& text);

// Runs `body` (answering what was stored, 0 or false for nothing) in one
// transaction of the open session, rolled back when it answers so. A store's
// session begins it holding the base's write lock: what the body reads (the
// next key, the rows it stands on) stays as read until it commits, so two
// runs adding at once take their keys in turn.
template <class F>
auto InOneTransaction(Session& db, F&& body) -> decltype(body()) {
  using Result = decltype(body());
  if (!db.IsOpen() || !db.Service().BeginTrans()) return Result{};
  const Result result = body();
  if (result && db.Service().CommitTrans()) return result;
  db.Service().RollbackTrans();
  return Result{};
}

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
