// The frame every catalog operation follows: the connection string of its
// database key, one connection of its own, its statements, and the connection
// closed before it returns; plus the walk over a result and the transaction
// that a failure rolls back.
#pragma once

#include <utility>

#include "FxDataService.h"
#include "framework/exceptions.h"

namespace FxDataServices {

// The connection string of a database key: "Provider=...;Data Source=<path>;",
// empty when the key is empty or names no registry value.
CString ConnectionStringOf(const CString& dbKey);

class Operation {
 public:
  // Connects to the database of the key. Without a connection string a quiet
  // operation tries nothing and shows nothing; another one tries, and the
  // failed open shows its message.
  explicit Operation(const CString& dbKey, bool quiet = false);
  ~Operation();
  Operation(const Operation&) = delete;
  Operation& operator=(const Operation&) = delete;

  bool IsOpen() const { return m_open; }
  FxDataService& Service() { return m_service; }

 private:
  FxDataService m_service;
  bool m_open = false;
};

// Calls row(recordset) for every row of a reading statement; false when the
// statement did not open (its error has been shown). A _com_error raised while
// the rows are read goes to the caller.
template <class F>
bool ForEachRow(FxDataService& service, const char* sql, const Values& values, F&& row) {
  ADODB::Recordset rs;
  if (!service.OpenRecordset(sql, &rs, values)) return false;
  if (rs.RecordCount() != 0) {
    for (rs.MoveFirst(); !rs.IsEOF(); rs.MoveNext()) row(static_cast<const ADODB::Recordset&>(rs));
  }
  rs.Close();
  return true;
}

// Field readers: a null number reads as 0, a null text as empty.
inline int IntField(const ADODB::Recordset& rs, const char* name) { return rs.GetField(name).ToInt32(); }
inline WORD WordField(const ADODB::Recordset& rs, const char* name) {
  return static_cast<WORD>(rs.GetField(name).ToInt64() & 0xFFFF);
}
inline CString TextField(const ADODB::Recordset& rs, const char* name) { return rs.GetField(name).ToString(); }

// A transaction on an open service that is rolled back unless committed.
class Transaction {
 public:
  explicit Transaction(FxDataService& service) : m_service(service) { m_service.BeginTrans(); }
  ~Transaction();
  Transaction(const Transaction&) = delete;
  Transaction& operator=(const Transaction&) = delete;
  void Commit() { m_service.CommitTrans(); }

 private:
  FxDataService& m_service;
};

// Runs a part of an operation that a database error raised while reading or
// writing ends quietly: what was done so far stays.
template <class F>
void Quietly(F&& body) {
  try {
    body();
  } catch (const _com_error&) {
  }
}

// Runs a part of an operation whose class-library exceptions report themselves
// and are deleted.
template <class F>
void Reported(F&& body) {
  try {
    body();
  } catch (CException* e) {
    e->ReportError();
    e->Delete();
  }
}

// The frame of an own-connection writer: connects to the key's database and
// answers writer(service), or `failed` when it could not connect.
template <class R, class F>
R OnOwnConnection(const CString& dbKey, R failed, F&& writer) {
  R result = failed;
  Reported([&] {
    Operation op(dbKey);
    if (op.IsOpen()) result = writer(op.Service());
  });
  return result;
}

// Prepared commands run in one transaction on an open service: true when all
// ran and were committed; otherwise nothing of them stays.
struct Statement {
  CString sql;
  Values values;
};
bool RunInTransaction(FxDataService& service, const std::vector<Statement>& statements);

}  // namespace FxDataServices
