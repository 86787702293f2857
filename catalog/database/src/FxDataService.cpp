/*
 * Implements the data service and the shared state of one export call. Four file-scope values
 * track it: the depth of nested ExportCall spans, how many of them store, whether a held database
 * has stopped the call, and whether an UndoScope is running. Each statement goes through Run or
 * Transact. These send a _com_error to ReportProviderError, which sets the stop flag on
 * DB_E_TABLEINUSE. From then on Connect, Run and Transact fail at once until the outermost
 * ExportCall ends. UndoScope clears the flag while undo statements run and restores it afterwards.
 */
#include "FxDataService.h"

#include <new>

#include "framework/msgbox.h"

namespace FxDataServices {

namespace {

// Only the outermost span (depth 0 to 1, and back to 0) resets the stop flag, so nested calls
// share one stop.
int g_callDepth = 0;
// Above zero, every Connect opens read-write, even from a reading span nested inside a storing
// one.
int g_storingDepth = 0;
bool g_stoppedByLock = false;
// While set, ReportProviderError shows nothing and does not set the stop flag.
bool g_undoing = false;

// Runs a call of the data layer: false at once when the export call has met
// a held database, and false with its error shown when it fails.
template <class F>
bool Run(F&& call, bool write = false) {
  // A stopped call skips the step without a box; the caller sees only false.
  if (g_stoppedByLock) return false;
  try {
    call();
    return true;
  } catch (const _com_error& e) {
    ReportProviderError(e, write);
    return false;
  }
}

// The error Transact throws once the call is stopped, so BeginTrans and CommitTrans callers get a
// throw rather than running the step.
_com_error Stopped() {
  return _com_error(DB_E_TABLEINUSE, "База данных используется другой программой.", "ADODB.Connection");
}

}  // namespace

CString WriteErrorText(const _com_error& error) {
  CString text;
  text.Format("Ошибка записи: %d - %s, Источник: %s, Справка: %s. ", static_cast<int>(error.WCode()),
              error.Description().GetString(), error.Source().GetString(), error.HelpFile().GetString());
  return text;
}

ExportCall::ExportCall(CallKind kind) : m_kind(kind) {
  if (g_callDepth++ == 0) g_stoppedByLock = false;
  if (m_kind == CallKind::kStores) ++g_storingDepth;
}

ExportCall::~ExportCall() {
  if (m_kind == CallKind::kStores) --g_storingDepth;
  if (--g_callDepth == 0) g_stoppedByLock = false;
}

bool StoppedByLock() { return g_stoppedByLock; }

bool InStoringCall() { return g_storingDepth > 0; }

// Saves and clears the flag so the undo statements pass Run. The destructor ORs the saved value
// back, so a call stopped before the undo stays stopped after it.
UndoScope::UndoScope() : m_stopped(g_stoppedByLock) {
  g_stoppedByLock = false;
  g_undoing = true;
}

UndoScope::~UndoScope() {
  g_undoing = false;
  g_stoppedByLock = g_stoppedByLock || m_stopped;
}

void ReportProviderError(const _com_error& error, bool write) {
  if (g_undoing) return;
  // Only the first refusal of a call shows a box; later ones return here silently.
  if (error.Error() == DB_E_TABLEINUSE) {
    // Every later step would wait and fail the same way: the call ends here.
    if (g_stoppedByLock) return;
    g_stoppedByLock = true;
    ShowProviderError(error);
    return;
  }
  if (write) {
    AfxMessageBox(WriteErrorText(error), MB_OK | MB_ICONERROR);
  } else {
    ShowProviderError(error);
  }
}

FxDataService::~FxDataService() = default;

// State is reset and the string kept before the stop check, so a stopped call leaves the service
// unconnected while Source() still names the file.
bool FxDataService::Connect(CString connectionString, CString user, CString password) {
  m_inTransaction = false;
  m_connection.reset();
  m_connectionString = connectionString;
  if (g_stoppedByLock) return false;
  try {
    m_connection = std::make_unique<ADODB::Connection>();
  } catch (const std::bad_alloc&) {
    MessageBox(nullptr, "Ошибка инициализации драйвера БД.", "Ошибка", MB_OK | MB_ICONERROR);
    return false;
  }
  // The mode must be set before Open to take effect on this connection.
  if (InStoringCall()) m_connection->SetMode(ADODB::adModeReadWrite);
  return Run([&] { m_connection->Open(connectionString, user, password, ADODB::adConnectUnspecified); });
}

bool FxDataService::Disconnect() {
  m_inTransaction = false;
  if (!IsConnected()) return true;
  try {
    m_connection->Close();
    return true;
  } catch (const _com_error& e) {
    ReportProviderError(e);
    return false;
  }
}

// "...;Data Source=<path>;..." or "...;Data Source=\"<path>\";..." with a
// quote inside a quoted path doubled.
CString FxDataService::Source() const {
  const std::string text = m_connectionString.str();
  const std::string key = "Data Source=";
  size_t at = text.find(key);
  if (at == std::string::npos) return CString();
  at += key.size();
  std::string path;
  // Quoted form: for `Data Source="a""b.db";` the doubled quote adds one '"' and skips its twin,
  // and the lone quote before ';' ends the loop, giving a"b.db. Unquoted form: the text up to the
  // next ';' or the end.
  if (at < text.size() && text[at] == '"') {
    for (size_t i = at + 1; i < text.size(); ++i) {
      if (text[i] == '"' && (i + 1 >= text.size() || text[i + 1] != '"')) break;
      path += text[i];
      if (text[i] == '"') ++i;
    }
  } else {
    path = text.substr(at, text.find(';', at) == std::string::npos ? std::string::npos : text.find(';', at) - at);
  }
  return CString(path.c_str());
}

bool FxDataService::IsConnected() const { return m_connection && m_connection->State() != ADODB::adStateClosed; }

void FxDataService::Transact(const std::function<void(ADODB::Connection&)>& step, bool inTransaction) {
  // m_inTransaction changes only after the step succeeds, so a failed BeginTrans leaves it as it
  // was.
  if (!m_connection) throw _com_error(ADODB::AdoResult(ADODB::adErrObjectClosed), "Соединение не открыто.", "ADODB.Connection");
  if (g_stoppedByLock) throw Stopped();
  try {
    step(*m_connection);
  } catch (const _com_error& e) {
    // Only lock refusals are shown here; other errors reach the caller unshown.
    if (e.Error() == DB_E_TABLEINUSE) ReportProviderError(e);
    throw;
  }
  m_inTransaction = inTransaction;
}

void FxDataService::BeginTrans() {
  Transact([](ADODB::Connection& c) { c.BeginTrans(); }, true);
}

void FxDataService::CommitTrans() {
  Transact([](ADODB::Connection& c) { c.CommitTrans(); }, false);
}

void FxDataService::RollbackTrans() {
  // The flag is cleared first, so it is false even when there is no open connection to roll back.
  m_inTransaction = false;
  if (!IsConnected()) return;
  m_connection->RollbackTrans();
}

bool FxDataService::OpenRecordset(CString sql, ADODB::Recordset* recordset, const Values& values) {
  if (recordset == nullptr || !m_connection || sql.IsEmpty()) return false;
  return Run([&] {
    // Closing first lets one Recordset be reopened for each query.
    if (recordset->State() != ADODB::adStateClosed) recordset->Close();
    recordset->Open(BoundCommand(*m_connection, sql, values));
  });
}

bool FxDataService::OpenForwardOnly(CString sql, ADODB::Recordset* recordset, const Values& values) {
  if (recordset == nullptr || !m_connection || sql.IsEmpty()) return false;
  return Run([&] {
    if (recordset->State() != ADODB::adStateClosed) recordset->Close();
    recordset->OpenForwardOnly(BoundCommand(*m_connection, sql, values));
  });
}

bool FxDataService::OpenEvaluation(CString sql, const CString& table, ADODB::Recordset* recordset,
                                   const Values& values) {
  if (recordset == nullptr || !m_connection || sql.IsEmpty() || table.IsEmpty()) return false;
  return Run([&] {
    if (recordset->State() != ADODB::adStateClosed) recordset->Close();
    ADODB::Command command = BoundCommand(*m_connection, sql, values);
    command.SetEvaluationTable(table);
    recordset->Open(command);
  });
}

bool FxDataService::ExecuteCommand(CString sql, const Values& values) {
  if (!m_connection) return false;
  // Differs from ExecuteSql only in the write flag, which selects the write-error text.
  return Run([&] { BoundCommand(*m_connection, sql, values).Execute(); }, true);
}

bool FxDataService::ExecuteSql(CString sql, const Values& values) {
  if (!m_connection) return false;
  return Run([&] { BoundCommand(*m_connection, sql, values).Execute(); });
}

bool FxDataService::RunOwnTransaction(const CString& sql, const Values& values) {
  bool begun = false;
  // `begun` stays true only when BeginTrans succeeded and CommitTrans did not run or failed, which
  // is exactly when a rollback is due. This member does not check m_connection; each of its
  // callers does.
  bool done = Run([&] {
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
  CString list = columns;
  list.Trim();
  // No columns named: the values go to every column in the table's order.
  CString into = list.IsEmpty() ? CString() : " (" + columns + ")";
  return RunOwnTransaction("INSERT INTO " + table + into + " VALUES (" + values + ")", bound);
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
