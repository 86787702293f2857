// Documents: the host holds one open drawing, the current document. Commands
// lock it; code outside a command (a double-click handler) locks it itself.
// Text sent to a document runs as typed input after the current command.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "host/database/dbmain.h"

namespace kvx {
namespace host {
struct DocumentAccess;
}
}  // namespace kvx

namespace ZcAp {
enum DocLockMode {
  kNone = 0x00,
  kAutoWrite = 0x01,
  kNotLocked = 0x02,
  kWrite = 0x04,
  kProtectedAutoWrite = 0x14,
  kRead = 0x20,
  kXWrite = 0x40,
};
}  // namespace ZcAp

class KVX_PLATFORM_API ZcApDocument : public ZcRxObject {
  ZCRX_DECLARE_MEMBERS(ZcApDocument);
  ~ZcApDocument() override;
  ZcDbDatabase* database() const { return m_database.get(); }
  const char* fileName() const { return m_fileName.c_str(); }
  const char* docTitle() const { return m_title.c_str(); }
  // The innermost lock held, kNotLocked when there is none.
  ZcAp::DocLockMode myLockMode() const;
  int lockCount() const { return static_cast<int>(m_locks.size()); }

 private:
  friend class ZcApDocManager;
  friend struct kvx::host::DocumentAccess;
  ZcApDocument() = default;
  std::unique_ptr<ZcDbDatabase> m_database;
  std::string m_fileName, m_title;
  std::vector<ZcAp::DocLockMode> m_locks;
  int64_t m_serial = 0;
};

class KVX_PLATFORM_API ZcApDocManager : public ZcRxObject {
  ZCRX_DECLARE_MEMBERS(ZcApDocManager);
  // Null until the host has opened a drawing.
  ZcApDocument* curDocument() const;
  ZcApDocument* mdiActiveDocument() const { return curDocument(); }
  int documentCount() const;
  // Locks nest: each lock is undone by one unlock. eInvalidInput for a
  // document that is not open; unlocking a document without a lock is
  // eNotApplicable.
  Zcad::ErrorStatus lockDocument(ZcApDocument* document, ZcAp::DocLockMode mode = ZcAp::kWrite,
                                 const char* globalCmdName = nullptr, const char* localCmdName = nullptr,
                                 bool prompt = true);
  Zcad::ErrorStatus unlockDocument(ZcApDocument* document);
  // Queues `text` as typed input that runs at the command prompt after the
  // current command, after text sent before it. A line break ends a line of
  // input and so does the end of the text; "REGEN" runs the command REGEN.
  // Without echo the text is not shown after the prompt.
  Zcad::ErrorStatus sendStringToExecute(ZcApDocument* document, const char* text, bool activate = true,
                                        bool wrapUpInactiveDoc = false, bool echoString = true);
};

KVX_PLATFORM_API ZcApDocManager* zcDocManagerPtr();
#define zcDocManager zcDocManagerPtr()
inline ZcApDocument* curDoc() { return zcDocManager->curDocument(); }

// Flushes the graphics that changed objects have queued.
class KVX_PLATFORM_API ZcTransactionManager : public ZcRxObject {
  ZCRX_DECLARE_MEMBERS(ZcTransactionManager);
  void flushGraphics();
};
KVX_PLATFORM_API ZcTransactionManager* zctrTransactionManagerPtr();
#define zctrTransactionManager zctrTransactionManagerPtr()

namespace kvx {
namespace host {
// Opens `database` as the current document in place of the one open now
// (which is closed with its drawing) and makes it the working database.
// `fileName` is the drawing's file; empty for a new drawing ("Drawing1.dxf": the host writes DXF).
KVX_PLATFORM_API ZcApDocument* OpenDocument(std::unique_ptr<ZcDbDatabase> database,
                                            const std::string& fileName = std::string());
// Closes the current document and its drawing.
KVX_PLATFORM_API void CloseDocument();
}  // namespace host
}  // namespace kvx
