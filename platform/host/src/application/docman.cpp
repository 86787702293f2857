// Documents, their locks, text sent to them, the graphics flush and the
// main window.
#include "host/application/docman.h"

#include "editor/editorstate.h"
#include "host/editor/zced.h"

KVX_DEFINE_BUILTIN(ZcApDocument)
KVX_DEFINE_BUILTIN(ZcApDocManager)
KVX_DEFINE_BUILTIN(ZcTransactionManager)

namespace kvx {
namespace host {

// Static helpers that reach the document's fields: the one current document, its creation, its
// serial and its lock stack.
struct DocumentAccess {
  static std::unique_ptr<ZcApDocument>& Current() {
    // At most one document exists at a time; storing a new one destroys the previous one.
    static std::unique_ptr<ZcApDocument> current;
    return current;
  }
  static ZcApDocument* Make(std::unique_ptr<ZcDbDatabase> database, const std::string& fileName) {
    // Counts every document made in the process from 1, so the 0 that Serial gives for no document
    // never matches a real one, and a reopened file gets a new serial.
    static int64_t serial = 0;
    std::unique_ptr<ZcApDocument> document(new ZcApDocument());
    document->m_database = std::move(database);
    // An empty name becomes "Drawing1.dxf"; the title is what follows the last slash, so
    // "/home/u/plan.dxf" has the title "plan.dxf", and a name with no slash is its own title.
    document->m_fileName = fileName.empty() ? "Drawing1.dxf" : fileName;
    size_t slash = document->m_fileName.find_last_of('/');
    document->m_title = slash == std::string::npos ? document->m_fileName : document->m_fileName.substr(slash + 1);
    document->m_serial = ++serial;
    Current() = std::move(document);
    return Current().get();
  }
  static int64_t Serial(const ZcApDocument* document) { return document ? document->m_serial : 0; }
  static std::vector<ZcAp::DocLockMode>& Locks(ZcApDocument* document) { return document->m_locks; }
};

ZcApDocument* OpenDocument(std::unique_ptr<ZcDbDatabase> database, const std::string& fileName) {
  // The old document is closed even when the new database is null, so a failed open leaves no
  // document at all.
  CloseDocument();
  if (!database) return nullptr;
  ZcApDocument* document = DocumentAccess::Make(std::move(database), fileName);
  zcdbHostApplicationServices()->setWorkingDatabase(document->database());
  return document;
}

void CloseDocument() {
  // The database clears the working database when it goes.
  DocumentAccess::Current().reset();
}

int64_t CurrentDocumentSerial() { return DocumentAccess::Serial(curDoc()); }

// A serial kept from earlier gives the database only while that same document is current: serial 3
// kept after document 4 opened gives null.
ZcDbDatabase* DocumentDatabase(int64_t serial) {
  ZcApDocument* document = curDoc();
  return document && serial == CurrentDocumentSerial() ? document->database() : nullptr;
}

}  // namespace host
}  // namespace kvx

using kvx::host::DocumentAccess;

ZcApDocument::~ZcApDocument() = default;

// Locks form a stack: the mode is the one pushed last, or kNotLocked when none is held.
ZcAp::DocLockMode ZcApDocument::myLockMode() const { return m_locks.empty() ? ZcAp::kNotLocked : m_locks.back(); }

ZcApDocument* ZcApDocManager::curDocument() const { return DocumentAccess::Current().get(); }

int ZcApDocManager::documentCount() const { return curDocument() ? 1 : 0; }

Zcad::ErrorStatus ZcApDocManager::lockDocument(ZcApDocument* document, ZcAp::DocLockMode mode, const char*,
                                               const char*, bool) {
  // Only the current document can be locked; each lock pushes a mode, which one unlockDocument
  // pops, so locks and unlocks must pair.
  if (document == nullptr || document != curDocument()) return Zcad::eInvalidInput;
  DocumentAccess::Locks(document).push_back(mode);
  return Zcad::eOk;
}

Zcad::ErrorStatus ZcApDocManager::unlockDocument(ZcApDocument* document) {
  if (document == nullptr || document != curDocument()) return Zcad::eInvalidInput;
  auto& locks = DocumentAccess::Locks(document);
  // An unlock with no lock held fails with eNotApplicable and changes nothing.
  if (locks.empty()) return Zcad::eNotApplicable;
  locks.pop_back();
  return Zcad::eOk;
}

Zcad::ErrorStatus ZcApDocManager::sendStringToExecute(ZcApDocument* document, const char* text, bool, bool,
                                                      bool) {
  if (document == nullptr || document != curDocument() || text == nullptr) return Zcad::eInvalidInput;
  // Shown as typed also where the sender asked for no echo: a command line
  // that only prints, with no window to show what ran, would otherwise show
  // its prompts with no answer, as if the person had pressed Enter.
  return kvx::host::Editor::Get().Send(text, true) ? Zcad::eOk : Zcad::eNotAllowed;
}

ZcApDocManager* zcDocManagerPtr() {
  static ZcApDocManager manager;
  return &manager;
}

// Graphics are not drawn here; the flush is only counted in the editor's counts.
void ZcTransactionManager::flushGraphics() { ++kvx::host::Editor::Get().counts.graphicsFlushes; }

ZcTransactionManager* zctrTransactionManagerPtr() {
  static ZcTransactionManager manager;
  return &manager;
}

void zcedUpdateDisplay() { ++kvx::host::Editor::Get().counts.displayUpdates; }

HWND zdsw_zcadMainWnd() { return kvx::host::MainWindow(); }
