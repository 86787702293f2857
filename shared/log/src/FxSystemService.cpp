/*
 * Composes the operating system line that the log writes, from whichever ISystemSource is
 * installed. GetOsDisplayText reads the version once, then asks the source for processor, edition
 * and R2 status only where a branch needs them. Every piece goes through BoundedText, so the
 * result fits a buffer of kOsTextSize bytes. On the Linux platform the source's system name is
 * used as it is. On NT the name is built from the version numbers, product type and suite bits.
 */
#include "log/FxSystemService.h"

#include <cstring>

namespace {

// Appends within the buffer's bound: the text is cut there, on a character
// boundary, and stays terminated.
class BoundedText {
 public:
  void Append(const std::string& piece) {
    // One byte is kept for the terminator, and the text never passes kOsTextSize - 1 bytes, so
    // this subtraction cannot wrap.
    size_t room = FxSystemService::kOsTextSize - 1 - m_text.size();
    if (piece.size() <= room) {
      m_text += piece;
      return;
    }
    // Backs up over UTF-8 continuation bytes: with room 5 and a piece of two-byte letters,
    // piece[5] is a continuation byte, so 4 bytes go in. Once no room is left, any non-empty piece
    // adds nothing.
    size_t cut = room;
    while (cut > 0 && (static_cast<unsigned char>(piece[cut]) & 0xC0) == 0x80) --cut;
    m_text.append(piece, 0, cut);
  }
  const std::string& Text() const { return m_text; }

 private:
  std::string m_text;
};

// Edition names by the code the source reports for version 6; codes not listed give an empty name.
const char* EditionOf(DWORD productType) {
  switch (productType) {
    case 1: return "Ultimate Edition";
    case 2: return "Home Basic Edition";
    case 3: return "Home Premium Edition";
    case 4: return "Enterprise Edition";
    case 6: return "Business Edition";
    case 7: return "Standard Edition";
    case 8: return "Datacenter Edition";
    case 9: return "Small Business Server";
    case 10: return "Enterprise Edition";
    case 11: return "Starter Edition";
    case 12: return "Datacenter Edition (core installation)";
    case 13: return "Standard Edition (core installation)";
    case 14: return "Enterprise Edition (core installation)";
    case 15: return "Enterprise Edition for Itanium-based Systems";
    case 17: return "Web Server Edition";
    case 18: return "Cluster Server Edition";
    case 25: return "Small Business Server Premium Edition";
    default: return "";
  }
}

// The server editions of Windows Server 2003 by processor and suite.
std::string Server2003Edition(WORD architecture, WORD suite) {
  using S = FxSystemService;
  // Datacenter is tested before Enterprise, so a suite with both bits reads as Datacenter. Itanium
  // with neither bit gives an empty edition.
  if (architecture == S::kItanium) {
    if (suite & S::kSuiteDatacenter) return "Datacenter Edition for Itanium-based Systems";
    if (suite & S::kSuiteEnterprise) return "Enterprise Edition for Itanium-based Systems";
    return "";
  }
  if (architecture == S::kX64) {
    if (suite & S::kSuiteDatacenter) return "Datacenter x64 Edition";
    if (suite & S::kSuiteEnterprise) return "Enterprise x64 Edition";
    return "Standard x64 Edition";
  }
  if (suite & S::kSuiteComputeServer) return "Compute Cluster Edition";
  if (suite & S::kSuiteDatacenter) return "Datacenter Edition";
  if (suite & S::kSuiteEnterprise) return "Enterprise Edition";
  if (suite & S::kSuiteBlade) return "Web Edition";
  return "Standard Edition";
}

}  // namespace

ISystemSource::~ISystemSource() = default;
FxSystemService::~FxSystemService() = default;

bool FxSystemService::GetOsDisplayText(char* buffer) {
  ISystemSource& source = Source();
  FxOsVersion v;
  // A null buffer or a refused version writes nothing and returns false.
  if (buffer == nullptr || !source.GetVersion(v)) return false;
  BoundedText text;
  if (v.platformId == kPlatformLinux) {
    text.Append(v.systemName);
    std::memcpy(buffer, text.Text().c_str(), text.Text().size() + 1);
    return true;
  }
  const WORD architecture = source.GetProcessorArchitecture();
  // NT 4 and earlier, and platforms that are neither NT nor Linux, return true but leave the
  // buffer as the caller filled it.
  if (v.platformId != kPlatformNt || v.major <= 4) return true;
  const bool workstation = v.productType == kWorkstation;

  text.Append("Microsoft ");
  // Only minors 0 and 1 get a version name; others, such as 6.3, get just the edition.
  if (v.major == 6) {
    if (v.minor == 0) text.Append(workstation ? "Windows Vista " : "Windows Server 2008 ");
    if (v.minor == 1) text.Append(workstation ? "Windows 7 " : "Windows Server 2008 R2 ");
    text.Append(EditionOf(source.GetProductType(v.major, v.minor)));
  }
  if (v.major == 5 && v.minor == 2) {
    if (source.IsServerR2())
      text.Append("Windows Server 2003 R2, ");
    else if (v.suiteMask & kSuiteStorageServer)
      text.Append("Windows Storage Server 2003");
    else if (workstation && architecture == kX64)
      text.Append("Windows XP Professional x64 Edition");
    else
      text.Append("Windows Server 2003, ");
    if (!workstation) text.Append(Server2003Edition(architecture, v.suiteMask));
  }
  if (v.major == 5 && v.minor == 1) {
    text.Append("Windows XP ");
    text.Append((v.suiteMask & kSuitePersonal) ? "Home Edition" : "Professional");
  }
  if (v.major == 5 && v.minor == 0) {
    text.Append("Windows 2000 ");
    // A workstation is Professional whatever its suite bits; other product types are sorted by
    // suite.
    if (workstation)
      text.Append("Professional");
    else if (v.suiteMask & kSuiteDatacenter)
      text.Append("Datacenter Server");
    else if (v.suiteMask & kSuiteEnterprise)
      text.Append("Advanced Server");
    else
      text.Append("Server");
  }
  if (!v.servicePack.empty()) text.Append(" " + v.servicePack);
  text.Append(" (build " + std::to_string(v.build) + ")");
  // Bitness is named only from version 6 on, and never for Itanium.
  if (v.major >= 6) {
    if (architecture == kX64) text.Append(", 64-bit");
    if (architecture == kX86) text.Append(", 32-bit");
  }
  // BoundedText kept the size below kOsTextSize, so the terminator fits as well.
  std::memcpy(buffer, text.Text().c_str(), text.Text().size() + 1);
  return true;
}

bool FxSystemService::IsAdministrator() { return Source().IsAdministrator(); }
