// The two table families, for tests that hold for both.
#pragma once

#include <gtest/gtest.h>

#include <vector>

#include "tables/model.h"

struct ExFamily {
  typedef DATA_TABLES::TcRangeEx Range;
  typedef DATA_TABLES::TcRowEx Row;
  typedef DATA_TABLES::TcColumnEx Column;
  typedef DATA_TABLES::TcTableEx Table;
};

struct OrderedFamily {
  typedef DATA_TABLES::TcRange Range;
  typedef DATA_TABLES::TcRow Row;
  typedef DATA_TABLES::TcColumn Column;
  typedef DATA_TABLES::TcTable Table;
};

typedef ::testing::Types<ExFamily, OrderedFamily> Families;

struct FamilyNames {
  template <class T>
  static std::string GetName(int) {
    return std::is_same<T, ExFamily>::value ? "Ex" : "Ordered";
  }
};

// A cell with an id, a place and a text.
inline DATA_TABLES::TcCell MakeCell(UINT id, UINT column, UINT row, const char* text = "") {
  DATA_TABLES::TcCell cell;
  cell.SetId(id);
  cell.SetColumnRow(column, row);
  cell.SetText(text);
  return cell;
}

// The texts of a range's cells in walk order (MoveFirst, GetCurrent, MoveNext(0)).
inline std::string WalkTexts(DATA_TABLES::IcRange& range) {
  std::string texts;
  if (!range.MoveFirst()) return texts;
  for (DATA_TABLES::IcCell* cell = range.GetCurrent(); cell != nullptr; cell = range.MoveNext(0)) {
    texts += cell->GetText().str();
  }
  return texts;
}
