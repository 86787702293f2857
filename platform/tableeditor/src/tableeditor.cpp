// The table editor stand-in: the module that the symbol module finds under
// "SYMTBL.DLL" and hands a table document to. Its dialog lists the
// document's grid cell by cell; the user sets the number of rows and columns
// and the text of each cell, and confirming returns the grid as a new
// TcTableEx that only this module frees ("FreeDocMem"). The list follows the
// two size fields as they change; texts of cells outside the grid are kept
// while the dialog is open, so a size typed digit by digit loses nothing.
#include <algorithm>
#include <map>
#include <memory>
#include <utility>

#include "framework/framework.h"
#include "tables/model.h"

using DATA_TABLES::IcCell;
using DATA_TABLES::IcTable;
using DATA_TABLES::TcCell;
using DATA_TABLES::TcTableEx;

namespace {

enum : int {
  kDialog = 30100,
  kRows = 30101,
  kColumns = 30102,
  kCells = 30104,
  kText = 30105,
};

// A larger grid is refused with a message: the list holds every cell.
constexpr UINT kMaxRows = 100;
constexpr UINT kMaxColumns = 100;
// The outline of a cell the document did not have.
constexpr double kCellWidth = 100.0;
constexpr double kCellHeight = 50.0;

const kvx::ResourceRegistration kResources({
    {kDialog, "Редактор таблицы", WS_POPUP | WS_CAPTION | DS_MODALFRAME, 0, 0, 260, 200,
     {{-1, WC_STATIC, "Строк", WS_VISIBLE, 7, 9, 30, 10},
      {kRows, WC_EDIT, "", WS_VISIBLE | WS_TABSTOP | WS_BORDER | ES_NUMBER, 40, 7, 30, 12},
      {-1, WC_STATIC, "Столбцов", WS_VISIBLE, 80, 9, 40, 10},
      {kColumns, WC_EDIT, "", WS_VISIBLE | WS_TABSTOP | WS_BORDER | ES_NUMBER, 122, 7, 30, 12},
      {kCells, WC_LISTVIEW, "", WS_VISIBLE | WS_TABSTOP | WS_BORDER | LVS_REPORT | LVS_SINGLESEL | LVS_SHOWSELALWAYS,
       7, 26, 246, 120},
      {-1, WC_STATIC, "Текст ячейки", WS_VISIBLE, 7, 154, 60, 10},
      {kText, WC_EDIT, "", WS_VISIBLE | WS_TABSTOP | WS_BORDER | ES_AUTOHSCROLL, 70, 152, 183, 12},
      {IDOK, WC_BUTTON, "Применить", WS_VISIBLE | WS_TABSTOP | BS_DEFPUSHBUTTON, 143, 178, 50, 14},
      {IDCANCEL, WC_BUTTON, "Отменить", WS_VISIBLE | WS_TABSTOP, 203, 178, 50, 14}}},
});

class TableEditDialog : public CDialog {
 public:
  TableEditDialog(IcTable* source, CWnd* parent) : CDialog(kDialog, parent), m_source(source) {
    if (source == nullptr) return;
    m_rows = source->GetRowCount();
    m_columns = source->GetColumnCount();
    for (IcCell* cell = source->GetFirstCell(); cell != nullptr; cell = source->GetNextCell(cell)) {
      const UINT row = cell->GetRow(), column = cell->GetColumn();
      if (row == 0 || column == 0) continue;
      m_texts[{row, column}] = cell->GetText();
      m_rows = std::max(m_rows, row);
      m_columns = std::max(m_columns, column);
    }
    m_rows = std::min(m_rows, kMaxRows);
    m_columns = std::min(m_columns, kMaxColumns);
  }

  // The confirmed grid: every cell of it, those the source had with their
  // outline and properties. Empty for a grid without rows or columns.
  std::unique_ptr<TcTableEx> Result() const {
    auto table = std::make_unique<TcTableEx>();
    if (m_source != nullptr) {
      table->SetDefaultProperties(*m_source->GetDefaultProperties());
      table->SetFlag(m_source->GetFlag());
    }
    for (UINT row = 1; row <= m_rows; ++row) {
      for (UINT column = 1; column <= m_columns; ++column) {
        TcCell cell;
        IcCell* known = m_source != nullptr ? m_source->GetCell({column, row}) : nullptr;
        if (known != nullptr) {
          cell.CopyFrom(known);
          cell.SetXY(known->GetX(), known->GetY());
        } else {
          cell.SetBounds((column - 1) * kCellWidth, -(row * kCellHeight), kCellWidth, kCellHeight);
        }
        cell.SetColumnRow(column, row);
        auto text = m_texts.find({row, column});
        cell.SetText(text == m_texts.end() ? CString() : text->second);
        table->AddCellObject(&cell);
      }
    }
    return table;
  }

 protected:
  void DoDataExchange(CDataExchange* dx) override {
    CDialog::DoDataExchange(dx);
    DDX_Control(dx, kCells, m_cells);
    DDX_Text(dx, kRows, m_rows);
    DDV_MinMaxUInt(dx, m_rows, 0, kMaxRows);
    DDX_Text(dx, kColumns, m_columns);
    DDV_MinMaxUInt(dx, m_columns, 0, kMaxColumns);
  }

  BOOL OnInitDialog() override {
    m_showing = true;
    CDialog::OnInitDialog();
    m_showing = false;
    m_cells.InsertColumn(0, "Строка, столбец", LVCFMT_LEFT, 100);
    m_cells.InsertColumn(1, "Текст", LVCFMT_LEFT, 260);
    FillCells();
    return TRUE;
  }

  // A size out of range is told when the user confirms (data exchange).
  afx_msg void OnSizeChanged() {
    if (m_showing) return;
    UINT rows = 0, columns = 0;
    if (!ReadCount(kRows, kMaxRows, rows) || !ReadCount(kColumns, kMaxColumns, columns)) return;
    if (rows == m_rows && columns == m_columns) return;
    m_rows = rows;
    m_columns = columns;
    FillCells();
  }

  afx_msg void OnCellChanged(NMHDR* header, LRESULT* result) {
    *result = 0;
    auto* change = reinterpret_cast<NMLISTVIEW*>(header);
    if ((change->uChanged & LVIF_STATE) == 0 || (change->uNewState & LVIS_SELECTED) == 0) return;
    m_showing = true;
    SetDlgItemText(kText, m_cells.GetItemText(change->iItem, 1));
    m_showing = false;
  }

  afx_msg void OnTextChanged() {
    if (m_showing) return;
    const int item = m_cells.GetNextItem(-1, LVNI_SELECTED);
    if (item < 0) return;
    CString text;
    GetDlgItemText(kText, text);
    m_texts[CellOfItem(item)] = text;
    m_cells.SetItemText(item, 1, text);
  }

  DECLARE_MESSAGE_MAP()

 private:
  typedef std::pair<UINT, UINT> RowColumn;

  RowColumn CellOfItem(int item) const {
    return {static_cast<UINT>(item) / m_columns + 1, static_cast<UINT>(item) % m_columns + 1};
  }

  // The field's number when it is one from 0 to `max`.
  bool ReadCount(int id, UINT max, UINT& count) const {
    CString text;
    GetDlgItemText(id, text);
    if (text.IsEmpty() || text.GetLength() > 9) return false;
    UINT value = 0;
    for (int i = 0; i < text.GetLength(); ++i) {
      if (text[i] < '0' || text[i] > '9') return false;
      value = value * 10 + static_cast<UINT>(text[i] - '0');
    }
    if (value > max) return false;
    count = value;
    return true;
  }

  // One list row per cell, row by row: "row, column" and the text.
  void FillCells() {
    m_cells.DeleteAllItems();
    m_showing = true;
    SetDlgItemText(kText, "");
    m_showing = false;
    int item = 0;
    for (UINT row = 1; row <= m_rows; ++row) {
      for (UINT column = 1; column <= m_columns; ++column, ++item) {
        m_cells.InsertItem(item, kvx::Format("%u,%u", row, column).c_str());
        auto text = m_texts.find({row, column});
        if (text != m_texts.end()) m_cells.SetItemText(item, 1, text->second);
      }
    }
  }

  IcTable* m_source;
  UINT m_rows = 0;
  UINT m_columns = 0;
  std::map<RowColumn, CString> m_texts;
  CListCtrl m_cells;
  bool m_showing = false;  // the program, not the user, is writing the text field
};

BEGIN_MESSAGE_MAP(TableEditDialog, CDialog)
  ON_EN_CHANGE(kRows, &TableEditDialog::OnSizeChanged)
  ON_EN_CHANGE(kColumns, &TableEditDialog::OnSizeChanged)
  ON_NOTIFY(LVN_ITEMCHANGED, kCells, &TableEditDialog::OnCellChanged)
  ON_EN_CHANGE(kText, &TableEditDialog::OnTextChanged)
END_MESSAGE_MAP()

}  // namespace

#define KVX_TABLEEDITOR_EXPORT extern "C" __attribute__((visibility("default")))

// Shows `document` (which stays the caller's; null is an empty one) and
// answers the confirmed grid, or null when the user cancels.
KVX_TABLEEDITOR_EXPORT IcTable* EditDocument(HWND parent, IcTable* document) {
  std::unique_ptr<TcTableEx> result;
  kvx::GuardedCall([&] {
    TableEditDialog dialog(document, CWnd::FromHandle(parent));
    if (dialog.DoModal() == IDOK) result = dialog.Result();
  });
  return result.release();
}

// Frees what EditDocument answered; null is nothing to free.
KVX_TABLEEDITOR_EXPORT void FreeDocMem(IcTable* document) { delete document; }
