// The connection wrapper through which every export reaches the base of
// settings and symbols. Statement texts are fixed; every value goes in as a
// bound parameter ("?", in order). A provider error is shown to the user with
// its description and the error icon, and the operation answers false.
#pragma once

#include <memory>
#include <vector>

#include "data/ado.h"
#include "framework/cstring.h"
#include "traits/BoundStatements.h"

namespace FxDataServices {

class FxDataService {
 public:
  FxDataService() = default;
  virtual ~FxDataService();
  FxDataService(const FxDataService&) = delete;
  FxDataService& operator=(const FxDataService&) = delete;

  // A new connection (replacing one held before), opened on the string; one
  // opened to store has every failure on it noted as a failed store by the
  // data layer (ADODB::Connection::SetMode).
  bool OpenConnection(CString connectionString, CString user, CString password, bool toStore = false);
  bool CloseConnection();
  // Opens the record set on a reading statement; false, doing nothing, for a
  // missing record set or connection or an empty text.
  bool OpenRecordset(CString sql, ADODB::Recordset* recordset, const Values& values = {});
  // One statement, committed on its own; inside a transaction begun with
  // BeginTrans it becomes part of that transaction instead.
  bool ExecuteSql(CString sql, const Values& values = {});
  // "DELETE FROM <table> WHERE <condition>", run like ExecuteSql; false for an
  // empty table or condition.
  bool DeleteRows(CString condition, CString table, const Values& values = {});

  // One transaction across several statements.
  bool BeginTrans();
  bool CommitTrans();
  void RollbackTrans();

 private:
  std::unique_ptr<ADODB::Connection> m_connection;
  bool m_inTransaction = false;
};

// The statement DeleteRows sends.
CString DeleteRowsText(const CString& condition, const CString& table);

}  // namespace FxDataServices
