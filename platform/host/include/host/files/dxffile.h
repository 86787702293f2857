// Drawing files: the host saves drawings as ASCII DXF (AC1015, code page
// 1251) and opens ASCII DXF files of release 12 onwards. The encoding of the
// host's own entities and of custom entities is in docs/drawing-format.md.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "host/database/dbmain.h"
#include "win/asread.h"

namespace kvx {
namespace host {

// The largest drawing file the host opens (1 GiB).
constexpr uint64_t kMaxDrawingFileSize = uint64_t{1} << 30;

// What opening a drawing file tells besides the drawing.
struct KVX_PLATFORM_API DxfReadReport {
  // Why the file was refused ("" when it opened), and the line it names.
  std::string error;
  size_t errorLine = 0;
  // What the host does not model and kept as read, what it left out, and
  // what it mended (a layer an entity names that the file did not define,
  // ...): each kind once.
  std::vector<std::string> notes;
  // The file as it was read (ReadDxfFile), which a save into it checks
  // first (win/asread.h).
  FileAsRead asRead;
};

// Reads a drawing from DXF text into a new database; null when the file is
// refused (the report says why, naming the line). Custom entities are made
// through the classes registered under their DXF names; one whose class is
// not registered is kept as a ZcDbProxyEntity and written back unchanged, and
// so is an entity of a kind the host does not model, as a ZcDbKeptEntity.
KVX_PLATFORM_API std::unique_ptr<ZcDbDatabase> ReadDxf(const std::string& text, DxfReadReport& report);
// The same from a file. Only a regular file of at most kMaxDrawingFileSize
// bytes is read; a folder, a pipe, a device or a file that cannot be read is
// refused with a message.
KVX_PLATFORM_API std::unique_ptr<ZcDbDatabase> ReadDxfFile(const char* path, DxfReadReport& report);

// Opens a drawing file in place of `drawing`: only when the file opens is the
// drawing replaced (and made the working drawing if the replaced one was);
// otherwise it stays as it was. Answers eOk, or eInvalidInput when refused.
KVX_PLATFORM_API Zcad::ErrorStatus OpenDrawingFile(const char* path, std::unique_ptr<ZcDbDatabase>& drawing,
                                                  DxfReadReport& report);

// Writes a drawing as DXF text. Fails (eFilerError) when an entity cannot
// file its fields; `error` then names it. The file names only what it
// holds: a reference to what the drawing no longer holds (an object erased
// since the drawing opened, or one that stood in what was erased) is left
// out or written as none (0). `notes` (optional) names, each kind once, what
// the save left out: such references, and groups kept as read where the host
// now writes its own value.
KVX_PLATFORM_API Zcad::ErrorStatus WriteDxf(ZcDbDatabase* database, std::string& text, std::string* error = nullptr,
                                           std::vector<std::string>* notes = nullptr);
// Saves a drawing to a file; the file is replaced only once the whole
// drawing is written.
KVX_PLATFORM_API Zcad::ErrorStatus WriteDxfFile(ZcDbDatabase* database, const char* path,
                                               std::string* error = nullptr,
                                               std::vector<std::string>* notes = nullptr);

}  // namespace host
}  // namespace kvx
