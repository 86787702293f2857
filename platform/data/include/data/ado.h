// The database layer: connections, static read-only record sets and commands
// with parameters over SQLite files, in the shape of the data objects the
// modules were written against. Errors are thrown as `_com_error` values with a
// fixed code per kind of failure (docs/data.md lists them).
//
// The SQL dialect is the one the modules' statements are written in:
// bracketed names, len(), and text comparisons (columns declared COLLATE NOCASE)
// and LIKE that ignore the case of Latin and Cyrillic letters alike.
//
// Every statement runs under a step budget, so none runs for ever; statements
// built from texts that come from database rows (offset expressions, column
// names) run in the evaluation mode, which lets them read one named table and
// nothing else (docs/data.md).
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "framework/cstring.h"
#include "framework/types.h"

typedef int32_t HRESULT;
typedef uint16_t VARTYPE;

// Result codes. The values follow the data-access conventions the modules
// know; docs/data.md maps every SQLite failure onto them.
#define KVX_HR(x) static_cast<HRESULT>(static_cast<uint32_t>(x))
#ifndef E_FAIL
#define E_FAIL KVX_HR(0x80004005u)
#endif
#ifndef E_OUTOFMEMORY
#define E_OUTOFMEMORY KVX_HR(0x8007000Eu)
#endif
#define DISP_E_TYPEMISMATCH KVX_HR(0x80020005u)
#define DISP_E_OVERFLOW KVX_HR(0x8002000Au)
#define DB_E_CANTCONVERTVALUE KVX_HR(0x80040E07u)
#define DB_SEC_E_PERMISSIONDENIED KVX_HR(0x80040E09u)
#define DB_E_NOCOMMAND KVX_HR(0x80040E0Cu)
#define DB_E_PARAMNOTOPTIONAL KVX_HR(0x80040E10u)
#define DB_E_ERRORSINCOMMAND KVX_HR(0x80040E14u)
#define DB_E_INTEGRITYVIOLATION KVX_HR(0x80040E2Fu)
#define DB_E_ABORTLIMITREACHED KVX_HR(0x80040E31u)
#define DB_E_TABLEINUSE KVX_HR(0x80040E40u)
#define DB_E_DATAOVERFLOW KVX_HR(0x80040E57u)
#define XACT_E_NOTRANSACTION KVX_HR(0x8004D00Eu)
#define XACT_E_XTIONEXISTS KVX_HR(0x8004D013u)

// The error object of the data layer, thrown by value.
class KVX_PLATFORM_API _com_error {
 public:
  _com_error(HRESULT code, CString description, CString source)
      : m_code(code), m_description(std::move(description)), m_source(std::move(source)) {}

  HRESULT Error() const { return m_code; }
  // The 16-bit code derived from the result: result - 0x80040200 for results in
  // [0x80040200, 0x80050000), otherwise 0.
  WORD WCode() const;
  CString Description() const { return m_description; }
  CString Source() const { return m_source; }
  CString HelpFile() const { return CString(); }

 private:
  HRESULT m_code;
  CString m_description;
  CString m_source;
};

enum VARENUM : VARTYPE {
  VT_EMPTY = 0,
  VT_NULL = 1,
  VT_I2 = 2,
  VT_I4 = 3,
  VT_R8 = 5,
  VT_BSTR = 8,
  VT_BOOL = 11,
  VT_UI2 = 18,
  VT_UI4 = 19,
};

// A value of a field or a parameter. Text is UTF-8.
// Conversions: null and empty read as 0, 0.0, false and an empty text; a text
// converts to a number only when it is one number as a whole ("C" locale); a
// double converts to an integer rounded half to even. A conversion that does
// not fit throws DISP_E_TYPEMISMATCH or DISP_E_OVERFLOW.
class KVX_PLATFORM_API _variant_t {
 public:
  _variant_t() = default;
  _variant_t(int16_t v) : m_vt(VT_I2), m_int(v) {}
  _variant_t(int32_t v) : m_vt(VT_I4), m_int(v) {}
  _variant_t(uint16_t v) : m_vt(VT_UI2), m_int(v) {}
  _variant_t(uint32_t v) : m_vt(VT_UI4), m_int(v) {}
  _variant_t(double v) : m_vt(VT_R8), m_double(v) {}
  _variant_t(bool v) : m_vt(VT_BOOL), m_int(v ? -1 : 0) {}
  _variant_t(const char* v) : m_vt(VT_BSTR), m_text(v ? v : "") {}
  _variant_t(const CString& v) : m_vt(VT_BSTR), m_text(v.str()) {}
  _variant_t(std::string v) : m_vt(VT_BSTR), m_text(std::move(v)) {}
  static _variant_t Null();

  VARTYPE vt() const { return m_vt; }
  bool IsNull() const { return m_vt == VT_NULL; }

  int16_t ToInt16() const;
  int32_t ToInt32() const;
  uint32_t ToUInt32() const;
  int64_t ToInt64() const;
  double ToDouble() const;
  bool ToBool() const;
  CString ToString() const;

  friend bool operator==(const _variant_t& a, const _variant_t& b) {
    return a.m_vt == b.m_vt && a.m_int == b.m_int && a.m_double == b.m_double && a.m_text == b.m_text;
  }

 private:
  VARTYPE m_vt = VT_EMPTY;
  int64_t m_int = 0;
  double m_double = 0.0;
  std::string m_text;
};

namespace ADODB {

enum ObjectStateEnum { adStateClosed = 0, adStateOpen = 1 };
enum ConnectOptionEnum { adConnectUnspecified = -1 };
// What a connection is opened for; a mode that writes opens it to store.
enum ConnectModeEnum { adModeUnknown = 0, adModeRead = 1, adModeWrite = 2, adModeReadWrite = 3 };
enum ParameterDirectionEnum { adParamInput = 1 };
enum DataTypeEnum {
  adEmpty = 0,
  adSmallInt = 2,
  adInteger = 3,
  adSingle = 4,
  adDouble = 5,
  adBSTR = 8,
  adBoolean = 11,
  adTinyInt = 16,
  adUnsignedTinyInt = 17,
  adUnsignedSmallInt = 18,
  adUnsignedInt = 19,
  adBigInt = 20,
  adUnsignedBigInt = 21,
  adChar = 129,
  adWChar = 130,
  adVarChar = 200,
  adLongVarChar = 201,
  adVarWChar = 202,
  adLongVarWChar = 203,
};
// Errors of the data objects themselves; their results are 0x800A0000 + value.
enum ErrorValueEnum {
  adErrInvalidArgument = 3001,
  adErrNoCurrentRecord = 3021,
  adErrFeatureNotAvailable = 3251,
  adErrItemNotFound = 3265,
  adErrObjectClosed = 3704,
  adErrObjectOpen = 3705,
  adErrProviderNotFound = 3706,
};
inline HRESULT AdoResult(ErrorValueEnum e) { return KVX_HR(0x800A0000u + static_cast<uint32_t>(e)); }

// The one provider name connection strings may name.
constexpr const char* kJetProvider = "Microsoft.Jet.OLEDB.4.0";

// How long a statement waits for another program's lock before it fails with
// DB_E_TABLEINUSE: long enough for another writer's commit, short enough that
// a database held by another program answers at once.
constexpr int kDefaultBusyTimeoutMs = 200;
// The steps (SQLite virtual-machine instructions) one statement may take
// before it is stopped with DB_E_ABORTLIMITREACHED: about a second of work,
// twenty times the heaviest statement over a catalog of 100,000 objects.
constexpr long long kStepBudget = 100000000;
// The budget of a statement in the evaluation mode, which reads one row.
constexpr long long kEvaluationStepBudget = 1000000;
// In the evaluation mode one step may still work on whole texts, so texts are
// kept short: no text or value longer than kEvaluationTextLimit bytes is read
// or made, and no statement text is longer than kEvaluationSqlLimit bytes.
constexpr int kEvaluationTextLimit = 4096;
constexpr int kEvaluationSqlLimit = 65536;
// A text read in place from a page of the file is not held to that limit, and
// a file's pages may be sixteen times larger than usual, so the steps alone do
// not bound the time of an evaluation: it is also stopped after this long.
constexpr int kEvaluationTimeLimitMs = 500;

// The connection string of the database file at `path`: the path in double
// quotes, a quote in it doubled, so that whatever the path holds (";Data
// Source=...") it names that one file.
KVX_PLATFORM_API CString FileConnectionString(const char* path);

struct ConnectionState;
struct Cursor;

// A connection to one existing database file.
class KVX_PLATFORM_API Connection {
 public:
  Connection();
  ~Connection();  // closes the connection; a pending transaction is rolled back
  Connection(const Connection&) = delete;
  Connection& operator=(const Connection&) = delete;

  // Opens "Provider=Microsoft.Jet.OLEDB.4.0;Data Source=<path>;". The file must
  // exist and be a database: nothing is ever created. User and password are
  // accepted and not used.
  void Open(const char* connectionString, const char* user = "", const char* password = "",
            long options = adConnectUnspecified);
  // Closes; a pending transaction is rolled back. Closing a closed connection throws.
  void Close();
  ObjectStateEnum State() const;

  // One level of transaction: BeginTrans returns 1; a nested begin, or a
  // commit or rollback without a transaction, throws.
  long BeginTrans();
  void CommitTrans();
  void RollbackTrans();

  // Runs one statement and returns the number of rows it changed.
  long Execute(const char* sql);
  // How long a statement waits for another connection's lock before it fails
  // with DB_E_TABLEINUSE (default kDefaultBusyTimeoutMs; 0 does not wait).
  void SetBusyTimeout(int milliseconds);
  // Set before Open. A connection opened to store (adModeWrite or
  // adModeReadWrite) makes one store: every failure on it, of its Open, of
  // any of its statements (the reads a store makes on its way too), of its
  // transactions, is a failed store of the process (kvx::NoteStoreFailure,
  // win/stores.h), whatever the caller then does with the error. Its
  // transactions begin as writing ones (BEGIN IMMEDIATE): they take the
  // file's write lock at once, waiting for another writer as any statement
  // does, so two runs storing at once wait in turn, where a transaction that
  // read first fails at its first write. On any other connection only a
  // failed writing statement or commit is a failed store.
  void SetMode(ConnectModeEnum mode);
  ConnectModeEnum GetMode() const;
  // How long a statement in the evaluation mode may run before it is stopped
  // with DB_E_ABORTLIMITREACHED (default kEvaluationTimeLimitMs); the time is
  // looked at every thousand steps.
  void SetEvaluationTimeLimit(int milliseconds);

 private:
  friend class Command;
  friend class Recordset;
  void OpenFile(const char* connectionString);
  std::shared_ptr<ConnectionState> m_state;
};

struct Parameter {
  CString name;
  DataTypeEnum type;
  long size;
  _variant_t value;
};

// One statement with input parameters. Named parameters (@name, :name, $name)
// bind by name without regard to case; "?" parameters bind in the order they
// were appended. Every parameter of the statement needs a value; an appended
// named parameter that the statement lacks is an error.
class KVX_PLATFORM_API Command {
 public:
  Command() = default;
  void SetActiveConnection(Connection& connection) { m_connection = connection.m_state; }
  void SetCommandText(const char* sql) { m_text = sql ? sql : ""; }
  // The value is converted to the parameter's type when the command runs; the
  // size is not checked.
  void AppendParameter(const char* name, DataTypeEnum type, ParameterDirectionEnum direction, long size,
                       const _variant_t& value);
  // Runs the command in the evaluation mode, reading only `table` (see
  // Recordset::OpenEvaluation); an empty name ends the mode.
  void SetEvaluationTable(const char* table) { m_evaluationTable = table ? table : ""; }

  // Runs the statement; returns the number of rows it changed.
  long Execute();

 private:
  friend class Recordset;
  std::shared_ptr<ConnectionState> m_connection;
  CString m_text;
  std::vector<Parameter> m_parameters;
  CString m_evaluationTable;
};

// A static, read-only record set: the whole result is read when it opens, so
// RecordCount is exact and no lock is held afterwards. Or a forward-only one
// (OpenForwardOnly), which holds only the current row.
class KVX_PLATFORM_API Recordset {
 public:
  Recordset();
  ~Recordset();
  Recordset(const Recordset&) = delete;
  Recordset& operator=(const Recordset&) = delete;
  // Opens on a reading statement; a statement that would write is refused.
  void Open(const char* sql, Connection& connection);
  void Open(const Command& command);
  // Opens the command's rows to be read once, front to back: only the current
  // row is held, and MoveNext reads the next one from the database, so a
  // large result takes no memory of its own. RecordCount answers -1, and
  // MoveFirst only stays on the first row. The statement stays open (with
  // its read lock) until the last row is passed or the set is closed, so
  // nothing may write the rows it reads meanwhile. Not in the evaluation mode.
  void OpenForwardOnly(const Command& command);
  // Opens a statement built from texts that come from database rows (offset
  // expressions over the columns of one value table, column names read from a
  // row) in the evaluation mode: exactly one SELECT that only reads, reads no
  // table but `table` of the main database, has no WITH clause (so no
  // recursive query), attaches nothing, calls only the pure functions listed
  // in docs/data.md (nothing that touches files or loads code) and runs under
  // kEvaluationStepBudget. A refusal throws DB_SEC_E_PERMISSIONDENIED naming
  // what was refused, before anything runs.
  void OpenEvaluation(const char* sql, Connection& connection, const char* table);
  void Close();
  ObjectStateEnum State() const { return m_open ? adStateOpen : adStateClosed; }

  long RecordCount() const;
  // The first row is current after Open; with no rows both BOF and EOF hold.
  bool IsBOF() const;
  bool IsEOF() const;
  void MoveFirst();
  void MoveNext();

  int FieldCount() const;
  CString FieldName(int index) const;
  // Fields of the current row, by name without regard to case (the first
  // column of that name) or by index.
  const _variant_t& GetField(const char* name) const;
  const _variant_t& GetField(int index) const;

 private:
  void Load(ConnectionState* state, const char* sql, const std::vector<Parameter>* parameters,
            const CString& evaluationTable);
  void RequireOpen() const;
  void RequireRow() const;

  // Where the current row's fields begin in m_values.
  size_t RowStart() const;

  bool m_open = false;
  std::vector<CString> m_names;
  std::vector<_variant_t> m_values;  // row by row, m_names.size() fields each; the current row only for a cursor
  long m_rowCount = 0;
  long m_position = 0;
  std::unique_ptr<Cursor> m_cursor;  // forward-only: the open statement
};

}  // namespace ADODB
