/*
 * Checks FxRegistry against a fresh TestRoot in each test, asserting both the returned error codes
 * and what the caller's variables hold afterwards. Failed reads must leave output arguments
 * untouched. Writers must store exact bytes, including UTF-16 and odd types. Hives whose files are
 * made read-only or unreadable with chmod must refuse writes. Subkeys and values are listed,
 * counted and enumerated. CopyKey's merging, refusals and path-length limit are covered, and so is
 * DeleteKeyTree.
 */
#include "registry/FxRegistry.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <cstdlib>
#include <cstring>

#include "test_root.h"

namespace {

using kvx::test::TestRoot;

// Members are built in declaration order, so root exists before reg and outlives it.
class FxRegistryTest : public ::testing::Test {
 protected:
  TestRoot root;
  FxRegistry reg;
};

TEST_F(FxRegistryTest, FailedReadsLeaveTheCallersVariables) {
  DWORD value = 77;
  CString text = "default";
  // A missing key and a missing value under an existing key both give ERROR_FILE_NOT_FOUND.
  EXPECT_EQ(reg.GetDword("No\\Key", "v", value, false), ERROR_FILE_NOT_FOUND);
  EXPECT_EQ(reg.GetString("No\\Key", "v", text, false), ERROR_FILE_NOT_FOUND);
  ASSERT_EQ(reg.SetString("Key", "other", "x", false), ERROR_SUCCESS);
  EXPECT_EQ(reg.GetDword("Key", "v", value, false), ERROR_FILE_NOT_FOUND);
  EXPECT_EQ(reg.GetString("Key", "v", text, false), ERROR_FILE_NOT_FOUND);
  // A text is longer than a number: the read fails and the number stays.
  ASSERT_EQ(reg.SetString("Key", "long", "12345", false), ERROR_SUCCESS);
  // Five bytes of text do not fit a DWORD, so the read reports ERROR_MORE_DATA and value keeps 77.
  EXPECT_EQ(reg.GetDword("Key", "long", value, false), ERROR_MORE_DATA);
  EXPECT_EQ(value, 77u);
  EXPECT_EQ(text, "default");
  char buffer[2] = {'a', 'b'};
  // The data is five bytes and the buffer two, so both bytes stay as they were.
  EXPECT_EQ(reg.GetBinary("Key", "long", buffer, sizeof buffer, false), ERROR_MORE_DATA);
  EXPECT_EQ(std::string(buffer, 2), "ab");
}

TEST_F(FxRegistryTest, TypedWritersStoreTheirBytes) {
  EXPECT_EQ(reg.SetString("Software\\New\\Deep", "abc", "abc", false), ERROR_SUCCESS);
  // A narrow string's size is its length without a terminator: 3 for "abc". Writing it also
  // created Software\New, checked below.
  EXPECT_EQ(reg.GetValueSize("Software\\New\\Deep", "abc", false), 3u);
  // Value names match without regard to case.
  EXPECT_EQ(reg.ValueExists("Software\\New\\Deep", "ABC", false), ERROR_SUCCESS);
  EXPECT_EQ(reg.ValueExists("Software\\New\\Deep", "xyz", false), ERROR_FILE_NOT_FOUND);
  EXPECT_EQ(reg.ValueExists("Software\\None", "abc", false), ERROR_FILE_NOT_FOUND);
  EXPECT_EQ(reg.KeyExists("Software\\New", false), ERROR_SUCCESS);

  // UTF-16 little-endian with no terminator: U+042F gives 2F 04 and 'z' gives 7A 00, so the size
  // is 4.
  ASSERT_EQ(reg.SetWideString("K", "w", L"Яz", false), ERROR_SUCCESS);
  // A character beyond U+FFFF becomes a surrogate pair: U+1D11E is D834 DD1E, stored as 34 D8 1E
  // DD.
  ASSERT_EQ(reg.SetWideString("K", "clef", L"\U0001D11E", false), ERROR_SUCCESS);
  BYTE wide[8] = {};
  EXPECT_EQ(reg.GetBinary("K", "w", wide, sizeof wide, false), ERROR_SUCCESS);
  EXPECT_EQ(reg.GetValueSize("K", "w", false), 4u);
  EXPECT_EQ(std::vector<BYTE>(wide, wide + 4), (std::vector<BYTE>{0x2F, 0x04, 'z', 0}));
  EXPECT_EQ(reg.GetBinary("K", "clef", wide, sizeof wide, false), ERROR_SUCCESS);
  EXPECT_EQ(std::vector<BYTE>(wide, wide + 4), (std::vector<BYTE>{0x34, 0xD8, 0x1E, 0xDD}));

  ASSERT_EQ(reg.SetDword("K", "one", 1, false), ERROR_SUCCESS);
  // A null pointer with length 0 stores an empty REG_SZ value.
  ASSERT_EQ(reg.SetValue("K", "empty", nullptr, 0, REG_SZ, false), ERROR_SUCCESS);
  const BYTE two[] = {0x34, 0x12};
  ASSERT_EQ(reg.SetValue("K", "short", two, 2, REG_BINARY, false), ERROR_SUCCESS);
  CString text = "default";
  // GetString reads any type as text. The DWORD 1 is stored as 01 00 00 00, so the text ends after
  // one byte.
  EXPECT_EQ(reg.GetString("K", "one", text, false), ERROR_SUCCESS);
  EXPECT_EQ(text, "\x01");  // the bytes up to the first zero byte
  EXPECT_EQ(reg.GetString("K", "empty", text, false), ERROR_SUCCESS);
  EXPECT_EQ(text, "");
  EXPECT_EQ(reg.GetValueSize("K", "empty", false), 0u);
  // Size alone cannot tell an empty value from a missing one: both are 0.
  EXPECT_EQ(reg.GetValueSize("K", "missing", false), 0u);
  DWORD value = 0xFFFF0000;
  EXPECT_EQ(reg.GetDword("K", "short", value, false), ERROR_SUCCESS);
  // The two stored bytes 34 12 replace only the low bytes of 0xFFFF0000, giving 0xFFFF1234.
  EXPECT_EQ(value, 0xFFFF1234u);  // shorter data fills only the low bytes
}

TEST_F(FxRegistryTest, ReadOnlyMachineHiveRefusesWrites) {
  // The machine hive is a REGEDIT4 text file holding one key with a="b", then made read-only.
  TestRoot::WriteFile(root.MachineHive(), "REGEDIT4\n\n[HKEY_LOCAL_MACHINE\\Software\\KVX]\n\"a\"=\"b\"\n");
  ASSERT_EQ(chmod(root.MachineHive().c_str(), 0444), 0);
  EXPECT_EQ(reg.SetString("Software\\KVX", "x", "y", true), ERROR_ACCESS_DENIED);
  // A write that would need a new key is refused just the same, and the refused write leaves no
  // key behind.
  EXPECT_EQ(reg.SetDword("Software\\Other", "x", 1, true), ERROR_ACCESS_DENIED);
  EXPECT_EQ(reg.KeyExists("Software\\Other", true), ERROR_FILE_NOT_FOUND);
  CString text;
  EXPECT_EQ(reg.GetString("Software\\KVX", "a", text, true), ERROR_SUCCESS);
  EXPECT_EQ(text, "b");

  // A user hive that grants no reading refuses even the opening.
  ASSERT_EQ(reg.SetString("Software\\KVX", "a", "b", false), ERROR_SUCCESS);
  ASSERT_EQ(chmod(root.UserHive().c_str(), 0), 0);
  // The reset comes between the mode change and the check, so the check runs on a registry reset
  // after the hive file became unreadable.
  kvx::ResetRegistry();
  EXPECT_EQ(reg.KeyExists("Software\\KVX", false), ERROR_ACCESS_DENIED);
  ASSERT_EQ(chmod(root.UserHive().c_str(), 0444), 0);
  // Readable but not writable: the name reader that asks for writing gets nothing.
  EXPECT_EQ(reg.KeyExists("Software", false), ERROR_SUCCESS);
  // When it cannot read, GetSubkeyName returns its third argument unchanged.
  EXPECT_EQ(reg.GetSubkeyName("Software", 0, "unchanged"), "unchanged");
}

TEST_F(FxRegistryTest, ListsAndCountsSubkeysAndValues) {
  CStringArray names;
  names.Add("existing");
  // names starts with one entry, and each failed listing leaves it alone.
  EXPECT_FALSE(reg.GetSubkeyNames("Missing", &names));
  ASSERT_EQ(reg.SetString("Parent", "v1", "1", false), ERROR_SUCCESS);
  // A key with values but no subkeys also gives false.
  EXPECT_FALSE(reg.GetSubkeyNames("Parent", &names));
  EXPECT_EQ(names.GetSize(), 1);
  ASSERT_EQ(reg.SetString("Parent\\B", "x", "", false), ERROR_SUCCESS);
  ASSERT_EQ(reg.SetString("Parent\\A", "x", "", false), ERROR_SUCCESS);
  ASSERT_EQ(reg.SetDword("Parent", "v2", 2, false), ERROR_SUCCESS);
  // The names are appended after "existing" and come back as A then B, though B was written first.
  EXPECT_TRUE(reg.GetSubkeyNames("Parent", &names));
  ASSERT_EQ(names.GetSize(), 3);
  EXPECT_EQ(names[1], "A");
  EXPECT_EQ(names[2], "B");

  EXPECT_EQ(reg.GetSubkeyCount("Parent"), 2u);
  EXPECT_EQ(reg.GetSubkeyCount("Missing"), 0u);
  EXPECT_EQ(reg.GetValueCount("Parent"), 2u);
  // GetValueCount returns the error code itself for a missing key, whereas GetSubkeyCount gives 0.
  EXPECT_EQ(reg.GetValueCount("Missing"), static_cast<DWORD>(ERROR_FILE_NOT_FOUND));

  char buffer[255] = "before";
  // On success the call fills the buffer and returns its pointer. Past the end it returns null and
  // leaves the buffer.
  EXPECT_EQ(reg.GetSubkeyNameAt("Parent", 1, buffer), buffer);
  EXPECT_STREQ(buffer, "B");
  std::strcpy(buffer, "before");
  EXPECT_EQ(reg.GetSubkeyNameAt("Parent", 2, buffer), nullptr);
  EXPECT_STREQ(buffer, "before");
  EXPECT_EQ(reg.GetSubkeyName("Parent", 0, "x"), "A");
  EXPECT_EQ(reg.GetSubkeyName("Parent", 5, "x"), "x");

  DWORD size = 99;
  // Index 1 is v2, a 4-byte DWORD. Past the end, ERROR_NO_MORE_ITEMS leaves size as it was.
  EXPECT_EQ(reg.GetValueSizeAt("Parent", 1, size, false), ERROR_SUCCESS);
  EXPECT_EQ(size, 4u);
  EXPECT_EQ(reg.GetValueSizeAt("Parent", 2, size, false), ERROR_NO_MORE_ITEMS);
  EXPECT_EQ(size, 4u);

  // EnumValueAt hands back memory in data, which the test releases with std::free at the end.
  BYTE* data = nullptr;
  char name[255] = {};
  DWORD type = 0;
  ASSERT_EQ(reg.EnumValueAt("Parent", 1, data, name, type, size, false), ERROR_SUCCESS);
  EXPECT_STREQ(name, "v2");
  EXPECT_EQ(type, REG_DWORD);
  EXPECT_EQ(size, 4u);
  EXPECT_EQ(data[0], 2);
  ASSERT_EQ(reg.EnumValueAt("Parent\\A", 0, data, name, type, size, false), ERROR_SUCCESS);
  // Parent\A holds x as empty text, so its size is 0.
  EXPECT_EQ(size, 0u);
  EXPECT_EQ(reg.EnumValueAt("Parent", 2, data, name, type, size, false), ERROR_NO_MORE_ITEMS);
  std::free(data);
}

TEST_F(FxRegistryTest, CopiesKeyTreesAndMergesIntoTheTarget) {
  ASSERT_EQ(reg.SetString("Src", "text", "t", false), ERROR_SUCCESS);
  ASSERT_EQ(reg.SetDword("Src\\Sub\\Deeper", "n", 5, false), ERROR_SUCCESS);
  const BYTE odd[] = {9};
  // The unregistered type 0x2a must survive the copy unchanged.
  ASSERT_EQ(reg.SetValue("Src\\Sub", "odd", odd, 1, 0x2a, false), ERROR_SUCCESS);
  ASSERT_EQ(reg.SetString("Dst", "text", "old", false), ERROR_SUCCESS);
  ASSERT_EQ(reg.SetString("Dst", "keep", "k", false), ERROR_SUCCESS);

  // The copy merges: Dst's text becomes "t", keep survives, and the nested Sub\Deeper is
  // recreated.
  EXPECT_EQ(reg.CopyKey("Src", "Dst"), ERROR_SUCCESS);
  CString text;
  EXPECT_EQ(reg.GetString("Dst", "text", text, false), ERROR_SUCCESS);
  EXPECT_EQ(text, "t");
  EXPECT_EQ(reg.GetString("Dst", "keep", text, false), ERROR_SUCCESS);
  EXPECT_EQ(text, "k");
  DWORD n = 0;
  EXPECT_EQ(reg.GetDword("Dst\\Sub\\Deeper", "n", n, false), ERROR_SUCCESS);
  EXPECT_EQ(n, 5u);
  BYTE* data = nullptr;
  char name[255];
  DWORD type = 0, size = 0;
  ASSERT_EQ(reg.EnumValueAt("Dst\\Sub", 0, data, name, type, size, false), ERROR_SUCCESS);
  EXPECT_EQ(type, 0x2au);
  std::free(data);

  // An empty source only creates the target; a missing one fails.
  ASSERT_EQ(reg.SetString("Empty", "", "", false), ERROR_SUCCESS);
  // Writing and then deleting the unnamed value leaves Empty as an existing key with no values.
  ASSERT_EQ(reg.DeleteValue("Empty", ""), ERROR_SUCCESS);
  EXPECT_EQ(reg.CopyKey("Empty", "Fresh\\Target"), ERROR_SUCCESS);
  EXPECT_EQ(reg.KeyExists("Fresh\\Target", false), ERROR_SUCCESS);
  EXPECT_EQ(reg.GetValueCount("Fresh\\Target"), 0u);
  // A missing source fails and creates no target.
  EXPECT_EQ(reg.CopyKey("Nowhere", "Other"), ERROR_FILE_NOT_FOUND);
  EXPECT_EQ(reg.KeyExists("Other", false), ERROR_FILE_NOT_FOUND);
}

TEST_F(FxRegistryTest, CopyRefusesWhatItCannotCopyWhole) {
  ASSERT_EQ(reg.SetString("Src\\Sub", "v", "1", false), ERROR_SUCCESS);
  // A target inside the source's own tree, however spelt.
  for (const char* target : {"Src", "src\\", "SRC\\Sub\\Copy", "Src\\New"}) {
    // Each target equals the source or lies beneath it, matched without case and regardless of a
    // trailing backslash. The two new-key targets are checked just below.
    EXPECT_EQ(reg.CopyKey("Src", target), ERROR_INVALID_PARAMETER) << target;
  }
  // An empty source is refused.
  EXPECT_EQ(reg.CopyKey("", "Anything"), ERROR_INVALID_PARAMETER);
  EXPECT_EQ(reg.KeyExists("Src\\New", false), ERROR_FILE_NOT_FOUND);
  EXPECT_EQ(reg.KeyExists("Src\\Copy", false), ERROR_FILE_NOT_FOUND);
  // A sibling whose name merely begins like the source is fine.
  EXPECT_EQ(reg.CopyKey("Src", "Src2"), ERROR_SUCCESS);

  // Composed paths longer than 254 bytes: refused before anything is written.
  std::string deep = "Deep\\" + std::string(120, 'a') + "\\" + std::string(120, 'b');
  // The deep key path is 4+1+120+1+120 = 246 bytes. Copied under LongerTargetXYZ it would be
  // 15+1+120+1+120 = 257, over 254. Under T it is 243.
  ASSERT_EQ(reg.SetString(deep.c_str(), "v", "1", false), ERROR_SUCCESS);
  EXPECT_EQ(reg.CopyKey("Deep", "LongerTargetXYZ"), ERROR_FILENAME_EXCED_RANGE);
  EXPECT_EQ(reg.KeyExists("LongerTargetXYZ", false), ERROR_FILE_NOT_FOUND);
  EXPECT_EQ(reg.CopyKey("Deep", "T"), ERROR_SUCCESS);

  // A subkey name that does not fit the name buffer: nothing is copied.
  std::string wide = "Wide\\" + std::string(255, 'w');
  // The child's name is 255 characters. Since W is never created, not even Wide's own value v gets
  // copied.
  ASSERT_EQ(reg.SetString(wide.c_str(), "v", "1", false), ERROR_SUCCESS);
  ASSERT_EQ(reg.SetString("Wide", "v", "1", false), ERROR_SUCCESS);
  EXPECT_EQ(reg.CopyKey("Wide", "W"), ERROR_MORE_DATA);
  EXPECT_EQ(reg.KeyExists("W", false), ERROR_FILE_NOT_FOUND);
}

TEST_F(FxRegistryTest, DeletesValuesAndKeyTrees) {
  ASSERT_EQ(reg.SetString("P\\Child\\Grand", "v", "1", false), ERROR_SUCCESS);
  ASSERT_EQ(reg.SetString("P\\Child", "v", "1", false), ERROR_SUCCESS);
  ASSERT_EQ(reg.SetString("P\\Sibling", "v", "1", false), ERROR_SUCCESS);
  // Deleting a missing value reports ERROR_FILE_NOT_FOUND.
  EXPECT_EQ(reg.DeleteValue("P\\Child", "missing"), ERROR_FILE_NOT_FOUND);
  EXPECT_EQ(reg.DeleteKeyTree("P", "Absent"), ERROR_FILE_NOT_FOUND);
  EXPECT_EQ(reg.DeleteKeyTree("Absent", "Child"), ERROR_FILE_NOT_FOUND);
  // An empty child would stand for the parent itself.
  EXPECT_EQ(reg.DeleteKeyTree("P", ""), ERROR_INVALID_PARAMETER);
  // The refused deletes removed nothing: Child and Sibling remain.
  EXPECT_EQ(reg.GetSubkeyCount("P"), 2u);
  // "child" matches Child regardless of case, and Grand goes with it.
  EXPECT_EQ(reg.DeleteKeyTree("P", "child"), ERROR_SUCCESS);
  EXPECT_EQ(reg.KeyExists("P\\Child", false), ERROR_FILE_NOT_FOUND);
  EXPECT_EQ(reg.KeyExists("P\\Sibling", false), ERROR_SUCCESS);
}

}  // namespace
