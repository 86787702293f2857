#include "search.h"

#include "adapters.h"
#include "framework/exceptions.h"
#include "operation.h"

namespace FxDataServices {

namespace {

// The index's phrase syntax: the text between double quotes, a quote doubled.
CString Phrase(const CString& text) {
  CString quoted(text);
  quoted.Replace("\"", "\"\"");
  return "\"" + quoted + "\"";
}

bool HasSearchIndex(FxDataService& service) {
  bool found = false;
  ForEachRow(service, "SELECT name FROM sqlite_master WHERE type = 'table' AND name = 'a210_search'", {},
             [&](const ADODB::Recordset&) { found = true; });
  return found;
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

bool SearchObjects(FxDataService& service, const CString& pattern, const std::function<void(int, CString)>& found,
                   bool scan) {
  CString like = "%" + pattern + "%";
  CString literal = LongestLiteral(pattern);
  auto row = [&](const ADODB::Recordset& rs) { found(IntField(rs, "a0"), TextField(rs, "a1")); };
  if (!scan && kvx::Utf8CharCount(literal.str()) >= 3 && HasSearchIndex(service)) {
    // The index folds case at least as widely as LIKE does, so its candidates
    // hold every row that LIKE accepts; LIKE then decides, on the rows in
    // their table order.
    return ForEachRow(service,
                      "SELECT a0 , a1 FROM [a210] WHERE a0 IN (SELECT rowid FROM a210_search WHERE a210_search MATCH ?)"
                      " AND ([a1] LIKE ? OR [a2] LIKE ?) ORDER BY [a210].rowid",
                      {Phrase(literal), like, like}, row);
  }
  return ForEachRow(service, "SELECT a0 , a1 FROM [a210] WHERE [a1] LIKE ? OR [a2] LIKE ?", {like, like}, row);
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
      SearchObjects(op.Service(), pattern, [&](int id, CString name) {
        InsertListItem(list, row++, name, id, 0);
      });
    });
  } catch (CException* e) {
    e->ReportError();
    e->Delete();
  }
}

}  // namespace FxDataServices
