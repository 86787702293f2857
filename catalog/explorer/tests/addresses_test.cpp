// Every control of every dialog of the library can be reached by the script
// and console driver: each dialog is opened through the library's exports
// as a user opens it, with its pages, the explorer docked beside the object
// properties, the collection window and the in-place editor of a form, and
// every control inside is looked up by the address the driver gives it.
#include "fixture.h"
#include "framework/testing/address_walk.h"

namespace {

using GEOTYPE_DEFINITION::IGeoBlock;
using GEOTYPE_DEFINITION::TGeoBlock;
using GEOTYPE_DEFINITION::TGeoBlockCollection;
using GeometryExport = TGeoBlockCollection* (*)(HWND, GEOSPACE::IDrawingSpace*, IGeoBlock*);

TEST_F(FerlinTest, EveryControlOfEveryDialogIsReachedByItsAddress) {
  ASSERT_NE(m_library, nullptr);
  std::unique_ptr<TGeoBlock> titleBlock = LoadForm(140, 1);
  const CPoint field = ClickPoint(27164, 27132, titleBlock.get(), TextAt(titleBlock.get(), -115, 45.5));
  std::unique_ptr<TGeoBlock> document = LoadForm(150, 1);
  const CPoint cell = ClickPoint(27170, 27133, document.get(), TextAt(document.get(), 16, -15 - 8 + 2.5));

  kvx::testing::AddressWalkingDriver walker;
  kvx::ScopedUiDriver scope(&walker);
  const auto run = [&](const char* name, IGeoBlock* block, std::initializer_list<std::string> lines) {
    for (const std::string& line : lines) walker.QueueLine(line);
    auto export_ = reinterpret_cast<GeometryExport>(dlsym(m_library, name));
    ASSERT_NE(export_, nullptr) << name;
    auto free = reinterpret_cast<void (*)(TGeoBlockCollection*)>(dlsym(m_library, "ModuleFreeGeoBlock"));
    free(export_(nullptr, nullptr, block));
  };
  // The explorer: its three pages, the about box.
  for (const char* line : {"dlg click 27000 \"Поиск\"", "dlg click 27000 \"Типовые решения\"", "dlg click 27005",
                           "dlg ok", "dlg cancel"})
    walker.QueueLine(line);
  Explore();
  // The object properties with the explorer docked beside them and the
  // collection window; the scale, the dimensions, the layer book and its new name.
  TGeoBlock beam;
  beam.SetType(200);
  run("ObjectCreate", &beam,
      {"dlg click 27089", "dlg click 27104", "dlg click 27005", "dlg cancel", "dlg click 27006", "dlg cancel",
       "dlg click 27096", "dlg click 27111", "dlg cancel", "dlg cancel", "dlg cancel"});
  // The sheet formats; a title block with a field being edited; a document.
  TGeoBlock none;
  run("FormatCreate", &none,
      {"dlg select 27032 \"Штамп\"", "dlg click 27039", Click(27132, field), "dlg cancel", "dlg cancel"});
  TGeoBlock list;
  list.SetType(150);
  run("FormatCreate", &list, {"dlg click 27039", "dlg cancel", "dlg cancel"});
  run("TxtDocument", document.get(), {Click(27133, cell), "dlg cancel"});

  EXPECT_TRUE(walker.Errors().empty()) << walker.Errors().front();
  EXPECT_GT(walker.controls, 0u);
  EXPECT_TRUE(walker.missed.empty()) << ::testing::PrintToString(walker.missed);
  // Every dialog and page the library has was walked.
  for (UINT id : kvx::RegisteredDialogIds(dlsym(m_library, "ExploreDialog")))
    EXPECT_TRUE(walker.walked.count(id)) << id;
}

}  // namespace
