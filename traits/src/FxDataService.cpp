/*
 * Holds one provider connection and a flag for a transaction the caller began. Each call shows a
 * provider error through Shown and answers false for it. Statements need OpenConnection first;
 * without a connection they answer false. ExecuteSql opens its own transaction unless BeginTrans
 * has one open, which CommitTrans or RollbackTrans then ends. Opening again replaces the
 * connection and clears the flag.
 */
#include "FxDataService.h"

#include "framework/msgbox.h"

namespace FxDataServices {

CString DeleteRowsText(const CString& condition, const CString& table) {
  // The condition may hold "?" marks, which DeleteRows binds to its values.
  return CString("DELETE FROM ") + table + " WHERE " + condition;
}

FxDataService::~FxDataService() = default;

bool FxDataService::OpenConnection(CString connectionString, CString user, CString password, bool toStore) {
  m_connection = std::make_unique<ADODB::Connection>();
  m_inTransaction = false;
  if (toStore) m_connection->SetMode(ADODB::adModeReadWrite);
  // Success needs both no provider error and the connection actually in the open state.
  return Shown([&] { m_connection->Open(connectionString, user, password, ADODB::adConnectUnspecified); }) &&
         m_connection->State() == ADODB::adStateOpen;
}

bool FxDataService::CloseConnection() {
  if (!m_connection || m_connection->State() != ADODB::adStateOpen) return true;
  m_inTransaction = false;
  return Shown([&] { m_connection->Close(); });  // a transaction still open is rolled back
}

bool FxDataService::OpenRecordset(CString sql, ADODB::Recordset* recordset, const Values& values) {
  if (recordset == nullptr || !m_connection || sql.IsEmpty()) return false;
  return Shown([&] {
    // A recordset still open from an earlier query is closed first, so one object can be reused.
    if (recordset->State() == ADODB::adStateOpen) recordset->Close();
    recordset->Open(BoundCommand(*m_connection, sql, values));
  });
}

bool FxDataService::ExecuteSql(CString sql, const Values& values) {
  if (!m_connection) return false;
  // Inside the caller's transaction the statement joins it, and a failure is left for the caller
  // to roll back. Outside one, the statement gets its own transaction, rolled back here on
  // failure.
  bool ownTransaction = !m_inTransaction;
  bool done = Shown([&] {
    if (ownTransaction) m_connection->BeginTrans();
    BoundCommand(*m_connection, sql, values).Execute();
    if (ownTransaction) m_connection->CommitTrans();
  });
  if (!done && ownTransaction) RollbackTrans();
  return done;
}

bool FxDataService::DeleteRows(CString condition, CString table, const Values& values) {
  if (condition.IsEmpty() || table.IsEmpty() || !m_connection) return false;
  return ExecuteSql(DeleteRowsText(condition, table), values);
}

bool FxDataService::BeginTrans() {
  // The flag becomes true only when the begin succeeded.
  m_inTransaction = m_connection && Shown([&] { m_connection->BeginTrans(); });
  return m_inTransaction;
}

bool FxDataService::CommitTrans() {
  // A failed commit keeps the flag set, so the caller can still roll back.
  if (!m_connection || !Shown([&] { m_connection->CommitTrans(); })) return false;
  m_inTransaction = false;
  return true;
}

void FxDataService::RollbackTrans() {
  m_inTransaction = false;
  if (!m_connection || m_connection->State() != ADODB::adStateOpen) return;
  try {
    m_connection->RollbackTrans();
  } catch (const _com_error&) {
    // Nothing to roll back: nothing was begun, or the engine ended it with the failure.
  }
}

}  // namespace FxDataServices
