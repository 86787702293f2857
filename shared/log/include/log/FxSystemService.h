// FxSystemService: the operating-system and access-rights texts of the log
// headers. What it knows of the system comes from one source, the process's
// ISystemSource: the version record, the processor, the edition, the
// administrator test and the clock. The live source on this platform reads
// uname and /etc/os-release; tests install a source of their own.
#pragma once

#include <ctime>
#include <string>
#include <vector>

#include "framework/framework.h"

// The version record of the running system.
struct FxOsVersion {
  DWORD major = 0;
  DWORD minor = 0;
  DWORD build = 0;
  DWORD platformId = 0;     // FxSystemService::kPlatformNt, kPlatformLinux
  std::string servicePack;  // "Service Pack 1"
  WORD suiteMask = 0;       // FxSystemService::kSuite...
  BYTE productType = 0;     // FxSystemService::kWorkstation, ...
  // A system that is no Windows names itself here, as the display text.
  std::string systemName;
};

class ISystemSource {
 public:
  virtual ~ISystemSource();
  // False when the system refuses to tell its version.
  virtual bool GetVersion(FxOsVersion& version) = 0;
  // FxSystemService::kX86, kItanium, kX64, or another code.
  virtual WORD GetProcessorArchitecture() = 0;
  // The edition code of a version 6 system (the table of GetOsDisplayText).
  virtual DWORD GetProductType(DWORD major, DWORD minor) = 0;
  // Whether the system is a Windows Server 2003 R2.
  virtual bool IsServerR2() = 0;
  virtual bool IsAdministrator() = 0;
  // Local date and time.
  virtual std::tm Now() = 0;
};

class FxSystemService {
 public:
  static constexpr DWORD kPlatformNt = 2;
  static constexpr DWORD kPlatformLinux = 0x4C;
  static constexpr BYTE kWorkstation = 1;
  static constexpr BYTE kDomainController = 2;
  static constexpr BYTE kServer = 3;
  static constexpr WORD kX86 = 0;
  static constexpr WORD kItanium = 6;
  static constexpr WORD kX64 = 9;
  static constexpr WORD kSuiteEnterprise = 0x0002;
  static constexpr WORD kSuiteDatacenter = 0x0080;
  static constexpr WORD kSuitePersonal = 0x0200;
  static constexpr WORD kSuiteBlade = 0x0400;
  static constexpr WORD kSuiteStorageServer = 0x2000;
  static constexpr WORD kSuiteComputeServer = 0x4000;
  // The text buffer's size with its terminator.
  static constexpr size_t kOsTextSize = 256;

  FxSystemService() {}
  virtual ~FxSystemService();

  // Writes the running system's display name into `buffer` (kOsTextSize
  // bytes): "Microsoft Windows 7 Ultimate Edition Service Pack 1 (build 7601),
  // 64-bit", or the name a system that is no Windows gives itself. False, the
  // buffer unchanged, when the version cannot be read; true and the buffer
  // unchanged for a Windows older than 2000.
  bool GetOsDisplayText(char* buffer);
  bool IsAdministrator();

  // The process's source; the live one unless another is installed.
  static ISystemSource& Source();
  // Installs a source (not owned; null restores the live one); answers the previous one.
  static ISystemSource* SetSource(ISystemSource* source);
};

namespace kvx {

// The live source's pieces, for tests.
// The name /etc/os-release gives: PRETTY_NAME, else NAME and VERSION.
std::string OsReleaseName(const std::string& osRelease);
// An administrator here: effective user 0, or a member of sudo, wheel or admin.
bool IsAdministratorIdentity(unsigned effectiveUser, const std::vector<std::string>& groups);
// The processor code of a machine name from uname ("x86_64" is kX64).
WORD ArchitectureOfMachine(const std::string& machine);

}  // namespace kvx
