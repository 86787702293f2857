/*
 * Round-trip tests for the REGEDIT4 text that WriteHive produces from a Key tree and ParseHive
 * reads back into one. Values are set by name, numeric type and raw bytes. The writer picks a
 * quoted string, dword or hex form where the bytes allow it, and otherwise writes hex(N). The
 * parser must accept what hand-edited files contain and report each fault with its 1-based line
 * number.
 */
#include "hivefile.h"

#include <gtest/gtest.h>

namespace kvx::reg {
namespace {

// Every key header is written under this root, and the parser refuses any other root.
const char kRoot[] = "HKEY_CURRENT_USER";

// Takes the string's own bytes, with no terminating zero appended.
std::vector<BYTE> Bytes(const std::string& s) { return std::vector<BYTE>(s.begin(), s.end()); }

TEST(HiveFile, WritesEveryKindOfValueAndReadsItBack) {
  Key root;
  Key& kvx = root.MakeChild("Software").MakeChild("KVX");
  kvx.SetValue("rootfolder", 1, Bytes("C:\\Kalvex\\ \"quoted\""));
  kvx.SetValue("", 1, Bytes("Профиль"));
  // A dword is little-endian, so the bytes 0a 00 00 80 are written as dword:8000000a.
  kvx.SetValue("MenuIns", 4, {0x0a, 0, 0, 0x80});
  kvx.SetValue("Wide", 3, {0x41, 0, 0x42, 0});
  kvx.SetValue("Empty", 3, {});
  kvx.SetValue("Lines", 1, Bytes("a\nb"));        // a line break cannot stand in quotes
  kvx.SetValue("Ended", 1, {'a', 'b', 0});         // nor a terminating zero
  kvx.SetValue("Cp1251", 1, {0xcf, 0xf0});          // nor bytes that are no UTF-8
  kvx.SetValue("Short", 4, {1, 2});                 // a dword must have four bytes
  kvx.SetValue("Odd", 0x2a, {7});
  // The key is created after KVX but written before it, so keys are not written in creation order.
  // Values keep the order they were set in.
  root.MakeChild("Software").MakeChild("Empty key");

  // The root key itself gets no header line; every key below it gets one, even a key with no
  // values.
  std::string text = WriteHive(root, kRoot);
  EXPECT_EQ(text,
            "REGEDIT4\n"
            "\n[HKEY_CURRENT_USER\\Software]\n"
            "\n[HKEY_CURRENT_USER\\Software\\Empty key]\n"
            "\n[HKEY_CURRENT_USER\\Software\\KVX]\n"
            "\"rootfolder\"=\"C:\\\\Kalvex\\\\ \\\"quoted\\\"\"\n"
            "@=\"Профиль\"\n"
            "\"MenuIns\"=dword:8000000a\n"
            "\"Wide\"=hex:41,00,42,00\n"
            "\"Empty\"=hex:\n"
            "\"Lines\"=hex(1):61,0a,62\n"
            "\"Ended\"=hex(1):61,62,00\n"
            "\"Cp1251\"=hex(1):cf,f0\n"
            "\"Short\"=hex(4):01,02\n"
            "\"Odd\"=hex(2a):07\n");

  Key back;
  ParseError error;
  ASSERT_TRUE(ParseHive(text, kRoot, back, error)) << error.line << ": " << error.reason;
  // Writing the parsed tree must give back identical text, including the hex(1) and hex(4)
  // fallbacks.
  EXPECT_EQ(WriteHive(back, kRoot), text);
  // Lookups here are lower-case, yet the stored name keeps its written spelling.
  const Value* wide = back.Child("software")->Child("kvx")->FindValue("wide");
  ASSERT_NE(wide, nullptr);
  EXPECT_EQ(wide->name, "Wide");
  EXPECT_EQ(wide->type, 3u);
}

TEST(HiveFile, ReadsWhatPeopleWrite) {
  // BOM, CR LF, comments, lower-case root, continued hex lists, short dwords,
  // a key given twice and a value given twice (the last one holds).
  std::string text =
      "\xEF\xBB\xBFREGEDIT4\r\n\r\n; settings\r\n"
      "[hkey_current_user\\Software\\A]\r\n"
      "\"Bin\"=hex:01,02,\\\r\n  03,04\r\n"
      "\"N\"=dword:1f\r\n"
      "[HKEY_CURRENT_USER\\Software\\a]\r\n"
      "\"n\"=dword:00000002\r\n";
  Key root;
  ParseError error;
  ASSERT_TRUE(ParseHive(text, kRoot, root, error)) << error.line << ": " << error.reason;
  const Key* a = root.Child("software")->Child("a");
  ASSERT_NE(a, nullptr);
  EXPECT_EQ(a->name, "A");
  ASSERT_EQ(a->Values().size(), 2u);
  // The backslash at the end of a line continues the hex list, so the four bytes join into one
  // value.
  EXPECT_EQ(a->Values()[0].data, (std::vector<BYTE>{1, 2, 3, 4}));
  EXPECT_EQ(a->Values()[1].name, "N");
  // The later "n" replaces the value but keeps the first spelling "N" and its position. The short
  // dword "1f" is also accepted.
  EXPECT_EQ(a->Values()[1].data, (std::vector<BYTE>{2, 0, 0, 0}));

  Key empty;
  // Text with nothing but blank lines needs no REGEDIT4 header.
  EXPECT_TRUE(ParseHive("", kRoot, empty, error));
  EXPECT_TRUE(ParseHive("\n  \n", kRoot, empty, error));
}

TEST(HiveFile, NamesTheLineOfEveryFault) {
  struct Case {
    const char* text;
    int line;
    const char* reasonPart;
  };
  const Case cases[] = {
      {"[HKEY_CURRENT_USER\\A]\n", 1, "REGEDIT4"},
      {"REGEDIT4\n\n\"v\"=\"x\"\n", 3, "before the first [key]"},
      {"REGEDIT4\n[HKEY_LOCAL_MACHINE\\A]\n", 2, "HKEY_CURRENT_USER"},
      {"REGEDIT4\n[HKEY_CURRENT_USER\\A\n", 2, "closing ]"},
      {"REGEDIT4\n[HKEY_CURRENT_USER\\A\\\\B]\n", 2, "empty key name"},
      {"REGEDIT4\n[HKEY_CURRENT_USER\\A]\n\"v\"=\"open\n", 3, "closing quote"},
      {"REGEDIT4\n[HKEY_CURRENT_USER\\A]\n\"v\"=\"a\\nb\"\n", 3, "escape"},
      {"REGEDIT4\n[HKEY_CURRENT_USER\\A]\n\"v\"=\"a\" x\n", 3, "after the closing quote"},
      {"REGEDIT4\n[HKEY_CURRENT_USER\\A]\n\"v\"=dword:123456789\n", 3, "dword"},
      {"REGEDIT4\n[HKEY_CURRENT_USER\\A]\n\"v\"=dword:xyz\n", 3, "dword"},
      {"REGEDIT4\n[HKEY_CURRENT_USER\\A]\n\"v\"=hex:01,,02\n", 3, "hexadecimal byte"},
      {"REGEDIT4\n[HKEY_CURRENT_USER\\A]\n\"v\"=hex:01,\\\n", 3, "no next line"},
      {"REGEDIT4\n[HKEY_CURRENT_USER\\A]\n\"v\"=hex(z):01\n", 3, "hex(N)"},
      {"REGEDIT4\n[HKEY_CURRENT_USER\\A]\n\"v\"=-\n", 3, "deletions"},
      {"REGEDIT4\n[-HKEY_CURRENT_USER\\A]\n", 2, "deletions"},
      {"REGEDIT4\n[HKEY_CURRENT_USER\\A]\n\"v\" \"x\"\n", 3, "without ="},
      {"REGEDIT4\n[HKEY_CURRENT_USER\\A]\nv=1\n", 3, "neither"},
      {"REGEDIT4\n[HKEY_CURRENT_USER\\A]\n\"v\"=42\n", 3, "neither"},
  };
  for (const Case& c : cases) {
    Key root;
    ParseError error;
    EXPECT_FALSE(ParseHive(c.text, kRoot, root, error)) << c.text;
    EXPECT_EQ(error.line, c.line) << c.text;
    // Only a part of the reason is required to appear in the message.
    EXPECT_NE(error.reason.find(c.reasonPart), std::string::npos) << c.text << " -> " << error.reason;
  }
}

}  // namespace
}  // namespace kvx::reg
