#include "FxDataService.h"

#include <new>

#include "framework/msgbox.h"

namespace FxDataServices {

CString WriteErrorText(const _com_error& error) {
  CString text;
  text.Format("Ошибка записи: %d - %s, Источник: %s, Справка: %s. ", static_cast<int>(error.WCode()),
              error.Description().GetString(), error.Source().GetString(), error.HelpFile().GetString());
  return text;
}

FxDataService::~FxDataService() = default;

bool FxDataService::Connect(CString connectionString, CString user, CString password) {
  m_inTransaction = false;
  try {
    m_connection = std::make_unique<ADODB::Connection>();
  } catch (const std::bad_alloc&) {
    MessageBox(nullptr, "Ошибка инициализации драйвера БД.", "Ошибка", MB_OK | MB_ICONERROR);
    return false;
  }
  return Shown([&] { m_connection->Open(connectionString, user, password, ADODB::adConnectUnspecified); });
}

bool FxDataService::Disconnect() {
  m_inTransaction = false;
  if (!IsConnected()) return true;
  return Shown([&] { m_connection->Close(); });
}

bool FxDataService::IsConnected() const { return m_connection && m_connection->State() != ADODB::adStateClosed; }

void FxDataService::BeginTrans() {
  if (!m_connection) throw _com_error(ADODB::AdoResult(ADODB::adErrObjectClosed), "Соединение не открыто.", "ADODB.Connection");
  m_connection->BeginTrans();
  m_inTransaction = true;
}

void FxDataService::CommitTrans() {
  if (!m_connection) throw _com_error(ADODB::AdoResult(ADODB::adErrObjectClosed), "Соединение не открыто.", "ADODB.Connection");
  m_connection->CommitTrans();
  m_inTransaction = false;
}

void FxDataService::RollbackTrans() {
  m_inTransaction = false;
  if (!IsConnected()) return;
  m_connection->RollbackTrans();
}

bool FxDataService::OpenRecordset(CString sql, ADODB::Recordset* recordset, const Values& values) {
  if (recordset == nullptr || !m_connection || sql.IsEmpty()) return false;
  return Shown([&] {
    if (recordset->State() != ADODB::adStateClosed) recordset->Close();
    recordset->Open(BoundCommand(*m_connection, sql, values));
  });
}

bool FxDataService::ExecuteCommand(CString sql, const Values& values) {
  if (!m_connection) return false;
  try {
    BoundCommand(*m_connection, sql, values).Execute();
    return true;
  } catch (const _com_error& e) {
    AfxMessageBox(WriteErrorText(e), MB_OK | MB_ICONERROR);
    return false;
  }
}

bool FxDataService::ExecuteSql(CString sql, const Values& values) {
  if (!m_connection) return false;
  return Shown([&] { BoundCommand(*m_connection, sql, values).Execute(); });
}

bool FxDataService::RunOwnTransaction(const CString& sql, const Values& values) {
  bool begun = false;
  bool done = Shown([&] {
    m_connection->BeginTrans();
    begun = true;
    BoundCommand(*m_connection, sql, values).Execute();
    m_connection->CommitTrans();
    begun = false;
  });
  if (begun) {
    try {
      m_connection->RollbackTrans();
    } catch (const _com_error&) {
      // The engine ended the transaction with the failure.
    }
  }
  return done;
}

bool FxDataService::Insert(CString values, CString columns, CString table, const Values& bound) {
  if (values.IsEmpty() || table.IsEmpty() || !m_connection) return false;
  return RunOwnTransaction("INSERT INTO " + table + " (" + columns + ") VALUES (" + values + ")", bound);
}

bool FxDataService::Delete(CString condition, CString table, const Values& bound) {
  if (condition.IsEmpty() || table.IsEmpty() || !m_connection) return false;
  return RunOwnTransaction("DELETE FROM " + table + " WHERE " + condition, bound);
}

bool FxDataService::Update(CString column, CString value, CString condition, CString table, const Values& bound) {
  if (condition.IsEmpty() || table.IsEmpty() || !m_connection) return false;
  return RunOwnTransaction("UPDATE " + table + " SET " + column + " = " + value + " WHERE " + condition, bound);
}

}  // namespace FxDataServices
