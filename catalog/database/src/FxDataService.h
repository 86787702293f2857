// The data service of one catalog operation: it owns one connection and runs
// the operation's statements. Statement texts are fixed; every value goes in
// as a bound parameter ("?", in order), so a name, a search text or any other
// value can never change what a statement does.
//
// What the user sees of a failure: a failed open, read or statement shows the
// provider's description in the framework's box with the error icon; a failed
// prepared command shows "Ошибка записи: ..."; the member answers false. Only
// the transaction calls let a _com_error reach their caller.
//
// A database that another program holds (DB_E_TABLEINUSE) ends the export
// call: its first refusal is shown, and every later statement of the same
// call fails at once without a box of its own (ExportCall).
#pragma once

#include <functional>
#include <memory>
#include <vector>

#include "data/ado.h"
#include "framework/cstring.h"
#include "traits/BoundStatements.h"

namespace FxDataServices {

// A statement text and the values bound to its "?" in order.
struct Statement {
  CString sql;
  Values values;
};

// "Ошибка записи: <code> - <description>, Источник: <source>, Справка: <help file>. "
CString WriteErrorText(const _com_error& error);

// What an export call does: reads, or makes a store.
enum class CallKind { kReads, kStores };

// The span of one export call. The outermost one starts with no database
// held; once a statement of the call met a database held by another
// program, StoppedByLock() answers true until the call ends. Every
// connection a call that stores opens (inside it, however deep) is opened to
// store (ADODB::adModeReadWrite): the data layer then notes every failure on
// it, its open and the reads on the way included, as a failed store of the
// run, whatever the call shows or answers.
class ExportCall {
 public:
  explicit ExportCall(CallKind kind = CallKind::kReads);
  ~ExportCall();
  ExportCall(const ExportCall&) = delete;
  ExportCall& operator=(const ExportCall&) = delete;

 private:
  CallKind m_kind;
};
bool StoppedByLock();
bool InStoringCall();

// Shows a provider error, the lock that stops the call only once; `write`
// shows other errors in the write-error text.
void ReportProviderError(const _com_error& error, bool write = false);

// While it lives, a call takes back what one of its steps already committed
// in another file after a later step failed: its statements run even after
// the call met a held database, and their own failures show nothing (the
// failure that led here has been told).
class UndoScope {
 public:
  UndoScope();
  ~UndoScope();
  UndoScope(const UndoScope&) = delete;
  UndoScope& operator=(const UndoScope&) = delete;

 private:
  bool m_stopped;
};

class FxDataService {
 public:
  FxDataService() = default;
  virtual ~FxDataService();
  FxDataService(const FxDataService&) = delete;
  FxDataService& operator=(const FxDataService&) = delete;

  // A new connection (the one held before is released) opened on the string;
  // user and password are empty in every call of the library.
  bool Connect(CString connectionString, CString user, CString password);
  // Closes; a transaction still open is rolled back. True when nothing failed.
  bool Disconnect();
  bool IsConnected() const;
  // The file of the connection string the service was last connected with
  // (its "Data Source"), for messages; empty before a connection.
  CString Source() const;

  // One transaction of the connection; a failure throws _com_error.
  void BeginTrans();
  void CommitTrans();
  void RollbackTrans();
  bool InTransaction() const { return m_inTransaction; }

  // A static read-only record set on a reading statement; false, showing
  // nothing, for a missing record set or connection or an empty text.
  bool OpenRecordset(CString sql, ADODB::Recordset* recordset, const Values& values = {});
  // The same as a forward-only record set: the rows are read as it moves on.
  bool OpenForwardOnly(CString sql, ADODB::Recordset* recordset, const Values& values = {});
  // The same for a statement built from texts of database rows (offset
  // expressions, column names): it runs in the data layer's evaluation mode
  // and may read `table` and nothing else; a refusal is shown as any error.
  bool OpenEvaluation(CString sql, const CString& table, ADODB::Recordset* recordset, const Values& values = {});
  // A prepared command: its failure shows the write-error text.
  bool ExecuteCommand(CString sql, const Values& values = {});
  // A plain statement: its failure shows the provider's description.
  bool ExecuteSql(CString sql, const Values& values = {});
  // "INSERT INTO <table> (<columns>) VALUES (<values>)" (without the column
  // list when no column is named: every column in order), "DELETE FROM <table>
  // WHERE <condition>", "UPDATE <table> SET <column> = <value> WHERE
  // <condition>", each in a transaction of its own that a failure rolls back.
  // The pieces are fixed texts with "?" for the bound values. False without a
  // statement when a tested piece is empty.
  bool Insert(CString values, CString columns, CString table, const Values& bound = {});
  bool Delete(CString condition, CString table, const Values& bound = {});
  bool Update(CString column, CString value, CString condition, CString table, const Values& bound = {});

 private:
  bool RunOwnTransaction(const CString& sql, const Values& values);
  // Begins or commits on the connection; a held database is shown once.
  void Transact(const std::function<void(ADODB::Connection&)>& step, bool inTransaction);

  std::unique_ptr<ADODB::Connection> m_connection;
  CString m_connectionString;
  bool m_inTransaction = false;
};

}  // namespace FxDataServices
