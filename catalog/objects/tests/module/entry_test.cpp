// The catalog module as the host loads it: what it registers and takes out
// again, its command through the deliverable, and its menu file.
#include <dlfcn.h>

#include <fstream>
#include <set>
#include <sstream>

#include "catalog_fixture.h"
#include "session_fixture.h"
#include "test_root.h"

namespace {

using kvx::test::TestRoot;

// The catalog is prepared in the fresh root before the session starts, then the module is loaded.
class BelvikModule : public HostSession {
 protected:
  void SetUp() override {
    kvx::belviktest::PrepareCatalog(root.Path());
    HostSession::SetUp();
    ASSERT_TRUE(session->LoadModule(KVX_BELVIK));
  }
  TestRoot root;
};

TEST_F(BelvikModule, RegistersItsCommandHandlerClassReactorAndLogUntilItUnloads) {
  // The count is taken after loading, so the unload check expects exactly one reactor fewer.
  const size_t reactors = zcedEditor->reactors().size();
  ASSERT_NE(zcrxServiceDictionary->at("KVX_SERVICE"), nullptr);
  ZcEdCommand* command = zcedRegCmds->lookupCmd("KXCOM");
  ASSERT_NE(command, nullptr);
  EXPECT_STREQ(command->groupName(), "KVX_SERVICE");
  EXPECT_STREQ(command->globalName(), "kxCom");
  EXPECT_EQ(command->commandFlags(), ZCRX_CMD_TRANSPARENT);
  EXPECT_NE(ZcDbBlockReference::desc()->queryX(ZcDbDoubleClickEdit::desc()), nullptr);
  EXPECT_NE(zcrxClassDictionary()->at("KvxDrawObjectProxy"), nullptr);
  EXPECT_NE(Transcript().find("Загрузка приложения Kalvex завершена..."), std::string::npos);
  // rfind at position 0 succeeds only if the log starts with the install header.
  EXPECT_EQ(TestRoot::ReadFile(root.Path() + "/Documents/Kalvex DIVO/DOLOG.txt").rfind("\r\n <------  install of Kalvex for ( DATE :  ", 0),
            0u);

  // Resetting the session unloads the module; every registration checked above must then be gone.
  session.reset();
  EXPECT_EQ(zcrxServiceDictionary->at("KVX_SERVICE"), nullptr);
  // The command is looked up by its global name here, where above it was looked up by "KXCOM".
  EXPECT_EQ(zcedRegCmds->lookupCmd("kxCom"), nullptr);
  EXPECT_EQ(ZcDbBlockReference::desc()->queryX(ZcDbDoubleClickEdit::desc()), nullptr);
  EXPECT_EQ(zcrxClassDictionary()->at("KvxDrawObjectProxy"), nullptr);
  EXPECT_EQ(zcedEditor->reactors().size(), reactors - 1);
}

TEST_F(BelvikModule, AnUnknownMessageDoesNothing) {
  // RTLD_NOLOAD returns a handle only for a library already loaded; the dlclose below drops the
  // extra reference.
  void* library = dlopen(KVX_BELVIK, RTLD_NOW | RTLD_NOLOAD);
  ASSERT_NE(library, nullptr);
  auto entry = reinterpret_cast<ZcRx::AppRetCode (*)(ZcRx::AppMsgCode, void*)>(dlsym(library, "zcrxEntryPoint"));
  ASSERT_NE(entry, nullptr);
  const int commands = zcedRegCmds->commandCount();
  const std::string printed = Transcript();
  // The module does not act on this message: it returns kRetOK and changes neither commands nor
  // output.
  EXPECT_EQ(entry(ZcRx::kInvkSubrMsg, nullptr), ZcRx::kRetOK);
  EXPECT_EQ(zcedRegCmds->commandCount(), commands);
  EXPECT_EQ(Transcript(), printed);
  dlclose(library);
}

TEST_F(BelvikModule, KxComRunsACommandRowThroughTheModuleItNames) {
  // The row name answers the catalog prompt that kxCom shows.
  Run({"kxCom", "kxAbout"});
  EXPECT_TRUE(InOrder(Transcript(), {"<Kalvex>:kxAbout", "[RNM] DlgAbout owner=main"}));
  EXPECT_EQ(Failures(), 0u) << Transcript();
}

// Every item of the menu runs a command of the two modules; the catalog's
// items name a command row of the base of settings and symbols.
TEST_F(BelvikModule, EveryMenuMacroNamesACommandAndEveryCatalogNameARow) {
  // Quorin is loaded too, since the menu runs commands of both modules.
  ASSERT_TRUE(session->LoadModule(KVX_QUORIN));
  std::ifstream menu(KVX_MENU_FILE);
  ASSERT_TRUE(menu.good());
  std::set<std::string> rows, commands;
  std::string line;
  while (std::getline(menu, line)) {
    // A trailing carriage return is stripped, so menu files with CRLF endings parse the same way.
    if (!line.empty() && line.back() == '\r') line.pop_back();
    const size_t open = line.find('['), close = line.find(']');
    if (line.rfind("//", 0) == 0 || open == std::string::npos || close == std::string::npos) continue;
    const std::string label = line.substr(open + 1, close - open - 1);
    std::string macro = line.substr(close + 1);
    // Separators "--" and submenu openers "->" without a macro carry no command.
    if (label == "--" || (label.rfind("->", 0) == 0 && macro.empty())) continue;
    if (macro.empty()) continue;  // the pop-up's title
    ASSERT_EQ(macro.rfind("^C^C", 0), 0u) << line;
    macro = macro.substr(4);
    // A macro of the form ^C^CkxCom;name yields the command kxCom.
    const std::string command = macro.substr(0, macro.find(';'));
    EXPECT_NE(zcedRegCmds->lookupCmd(command.c_str()), nullptr) << line;
    commands.insert(command);
    if (command != "kxCom") continue;
    // For kxCom the rest of the macro after ';' is the row name. It must match c1 or c2 of c000 in
    // gbases.db with a non-empty c5.
    const std::string name = macro.substr(command.size() + 1);
    rows.insert(name);
    EXPECT_NE(kvx::testing::Rows(std::string(KVX_DATA_DIR) + "/gbases.db",
                                 "SELECT c5 FROM c000 WHERE c1 = '" + name + "' OR c2 = '" + name + "'"),
              "")
        << name;
  }
  // These catalog rows must each appear among the menu's kxCom items.
  for (const char* name : {"kxExplorer", "kxImport", "kxFormat", "kxTitleBlock", "kxTitleBlockNext", "kxDrawingList",
                           "kxSpecification", "kxSettings"})
    EXPECT_TRUE(rows.count(name)) << name;
  for (const char* name : {"ncsec", "ncbr", "ncnote", "nclm", "nczlm", "ncnode", "nccl", "ncbnd", "ncweld", "ncwall",
                           "nctable"})
    EXPECT_TRUE(commands.count(name)) << name;
}

}  // namespace
