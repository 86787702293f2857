/*
 * Checks the profile operations of FxSettings for one host, whose profiles sit under kProfiles.
 * MakeProfiles builds two profiles, and the helpers set and read the current and previous names
 * directly. A table drives deletion through each combination of current and previous profile.
 * Other tests cover refusals of bad names, copying with merge and WorkspaceSecurity removal,
 * listing and indexing profiles, and reading the host location from the machine hive only.
 */
#include <gtest/gtest.h>

#include "registry/FxRegistry.h"
#include "registry/FxSettings.h"
#include "test_root.h"

namespace {

using kvx::test::TestRoot;

const char kHost[] = "ZWCAD";
// This must equal the path FxSettings builds from kHost, because tests write through one and read
// through the other.
const char kProfiles[] = "Software\\RUDodo\\ZWCAD\\Profiles";

class HostProfileTest : public ::testing::Test {
 protected:
  // Profiles "Alpha" and "Beta", each with a value, a Config and a Menu subkey.
  void MakeProfiles() {
    for (const char* name : {"Alpha", "Beta"}) {
      CString key = CString(kProfiles) + "\\" + name;
      // The copy test expects this value dropped from copies and kept in the source.
      settings.SetString(key, "WorkspaceSecurity", "ws", false);
      settings.SetString(key + "\\Config", "BASEFILE", name, false);
      // GetMenuItemCount reads this 7 back.
      settings.SetDword(key + "\\Menu", "nMenuItems", 7);
    }
  }
  void SetCurrentAndPrevious(const char* current, const char* previous) {
    settings.SetString(kProfiles, "", current, false);
    // A null previous writes nothing, so any earlier value stays unless it was removed first.
    if (previous) settings.SetString(kProfiles, "PreviousProfile", previous, false);
  }
  CString Current() { return settings.GetCurrentProfile(kHost, "<none>"); }
  CString Previous() { return settings.GetString(kProfiles, "PreviousProfile", "<none>", false); }

  TestRoot root;
  FxSettings settings;
  FxRegistry reg;
};

TEST_F(HostProfileTest, DeletingPointsCurrentAndPreviousElsewhere) {
  struct Case {
    const char* current;
    const char* previous;  // null: no "PreviousProfile" value
    const char* currentAfter;
    const char* previousAfter;
  };
  // Alpha is deleted in every row. The lowercase row shows that names compare with case, and the
  // null row shows that a missing previous leads to Default.
  const Case cases[] = {
      {"Alpha", "Alpha", "Default", "Default"},
      {"Alpha", "Beta", "Beta", "Beta"},
      {"Beta", "Alpha", "Beta", "Default"},
      {"Beta", "Beta", "Beta", "Beta"},
      {"alpha", "ALPHA", "alpha", "ALPHA"},  // names compare with case
      {"Alpha", nullptr, "Default", "<none>"},
  };
  for (const Case& c : cases) {
    // Recreates Alpha each round; Beta already exists and is rewritten.
    MakeProfiles();
    // Clears the previous round's value, so the null row truly has none.
    reg.DeleteValue(kProfiles, "PreviousProfile");
    SetCurrentAndPrevious(c.current, c.previous);
    EXPECT_TRUE(settings.DeleteHostProfile(kHost, "Alpha")) << c.current;
    EXPECT_EQ(reg.KeyExists(CString(kProfiles) + "\\Alpha", false), ERROR_FILE_NOT_FOUND);
    EXPECT_EQ(Current(), c.currentAfter) << c.current << "/" << (c.previous ? c.previous : "-");
    EXPECT_EQ(Previous(), c.previousAfter) << c.current << "/" << (c.previous ? c.previous : "-");
  }
}

TEST_F(HostProfileTest, DeleteRefusesWhatIsNoSingleProfile) {
  MakeProfiles();
  SetCurrentAndPrevious("Alpha", "Alpha");
  // Gamma does not exist. The empty and nested names are refused before any registry call.
  EXPECT_FALSE(settings.DeleteHostProfile(kHost, "Gamma"));
  EXPECT_FALSE(settings.DeleteHostProfile(kHost, ""));
  EXPECT_FALSE(settings.DeleteHostProfile(kHost, "Alpha\\Config"));
  // Nothing changed: both profiles, Alpha's Config, and the current and previous names remain.
  EXPECT_EQ(settings.GetHostProfileCount(kHost), 2u);
  EXPECT_EQ(reg.KeyExists(CString(kProfiles) + "\\Alpha\\Config", false), ERROR_SUCCESS);
  EXPECT_EQ(Current(), "Alpha");
  EXPECT_EQ(Previous(), "Alpha");
}

TEST_F(HostProfileTest, CopyMakesANewProfileWithoutWorkspaceSecurity) {
  MakeProfiles();
  EXPECT_FALSE(settings.CopyHostProfile(kHost, "Missing", "New"));
  EXPECT_EQ(settings.GetHostProfileCount(kHost), 2u);
  // Empty and nested names are refused as either source or target.
  for (const char* bad : {"", "Alpha\\Config"}) {
    EXPECT_FALSE(settings.CopyHostProfile(kHost, bad, "New")) << bad;
    EXPECT_FALSE(settings.CopyHostProfile(kHost, "Alpha", bad)) << bad;
  }
  // An empty name gives 0.
  EXPECT_EQ(settings.GetMenuItemCount(kHost, ""), 0u);

  EXPECT_TRUE(settings.CopyHostProfile(kHost, "Alpha", "UserVIDU"));
  const CString copy = CString(kProfiles) + "\\UserVIDU";
  EXPECT_EQ(reg.ValueExists(copy, "WorkspaceSecurity", false), ERROR_FILE_NOT_FOUND);
  // WorkspaceSecurity is removed from the copy only.
  EXPECT_EQ(reg.ValueExists(CString(kProfiles) + "\\Alpha", "WorkspaceSecurity", false), ERROR_SUCCESS);
  EXPECT_EQ(settings.GetString(copy + "\\Config", "BASEFILE", "", false), "Alpha");
  // The Menu subkey came along, so the count is 7.
  EXPECT_EQ(settings.GetMenuItemCount(kHost, "UserVIDU"), 7u);

  // Copying onto an existing profile merges into it.
  settings.SetString(copy + "\\Config", "Own", "kept", false);
  EXPECT_TRUE(settings.CopyHostProfile(kHost, "Beta", "UserVIDU"));
  EXPECT_EQ(settings.GetString(copy + "\\Config", "BASEFILE", "", false), "Beta");
  EXPECT_EQ(settings.GetString(copy + "\\Config", "Own", "", false), "kept");
}

TEST_F(HostProfileTest, ListsAndReadsProfilesAndTheHostLocation) {
  CStringArray names;
  names.Add("first");
  // With no profiles key yet the result is false, and the array keeps its entry.
  EXPECT_FALSE(settings.GetHostProfiles(kHost, names));
  EXPECT_EQ(settings.GetHostProfileCount(kHost), 0u);
  EXPECT_EQ(settings.GetHostProfileAt(kHost, 0, "buffer"), "buffer");
  MakeProfiles();
  // Names are appended after "first".
  EXPECT_TRUE(settings.GetHostProfiles(kHost, names));
  ASSERT_EQ(names.GetSize(), 3);
  EXPECT_EQ(names[0], "first");
  EXPECT_EQ(names[1], "Alpha");
  EXPECT_EQ(names[2], "Beta");
  EXPECT_EQ(settings.GetHostProfileAt(kHost, 1, "buffer"), "Beta");
  // Index 2 is past the end, so the given text comes back.
  EXPECT_EQ(settings.GetHostProfileAt(kHost, 2, "buffer"), "buffer");

  // The unnamed value is not yet set, so its size is 0.
  EXPECT_EQ(settings.GetCurrentProfileSize(kHost), 0u);
  EXPECT_EQ(settings.GetCurrentProfile(kHost, "dflt"), "dflt");
  EXPECT_TRUE(settings.SetCurrentProfile(kHost, "Beta"));
  // "Beta" is 4 bytes.
  EXPECT_EQ(settings.GetCurrentProfileSize(kHost), 4u);
  EXPECT_EQ(settings.GetCurrentProfile(kHost, "dflt"), "Beta");

  // The host's folder is read from the machine's hive only.
  settings.SetString("Software\\RUDodo\\ZWCAD\\", "Location", "/home/me/zwcad", false);
  // The user hive's Location is ignored.
  EXPECT_EQ(settings.GetHostLocationSize(kHost), 0u);
  EXPECT_EQ(settings.GetHostLocation(kHost, "dflt"), "dflt");
  settings.SetString("Software\\RUDodo\\ZWCAD\\", "Location", "/opt/zwcad", true);
  // "/opt/zwcad" is 10 bytes.
  EXPECT_EQ(settings.GetHostLocationSize(kHost), 10u);
  EXPECT_EQ(settings.GetHostLocation(kHost, "dflt"), "/opt/zwcad");
}

}  // namespace
