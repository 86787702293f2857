// Catalog commands: the rows of c000 read into a command definition, the row
// written for a newly stored object and taken back when it is deleted, and
// the commit of a write that spans a base and the command file of its key.
#include <string>

#include "adapters.h"
#include "framework/exceptions.h"
#include "framework/msgbox.h"
#include "framework/quoting.h"
#include "operation.h"

namespace FxDataServices {

CString CommandDatabaseOf(const CString& dbKey) { return dbKey == "USDB" ? CString("USDB") : CString("GBASES"); }

namespace {

// The path a connection string names (Data Source="<path>", its quotes doubled).
CString FileOfConnection(const CString& connection) {
  const std::string text = connection.GetString();
  const std::string opening = "Data Source=\"";
  size_t at = text.find(opening);
  if (at == std::string::npos) return CString();
  std::string path;
  for (at += opening.size(); at < text.size(); ++at) {
    if (text[at] == '"') {
      if (at + 1 >= text.size() || text[at + 1] != '"') break;
      ++at;
    }
    path += text[at];
  }
  return CString(path.c_str());
}

// Whether the key's command rows lie in the key's own file.
bool CommandsLieInBase(const CString& dbKey) {
  return ConnectionStringOf(CommandDatabaseOf(dbKey)) == ConnectionStringOf(dbKey);
}

// The columns c1 to c7 of the row a store writes for a new object. The same
// values tell a deletion which rows are the store's own.
Values StoredCommandRow(int objectId) {
  const CString name = kvx::Format("obj%d", objectId);
  return {name, name, "RNM.DLL", objectId, "ObjectCreate", kvx::Format("Создание объекта #%d", objectId), 4};
}

}  // namespace

bool FxDataAdapter::ReadCommandDefinition(CString dbKey, CString commandName, ICmdPattern** definition) {
  if (definition == nullptr || *definition == nullptr || dbKey.IsEmpty()) return false;
  ICmdPattern* target = *definition;
  const char* sql = nullptr;
  Values values;
  if (!commandName.IsEmpty()) {
    sql = "SELECT c1, c2, c3, c5, c4, c7 FROM c000 WHERE c1 = ? OR c2 = ?";
    values = {commandName, commandName};
  } else if (target->GetObjectId() != 0) {
    sql = "SELECT c1, c2, c3, c5, c4, c7 FROM c000 WHERE c4 = ?";
    values = {target->GetObjectId()};
  } else {
    return false;  // no name and no object: no row is meant
  }
  // Every matching row is applied in turn: the last one stands, except that
  // an empty module or export leaves the value of an earlier row.
  bool matched = false;
  try {
    Operation op(dbKey);
    if (!op.IsOpen()) return false;
    Quietly([&] {
      ForEachRow(op.Service(), sql, values, [&](const ADODB::Recordset& rs) {
        target->SetLibraryKey(TextField(rs, "c3"));
        target->SetFunction(TextField(rs, "c5"));
        target->SetObjectId(static_cast<DWORD>(IntField(rs, "c4")));
        target->SetType(WordField(rs, "c7"));
        matched = true;
      });
    });
  } catch (CException* e) {
    e->ReportError();
    e->Delete();
  }
  return matched;
}

bool FxDataAdapterX::ReadCommandDefinition(CString dbKey, CString commandName, ICmdPattern** definition) {
  return FxDataAdapter::ReadCommandDefinition(dbKey, commandName, definition);
}

bool FxDataAdapterX::CreateCommandRow(CString dbKey, int objectId) {
  if (dbKey.IsEmpty() || objectId == 0) return false;
  return OnOwnConnection(CommandDatabaseOf(dbKey), false,
                         [&](FxDataService& s) { return InsertCommandRow(&s, objectId); });
}

bool FxDataAdapterX::InsertCommandRow(FxDataService* service, int objectId, int* inserted) {
  if (inserted != nullptr) *inserted = 0;
  if (service == nullptr || objectId == 0) return false;
  bool result = false;
  Quietly([&] {
    Transaction transaction(*service);
    bool exists = false;
    if (!ForEachRow(*service, "select c0 as curid from c000 where c4 = ?", {objectId},
                    [&](const ADODB::Recordset&) { exists = true; })) {
      return;
    }
    // An object that has a command row keeps it.
    if (!exists) {
      int key = NextKey(*service, "select max(c0)+1 as MaxId from c000");
      if (key <= 0) return;
      Values row{key};
      for (const auto& value : StoredCommandRow(objectId)) row.push_back(value);
      if (!service->ExecuteSql("insert into [c000] ([c0], [c1], [c2], [c3], [c4], [c5], [c6], [c7]) "
                               "values( ?, ?, ?, ?, ?, ?, ?, ? )",
                               row)) {
        return;
      }
      if (inserted != nullptr) *inserted = key;
    }
    transaction.Commit();
    result = true;
  });
  return result;
}

// A command file holds rows that no store wrote: those the shipped data
// brought (each describes its object by name, so none has the store's form)
// and those another program or a user wrote. A row names its object by the
// id alone, so a row of another form may serve an object of another base
// that shares the file, and only the store's own row, letter for letter
// (the columns compare without case otherwise), is known to be the
// deleted object's. The command file's own objects are the only other base
// it serves that can be asked now: "ARM" names one base at a time, and the
// bases it named before are not there to ask.
bool TakeBackStoredCommandRows(FxDataService& commands, int objectId) {
  std::vector<int> keys;
  bool read = ForEachRow(commands,
                         "SELECT c0 FROM c000"
                         " WHERE c1 = ? COLLATE BINARY AND c2 = ? COLLATE BINARY AND c3 = ? COLLATE BINARY"
                         " AND c4 = ? AND c5 = ? COLLATE BINARY AND c6 = ? COLLATE BINARY AND c7 = ?"
                         " AND NOT EXISTS (SELECT a0 FROM a210 WHERE a0 = c000.c4)",
                         StoredCommandRow(objectId),
                         [&](const ADODB::Recordset& rs) { keys.push_back(IntField(rs, 0)); });
  if (!read) return false;
  for (int key : keys) {
    if (!commands.ExecuteCommand("DELETE FROM c000 WHERE c0 = ?", {key})) return false;
  }
  return true;
}

// Several objects bases may share one command file (each base the settings
// name "ARM" in turn, beside the one the product brings, whose rows name its
// sheet frames and title blocks with commands of their own). A row names an
// object by its id alone, so a new object whose id a row already names
// would run that row's command, or lose its own to it. New objects take ids
// above every object the file names: no row ever serves two of them, and a
// row left by a store that ended between its two commits names an id no
// later object takes. A row that names the last id of the range thus holds
// the whole of it: the refusal names that row, which the objects base alone
// would never show.
int LargestObjectOfCommands(const CString& dbKey, FxDataService& base) {
  const CString fileKey = CommandDatabaseOf(dbKey);
  auto largest = [&](FxDataService& commands) {
    int found = -1;
    Quietly([&] {
      ForEachRow(commands, "SELECT coalesce(max(c4), 0) AS named FROM c000 WHERE c4 BETWEEN 1 AND ?",
                 {kLargestObjectKey}, [&](const ADODB::Recordset& rs) { found = IntField(rs, "named"); });
      if (found < kLargestObjectKey) return;
      CString row;
      ForEachRow(commands, "SELECT c0, c1 FROM c000 WHERE c4 = ? ORDER BY c0 LIMIT 1", {kLargestObjectKey},
                 [&](const ADODB::Recordset& rs) {
                   row = kvx::Format("№ %d «%s»", IntField(rs, "c0"), kvx::EscapedValue(TextField(rs, "c1").str()).c_str()).c_str();
                 });
      AfxMessageBox(kvx::Format("Новая запись не добавлена: её номер превысил бы %d, наибольший номер, который она "
                                "может получить. Номер %d занят строкой команды %s в файле «%s»: новый объект "
                                "получает номер больше каждого, названного строкой команды.",
                                kLargestObjectKey, kLargestObjectKey, row.GetString(),
                                kvx::EscapedValue(FileOfConnection(ConnectionStringOf(fileKey)).str()).c_str())
                        .c_str(),
                    MB_OK | MB_ICONERROR);
      found = -1;
    });
    return found;
  };
  if (CommandsLieInBase(dbKey)) return largest(base);
  Operation file(fileKey);
  return file.IsOpen() ? largest(file.Service()) : -1;
}

// The command file commits first and the base last: when the base then
// cannot commit, the command file's change is taken back on its connection,
// which is still open, while taking back the base's rows would be a write
// as large as the one that failed.
bool CommitWithCommandFile(const CString& dbKey, FxDataService& base, Transaction& transaction,
                           const std::function<bool(FxDataService&)>& commands,
                           const std::function<bool(FxDataService&)>& undo) {
  if (CommandsLieInBase(dbKey)) {
    if (!commands(base)) return false;
    transaction.Commit();
    return true;
  }
  Operation file(CommandDatabaseOf(dbKey));
  if (!file.IsOpen()) return false;
  FxDataService& service = file.Service();
  if (!InOneTransaction(service, commands)) return false;
  try {
    transaction.Commit();
    return true;
  } catch (const _com_error& e) {
    ReportProviderError(e);
  }
  UndoScope undoing;
  InOneTransaction(service, undo);
  return false;
}

void (*BetweenDeletionCommits)() = nullptr;

// A deletion commits the other way round: a process that ends between the
// two commits then leaves a command row without its object, which names an
// id no later object takes (LargestObjectOfCommands), and never an object
// without the row that places it.
bool CommitBeforeCommandFile(const CString& dbKey, FxDataService& base, Transaction& transaction,
                             const std::function<bool(FxDataService&)>& commands) {
  if (CommandsLieInBase(dbKey)) {
    if (!commands(base)) return false;
    transaction.Commit();
    return true;
  }
  Operation file(CommandDatabaseOf(dbKey));
  if (!file.IsOpen()) return false;
  FxDataService& service = file.Service();
  bool committed = false;
  Quietly([&] {
    Transaction commandTransaction(service);
    if (!commands(service)) return;
    try {
      transaction.Commit();
    } catch (const _com_error& e) {
      ReportProviderError(e);
      return;  // the command rows roll back with it
    }
    committed = true;
    if (BetweenDeletionCommits != nullptr) BetweenDeletionCommits();
    // The object is gone whatever follows. A command file that cannot
    // commit now keeps the rows, as a cut would, and nothing is told: the
    // deletion the user asked for is done.
    UndoScope quiet;
    commandTransaction.Commit();
  });
  return committed;
}

}  // namespace FxDataServices
