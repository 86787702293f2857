// libFuzzer target of the drawing file reader: any input is opened or refused
// without a crash, and a drawing that opens saves to a file that opens again.
#include <cstdint>
#include <string>

#include "host/host.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  kvx::host::DxfReadReport report;
  std::unique_ptr<ZcDbDatabase> db = kvx::host::ReadDxf(std::string(reinterpret_cast<const char*>(data), size), report);
  if (db == nullptr) return 0;
  std::string saved;
  if (kvx::host::WriteDxf(db.get(), saved) != Zcad::eOk) __builtin_trap();
  if (kvx::host::ReadDxf(saved, report) == nullptr) __builtin_trap();
  kvx::host::DrawingToSvg(db.get());
  return 0;
}
