// A system source with stated answers, installed for the lifetime of the object.
#pragma once

#include "log/FxSystemService.h"

namespace kvx::test {

class FixedSystemSource : public ISystemSource {
 public:
  // Installs itself as the current source and keeps the one it replaced. The defaults give the
  // version and clock that kHeader in the logger tests expects.
  FixedSystemSource() : m_previous(FxSystemService::SetSource(this)) {
    version.major = 6;
    version.minor = 1;
    version.build = 7601;
    version.platformId = FxSystemService::kPlatformNt;
    version.productType = FxSystemService::kWorkstation;
    version.servicePack = "Service Pack 1";
    now.tm_year = 124;  // 2024
    now.tm_mon = 2;     // March
    now.tm_mday = 5;
    now.tm_hour = 9;
    now.tm_min = 7;
    now.tm_sec = 2;
  }
  // Restores the replaced source, so sources that overlap in time must be destroyed in the reverse
  // order of their construction.
  ~FixedSystemSource() override { FxSystemService::SetSource(m_previous); }
  // Each object installs itself once and restores once, so copies are refused.
  FixedSystemSource(const FixedSystemSource&) = delete;
  FixedSystemSource& operator=(const FixedSystemSource&) = delete;

  bool GetVersion(FxOsVersion& v) override {
    if (refuses) return false;
    v = version;
    return true;
  }
  WORD GetProcessorArchitecture() override { return architecture; }
  DWORD GetProductType(DWORD, DWORD) override { return productType; }
  bool IsServerR2() override { return serverR2; }
  bool IsAdministrator() override { return administrator; }
  std::tm Now() override { return now; }

  FxOsVersion version;
  bool refuses = false;
  WORD architecture = FxSystemService::kX64;
  // Code 1 is Ultimate Edition in EditionOf, and the x64 default adds 64-bit, which together match
  // kHeader.
  DWORD productType = 1;
  bool serverR2 = false;
  bool administrator = false;
  std::tm now = {};

 private:
  ISystemSource* m_previous;
};

}  // namespace kvx::test
