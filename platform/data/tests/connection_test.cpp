#include <gtest/gtest.h>
#include <sqlite3.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <functional>
#include <thread>

#include "data/ado.h"
#include "data/testing.h"
#include "win/stores.h"

using namespace ADODB;

namespace {

HRESULT ErrorOf(const std::function<void()>& f, CString* description = nullptr) {
  try {
    f();
  } catch (const _com_error& e) {
    if (description) *description = e.Description();
    return e.Error();
  }
  return 0;
}

class DataTest : public ::testing::Test {
 protected:
  void SetUp() override {
    kvx::testing::RunScript(m_path, R"(
      CREATE TABLE kinds (id INTEGER PRIMARY KEY AUTOINCREMENT, code SMALLINT, amount INTEGER,
                          size DOUBLE, name TEXT COLLATE NOCASE, shown BIT);
      INSERT INTO kinds (code, amount, size, name, shown) VALUES (7, 70000, 2.5, 'Ось А', -1);
      INSERT INTO kinds (code, amount, size, name, shown) VALUES (NULL, 3000000000, 4, NULL, 0);
    )");
  }
  std::string Jet() const { return kvx::testing::JetConnectionString(m_path); }
  long Count(Connection& c, const char* where = "1=1") {
    Recordset rs;
    rs.Open((CString("SELECT * FROM kinds WHERE ") + where).GetString(), c);
    return rs.RecordCount();
  }

  kvx::testing::TempDir m_dir;
  std::string m_path = m_dir.File("base.db");
};

}  // namespace

TEST_F(DataTest, OpenRefusesWhatIsNoDatabaseAndCreatesNothing) {
  std::string text = m_dir.File("notes.db");
  std::ofstream(text) << "no database here";
  struct Case {
    std::string connection;
    HRESULT code;
  } cases[] = {
      {kvx::testing::JetConnectionString(m_dir.File("missing.db")), E_FAIL},
      {kvx::testing::JetConnectionString(m_dir.Path()), E_FAIL},
      {kvx::testing::JetConnectionString(text), E_FAIL},
      {"", AdoResult(adErrProviderNotFound)},
      {"Provider=Microsoft.Jet.OLEDB.4.0;", AdoResult(adErrProviderNotFound)},
      {"Provider=SQLOLEDB;Data Source=" + m_path + ";", AdoResult(adErrProviderNotFound)},
  };
  for (const Case& c : cases) {
    Connection connection;
    EXPECT_EQ(ErrorOf([&] { connection.Open(c.connection.c_str()); }), c.code) << c.connection;
    EXPECT_EQ(connection.State(), adStateClosed);
  }
  EXPECT_FALSE(std::filesystem::exists(m_dir.File("missing.db")));
  EXPECT_EQ(kvx::testing::ReadFile(text), "no database here");
}

TEST_F(DataTest, OpenTakesTheDataSourceOfTheJetString) {
  std::string odd = m_dir.File("a;b c.db");
  std::filesystem::copy_file(m_path, odd);
  // A path built the Windows way ("folder\base.db") names the same file.
  for (const std::string& s : {Jet(), "data source=\"" + m_path + "\"", "Provider=Microsoft.Jet.OLEDB.4.0;Data Source=" + odd,
                               kvx::testing::JetConnectionString(m_dir.Path() + "\\base.db")}) {
    Connection c;
    c.Open(s.c_str(), "", "");
    EXPECT_EQ(c.State(), adStateOpen) << s;
    EXPECT_EQ(Count(c), 2);
  }
  Connection c;
  c.Open(Jet().c_str());
  EXPECT_EQ(ErrorOf([&] { c.Open(Jet().c_str()); }), AdoResult(adErrObjectOpen));
  c.Close();
  EXPECT_EQ(ErrorOf([&] { c.Close(); }), AdoResult(adErrObjectClosed));
  Recordset rs;
  EXPECT_EQ(ErrorOf([&] { rs.Open("SELECT 1", c); }), AdoResult(adErrObjectClosed));
}

// A path that holds ";Data Source=<another file>" or quotes names its own
// file once quoted; stored strings without quotes still read as they did.
TEST_F(DataTest, AQuotedDataSourceNamesItsOwnFileWhateverThePathHolds) {
  namespace fs = std::filesystem;
  const std::string trick = m_dir.Path() + "/x.db;Data Source=" + m_path;
  const std::string quotes = m_dir.File("say \"hi\"; it's.db");
  for (const std::string& path : {trick, quotes}) {
    fs::create_directories(fs::path(path).parent_path());
    fs::copy_file(m_path, path);
    kvx::testing::RunScript(path, "INSERT INTO kinds (code) VALUES (" + std::to_string(path.size()) + ");");
  }
  for (const std::string& path : {trick, quotes, m_path}) {
    const CString connection = FileConnectionString(path.c_str());
    Connection c;
    c.Open(connection.GetString());
    EXPECT_EQ(Count(c), path == m_path ? 2 : 3) << connection.GetString();
    EXPECT_EQ(Count(c, ("code = " + std::to_string(path.size())).c_str()), path == m_path ? 0 : 1);
  }
  EXPECT_EQ(std::string(FileConnectionString("/a \"b\".db").GetString()),
            "Provider=Microsoft.Jet.OLEDB.4.0;Data Source=\"/a \"\"b\"\".db\";");
  struct Case {
    std::string connection;
    std::string file;  // empty: refused
  } cases[] = {
      {"Data Source='" + quotes.substr(0, quotes.find('\'')) + "''" + quotes.substr(quotes.find('\'') + 1) + "'",
       quotes},
      {"Data Source = \"" + m_path + "\" ; Provider=Microsoft.Jet.OLEDB.4.0", m_path},
      {"Data Source=\"" + m_path, ""},
      {"Data Source=\"" + m_path + "\"x;", ""},
      {"Data Source=\"" + m_path + "\";stray", ""},
  };
  for (const Case& c : cases) {
    Connection connection;
    if (c.file.empty()) {
      EXPECT_EQ(ErrorOf([&] { connection.Open(c.connection.c_str()); }), AdoResult(adErrProviderNotFound))
          << c.connection;
      continue;
    }
    connection.Open(c.connection.c_str());
    EXPECT_EQ(Count(connection), c.file == m_path ? 2 : 3) << c.connection;
  }
}

TEST_F(DataTest, FieldsComeAsVariantsOfTheirColumnKind) {
  Connection c;
  c.Open(Jet().c_str());
  Recordset rs;
  rs.Open("SELECT [code], amount, size, name, shown, MAX(id) AS Top FROM kinds GROUP BY id ORDER BY id", c);
  ASSERT_EQ(rs.RecordCount(), 2);
  EXPECT_FALSE(rs.IsBOF());
  EXPECT_EQ(rs.GetField("CODE").vt(), VT_I2);
  EXPECT_EQ(rs.GetField("code").ToInt32(), 7);
  EXPECT_EQ(rs.GetField("Amount").vt(), VT_I4);
  EXPECT_EQ(rs.GetField("size").vt(), VT_R8);
  EXPECT_EQ(rs.GetField("name").ToString(), "Ось А");
  EXPECT_EQ(rs.GetField("shown").vt(), VT_BOOL);
  EXPECT_TRUE(rs.GetField("shown").ToBool());
  EXPECT_EQ(rs.GetField("top").vt(), VT_I4);
  EXPECT_EQ(rs.GetField(5).ToInt32(), 1);
  EXPECT_EQ(rs.FieldName(5), "Top");
  rs.MoveNext();
  EXPECT_EQ(rs.GetField("code").vt(), VT_NULL);
  EXPECT_EQ(rs.GetField("code").ToInt32(), 0);
  EXPECT_EQ(rs.GetField("name").ToString(), "");
  EXPECT_EQ(rs.GetField("amount").vt(), VT_R8);  // wider than 32 bits
  EXPECT_DOUBLE_EQ(rs.GetField("amount").ToDouble(), 3e9);
  EXPECT_EQ(rs.GetField("size").vt(), VT_R8);
  EXPECT_FALSE(rs.GetField("shown").ToBool());
  EXPECT_EQ(ErrorOf([&] { rs.GetField("nosuch"); }), AdoResult(adErrItemNotFound));
  rs.MoveNext();
  EXPECT_TRUE(rs.IsEOF());
  EXPECT_EQ(ErrorOf([&] { rs.GetField("code"); }), AdoResult(adErrNoCurrentRecord));
  EXPECT_EQ(ErrorOf([&] { rs.MoveNext(); }), AdoResult(adErrNoCurrentRecord));
  rs.MoveFirst();
  EXPECT_EQ(rs.GetField("code").ToInt32(), 7);
  rs.Close();
  EXPECT_EQ(ErrorOf([&] { rs.RecordCount(); }), AdoResult(adErrObjectClosed));

  rs.Open("SELECT * FROM kinds WHERE id = 99", c);
  EXPECT_EQ(rs.RecordCount(), 0);
  EXPECT_TRUE(rs.IsBOF());
  EXPECT_TRUE(rs.IsEOF());
  EXPECT_EQ(ErrorOf([&] { rs.MoveFirst(); }), AdoResult(adErrNoCurrentRecord));
}

TEST_F(DataTest, EachCallRunsExactlyOneStatement) {
  Connection c;
  c.Open(Jet().c_str());
  CString description;
  struct Case {
    const char* sql;
    HRESULT code;
  } cases[] = {
      {"DELETE FROM kinds WHERE id = 1; DROP TABLE kinds", DB_E_ERRORSINCOMMAND},
      {"DELETE FROM kinds WHERE id = 1; garbage", DB_E_ERRORSINCOMMAND},
      {"", DB_E_NOCOMMAND},
      {" ; -- nothing", DB_E_NOCOMMAND},
      {"DELETE FROM nosuch", DB_E_ERRORSINCOMMAND},
      {"INSERT INTO kinds (id) VALUES (1)", DB_E_INTEGRITYVIOLATION},
  };
  for (const Case& k : cases) EXPECT_EQ(ErrorOf([&] { c.Execute(k.sql); }), k.code) << k.sql;
  EXPECT_EQ(Count(c), 2);
  EXPECT_EQ(ErrorOf([&] { c.Execute("DELETE FROM nosuch"); }, &description), DB_E_ERRORSINCOMMAND);
  EXPECT_NE(description.Find("no such table"), -1);
  EXPECT_EQ(c.Execute("UPDATE kinds SET code = 8;  -- both rows\n"), 2);

  // A record set only reads.
  Recordset rs;
  EXPECT_EQ(ErrorOf([&] { rs.Open("DELETE FROM kinds", c); }), AdoResult(adErrFeatureNotAvailable));
  EXPECT_EQ(Count(c), 2);
}

TEST_F(DataTest, ParametersBindByNameOrPosition) {
  Connection c;
  c.Open(Jet().c_str());
  const char* injected = "x' OR 'a'='a";
  Command find;
  find.SetActiveConnection(c);
  find.SetCommandText("SELECT id FROM kinds WHERE name = @Name OR code = @code");
  find.AppendParameter("@code", adInteger, adParamInput, 4, _variant_t("7"));
  find.AppendParameter("name", adVarWChar, adParamInput, 255, _variant_t(injected));
  Recordset rs;
  rs.Open(find);
  EXPECT_EQ(rs.RecordCount(), 1);  // by the code only

  Command insert;
  insert.SetActiveConnection(c);
  insert.SetCommandText("INSERT INTO kinds (name, size, shown) VALUES (?, ?, ?)");
  insert.AppendParameter("", adVarWChar, adParamInput, 255, _variant_t(injected));
  insert.AppendParameter("", adDouble, adParamInput, 8, _variant_t(int32_t(3)));
  insert.AppendParameter("", adBoolean, adParamInput, 1, _variant_t::Null());
  EXPECT_EQ(insert.Execute(), 1);
  EXPECT_EQ(Count(c, "name = 'x'' OR ''a''=''a' AND size = 3.0 AND shown IS NULL"), 1);

  Command broken;
  broken.SetActiveConnection(c);
  broken.SetCommandText("DELETE FROM kinds WHERE id = @id");
  EXPECT_EQ(ErrorOf([&] { broken.Execute(); }), DB_E_PARAMNOTOPTIONAL);
  broken.AppendParameter("@id", adInteger, adParamInput, 4, _variant_t(int32_t(1)));
  broken.AppendParameter("@other", adInteger, adParamInput, 4, _variant_t(int32_t(2)));
  EXPECT_EQ(ErrorOf([&] { broken.Execute(); }), DB_E_ERRORSINCOMMAND);
  EXPECT_EQ(Count(c), 3);
  Command unbound;
  EXPECT_EQ(ErrorOf([&] { unbound.Execute(); }), AdoResult(adErrObjectClosed));
}

TEST_F(DataTest, AStatementRunAgainAnswersForItsNewValuesAndTheTableAsItIsNow) {
  // A connection keeps the statements it ran; each run must still see its
  // own values, the outcome of the run before must not linger, and a table
  // changed in between must be read as it is now.
  Connection c;
  c.Open(Jet().c_str());
  auto names = [&](int code) {
    Command find;
    find.SetActiveConnection(c);
    find.SetCommandText("SELECT * FROM kinds WHERE code = ? OR ? = 0 ORDER BY id");
    find.AppendParameter("", adInteger, adParamInput, 4, _variant_t(int32_t(code)));
    find.AppendParameter("", adInteger, adParamInput, 4, _variant_t(int32_t(code)));
    Recordset rs;
    rs.Open(find);
    std::string out;
    for (; !rs.IsEOF(); rs.MoveNext()) out += rs.GetField("name").ToString().str() + "|" + rs.FieldName(rs.FieldCount() - 1).str() + ";";
    return out;
  };
  auto insert = [&](int id) {
    Command command;
    command.SetActiveConnection(c);
    command.SetCommandText("INSERT INTO kinds (id, code, name) VALUES (?, 9, 'Ось Б')");
    command.AppendParameter("", adInteger, adParamInput, 4, _variant_t(int32_t(id)));
    return ErrorOf([&] { command.Execute(); });
  };
  EXPECT_EQ(names(7), "Ось А|shown;");
  EXPECT_EQ(names(5), "");
  EXPECT_EQ(insert(1), DB_E_INTEGRITYVIOLATION);
  EXPECT_EQ(insert(10), 0);
  EXPECT_EQ(insert(10), DB_E_INTEGRITYVIOLATION);
  EXPECT_EQ(names(9), "Ось Б|shown;");
  c.Execute("ALTER TABLE kinds ADD COLUMN note TEXT");
  EXPECT_EQ(names(9), "Ось Б|note;");
  EXPECT_EQ(names(0), "Ось А|note;|note;Ось Б|note;");

  // A statement the connection ran freely is no way past the evaluation mode.
  Recordset rs;
  rs.Open("SELECT name FROM kinds WHERE id = 1", c);
  rs.Close();
  EXPECT_EQ(ErrorOf([&] { rs.OpenEvaluation("SELECT name FROM kinds WHERE id = 1", c, "other"); }),
            DB_SEC_E_PERMISSIONDENIED);
  rs.OpenEvaluation("SELECT name FROM kinds WHERE id = 1", c, "kinds");
  EXPECT_EQ(rs.GetField(0).ToString(), "Ось А");
  rs.Close();
  c.Close();  // with its kept statements: nothing leaks (the sanitizer build checks)
}

TEST_F(DataTest, AForwardOnlySetReadsItsRowsOneByOneAndLetsGoOfTheFileAtTheEnd) {
  Connection c;
  c.Open(Jet().c_str());
  c.Execute("INSERT INTO kinds (code, name) VALUES (9, 'Ось Б')");
  auto command = [&](const char* sql) {
    Command cmd;
    cmd.SetActiveConnection(c);
    cmd.SetCommandText(sql);
    return cmd;
  };
  Recordset rs;
  rs.OpenForwardOnly(command("SELECT name, code FROM kinds ORDER BY id"));
  EXPECT_EQ(rs.RecordCount(), -1);
  EXPECT_FALSE(rs.IsBOF());
  rs.MoveFirst();  // still on the first row
  std::string names;
  for (; !rs.IsEOF(); rs.MoveNext()) names += rs.GetField("NAME").ToString().str() + "," + rs.GetField(1).ToString().str() + ";";
  EXPECT_EQ(names, "Ось А,7;,;Ось Б,9;");
  EXPECT_EQ(ErrorOf([&] { rs.GetField(0); }), AdoResult(adErrNoCurrentRecord));
  EXPECT_EQ(ErrorOf([&] { rs.MoveFirst(); }), AdoResult(adErrFeatureNotAvailable));
  rs.Close();

  // No rows: both ends at once, and the columns are still known.
  rs.OpenForwardOnly(command("SELECT name FROM kinds WHERE id = 99"));
  EXPECT_TRUE(rs.IsBOF());
  EXPECT_TRUE(rs.IsEOF());
  EXPECT_EQ(rs.FieldName(0), "name");
  rs.Close();

  // It only reads, and never in the evaluation mode.
  EXPECT_EQ(ErrorOf([&] { rs.OpenForwardOnly(command("DELETE FROM kinds")); }), AdoResult(adErrFeatureNotAvailable));
  Command evaluated = command("SELECT name FROM kinds");
  evaluated.SetEvaluationTable("kinds");
  EXPECT_EQ(ErrorOf([&] { rs.OpenForwardOnly(evaluated); }), AdoResult(adErrFeatureNotAvailable));
  EXPECT_EQ(Count(c), 3);

  // While rows are still to be read the file is read-locked; closing the set
  // (or passing its last row) lets another connection write at once.
  Connection other;
  other.Open(Jet().c_str());
  other.SetBusyTimeout(0);
  rs.OpenForwardOnly(command("SELECT name FROM kinds"));
  EXPECT_EQ(ErrorOf([&] { other.Execute("UPDATE kinds SET code = 1"); }), DB_E_TABLEINUSE);
  rs.Close();
  EXPECT_EQ(other.Execute("UPDATE kinds SET code = 1"), 3);
  rs.OpenForwardOnly(command("SELECT name FROM kinds"));
  while (!rs.IsEOF()) rs.MoveNext();
  EXPECT_EQ(other.Execute("UPDATE kinds SET code = 2"), 3);
}

TEST_F(DataTest, TransactionsCommitRollBackAndEndWithTheConnection) {
  Connection c;
  c.Open(Jet().c_str());
  EXPECT_EQ(ErrorOf([&] { c.CommitTrans(); }), XACT_E_NOTRANSACTION);
  EXPECT_EQ(ErrorOf([&] { c.RollbackTrans(); }), XACT_E_NOTRANSACTION);
  EXPECT_EQ(c.BeginTrans(), 1);
  EXPECT_EQ(ErrorOf([&] { c.BeginTrans(); }), XACT_E_XTIONEXISTS);
  c.Execute("DELETE FROM kinds WHERE id = 1");
  c.RollbackTrans();
  EXPECT_EQ(Count(c), 2);
  c.BeginTrans();
  c.Execute("DELETE FROM kinds WHERE id = 1");
  c.CommitTrans();
  EXPECT_EQ(Count(c), 1);

  c.BeginTrans();
  c.Execute("DELETE FROM kinds");
  c.Close();  // the pending transaction is rolled back
  c.Open(Jet().c_str());
  EXPECT_EQ(Count(c), 1);
  {
    Connection pending;
    pending.Open(Jet().c_str());
    pending.BeginTrans();
    pending.Execute("DELETE FROM kinds");
  }
  EXPECT_EQ(Count(c), 1);
}

// A connection opened to store makes one store: whatever fails on it (its
// open, a read on the way, its begin) is a failed store of the process, and
// the same failure on a connection opened to read is not. A failed write is
// one on any connection, once.
TEST_F(DataTest, EveryFailureOfAConnectionOpenedToStoreIsAFailedStore) {
  Connection holder;
  holder.Open(Jet().c_str());
  const struct {
    const char* name;
    std::function<void(Connection&)> fail;  // on a connection not yet opened
    HRESULT code;
    bool whenReading;  // a failed store on a connection opened to read too
    std::string file;  // the file the note names
  } cases[] = {
      {"the open of a missing file",
       [&](Connection& c) { c.Open(kvx::testing::JetConnectionString(m_dir.File("missing.db")).c_str()); }, E_FAIL,
       false, m_dir.File("missing.db")},
      {"the open of a file another connection holds",
       [&](Connection& c) {
         holder.Execute("BEGIN EXCLUSIVE");
         c.SetBusyTimeout(0);
         c.Open(Jet().c_str());
       },
       DB_E_TABLEINUSE, false, m_path},
      {"a read once another connection holds the file",
       [&](Connection& c) {
         c.Open(Jet().c_str());
         c.SetBusyTimeout(0);
         holder.Execute("BEGIN EXCLUSIVE");
         Count(c);
       },
       DB_E_TABLEINUSE, false, m_path},
      // A store's begin fails; a reader's begins and its write fails.
      {"a begin while another connection writes",
       [&](Connection& c) {
         c.Open(Jet().c_str());
         c.SetBusyTimeout(0);
         holder.Execute("BEGIN IMMEDIATE");
         c.BeginTrans();
         c.Execute("UPDATE kinds SET code = 1");
       },
       DB_E_TABLEINUSE, true, m_path},
      {"a write refused by a constraint",
       [&](Connection& c) {
         c.Open(Jet().c_str());
         c.Execute("INSERT INTO kinds (id) VALUES (1)");
       },
       DB_E_INTEGRITYVIOLATION, true, m_path},
  };
  for (const auto& c : cases) {
    for (ConnectModeEnum mode : {adModeReadWrite, adModeUnknown}) {
      SCOPED_TRACE(std::string(c.name) + (mode == adModeReadWrite ? ", to store" : ", to read"));
      const unsigned long before = kvx::GetStoreFailureCount();
      {
        Connection failing;
        failing.SetMode(mode);
        EXPECT_EQ(failing.GetMode(), mode);
        EXPECT_EQ(ErrorOf([&] { c.fail(failing); }), c.code);
      }
      ErrorOf([&] { holder.RollbackTrans(); });  // what the case held, if anything
      const bool noted = mode == adModeReadWrite || c.whenReading;
      EXPECT_EQ(kvx::GetStoreFailureCount(), before + (noted ? 1 : 0));
      if (noted) {
        EXPECT_EQ(kvx::GetStoreFailure().rfind(c.file + ": ", 0), 0u) << kvx::GetStoreFailure();
      }
    }
  }
  EXPECT_EQ(Count(holder), 2);
}

// Two stores at once, each reading the next key before it writes. A
// store's transaction takes the write lock at its begin, so the second waits
// there for the first and reads the key the first left: both stand. Begun
// as readers, both read the same key, and the second's write then meets the
// first's lock (here without waiting; waiting, it would meet it at the
// first's commit).
TEST_F(DataTest, TwoStoresThatReadBeforeTheyWriteWaitInTurn) {
  auto connect = [&](Connection& c, ConnectModeEnum mode, int timeoutMs) {
    c.SetMode(mode);
    c.Open(Jet().c_str());
    c.SetBusyTimeout(timeoutMs);
  };
  auto nextKey = [](Connection& c) {
    Recordset rs;
    rs.Open("SELECT max(id) + 1 FROM kinds", c);
    return rs.GetField(0).ToInt64();
  };
  auto insert = [](Connection& c, long long key) {
    c.Execute(kvx::Format("INSERT INTO kinds (id) VALUES (%lld)", key).c_str());
  };
  {
    Connection first, second;
    connect(first, adModeReadWrite, 10000);
    connect(second, adModeReadWrite, 10000);
    first.BeginTrans();
    HRESULT secondError = -1;
    std::thread other([&] {
      secondError = ErrorOf([&] {
        second.BeginTrans();
        insert(second, nextKey(second));
        second.CommitTrans();
      });
    });
    insert(first, nextKey(first));
    first.CommitTrans();
    other.join();
    EXPECT_EQ(secondError, 0);
    EXPECT_EQ(Count(first, "id IN (3, 4)"), 2);
  }
  {
    Connection first, second;
    connect(first, adModeUnknown, 0);
    connect(second, adModeUnknown, 0);
    first.BeginTrans();
    second.BeginTrans();
    const long long mine = nextKey(first), theirs = nextKey(second);
    EXPECT_EQ(mine, theirs);
    insert(first, mine);
    EXPECT_EQ(ErrorOf([&] { insert(second, theirs); }), DB_E_TABLEINUSE);
    second.RollbackTrans();
    first.CommitTrans();
    EXPECT_EQ(Count(first, "id = 5"), 1);
  }
}

TEST_F(DataTest, TwoConnectionsShareOneFile) {
  Connection writer, reader;
  writer.Open(Jet().c_str());
  reader.Open(Jet().c_str());
  writer.BeginTrans();
  writer.Execute("UPDATE kinds SET code = 9");
  EXPECT_EQ(Count(reader, "code = 9"), 0);  // reads what was committed

  reader.SetBusyTimeout(0);
  EXPECT_EQ(ErrorOf([&] { reader.Execute("UPDATE kinds SET code = 1"); }), DB_E_TABLEINUSE);

  // With a busy timeout the second writer waits for the first to finish.
  reader.SetBusyTimeout(10000);
  std::thread commit([&] {
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
    writer.CommitTrans();
  });
  EXPECT_EQ(reader.Execute("UPDATE kinds SET code = code + 1"), 2);
  commit.join();
  EXPECT_EQ(Count(writer, "code = 10"), 2);
}

// A closed connection serves the next open of its file (the rowid of its
// last insert shows it is the same one) only while the file is as it was
// closed, it holds no lock meanwhile, and it hands on nothing of its session.
TEST_F(DataTest, AClosedConnectionServesTheNextOpenOfItsFileOnlyAsItWasClosed) {
  auto lastRowid = [](Connection& c) {
    Recordset rs;
    rs.Open("SELECT last_insert_rowid()", c);
    return rs.GetField(0).ToString().str();
  };
  {
    Connection c;
    c.Open(Jet().c_str());
    c.Execute("INSERT INTO kinds (code) VALUES (3)");
  }
  // Idle, it holds no lock: another program may write at once.
  sqlite3* raw = nullptr;
  ASSERT_EQ(sqlite3_open(m_path.c_str(), &raw), SQLITE_OK);
  EXPECT_EQ(sqlite3_exec(raw, "BEGIN EXCLUSIVE; COMMIT;", nullptr, nullptr, nullptr), SQLITE_OK);
  sqlite3_close(raw);
  {
    Connection c;
    c.Open(Jet().c_str());
    EXPECT_EQ(lastRowid(c), "3");
    c.Execute("CREATE TEMP TABLE mine (x)");
  }
  {
    Connection c;
    c.Open(Jet().c_str());
    EXPECT_EQ(lastRowid(c), "0");  // a fresh connection: the temporary table stayed with its session
    EXPECT_EQ(ErrorOf([&] { c.Execute("SELECT * FROM mine"); }), DB_E_ERRORSINCOMMAND);
  }

  // Another file renamed over it: the next open reads that one.
  const std::string other = m_dir.File("other.db");
  std::filesystem::copy_file(m_path, other);
  {
    Connection c;
    c.Open(kvx::testing::JetConnectionString(other).c_str());
    c.Execute("DELETE FROM kinds");
  }
  std::filesystem::rename(other, m_path);
  {
    Connection c;
    c.Open(Jet().c_str());
    EXPECT_EQ(Count(c), 0);
    EXPECT_EQ(lastRowid(c), "0");
  }

  // The same file written over in place with a text: no database any more.
  std::ofstream(m_path, std::ios::trunc) << "no database here";
  Connection c;
  CString why;
  EXPECT_EQ(ErrorOf([&] { c.Open(Jet().c_str()); }, &why), E_FAIL);
  EXPECT_EQ(c.State(), adStateClosed);
  EXPECT_NE(why.Find("Нераспознанный формат"), -1) << why.GetString();
}

// Every failure of the engine on an open base names the base, so that the
// box of a store that failed says which file would not take it; an open
// that fails names it once, in its own words.
TEST_F(DataTest, TheWordsOfEveryEngineFailureNameTheBase) {
  kvx::testing::RunScript(m_path, "CREATE UNIQUE INDEX kinds_code ON kinds (code);");
  const std::string file = std::filesystem::canonical(m_path).string();
  kvx::testing::OrdinaryUserPermissions ordinary;
  const struct {
    const char* what;
    mode_t mode;
    const char* sql;
    HRESULT code;
    std::string words;
  } cases[] = {
      {"a write to a read-only file", 0444, "INSERT INTO kinds (code) VALUES (4)", DB_SEC_E_PERMISSIONDENIED,
       "Нет доступа к базе данных «" + file + "»: attempt to write a readonly database."},
      {"a key given twice", 0644, "INSERT INTO kinds (code) VALUES (7)", DB_E_INTEGRITYVIOLATION,
       "Нарушено ограничение целостности данных в базе данных «" + file + "»: UNIQUE constraint failed: kinds.code."},
      {"a table the base lacks", 0644, "DELETE FROM a000", DB_E_ERRORSINCOMMAND,
       "Ошибка в инструкции SQL к базе данных «" + file + "»: no such table: a000."},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    ASSERT_EQ(chmod(m_path.c_str(), c.mode), 0);
    Connection connection;
    connection.Open(Jet().c_str());
    CString words;
    EXPECT_EQ(ErrorOf([&] { connection.Execute(c.sql); }, &words), c.code);
    EXPECT_EQ(std::string(words.GetString()), c.words);
  }
  ASSERT_EQ(chmod(m_path.c_str(), 0644), 0);
  std::ofstream(m_path, std::ios::trunc) << "no database here";
  Connection c;
  CString why;
  EXPECT_EQ(ErrorOf([&] { c.Open(Jet().c_str()); }, &why), E_FAIL);
  const std::string opened(why.GetString());
  EXPECT_EQ(opened, "Нераспознанный формат базы данных «" + m_path +
                        "»: Файл не является базой данных или повреждён: file is not a database.");
}

// A pooled connection serves only an open of the path that names its file
// now. (a) Its file moved to another path and a fresh file put at its own:
// the new path writes into the moved file, and the old path reads the fresh
// one. (b) Its file replaced by a rename while it was open: the next open
// reads and writes the new file.
TEST_F(DataTest, APooledConnectionServesOnlyThePathThatNamesItsFileNow) {
  const std::string moved = m_dir.File("moved.db");
  const std::string fresh = m_dir.File("fresh.db");
  std::filesystem::copy_file(m_path, fresh);
  kvx::testing::RunScript(fresh, "DELETE FROM kinds");
  {
    Connection c;
    c.Open(Jet().c_str());
    c.Execute("INSERT INTO kinds (code) VALUES (30)");
  }
  std::filesystem::rename(m_path, moved);
  std::filesystem::copy_file(fresh, m_path);
  {
    Connection c;
    c.Open(kvx::testing::JetConnectionString(moved).c_str());
    EXPECT_EQ(ErrorOf([&] { c.Execute("INSERT INTO kinds (code) VALUES (40)"); }), 0);
  }
  EXPECT_EQ(kvx::testing::Rows(moved, "SELECT count(*) FROM kinds"), "4");
  {
    Connection c;
    c.Open(Jet().c_str());
    EXPECT_EQ(Count(c), 0);
    EXPECT_EQ(ErrorOf([&] { c.Execute("INSERT INTO kinds (code) VALUES (50)"); }), 0);
  }
  EXPECT_EQ(kvx::testing::Rows(m_path, "SELECT code FROM kinds"), "50");

  {
    Connection c;
    c.Open(Jet().c_str());
    std::filesystem::copy_file(moved, fresh, std::filesystem::copy_options::overwrite_existing);
    std::filesystem::rename(fresh, m_path);
  }
  for (int code : {60, 61}) {
    Connection c;
    c.Open(Jet().c_str());
    EXPECT_EQ(ErrorOf([&] { c.Execute(("INSERT INTO kinds (code) VALUES (" + std::to_string(code) + ")").c_str()); }), 0);
  }
  EXPECT_EQ(kvx::testing::Rows(m_path, "SELECT code FROM kinds WHERE code >= 30 ORDER BY code"), "30; 40; 60; 61");
}

// A file made read-only (size and modification time unchanged) takes no
// more writes through the connection that wrote it before; made writable
// again, it takes them.
TEST_F(DataTest, AFileMadeReadOnlyTakesNoWriteThroughAPooledConnection) {
  kvx::testing::OrdinaryUserPermissions ordinary;
  {
    Connection c;
    c.Open(Jet().c_str());
    c.Execute("INSERT INTO kinds (code) VALUES (3)");
  }
  struct stat before;
  ASSERT_EQ(stat(m_path.c_str(), &before), 0);
  ASSERT_EQ(chmod(m_path.c_str(), 0444), 0);
  {
    Connection c;
    c.Open(Jet().c_str());
    EXPECT_EQ(ErrorOf([&] { c.Execute("INSERT INTO kinds (code) VALUES (4)"); }), DB_SEC_E_PERMISSIONDENIED);
    EXPECT_EQ(Count(c), 3);
  }
  struct stat after;
  ASSERT_EQ(stat(m_path.c_str(), &after), 0);
  EXPECT_EQ(after.st_size, before.st_size);
  EXPECT_EQ(after.st_mtim.tv_nsec, before.st_mtim.tv_nsec);
  ASSERT_EQ(chmod(m_path.c_str(), 0644), 0);
  Connection c;
  c.Open(Jet().c_str());
  EXPECT_EQ(ErrorOf([&] { c.Execute("INSERT INTO kinds (code) VALUES (4)"); }), 0);
  EXPECT_EQ(Count(c), 4);
}

// A folder mounted read-only over itself leaves its files as they were (the
// same inode, size, times and mode): a connection opened before is not taken
// again, and a write is refused as for a read-only file, not as a file that
// cannot be opened.
TEST_F(DataTest, AFileUnderAReadOnlyMountTakesNoWriteThroughAPooledConnection) {
  const std::string rows = kvx::testing::Rows(m_path, "SELECT count(*) FROM kinds");
  const std::optional<std::string> answer = kvx::testing::AfterReadOnlyMount(
      m_dir.Path(),
      [&] {
        Connection c;
        c.Open(Jet().c_str());
        Count(c);
      },
      [&] {
        Connection c;
        c.Open(Jet().c_str());
        CString description;
        const HRESULT error = ErrorOf([&] { c.Execute("INSERT INTO kinds (code) VALUES (4)"); }, &description);
        return kvx::Format("%08X %s %ld", static_cast<unsigned>(error), description.GetString(), Count(c));
      });
  if (!answer) GTEST_SKIP() << "this system lets the test make no read-only mount";
  EXPECT_EQ(*answer, "80040E09 Нет доступа к базе данных «" + std::filesystem::canonical(m_path).string() +
                         "»: attempt to write a readonly database. " + rows);
  Connection c;
  c.Open(Jet().c_str());
  EXPECT_EQ(ErrorOf([&] { c.Execute("INSERT INTO kinds (code) VALUES (4)"); }), 0);
}

// What the child process answered, or why it gave no answer.
std::string InAChild(const std::function<std::string()>& run) {
  int pipe[2];
  if (::pipe(pipe) != 0) return "no pipe";
  const pid_t child = fork();
  if (child == 0) {
    close(pipe[0]);
    alarm(10);  // a run that waits is ended, and the test fails on it
    const std::string answer = run();
    (void)!write(pipe[1], answer.data(), answer.size());
    _exit(0);
  }
  close(pipe[1]);
  std::string answer;
  char buffer[4096];
  for (ssize_t n; (n = read(pipe[0], buffer, sizeof buffer)) > 0;) answer.append(buffer, static_cast<size_t>(n));
  close(pipe[0]);
  int status = 0;
  waitpid(child, &status, 0);
  if (WIFSIGNALED(status)) return WTERMSIG(status) == SIGALRM ? "waited for ever" : "killed";
  return answer;
}

// A FIFO, a folder or a link at the name of a base's journal, write-ahead
// log or shared memory is refused, named, and never waited at: every open,
// read and write of the base ends at once while it is there, and the base
// is whole once it is gone.
TEST_F(DataTest, WhatIsNoFileBesideABaseIsRefusedNamedAndNeverWaitedAt) {
  const std::string elsewhere = m_dir.File("elsewhere");
  std::ofstream(elsewhere) << "not a journal";
  enum Kind { kFifo, kFolder, kLink };
  const struct {
    const char* suffix;
    bool writeAhead;  // the base keeps a write-ahead log (its header says so)
    Kind kind;
  } cases[] = {
      {"-journal", false, kFifo}, {"-journal", false, kFolder}, {"-journal", false, kLink},
      {"-wal", true, kFifo},      {"-wal", true, kLink},        {"-shm", true, kFifo},
      {"-shm", true, kFolder},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(c.suffix) + " " + std::to_string(c.kind));
    kvx::testing::TempDir dir;
    const std::string base = dir.File("gbases.db"), odd = base + c.suffix;
    kvx::testing::RunScript(base, std::string(c.writeAhead ? "PRAGMA journal_mode=WAL;" : "") +
                                      "CREATE TABLE kinds (id INTEGER PRIMARY KEY, code SMALLINT);"
                                      "INSERT INTO kinds (code) VALUES (7);");
    ASSERT_FALSE(std::filesystem::exists(odd));
    const int made = c.kind == kFifo ? mkfifo(odd.c_str(), 0600)
                     : c.kind == kFolder ? mkdir(odd.c_str(), 0700)
                                         : symlink(elsewhere.c_str(), odd.c_str());
    ASSERT_EQ(made, 0);
    const std::string jet = kvx::testing::JetConnectionString(base);
    const std::string answer = InAChild([&] {
      std::string told;
      for (const char* sql : {"SELECT count(*) FROM kinds", "INSERT INTO kinds (code) VALUES (8)"}) {
        CString description;
        const HRESULT error = ErrorOf(
            [&] {
              Connection connection;
              connection.Open(jet.c_str());
              connection.Execute(sql);
            },
            &description);
        told += kvx::Format("%08X %s\n", static_cast<unsigned>(error), description.GetString());
      }
      return told;
    });
    // The read and the write each refused (at the open or at the statement), naming the file.
    const size_t second = answer.find('\n') + 1;
    for (size_t line : {size_t{0}, second}) {
      EXPECT_EQ(answer.compare(line, 9, "80040E09 "), 0) << answer;
      EXPECT_LT(answer.find("«" + odd + "» — ", line), answer.find('\n', line)) << answer;
    }
    std::filesystem::remove(odd);
    EXPECT_EQ(kvx::testing::Rows(base, "SELECT code FROM kinds"), "7");
  }
}
