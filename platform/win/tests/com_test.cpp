// Class ids by program id from the registry.
#include "win/com.h"

#include <gtest/gtest.h>

#include <cstring>

#include "test_root.h"
#include "win/registry.h"

namespace {

// Creates or opens Software\Classes\<progId>\CLSID in the given hive and stores `text` as its
// default value. The size passed is strlen + 1, so the terminating null is stored too. A failed
// ASSERT_EQ here returns only from this helper, not from the calling test.
void Register(HKEY hive, const char* progId, const char* text) {
  std::string path = std::string("Software\\Classes\\") + progId + "\\CLSID";
  HKEY key;
  ASSERT_EQ(RegCreateKeyExA(hive, path.c_str(), 0, nullptr, REG_OPTION_NON_VOLATILE, KEY_WRITE, nullptr, &key,
                            nullptr),
            ERROR_SUCCESS);
  RegSetValueExA(key, "", 0, REG_SZ, reinterpret_cast<const BYTE*>(text), static_cast<DWORD>(std::strlen(text) + 1));
  RegCloseKey(key);
}

// Data1 is set to 7 before any key exists, so the first failed lookup shows it leaves the output
// alone. The later lookups show a value under the current user overriding the machine's value for
// the same program id.
TEST(ClassIds, ProgramIdsReadTheirClassIdFromTheUserBeforeTheMachine) {
  kvx::test::TestRoot root;
  CLSID id{};
  id.Data1 = 7;
  EXPECT_EQ(CLSIDFromProgID(L"Kvx.Entity", &id), CO_E_CLASSSTRING);
  EXPECT_EQ(id.Data1, 7u);  // untouched

  Register(HKEY_LOCAL_MACHINE, "Kvx.Entity", "{0123ABCD-4567-89ab-CDEF-001122334455}");
  ASSERT_EQ(CLSIDFromProgID(L"Kvx.Entity", &id), S_OK);
  // The braced text splits as follows: the first group gives Data1 0x0123ABCD and the next two
  // give Data2 0x4567 and Data3 0x89AB, with lower-case hex accepted. The last two groups fill
  // Data4's eight bytes in order: CD EF, then 00 11 22 33 44 55.
  EXPECT_EQ(id.Data1, 0x0123ABCDu);
  EXPECT_EQ(id.Data2, 0x4567u);
  EXPECT_EQ(id.Data3, 0x89ABu);
  const uint8_t tail[8] = {0xCD, 0xEF, 0x00, 0x11, 0x22, 0x33, 0x44, 0x55};
  EXPECT_EQ(std::memcmp(id.Data4, tail, 8), 0);

  Register(HKEY_CURRENT_USER, "Kvx.Entity", "{FFFFFFFF-0000-0000-0000-000000000001}");
  ASSERT_EQ(CLSIDFromProgID(L"Kvx.Entity", &id), S_OK);
  EXPECT_EQ(id.Data1, 0xFFFFFFFFu);
  EXPECT_EQ(id.Data4[7], 1u);
}

TEST(ClassIds, TextsThatAreNoClassIdAreRefused) {
  CLSID id{};
  // These texts are refused in turn: an empty one, one without braces, a last group one digit
  // short, a last group one digit long, an underscore in place of a dash, and a G that is no hex
  // digit.
  for (const char* text : {"", "0123ABCD-4567-89ab-CDEF-001122334455", "{0123ABCD-4567-89ab-CDEF-00112233445}",
                           "{0123ABCD-4567-89ab-CDEF-0011223344550}", "{0123ABCD_4567-89ab-CDEF-001122334455}",
                           "{0123ABCG-4567-89ab-CDEF-001122334455}"})
    EXPECT_FALSE(kvx::ParseClassId(text, &id)) << text;
  // The test root is made only here, after the parsing checks, which touch no registry.
  kvx::test::TestRoot root;
  Register(HKEY_LOCAL_MACHINE, "Kvx.Bad", "not a class id");
  EXPECT_EQ(CLSIDFromProgID(L"Kvx.Bad", &id), CO_E_CLASSSTRING);
  EXPECT_EQ(CLSIDFromProgID(L"", &id), CO_E_CLASSSTRING);
}

}  // namespace
