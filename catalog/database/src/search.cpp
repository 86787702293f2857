#include "search.h"

#include <algorithm>

#include "adapters.h"
#include "framework/exceptions.h"
#include "operation.h"

namespace FxDataServices {

namespace {

// The index's phrase syntax: the text between double quotes, a quote doubled.
CString Phrase(const std::string& text) {
  CString quoted(text);
  quoted.Replace("\"", "\"\"");
  return "\"" + quoted + "\"";
}

bool HasTable(FxDataService& service, const char* name) {
  bool found = false;
  ForEachRow(service, "SELECT name FROM sqlite_master WHERE type = 'table' AND name = ?", {name},
             [&](const ADODB::Recordset&) { found = true; });
  return found;
}

// The characters of a text, each as its own UTF-8 bytes.
std::vector<std::string> Characters(const std::string& text) {
  std::vector<std::string> out;
  for (size_t i = 0; i < text.size();) {
    size_t length = 1;
    unsigned char lead = static_cast<unsigned char>(text[i]);
    if (lead >= 0xF0) {
      length = 4;
    } else if (lead >= 0xE0) {
      length = 3;
    } else if (lead >= 0xC0) {
      length = 2;
    }
    out.push_back(text.substr(i, length));
    i += length;
  }
  return out;
}

// What a210_short is asked for a run of one or two characters: the trigram
// "|c|" of one character, "c|d" of two (| standing for char(1)), or any
// object with a text too long for the index.
CString ShortQuery(const std::string& run) {
  const std::string mark(1, '\x01');
  std::vector<std::string> chars = Characters(run);
  std::string term = chars.size() == 1 ? mark + chars[0] + mark : chars[0] + mark + chars[1];
  return Phrase(term) + " OR " + Phrase(std::string(3, '\x02'));
}

}  // namespace

CString LongestLiteral(const CString& pattern) {
  std::string longest, run;
  auto close = [&] {
    if (kvx::Utf8CharCount(run) > kvx::Utf8CharCount(longest)) longest = run;
    run.clear();
  };
  for (char c : pattern.str()) {
    if (c == '%' || c == '_') {
      close();
    } else {
      run += c;
    }
  }
  close();
  return CString(longest);
}

constexpr const char* kScan = "SELECT a0 , a1 FROM [a210] WHERE [a1] LIKE ? OR [a2] LIKE ?";

// The index answers while its candidates are fewer than one object in this
// many: a candidate looked up and checked costs about as much as three or
// four rows of the scan (bench/catalog/catalog_bench.cpp, BM_SearchRowsOnly).
constexpr int kScanPaysFromEvery = 4;
// Up to this many candidates the index answers in any catalog: a small
// catalog is scanned quickly either way.
constexpr int kIndexedUpTo = 1000;

// The rows of the candidates that `index` gives for `match`, checked with
// LIKE, in the objects' row order. Looking a candidate up costs several
// times what the scan spends on a row, so a common term (a character or a
// word that a large part of the texts hold) is answered by the scan: the
// statement takes the candidates only up to the number where the index
// stops paying, and when it reaches that number answers one row that says
// so instead of the objects.
bool SearchIndex(FxDataService& service, const char* index, const CString& match, const CString& like,
                 const std::function<void(const ADODB::Recordset&)>& row) {
  const std::string sql = kvx::Format(
      "WITH enough(n) AS (SELECT max((SELECT max(rowid) FROM a210) / %d, %d) + 1),"
      " candidates AS MATERIALIZED (SELECT rowid AS id FROM %s WHERE %s MATCH ? LIMIT (SELECT n FROM enough)),"
      " common(yes) AS (SELECT (SELECT count(*) FROM candidates) >= (SELECT n FROM enough))"
      " SELECT 0 AS common, a0 , a1 , [a210].rowid AS at FROM [a210] WHERE NOT (SELECT yes FROM common)"
      " AND a0 IN (SELECT id FROM candidates) AND ([a1] LIKE ? OR [a2] LIKE ?)"
      " UNION ALL SELECT 1, NULL, NULL, 0 WHERE (SELECT yes FROM common) ORDER BY at",
      kScanPaysFromEvery, kIndexedUpTo, index, index);
  bool common = false;
  if (!ForEachStreamedRow(service, {sql.c_str(), {match, like, like}}, [&](const ADODB::Recordset& rs) {
        if (rs.GetField(0).ToInt32() != 0)
          common = true;
        else
          row(rs);
      })) {
    return false;
  }
  return !common || ForEachStreamedRow(service, {kScan, {like, like}}, row);
}

// Rows looked at to tell a common term before asking an index, spread evenly
// over the table's row ids (each looked up by its id: the joins are written
// CROSS so that the ids lead, and min and max are asked apart so that each
// reads one end of the table): a few hundred look-ups cost a fraction of a
// millisecond, where asking the index for a common term's candidates costs
// tens. A sample that misjudges a term only costs time: the index's own
// limit still sends a common term to the scan, and either way gives the same rows.
constexpr int kSampledRows = 64;

bool LooksCommon(FxDataService& service, const CString& like) {
  const std::string sql = kvx::Format(
      "WITH RECURSIVE n(i) AS (SELECT 0 UNION ALL SELECT i + 1 FROM n WHERE i + 1 < %d),"
      " span(low, step) AS (SELECT (SELECT min(rowid) FROM a210),"
      " max(((SELECT max(rowid) FROM a210) - (SELECT min(rowid) FROM a210)) / %d, 1))"
      " SELECT count(*) AS seen, total([a1] LIKE ? OR [a2] LIKE ?) AS found"
      " FROM span CROSS JOIN n CROSS JOIN [a210] WHERE [a210].rowid = low + i * step",
      kSampledRows, kSampledRows);
  long long seen = 0;
  double found = 0;
  if (!ForEachRow(service, sql.c_str(), {like, like}, [&](const ADODB::Recordset& rs) {
        seen = rs.GetField(0).ToInt64();
        found = rs.GetField(1).ToDouble();
      })) {
    return false;
  }
  // Small tables are scanned quickly either way: they go to the index as before.
  return seen >= kSampledRows / 2 && found * kScanPaysFromEvery >= static_cast<double>(seen);
}

bool SearchObjects(FxDataService& service, const CString& pattern,
                   const std::function<void(int, const CString&)>& found, bool scan) {
  CString like = "%" + pattern + "%";
  CString literal = LongestLiteral(pattern);
  size_t length = kvx::Utf8CharCount(literal.str());
  auto row = [&](const ADODB::Recordset& rs) { found(IntField(rs, "a0"), TextField(rs, "a1")); };
  // Either index folds case at least as widely as LIKE does, so its
  // candidates hold every row that LIKE accepts; LIKE then decides, on the
  // rows in their table order.
  const char* index = scan || length == 0 ? nullptr : length >= 3 ? "a210_search" : "a210_short";
  if (index != nullptr && HasTable(service, index) && !LooksCommon(service, like)) {
    return SearchIndex(service, index, length >= 3 ? Phrase(literal.str()) : ShortQuery(literal.str()), like, row);
  }
  return ForEachStreamedRow(service, {kScan, {like, like}}, row);
}

void FxDataAdapterX::FindObjects(CString dbKey, CListCtrl* list, CString pattern) {
  if (pattern.IsEmpty() || list == nullptr) return;
  try {
    list->DeleteAllItems();
  } catch (CException* e) {
    e->ReportError();
    e->Delete();
  }
  try {
    Operation op(dbKey);
    if (!op.IsOpen()) return;
    int row = 0;
    Quietly([&] {
      SearchObjects(op.Service(), pattern, [&](int id, const CString& name) {
        InsertListItem(list, row++, name, id, 0);
      });
    });
  } catch (CException* e) {
    e->ReportError();
    e->Delete();
  }
}

}  // namespace FxDataServices
