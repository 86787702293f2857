// libFuzzer target of the drawing file reader: any input is opened or refused
// without a crash, a drawing that opens saves to a file that opens again, and
// that one saves again the same, byte for byte.
#include <cstdint>
#include <string>

#include "host/host.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  kvx::host::DxfReadReport report;
  std::unique_ptr<ZcDbDatabase> db = kvx::host::ReadDxf(std::string(reinterpret_cast<const char*>(data), size), report);
  if (db == nullptr) return 0;
  std::string saved;
  if (kvx::host::WriteDxf(db.get(), saved) != Zcad::eOk) __builtin_trap();
  std::unique_ptr<ZcDbDatabase> again = kvx::host::ReadDxf(saved, report);
  if (again == nullptr) __builtin_trap();
  std::string second;
  if (kvx::host::WriteDxf(again.get(), second) != Zcad::eOk) __builtin_trap();
  if (second != saved) __builtin_trap();
  kvx::host::DrawingToSvg(db.get());
  return 0;
}
