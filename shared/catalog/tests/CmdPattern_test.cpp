/*
 * Tests the command definition. Its setters refuse empty or null text, return false and keep the
 * earlier value. CopyFrom goes through those setters and leaves the subtype alone. ReportError
 * shows exactly one error box that names the context and the last error code.
 */
#include <gtest/gtest.h>

#include "catalog/CmdPattern.h"
#include "framework/uidriver.h"
#include "win/errors.h"

TEST(CmdDefinition, EmptyTextsNeverOverwriteAField) {
  TCmdDefinition d;
  EXPECT_TRUE(d.SetName("kxFrame"));
  EXPECT_TRUE(d.SetFunctionW(L"ObjectCreate"));
  EXPECT_TRUE(d.SetLibraryKeyA("RNM.DLL"));
  EXPECT_FALSE(d.SetName(""));
  EXPECT_FALSE(d.SetFunctionA(""));
  EXPECT_FALSE(d.SetFunctionW(nullptr));
  EXPECT_FALSE(d.SetLibraryKey(CString()));
  EXPECT_FALSE(d.SetLibraryKeyW(L""));
  EXPECT_EQ(d.GetName(), "kxFrame");
  EXPECT_EQ(d.GetFunction(), "ObjectCreate");
  EXPECT_EQ(d.GetLibraryKey(), "RNM.DLL");
  EXPECT_TRUE(d.SetLibraryKeyW(L"ОБЪЕКТЫ"));  // wide texts arrive as UTF-8
  EXPECT_EQ(d.GetLibraryKey(), "ОБЪЕКТЫ");
}

TEST(CmdDefinition, CopyFromGoesThroughTheSettersAndLeavesTheSubtype) {
  TCmdDefinition source;
  source.SetName("obj7");
  source.SetFunction("ObjectCreate");
  source.SetLibraryKey("RNM.DLL");
  source.SetType(4);
  // A value above 24 bits checks that the object id is copied whole.
  source.SetObjectId(0xFFFFFF + 6);
  source.SetEditMode(true);
  source.dwSubtype = 3;

  TCmdDefinition target;
  target.SetName2("second");
  // The subtype is set on both sides to show that CopyFrom does not touch it.
  target.dwSubtype = 9;
  ASSERT_TRUE(target.CopyFrom(&source));
  EXPECT_EQ(target.GetName(), "obj7");
  EXPECT_EQ(target.GetName2(), "second");  // empty in the source
  EXPECT_EQ(target.GetFunction(), "ObjectCreate");
  EXPECT_EQ(target.GetLibraryKey(), "RNM.DLL");
  EXPECT_EQ(target.GetType(), 4u);
  EXPECT_EQ(target.GetObjectId(), 0xFFFFFFu + 6);
  EXPECT_TRUE(target.IsEditMode());
  EXPECT_EQ(target.dwSubtype, 9u);

  // A null source returns false and changes nothing.
  EXPECT_FALSE(target.CopyFrom(nullptr));
  EXPECT_EQ(target.GetName(), "obj7");
}

TEST(CmdDefinition, ReportErrorNamesTheContextAndTheCode) {
  kvx::ScriptedUiDriver ui;
  kvx::ScopedUiDriver scope(&ui);
  // The box reports the thread's last error code, which is set to 5 here.
  SetLastError(5);
  TCmdDefinition::ReportError("cModule");
  ASSERT_EQ(ui.Boxes().size(), 1u);
  EXPECT_EQ(ui.Boxes()[0].caption, "Error");
  EXPECT_EQ(ui.Boxes()[0].Icon(), MB_ICONERROR);
  // The text joins the context, the word for error, the code and the system's message for that
  // code.
  EXPECT_EQ(ui.Boxes()[0].text, "cModule ошибка 5: Отказано в доступе.");
}
