/*
 * Opens and closes each operation's own connection, takes the next free key from a max-plus-one
 * query, rolls back a transaction left open, checks an object and its size before writing, and
 * runs prepared statements all-or-nothing.
 */
#include "operation.h"

#include "references.h"
#include "traits/FxApplicationProperties.h"

namespace FxDataServices {

CString ConnectionStringOf(const CString& dbKey) {
  std::unique_ptr<FxApplicationProperties> properties(new FxApplicationProperties);
  return properties->GetConnectionString(dbKey);
}

Operation::Operation(const CString& dbKey, bool quiet) {
  CString connection = ConnectionStringOf(dbKey);
  // A quiet operation without a connection string never tries to connect, so no failure is shown
  // and m_open stays false.
  if (quiet && connection.IsEmpty()) return;
  m_open = m_service.Connect(connection, "", "");
}

Operation::~Operation() {
  if (m_open) m_service.Disconnect();
}

int NextKey(FxDataService& service, const char* sql, const Values& values, int largest) {
  long long key = 0;
  bool opened = ForEachRow(service, sql, values, [&](const ADODB::Recordset& rs) {
    // max(...)+1 over an empty table is NULL, read here as 1.
    key = rs.GetField(0).IsNull() ? 1 : rs.GetField(0).ToInt64();
  });
  if (!opened) return 0;
  if (key == 0) key = 1;  // no row at all
  if (key > largest) {
    RefuseStore(service, kvx::Format("Новая запись не добавлена: её номер превысил бы %d, наибольший номер, который "
                                     "она может получить.",
                                     largest));
    return 0;
  }
  // Example: a max of 41 answers 42; a negative result answers 0.
  return key > 0 ? static_cast<int>(key) : 0;
}

Transaction::~Transaction() {
  if (m_joined || !m_service.InTransaction()) return;
  try {
    // The exception must not leave the destructor: during unwinding it would end the program.
    m_service.RollbackTrans();
  } catch (const _com_error&) {
    // The engine ended the transaction with the failure.
  }
}

bool OwnerExists(FxDataService& service, DWORD object, DWORD size, const char* unwritten) {
  auto missing = [&](const std::string& what) { return Missing(service, what + " не найден", unwritten); };
  bool found = false;
  auto seen = [&](const ADODB::Recordset&) { found = true; };
  if (!ForEachRow(service, "SELECT a0 FROM a210 WHERE a0 = ?", {static_cast<int>(object)}, seen)) return false;
  if (!found) return missing(kvx::Format("Объект %u", object));
  if (size == 0) return true;
  found = false;
  // The size is looked up together with its object, so a size that belongs to another object
  // counts as missing.
  if (!ForEachRow(service, "SELECT s0 FROM a192 WHERE s0 = ? AND a0 = ?",
                  {static_cast<int>(size), static_cast<int>(object)}, seen)) {
    return false;
  }
  return found || missing(kvx::Format("Подтип %u объекта %u", size, object));
}

bool RunInTransaction(FxDataService& service, const std::vector<Statement>& statements) {
  return InOneTransaction(service, [&](FxDataService& s) {
    for (const Statement& statement : statements) {
      if (!s.ExecuteCommand(statement.sql, statement.values)) return false;
    }
    return true;
  });
}

}  // namespace FxDataServices
