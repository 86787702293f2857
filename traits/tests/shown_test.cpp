// A step acts only on the row its user was shown: every writer a list or a
// dialog drives, against another run that deleted the row, deleted it and
// made a row that would have taken its key, or changed it.
#include <functional>
#include <string>
#include <vector>

#include "fixture.h"
#include "shown_steps.h"
#include "win/stores.h"

using GEOTYPE_DEFINITION::GeoPointRefMap;
using GEOTYPE_DEFINITION::IGeoItemTraits;
using GEOTYPE_DEFINITION::TGeoBlock;
using kvx::testing::Change;
using kvx::testing::EveryRow;
using kvx::testing::WithFile;
using kvx::testing::Writer;

namespace {

// Object 801 on layer "0" (1), colour "ПоСлою" (1), thin lines
// "Continuous" (1), main weight "0.50 мм" (8), text style "GOST A" (1), with
// the axes А, Б and 1. "Оси" takes code 2, the largest: a code given again
// after its deletion would be its.
constexpr const char* kShown = R"(
  UPDATE rnLayer SET lrCode = 2 WHERE lrCode = 7;
  UPDATE defsTraits SET objLrn = 1, objClr = 1 WHERE objID = 801;
  INSERT INTO deflAxis (objID, objSubty, axN, axDX, axDY, axDZ) VALUES
    (801, 0, 'А', 0, 0, 0), (801, 0, 'Б', 0, 6000, 0), (801, 1, '1', 0, 0, 0);
)";

// The grid's axes as another dialog confirms them.
void Axes(TGeoBlock& block, double spacing) {
  block.SetType(801);
  DWORD id = 0;
  for (const char* name : {"А", "Б"}) {
    GeoPointRefMap refs;
    refs.SetAt(1, block.GetPointsBlock()->AddPoint(0, 0, 0.0, id == 0 ? 0.0 : spacing, 0.0));
    block.AddItem(7, ++id, &refs, name, 0);
  }
}

class ShownTest : public SylvorTest {
 protected:
  ShownTest() { Reset(); }
  void Reset() {
    Seed("DROP TABLE IF EXISTS a000; DELETE FROM rnClrs; DELETE FROM sqlite_sequence; DELETE FROM rnLines;"
         "DELETE FROM lnWght; DELETE FROM rnTxtStyles; DELETE FROM rnLayer; DELETE FROM defsTraits;"
         "DELETE FROM defsAttribs; DELETE FROM deflAxis;");
    Seed(kLookups);
    Seed(kShown);
  }
  std::function<void()> Sql(const std::string& statements) {
    return [this, statements] { Seed(statements); };
  }
};

}  // namespace

TEST_F(ShownTest, EveryStepActsOnlyOnTheRowItsUserWasShown) {
  // The defaults as the dialog read them.
  TGeoBlock read, defaults;
  const auto readDefaults = [&] {
    BlockPtr block(GetAttribs(801));
    read.CopyFrom(block.block);
    BlockPtr axes(GetDefaultAxis(801));
    defaults.CopyFrom(axes.block);
  };
  // The dialog's store of one trait its user chose: a row of its list.
  const auto chosen = [&](void (IGeoItemTraits::*setId)(int), void (IGeoItemTraits::*setName)(CString), int id,
                          const char* name) {
    return [&read, setId, setName, id, name] {
      TGeoBlock block;
      block.SetType(801);
      (block.GetTraits()->*setId)(id);
      (block.GetTraits()->*setName)(name);
      return UpdateShownTraits(&block, &read, nullptr, 0) == kShownStored;
    };
  };
  const std::string unwritten = "свойства объекта не записаны.";
  const auto layerChanges = [&](const std::string& tail) {
    const std::string gone = "Слой «Оси» в базе данных «{f}» удален другой программой: " + tail;
    return std::vector<Change>{
        {"deleted", [] { DeleteShownLayerName(2, "Оси"); }, gone},
        {"deleted, another made",
         [] {
           DeleteShownLayerName(2, "Оси");
           InsertLayerName("Чужой");
         },
         gone},
        {"renamed", Sql("UPDATE rnLayer SET lrName = 'Оси2' WHERE lrCode = 2;"),
         "Слой «Оси» в базе данных «{f}» переименован другой программой в «Оси2»: " + tail},
    };
  };
  // A row no writer of the system deletes or renames, as a hand edit does.
  const auto byHand = [&](const std::string& row, const std::string& table, const std::string& where,
                          const std::string& name) {
    return std::vector<Change>{
        {"deleted", Sql("DELETE FROM " + table + " WHERE " + where + ";"),
         row + " в базе данных «{f}» удален другой программой: " + unwritten},
        {"renamed", Sql("UPDATE " + table + " SET " + name + " = 'Другое' WHERE " + where + ";"),
         row + " в базе данных «{f}» переименован другой программой в «Другое»: " + unwritten},
    };
  };
  const std::string colour = "Цвет «Зелёный» в базе данных «{f}» ";
  const std::string parameter = "Параметр «Диаметр марки» объекта 801 в базе данных «{f}» ";
  const std::string axes = "Оси по умолчанию объекта 801 в базе данных «{f}» ";

  std::vector<Writer> writers = {
      {"a layer deleted from the symbols' layer list", nullptr, [] { return DeleteShownLayerName(2, "Оси"); },
       layerChanges("справочник прочитан заново.")},
      {"a layer chosen as a trait", readDefaults,
       chosen(&IGeoItemTraits::SetLayerId, &IGeoItemTraits::SetLayerName, 2, "Оси"), layerChanges(unwritten)},
      {"a colour chosen as a trait", readDefaults,
       chosen(&IGeoItemTraits::SetColorId, &IGeoItemTraits::SetColorName, 40000, "Зелёный"),
       {{"deleted", Sql("DELETE FROM rnClrs WHERE clrID = 40000;"), colour + "удален другой программой: " + unwritten},
        {"deleted, another made",
         [this] {
           Seed("DELETE FROM rnClrs WHERE clrID = 40000;");
           AppendColorDb(3, "Зелёный", 0, 255, 0);
         },
         colour + "удален другой программой: " + unwritten},
        {"renamed", [] { AppendColorDb(3, "Цвет 3", 0, 255, 0); },
         colour + "переименован другой программой в «Цвет 3»: " + unwritten}}},
      {"a thin line type chosen as a trait", readDefaults,
       chosen(&IGeoItemTraits::SetThinLineTypeId, &IGeoItemTraits::SetThinLineTypeName, 2, "ОСЕВАЯ"),
       byHand("Тип линий «ОСЕВАЯ»", "rnLines", "lnID = 2", "lnName")},
      {"a main line weight chosen as a trait", readDefaults,
       chosen(&IGeoItemTraits::SetMainLineWeightId, &IGeoItemTraits::SetMainLineWeightName, 6, "0.25 мм"),
       byHand("Вес линий «0.25 мм»", "lnWght", "lwgID = 6", "lwgName")},
      {"a text style chosen as a trait", readDefaults,
       chosen(&IGeoItemTraits::SetTextStyleId, &IGeoItemTraits::SetTextStyleName, 2, "GOST B"),
       byHand("Стиль текста «GOST B»", "rnTxtStyles", "txsCode = 2", "txsName")},
      {"parameters set, a row left alone", readDefaults,
       [] {
         const ShownParameter rows[] = {{1, "Выход оси", 5.0, 6.0}, {3, "Диаметр марки", 10.0, 12.0},
                                        {40000, "Дальний номер", 1.5, 1.5}};
         return UpdateShownParameters(801, rows, 3) == kShownStored;
       },
       {{"deleted", Sql("DELETE FROM defsAttribs WHERE objID = 801 AND avNum = 3;"),
         parameter + "удален другой программой: параметры не записаны."},
        {"deleted, another made under its number",
         Sql("DELETE FROM defsAttribs WHERE objID = 801 AND avNum = 3;"
             "INSERT INTO defsAttribs (objID, avNum, avHead, avValue) VALUES (801, 3, 'Масса', 10);"),
         parameter + "переименован другой программой в «Масса»: параметры не записаны."},
        {"its value changed",
         [] {
           const ShownParameter row{3, "Диаметр марки", 10.0, 11.0};
           UpdateShownParameters(801, &row, 1);
         },
         parameter + "изменен другой программой: его значение теперь «11», а было «10»: параметры не записаны."}}},
      {"default axes confirmed", readDefaults,
       [&defaults] {
         TGeoBlock block;
         Axes(block, 7000.0);
         return SaveShownDefaultAxis(&block, &defaults) == kShownStored;
       },
       {{"deleted", Sql("DELETE FROM deflAxis WHERE objID = 801;"),
         axes + "удалены другой программой: оси не сохранены."},
        {"deleted, others stored",
         [] {
           TGeoBlock block;
           Axes(block, 5000.0);
           SaveDefaultAxis(&block);
         },
         axes + "изменены другой программой: оси не сохранены."},
        {"changed", Sql("UPDATE deflAxis SET axN = 'В' WHERE axN = 'Б';"),
         axes + "изменены другой программой: оси не сохранены."}}},
  };
  // The object's trait itself, which a step that replaces a trait replaces
  // as the dialog read it: another run chose the same layer, or another colour.
  const std::string gone = "Объект 801 не найден в базе данных «{f}»: свойства объекта 801 не записаны.";
  writers[1].changes.push_back(
      {"the object's layer changed", Sql("UPDATE defsTraits SET objLrn = 2;"),
       "Слой объекта 801 в базе данных «{f}» изменен другой программой: теперь «Оси», а был «0»: " + unwritten});
  writers[2].changes.push_back({"the object's colour changed", Sql("UPDATE defsTraits SET objClr = 2;"),
                                "Цвет объекта 801 в базе данных «{f}» изменен другой программой: теперь «Красный», "
                                "а был «ПоСлою»: " +
                                    unwritten});
  for (Writer* writer : {&writers[1], &writers[2]})
    writer->changes.push_back({"the object's traits deleted", Sql("DELETE FROM defsTraits WHERE objID = 801;"), gone});
  // Both pages of the properties dialog in one write: a refusal of either
  // keeps the other's change out too.
  writers.push_back(
      {"a layer and a parameter chosen on the two pages", readDefaults,
       [&read] {
         TGeoBlock block;
         block.SetType(801);
         block.GetTraits()->SetLayerId(2);
         block.GetTraits()->SetLayerName("Оси");
         const ShownParameter row{3, "Диаметр марки", 10.0, 12.0};
         return UpdateShownTraits(&block, &read, &row, 1) == kShownStored;
       },
       {{"the parameter's value changed",
         [] {
           const ShownParameter row{3, "Диаметр марки", 10.0, 11.0};
           UpdateShownParameters(801, &row, 1);
         },
         parameter + "изменен другой программой: его значение теперь «11», а было «10»: параметры не записаны."},
        {"the layer renamed", Sql("UPDATE rnLayer SET lrName = 'Оси2' WHERE lrCode = 2;"),
         "Слой «Оси» в базе данных «{f}» переименован другой программой в «Оси2»: " + unwritten}}});

  for (const Writer& writer : writers) {
    for (const Change& change : writer.changes) {
      SCOPED_TRACE(std::string(writer.step) + ", the row " + change.what);
      Reset();
      if (writer.show) writer.show();
      change.run();
      const std::string before = EveryRow(m_db);
      m_ui.ClearLog();
      const unsigned long failures = kvx::GetStoreFailureCount();
      EXPECT_FALSE(writer.act());
      EXPECT_EQ(EveryRow(m_db), before);
      EXPECT_EQ(BoxTexts(), WithFile(change.said, m_db) + "\n");
      EXPECT_EQ(kvx::GetStoreFailureCount(), failures + 1);
      // Told: a caller adds no box of its own.
      EXPECT_TRUE(kvx::StoreFailuresToldSince(failures));
    }
  }

  // As shown, each writes.
  for (const Writer& writer : writers) {
    SCOPED_TRACE(writer.step);
    Reset();
    if (writer.show) writer.show();
    const std::string before = EveryRow(m_db);
    m_ui.ClearLog();
    const unsigned long failures = kvx::GetStoreFailureCount();
    EXPECT_TRUE(writer.act());
    EXPECT_NE(EveryRow(m_db), before);
    EXPECT_EQ(BoxTexts(), "");
    EXPECT_EQ(kvx::GetStoreFailureCount(), failures);
  }
}

// A store of a dialog writes only what its user changed: rows and traits the
// user left alone are neither checked nor written, so another run's change
// of them stands, and a store that changes nothing opens nothing.
TEST_F(ShownTest, WhatTheUserLeftAloneIsNeitherCheckedNorWritten) {
  BlockPtr read(GetAttribs(801));
  BlockPtr axes(GetDefaultAxis(801));
  Seed("UPDATE defsAttribs SET avValue = 7 WHERE avNum = 1; UPDATE defsTraits SET objClr = 2;"
       "UPDATE deflAxis SET axDY = 5000 WHERE axN = 'Б';");
  const std::string other = EveryRow(m_db);
  const ShownParameter unchanged{1, "Выход оси", 5.0, 5.0000001};
  EXPECT_EQ(UpdateShownParameters(801, &unchanged, 1), kShownStored);
  EXPECT_EQ(SaveShownDefaultAxis(axes.block, axes.block), kShownStored);
  EXPECT_EQ(EveryRow(m_db), other);

  const ShownParameter width{3, "ДИАМЕТР МАРКИ", 10.0, 12.5};  // as the base compares headings
  EXPECT_EQ(UpdateShownParameters(801, &width, 1), kShownStored);
  TGeoBlock layer;
  layer.SetType(801);
  layer.GetTraits()->SetLayerId(2);
  layer.GetTraits()->SetLayerName("оси");
  EXPECT_EQ(UpdateShownTraits(&layer, read.block, nullptr, 0), kShownStored);
  EXPECT_EQ(Rows("SELECT avNum, avValue FROM defsAttribs WHERE objID = 801 ORDER BY avNum"), "1|7; 3|12.5; 40000|1.5");
  EXPECT_EQ(Rows("SELECT objLrn, objClr FROM defsTraits"), "2|2");
  EXPECT_EQ(Boxes(), 0u);
}
