// The frame every catalog operation follows: the connection string of its
// database key, one connection of its own, its statements, and the connection
// closed before it returns; plus the walk over a result and the transaction
// that a failure rolls back.
#pragma once

#include <utility>

#include "FxDataService.h"
#include "catalog/records.h"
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

// Calls row(recordset) for every row of an open record set, then closes it.
template <class F>
void EachRow(ADODB::Recordset& rs, F&& row) {
  if (rs.RecordCount() != 0) {
    for (rs.MoveFirst(); !rs.IsEOF(); rs.MoveNext()) row(static_cast<const ADODB::Recordset&>(rs));
  }
  rs.Close();
}

// Calls row(recordset) for every row of a reading statement; false when the
// statement did not open (its error has been shown). A _com_error raised while
// the rows are read goes to the caller.
template <class F>
bool ForEachRow(FxDataService& service, const char* sql, const Values& values, F&& row) {
  ADODB::Recordset rs;
  if (!service.OpenRecordset(sql, &rs, values)) return false;
  EachRow(rs, row);
  return true;
}

template <class F>
bool ForEachRow(FxDataService& service, const Statement& query, F&& row) {
  return ForEachRow(service, query.sql, query.values, row);
}

// As ForEachRow, with the rows read one by one as `row` takes them, so that a
// large result is never held whole (a view's items, a search's objects).
// `row` may read the database but must not write what the statement reads.
template <class F>
bool ForEachStreamedRow(FxDataService& service, const Statement& query, F&& row) {
  ADODB::Recordset rs;
  if (!service.OpenForwardOnly(query.sql, &rs, query.values)) return false;
  for (; !rs.IsEOF(); rs.MoveNext()) row(static_cast<const ADODB::Recordset&>(rs));
  rs.Close();
  return true;
}

// The same for a statement built from texts of database rows, in the
// evaluation mode: it may read `table` and nothing else.
template <class F>
bool ForEachEvaluatedRow(FxDataService& service, const CString& sql, const CString& table, const Values& values,
                         F&& row) {
  ADODB::Recordset rs;
  if (!service.OpenEvaluation(sql, table, &rs, values)) return false;
  EachRow(rs, row);
  return true;
}

// Field readers, by name or (where many rows are read) by place: a null
// number reads as 0, a null text as empty.
template <class Field>
int IntField(const ADODB::Recordset& rs, Field field) {
  return rs.GetField(field).ToInt32();
}
template <class Field>
WORD WordField(const ADODB::Recordset& rs, Field field) {
  return static_cast<WORD>(rs.GetField(field).ToInt64() & 0xFFFF);
}
template <class Field>
double DoubleField(const ADODB::Recordset& rs, Field field) {
  return rs.GetField(field).ToDouble();
}
template <class Field>
CString TextField(const ADODB::Recordset& rs, Field field) {
  return rs.GetField(field).ToString();
}

// The last key of each range. Object keys of the coded tables stay within
// 0xFFFFFF: the catalog module and the explorer read a larger one as an
// object of the user base. Named objects stay where their list form (key +
// ObjectIdOffset) is still a positive 32-bit id, parameters below the marks
// of the grid's rows of numeric values (GridMarkBase); every key within 32 bits.
constexpr int kLargestKey = 0x7FFFFFFF;
constexpr int kLargestObjectKey = 0xFFFFFF;
constexpr int kLargestNamedObjectKey = kLargestKey - ObjectIdOffset;
constexpr int kLargestParameterKey = static_cast<int>(GridMarkBase) - 1;

// The largest key plus one by a "SELECT max(key)+1 ..." statement, 1 for an
// empty table; 0 when the statement did not open or gave no number above 0,
// and then nothing may be written under it. A key past `largest` is refused
// with a message, and the answer is 0 too.
int NextKey(FxDataService& service, const char* sql, const Values& values = {}, int largest = kLargestKey);

// A transaction on an open service that is rolled back unless committed. Begun
// inside another transaction of the service it joins that one: its commit
// leaves the decision to the outer one, which a failure reported by the inner
// writer leads to roll everything back.
class Transaction {
 public:
  explicit Transaction(FxDataService& service) : m_service(service), m_joined(service.InTransaction()) {
    if (!m_joined) m_service.BeginTrans();
  }
  ~Transaction();
  Transaction(const Transaction&) = delete;
  Transaction& operator=(const Transaction&) = delete;
  void Commit() {
    if (!m_joined) m_service.CommitTrans();
  }

 private:
  FxDataService& m_service;
  bool m_joined;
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

// Runs writer(service) in a transaction of the open service: committed when
// it answers true, rolled back otherwise and on a database error, which ends
// it quietly. True when it was committed.
template <class F>
bool InOneTransaction(FxDataService& service, F&& writer) {
  bool done = false;
  Quietly([&] {
    Transaction transaction(service);
    if (!writer(service)) return;
    transaction.Commit();
    done = true;
  });
  return done;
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

// Runs a part of an operation that any error ends inside the library: a
// database error (a field that cannot be read, a statement refused) is shown,
// a class-library exception reports itself; what was done so far stays.
template <class F>
void Guarded(F&& body) {
  try {
    body();
  } catch (const _com_error& e) {
    ReportProviderError(e);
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

// The frame of a block reading on the key's connection: the adapter's scope
// points, nodes and items in turn (the first that fails ends it: false),
// then finish(service) for the rest; true without a connection. Everything is
// read in one read transaction, so at one state of the file.
template <class Adapter, class Block, class Finish>
bool ReadBlockOn(Adapter& adapter, const CString& dbKey, Block* block, int geometryId, int sizeRowId,
                 Finish&& finish) {
  Operation op(dbKey);
  if (!op.IsOpen()) return true;
  FxDataService* service = &op.Service();
  bool read = false;
  Guarded([&] {
    Transaction transaction(*service);
    read = adapter.ReadBlockScopePoints(service, block, geometryId, sizeRowId) &&
           adapter.ReadBlockCalcNodes(service, block, geometryId, sizeRowId) &&
           adapter.ReadBlockItems(service, block, geometryId, sizeRowId);
    if (read) Guarded([&] { finish(service); });
    transaction.Commit();
  });
  return read;
}

// Whether the object of the coded tables exists and, for a size other than
// 0, has that size; a message names what is missing and ends with `unwritten`
// (what the write leaves out). Rows stored under a key that names nothing
// would pass to the object made later under that key.
bool OwnerExists(FxDataService& service, DWORD object, DWORD size, const char* unwritten);

// Prepared commands run in one transaction on an open service: true when all
// ran and were committed; otherwise nothing of them stays.
bool RunInTransaction(FxDataService& service, const std::vector<Statement>& statements);

}  // namespace FxDataServices
