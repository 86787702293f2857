// How a save names the records of the layer, linetype, text style, block
// and application tables: a group as read names the record it named when
// the file was read, found by its name as text (in the file's encoding, its
// escapes read, letter case folded), by its name now.
#include "files/dxfwriter.h"

namespace kvx {
namespace host {
namespace dxfwrite {

std::string Writer::NameNow(char table, std::string_view asRead) const {
  const DrawingKept& kept = DbInternals::KeptOf(m_db);
  // (What no run renamed is named as read: most saves.)
  if (table != 'D' && kept.renamed.empty()) return std::string();
  const ZcDbObjectId* record = NamedAsRead(kept, table, asRead);
  if (record == nullptr) return std::string();
  if (table == 'D') {
    // (A dimension style is kept whole: one the reader gave another name.)
    std::string now;
    if (auto* style = ObjectAs<ZcDbKeptObject>(*record); style != nullptr && !style->isErased())
      now = std::string(dxf::KeptName(style->groups()));
    return now.empty() || SameName(now, asRead) ? std::string() : now;
  }
  // A record the run did not rename is named as read, in the letters the
  // file named it by; one it renamed (in letter case alone too) by its name now.
  if (!kept.renamed.count(record->slot())) return std::string();
  std::string now = RecordName(*record);
  return now == asRead ? std::string() : now;
}

std::string Writer::NameNowAsWritten(char table, std::string_view bytes) const {
  if (table != 'D' && DbInternals::KeptOf(m_db).renamed.empty()) return std::string();
  return NameNow(table, dxf::DecodeText(bytes, m_fileEncoding));
}

}  // namespace dxfwrite
}  // namespace host
}  // namespace kvx
