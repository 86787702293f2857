// Values that no field takes, typed into the settings and the catalog's
// dialogs or found stored, through the host program with the real modules:
// nothing refused is stored, and every later run places catalog objects and
// saves a drawing that opens again.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "data/testing.h"
#include "placed_objects.h"
#include "test_root.h"

namespace {

using kvx::test::PlacedObject;
using kvx::test::ReadPlacedObjects;
using kvx::test::TestRoot;

// The I-beam of the starter catalog, placed with its overall dimension on
// the left and its centre line, at the scale its properties start with.
constexpr const char* kPlaceBeam =
    "menu \"Kalvex/Обозреватель каталога\"\n"
    "dlg select 27020 \"Металлические конструкции/Двутавры/Двутавр\"\n"
    "dlg ok\n"
    "dlg click 27006\n"
    "dlg check 27150\n"
    "dlg ok\n"
    "dlg click 27012\n"
    "dlg ok\n"
    "0,0\n"
    "\n";

class ValuesRoad : public ::testing::Test {
 protected:
  void SetUp() override { ASSERT_EQ(kvx::test::InstallDevConfig(KVX_BUILD_DIR, root.Path()), 0); }

  // Runs the lines as a script of their own; with `save`, saving there.
  int Run(const std::string& lines, const std::string& save = "") {
    const std::string path = root.Path() + "/lines.scr";
    TestRoot::WriteFile(path, lines);
    return kvx::test::RunHostScript(root, path, save.empty() ? "" : "--save " + save, &output);
  }
  // A run that places the I-beam and saves: the object read back.
  PlacedObject PlaceBeam() {
    const std::string saved = root.Path() + "/beam.dxf";
    std::remove(saved.c_str());
    EXPECT_EQ(Run(kPlaceBeam, saved), 0) << output;
    const std::vector<PlacedObject> placed = ReadPlacedObjects(saved);
    EXPECT_EQ(placed.size(), 1u) << output;
    return placed.empty() ? PlacedObject() : placed[0];
  }
  std::string Parameters() {
    return kvx::testing::Rows(root.Path() + "/Data/gbases.db",
                              "SELECT avNum, avValue FROM defsAttribs WHERE objID = 900 ORDER BY avNum");
  }

  TestRoot root;
  std::string output;
};

// The dimension page of the settings: values typed over the offset (the
// page's own test tries every kind), then "Сохранить" (the extension changed
// before, so that there is something to save). A refused value is told and
// nothing of the page goes into the base; the next run places the I-beam with its dimension,
// and its drawing opens again.
TEST_F(ValuesRoad, AnOffsetTheDimensionPageRefusesLeavesEveryLaterDrawingSaveable) {
  const struct {
    std::string typed;
    const char* stored;  // the offset in the base afterwards
  } cases[] = {{"inf", "20"}, {"nan", "20"},  {"1e39", "20"}, {std::string(100 * 1024, '9'), "20"},
               {"-1", "20"},  {"\x01\x02", "20"}, {" 2 ", "2"}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.typed.substr(0, 20));
    kvx::testing::RunScript(root.Path() + "/Data/gbases.db",
                            "UPDATE defsAttribs SET avValue = 20 WHERE objID = 900 AND avNum = 1");
    ASSERT_EQ(Run("menu \"Kalvex/Настройка\"\n"
                  "dlg select 12007 \"Параметры объектов из базы данных/Размерные параметры для объектов\"\n"
                  "dlg select 12018 1\ndlg set 12031 \"7\"\ndlg select 12018 0\n"
                  "dlg set 12031 \"" + c.typed + "\"\n"
                  "dlg click 12006\ndlg click 8\n"),
              0)
        << output;
    EXPECT_EQ(output.find("Введите число") == std::string::npos, std::string(c.stored) != "20") << output;
    // A refused offset keeps the whole page out of the base.
    EXPECT_EQ(Parameters(), std::string("1|") + c.stored + (std::string(c.stored) == "20" ? "; 2|5" : "; 2|7"));
    const PlacedObject beam = PlaceBeam();
    EXPECT_EQ(beam.dimensions, 1);
    EXPECT_EQ(beam.centreLines, 1);
  }
}

// A base that already holds offsets no field takes (a hand edit, another
// program): each is told and its default applies, and the drawing saves.
TEST_F(ValuesRoad, AStoredOffsetThatIsNoLengthTakesItsDefaultWithANote) {
  const struct {
    const char* value;  // as SQL writes it
    const char* told;   // null: nothing
  } cases[] = {{"9e999", "Параметр 1 объекта 900 в базе настроек и символов (inf)"},
               {"1e39", "Параметр 1 объекта 900 в базе настроек и символов (1e+39)"},
               {"1e-320", "Параметр 1 объекта 900 в базе настроек и символов (9.99989e-321)"},
               {"NULL", nullptr}};
  const PlacedObject standard = PlaceBeam();
  for (const auto& c : cases) {
    SCOPED_TRACE(c.value);
    kvx::testing::RunScript(root.Path() + "/Data/gbases.db",
                            std::string("UPDATE defsAttribs SET avValue = ") + c.value +
                                " WHERE objID = 900 AND avNum = 1");
    const PlacedObject beam = PlaceBeam();
    const size_t told = output.find(c.told != nullptr ? std::string(c.told) + " не является числом от"
                                                      : std::string("Параметр 1 объекта 900"));
    EXPECT_EQ(told != std::string::npos, c.told != nullptr) << output;
    // The default offset of the object properties.
    EXPECT_EQ(beam.dimensions, 1);
    EXPECT_EQ(beam.xdata, standard.xdata);
  }
}

}  // namespace
