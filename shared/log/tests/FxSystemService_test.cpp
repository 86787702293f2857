/*
 * Tests the OS display text and the live source's helpers. Most tests install a FixedSystemSource,
 * so FxSystemService reads its stated answers; the live test installs none and reads this machine.
 * The version table drives every NT branch of GetOsDisplayText, and the edition table checks each
 * code of EditionOf. The rest check the untouched buffer, the byte bound, os-release parsing,
 * administrator groups and processor names.
 */
#include "log/FxSystemService.h"

#include <gtest/gtest.h>
#include <sys/utsname.h>

#include <cstring>
#include <string>

#include "fixed_source.h"

namespace {

using S = FxSystemService;
using kvx::test::FixedSystemSource;

// The parameter only ties a call to an installed source. The buffer starts as "unchanged", so a
// branch that writes nothing shows in the result.
std::string Text(FixedSystemSource&) {
  char buffer[S::kOsTextSize] = "unchanged";
  EXPECT_TRUE(FxSystemService().GetOsDisplayText(buffer));
  return buffer;
}

// productType is the version's workstation or server type, while edition is what GetProductType
// returns. architecture, suite and serverR2 feed the source's other answers.
struct VersionCase {
  DWORD major, minor, build;
  BYTE productType;
  WORD architecture;
  WORD suite;
  DWORD edition;
  bool serverR2;
  const char* servicePack;
  const char* expected;
};

TEST(SystemService, TheDisplayTextNamesEachWindowsVersion) {
  const BYTE ws = S::kWorkstation, srv = S::kServer;
  // Traces: 6.2 has no version name and 0x30 is outside the edition table, so two spaces follow
  // Microsoft. Itanium 2003 without suite bits leaves an empty edition after the comma. Compute
  // Cluster outranks Datacenter, which outranks Blade and Enterprise. The storage server name runs
  // straight into its edition. A 2000 workstation is Professional despite its Datacenter bit, and
  // a domain controller falls to Server.
  const VersionCase cases[] = {
      {6, 1, 7601, ws, S::kX64, 0, 1, false, "Service Pack 1",
       "Microsoft Windows 7 Ultimate Edition Service Pack 1 (build 7601), 64-bit"},
      // An edition outside the table: nothing between the maker and the build.
      {6, 2, 9200, ws, S::kX64, 0, 0x30, false, "", "Microsoft  (build 9200), 64-bit"},
      {6, 0, 6002, ws, S::kX86, 0, 3, false, "Service Pack 2",
       "Microsoft Windows Vista Home Premium Edition Service Pack 2 (build 6002), 32-bit"},
      {6, 0, 6001, srv, S::kX64, 0, 8, false, "", "Microsoft Windows Server 2008 Datacenter Edition (build 6001), 64-bit"},
      {6, 1, 7600, srv, S::kItanium, 0, 15, false, "",
       "Microsoft Windows Server 2008 R2 Enterprise Edition for Itanium-based Systems (build 7600)"},
      {5, 2, 3790, srv, S::kX86, S::kSuiteEnterprise, 0, true, "Service Pack 2",
       "Microsoft Windows Server 2003 R2, Enterprise Edition Service Pack 2 (build 3790)"},
      {5, 2, 3790, srv, S::kX86, S::kSuiteStorageServer, 0, false, "",
       "Microsoft Windows Storage Server 2003Standard Edition (build 3790)"},
      {5, 2, 3790, ws, S::kX64, 0, 0, false, "", "Microsoft Windows XP Professional x64 Edition (build 3790)"},
      {5, 2, 3790, srv, S::kX64, S::kSuiteDatacenter | S::kSuiteEnterprise, 0, false, "",
       "Microsoft Windows Server 2003, Datacenter x64 Edition (build 3790)"},
      {5, 2, 3790, srv, S::kX64, S::kSuiteEnterprise, 0, false, "",
       "Microsoft Windows Server 2003, Enterprise x64 Edition (build 3790)"},
      {5, 2, 3790, srv, S::kX64, 0, 0, false, "", "Microsoft Windows Server 2003, Standard x64 Edition (build 3790)"},
      {5, 2, 3790, srv, S::kItanium, S::kSuiteDatacenter, 0, false, "",
       "Microsoft Windows Server 2003, Datacenter Edition for Itanium-based Systems (build 3790)"},
      {5, 2, 3790, srv, S::kItanium, 0, 0, false, "", "Microsoft Windows Server 2003,  (build 3790)"},
      {5, 2, 3790, srv, S::kX86, S::kSuiteComputeServer | S::kSuiteDatacenter, 0, false, "",
       "Microsoft Windows Server 2003, Compute Cluster Edition (build 3790)"},
      {5, 2, 3790, srv, S::kX86, S::kSuiteDatacenter | S::kSuiteBlade, 0, false, "",
       "Microsoft Windows Server 2003, Datacenter Edition (build 3790)"},
      {5, 2, 3790, srv, S::kX86, S::kSuiteBlade, 0, false, "", "Microsoft Windows Server 2003, Web Edition (build 3790)"},
      {5, 2, 3790, srv, S::kX86, 0, 0, false, "", "Microsoft Windows Server 2003, Standard Edition (build 3790)"},
      {5, 1, 2600, ws, S::kX86, S::kSuitePersonal, 0, false, "Service Pack 3",
       "Microsoft Windows XP Home Edition Service Pack 3 (build 2600)"},
      {5, 1, 2600, ws, S::kX86, 0, 0, false, "", "Microsoft Windows XP Professional (build 2600)"},
      {5, 0, 2195, ws, S::kX86, S::kSuiteDatacenter, 0, false, "", "Microsoft Windows 2000 Professional (build 2195)"},
      {5, 0, 2195, srv, S::kX86, S::kSuiteDatacenter | S::kSuiteEnterprise, 0, false, "",
       "Microsoft Windows 2000 Datacenter Server (build 2195)"},
      {5, 0, 2195, srv, S::kX86, S::kSuiteEnterprise, 0, false, "", "Microsoft Windows 2000 Advanced Server (build 2195)"},
      {5, 0, 2195, S::kDomainController, S::kX86, 0, 0, false, "", "Microsoft Windows 2000 Server (build 2195)"},
  };
  // One source serves every case; each iteration overwrites all the fields a case names.
  FixedSystemSource source;
  for (const VersionCase& c : cases) {
    source.version.major = c.major;
    source.version.minor = c.minor;
    source.version.build = c.build;
    source.version.productType = c.productType;
    source.version.suiteMask = c.suite;
    source.version.servicePack = c.servicePack;
    source.architecture = c.architecture;
    source.productType = c.edition;
    source.serverR2 = c.serverR2;
    EXPECT_EQ(Text(source), c.expected);
  }
}

TEST(SystemService, TheEditionTableOfVersion6) {
  // Indexed by code: the blanks are codes that EditionOf does not list, and the last entry, 26,
  // lies past the table.
  const char* editions[] = {
      "", "Ultimate Edition", "Home Basic Edition", "Home Premium Edition", "Enterprise Edition", "",
      "Business Edition", "Standard Edition", "Datacenter Edition", "Small Business Server", "Enterprise Edition",
      "Starter Edition", "Datacenter Edition (core installation)", "Standard Edition (core installation)",
      "Enterprise Edition (core installation)", "Enterprise Edition for Itanium-based Systems", "",
      "Web Server Edition", "Cluster Server Edition", "", "", "", "", "", "",
      "Small Business Server Premium Edition", ""};
  FixedSystemSource source;
  source.version.servicePack = "";
  source.version.major = 6;
  source.version.minor = 3;  // no version name: the edition stands alone
  source.version.build = 9600;
  // Each code yields Microsoft, its edition, then the build and the bitness.
  for (DWORD code = 0; code < sizeof editions / sizeof editions[0]; ++code) {
    source.productType = code;
    EXPECT_EQ(Text(source), std::string("Microsoft ") + editions[code] + " (build 9600), 64-bit") << code;
  }
}

TEST(SystemService, WhatTheTextLeavesAlone) {
  FixedSystemSource source;
  char buffer[S::kOsTextSize] = "unchanged";
  // Three ways the buffer stays as given: a refused version returns false, while NT 4 and a non-NT
  // platform return true.
  source.refuses = true;
  EXPECT_FALSE(FxSystemService().GetOsDisplayText(buffer));
  EXPECT_STREQ(buffer, "unchanged");
  source.refuses = false;
  source.version.major = 4;  // NT 4
  EXPECT_TRUE(FxSystemService().GetOsDisplayText(buffer));
  EXPECT_STREQ(buffer, "unchanged");
  source.version.major = 5;
  source.version.platformId = 1;  // not NT
  EXPECT_TRUE(FxSystemService().GetOsDisplayText(buffer));
  EXPECT_STREQ(buffer, "unchanged");
}

TEST(SystemService, TheTextStaysWithinItsBuffer) {
  FixedSystemSource source;
  // A 400-byte service pack fills the text to kOsTextSize - 1 bytes, so the build and the bitness
  // no longer fit. The first 37 bytes keep the name and the space before the service pack.
  source.version.servicePack = std::string(400, 'x');
  std::string text = Text(source);
  EXPECT_EQ(text.size(), S::kOsTextSize - 1);
  EXPECT_EQ(text.substr(0, 37), "Microsoft Windows 7 Ultimate Edition ");

  // Another system names itself; a long name is cut between characters.
  source.version.platformId = S::kPlatformLinux;
  source.version.systemName = "Debian GNU/Linux 12 (bookworm), Linux 6.1.0-18-amd64 x86_64";
  EXPECT_EQ(Text(source), source.version.systemName);
  // 201 two-byte letters make 402 bytes. The cut lands on a letter boundary at 254 bytes, which is
  // 127 whole letters.
  source.version.systemName = "Я";
  for (int i = 0; i < 200; ++i) source.version.systemName += "Я";
  text = Text(source);
  EXPECT_EQ(text.size(), 254u);
  EXPECT_EQ(text.substr(0, 2), "Я");
}

TEST(SystemService, TheLiveSourceNamesThisSystem) {
  struct utsname names;
  ASSERT_EQ(uname(&names), 0);
  char buffer[S::kOsTextSize] = "";
  // No FixedSystemSource is installed here, so the live source answers, and the text holds uname's
  // system name and release.
  ASSERT_TRUE(FxSystemService().GetOsDisplayText(buffer));
  EXPECT_NE(std::string(buffer).find(std::string(names.sysname) + " " + names.release), std::string::npos) << buffer;
  std::tm now = FxSystemService::Source().Now();
  // The live clock must give a tm_year of at least 124, since years count from 1900.
  EXPECT_GE(now.tm_year, 124);
}

TEST(SystemService, OsReleaseNames) {
  struct Case {
    const char* file;
    const char* name;
  } cases[] = {
      {"NAME=\"Debian GNU/Linux\"\nPRETTY_NAME=\"Debian GNU/Linux 12 (bookworm)\"\nVERSION=\"12\"\n",
       "Debian GNU/Linux 12 (bookworm)"},
      {"# comment\nPRETTY_NAME='Fedora Linux 39'\r\n", "Fedora Linux 39"},
      {"PRETTY_NAME=Alpine\n", "Alpine"},
      {"PRETTY_NAME=\"Say \\\"hi\\\" \\\\ \\$HOME\"\n", "Say \"hi\" \\ $HOME"},
      {"NAME=Arch\nVERSION=rolling\n", "Arch rolling"},
      {"NAME=Arch\n", "Arch"},
      {"", ""},
  };
  // The cases are: PRETTY_NAME beating NAME and VERSION; single quotes with a CRLF ending; a bare
  // value; backslash escapes in double quotes; NAME and VERSION joined; NAME alone; and empty text
  // giving an empty name.
  for (const Case& c : cases) EXPECT_EQ(kvx::OsReleaseName(c.file), c.name) << c.file;
}

TEST(SystemService, AdministratorsAndProcessors) {
  using Groups = std::vector<std::string>;
  EXPECT_TRUE(kvx::IsAdministratorIdentity(0, {}));
  EXPECT_TRUE(kvx::IsAdministratorIdentity(1000, Groups{"users", "sudo"}));
  EXPECT_TRUE(kvx::IsAdministratorIdentity(1000, Groups{"wheel"}));
  EXPECT_TRUE(kvx::IsAdministratorIdentity(1000, Groups{"admin"}));
  // Only exact names count, so sudoers, adm and capitalised Wheel do not.
  EXPECT_FALSE(kvx::IsAdministratorIdentity(1000, Groups{"users", "sudoers", "adm", "Wheel"}));
  EXPECT_FALSE(kvx::IsAdministratorIdentity(1, {}));

  EXPECT_EQ(kvx::ArchitectureOfMachine("x86_64"), S::kX64);
  EXPECT_EQ(kvx::ArchitectureOfMachine("i686"), S::kX86);
  EXPECT_EQ(kvx::ArchitectureOfMachine("i386"), S::kX86);
  EXPECT_EQ(kvx::ArchitectureOfMachine("ia64"), S::kItanium);
  // aarch64 is not recognised and gets the unknown code.
  EXPECT_EQ(kvx::ArchitectureOfMachine("aarch64"), 0xFFFF);
}

}  // namespace
