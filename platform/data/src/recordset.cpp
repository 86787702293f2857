/*
 * Gives read-only record sets over one SQLite statement, in two modes. Load steps the statement to
 * its end and keeps every field in one flat block, row after row, so a row's fields start at its
 * position times the column count. OpenForwardOnly instead keeps a Cursor and holds only the
 * current row, filling it again on each MoveNext. In both modes the column names are read after
 * the first step, and every accessor is gated by m_open through RequireOpen.
 */
#include <cstring>

#include "internal.h"

using kvx::data::Throw;

namespace ADODB {

namespace {
const char kSource[] = "ADODB.Recordset";
}

// The statement a forward-only record set reads, with the connection kept alive for it.
struct Cursor {
  std::shared_ptr<ConnectionState> state;
  // Declared after state, so it is destroyed first: the statement ends while the connection state
  // it was prepared on still exists.
  std::unique_ptr<kvx::data::Statement> statement;

  // Reads the next row into `values`; false (the statement given back) at the end.
  bool Next(std::vector<_variant_t>& values, size_t columns) {
    if (!statement) return false;
    if (!statement->Step()) {
      // Giving the statement back here is what IsEOF reads as the end of the set.
      statement.reset();
      return false;
    }
    // Overwrites the single row in place; `values` must hold at least `columns` entries, as
    // OpenForwardOnly sizes it.
    for (size_t i = 0; i < columns; ++i) values[i] = statement->Column(static_cast<int>(i));
    return true;
  }
};

Recordset::Recordset() = default;
Recordset::~Recordset() = default;

void Recordset::OpenForwardOnly(const Command& command) {
  if (m_open) Throw(AdoResult(adErrObjectOpen), "Операция не допускается, если объект открыт.", kSource);
  ConnectionState& state = kvx::data::RequireOpen(command.m_connection, kSource);
  // Only Load sets up an EvaluationScope, and only for the span of its own call, so a command with
  // an evaluation table is refused here rather than stepped later without the mode.
  if (!command.m_evaluationTable.IsEmpty()) {
    Throw(AdoResult(adErrFeatureNotAvailable), "Выражение из базы данных читается целиком.", kSource);
  }
  auto cursor = std::make_unique<Cursor>();
  cursor->state = command.m_connection;
  cursor->statement = std::make_unique<kvx::data::Statement>(state, command.m_text);
  // Checked before binding or stepping, so a writing statement never takes a step; throwing here
  // frees the cursor and with it the statement.
  if (!cursor->statement->IsReadOnly()) {
    Throw(AdoResult(adErrFeatureNotAvailable), "Набор записей только для чтения: инструкция изменяет данные.",
          kSource);
  }
  cursor->statement->Bind(command.m_parameters);
  // As for a static set, the columns are taken after the first step.
  const bool row = cursor->statement->Step();
  std::vector<CString> names;
  const int columns = cursor->statement->ColumnCount();
  for (int i = 0; i < columns; ++i) names.emplace_back(cursor->statement->ColumnName(i));
  std::vector<_variant_t> values(static_cast<size_t>(columns));
  if (row) {
    for (int i = 0; i < columns; ++i) values[static_cast<size_t>(i)] = cursor->statement->Column(i);
  } else {
    // An empty result gives the statement back at once, leaving the set at both BOF and EOF.
    cursor->statement.reset();
  }
  m_names = std::move(names);
  m_values = std::move(values);
  m_cursor = std::move(cursor);
  // -1 because a cursor reads rows one at a time and cannot know their count ahead.
  m_rowCount = -1;
  m_position = 0;
  m_open = true;
}

size_t Recordset::RowStart() const {
  // Example: with three columns, position 2 starts at field 6 of the flat block; a cursor holds
  // only its current row, so it always starts at 0.
  return m_cursor ? 0 : static_cast<size_t>(m_position) * m_names.size();
}

void Recordset::Open(const char* sql, Connection& connection) {
  Load(&kvx::data::RequireOpen(connection.m_state, kSource), sql, nullptr, CString());
}

void Recordset::Open(const Command& command) {
  Load(&kvx::data::RequireOpen(command.m_connection, kSource), command.m_text, &command.m_parameters,
       command.m_evaluationTable);
}

void Recordset::Load(ConnectionState* state, const char* sql, const std::vector<Parameter>* parameters,
                     const CString& evaluationTable) {
  if (m_open) Throw(AdoResult(adErrObjectOpen), "Операция не допускается, если объект открыт.", kSource);
  // Declared before the statement, so the statement is destroyed first and the evaluation guard
  // and lowered limits stay in force until it ends; an empty table leaves the scope inactive.
  kvx::data::EvaluationScope scope(*state, evaluationTable);
  kvx::data::Statement statement(*state, sql);
  if (!statement.IsReadOnly()) {
    Throw(AdoResult(adErrFeatureNotAvailable), "Набор записей только для чтения: инструкция изменяет данные.",
          kSource);
  }
  if (parameters) statement.Bind(*parameters);
  std::vector<CString> names;
  // The fields of all rows one after another, in one block of memory.
  std::vector<_variant_t> values;
  long rows = 0;
  // The columns are taken after the first step, which prepares a kept
  // statement anew when the schema changed since it ran.
  bool row = statement.Step();
  int columns = statement.ColumnCount();
  for (int i = 0; i < columns; ++i) names.emplace_back(statement.ColumnName(i));
  values.reserve(static_cast<size_t>(columns));
  // Members are set only after this loop, so an exception from preparing or stepping leaves the
  // record set closed.
  for (; row; row = statement.Step()) {
    for (int i = 0; i < columns; ++i) values.push_back(statement.Column(i));
    ++rows;
  }
  m_names = std::move(names);
  m_values = std::move(values);
  m_rowCount = rows;
  m_position = 0;
  m_open = true;
}

void Recordset::Close() {
  RequireOpen();
  m_cursor.reset();
  m_open = false;
  m_names.clear();
  m_values.clear();
  m_rowCount = 0;
  m_position = 0;
}

void Recordset::RequireOpen() const {
  if (!m_open) Throw(AdoResult(adErrObjectClosed), "Операция не допускается, если объект закрыт.", kSource);
}

void Recordset::RequireRow() const {
  RequireOpen();
  if (IsEOF()) {
    Throw(AdoResult(adErrNoCurrentRecord),
          "Значение BOF или EOF равно True, либо текущая запись удалена. Для операции требуется текущая запись.",
          kSource);
  }
}

long Recordset::RecordCount() const {
  RequireOpen();
  return m_rowCount;
}

bool Recordset::IsBOF() const {
  RequireOpen();
  // With a cursor, BOF holds only when nothing was read: position still 0 and the statement
  // already given back.
  if (m_cursor) return m_position == 0 && !m_cursor->statement;
  return m_rowCount == 0;
}

bool Recordset::IsEOF() const {
  RequireOpen();
  if (m_cursor) return !m_cursor->statement;
  // Example: in a static set of two rows, two MoveNext calls bring position to 2, which is EOF.
  return m_position >= m_rowCount;
}

void Recordset::MoveFirst() {
  RequireOpen();
  // A cursor cannot return to a row it has passed; at position 0 it is already on the first row,
  // or the set is empty and RequireRow throws.
  if (m_cursor && m_position != 0) {
    Throw(AdoResult(adErrFeatureNotAvailable), "Набор записей читается только вперёд.", kSource);
  }
  m_position = 0;
  RequireRow();
}

void Recordset::MoveNext() {
  // Moving on from EOF throws, so m_position never passes m_rowCount in a static set.
  RequireRow();
  ++m_position;
  if (m_cursor) m_cursor->Next(m_values, m_names.size());
}

int Recordset::FieldCount() const {
  RequireOpen();
  return static_cast<int>(m_names.size());
}

CString Recordset::FieldName(int index) const {
  RequireOpen();
  if (index < 0 || index >= static_cast<int>(m_names.size())) {
    Throw(AdoResult(adErrItemNotFound), kvx::Format("Нет поля с номером %d.", index), kSource);
  }
  return m_names[index];
}

const _variant_t& Recordset::GetField(int index) const {
  RequireOpen();
  // An index out of range is reported before the row check, so it throws item not found even at
  // EOF.
  if (index < 0 || index >= static_cast<int>(m_names.size())) FieldName(index);  // throws the error of FieldName
  RequireRow();
  return m_values[RowStart() + static_cast<size_t>(index)];
}

const _variant_t& Recordset::GetField(const char* name) const {
  RequireOpen();
  const char* wanted = name ? name : "";
  for (size_t i = 0; i < m_names.size(); ++i) {
    // Names match case-insensitively; among duplicate column names the first wins, and a null name
    // looks for an empty one.
    if (kvx::Utf8CompareNoCase(m_names[i].GetString(), m_names[i].GetLength(), wanted, std::strlen(wanted)) == 0) {
      RequireRow();
      return m_values[RowStart() + i];
    }
  }
  Throw(AdoResult(adErrItemNotFound),
        CString("Элемент не найден в коллекции, соответствующей запрошенному имени: «") + wanted + "».", kSource);
}

}  // namespace ADODB
