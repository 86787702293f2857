/*
 * Supplies the loader with the module's reports through one static QuorinReports object: a read
 * failure becomes the "#3" not-configured report, a failed load shows a box with the escaped path,
 * the error code and the loader's reason, and an exception while loading shows a fixed box.
 * FailForLibrary ends the current command with text that names a library that did not load or an
 * export it lacks.
 */
#include "commands/ModuleReports.h"

#include "framework/quoting.h"
#include "host/host.h"

namespace kvx {
namespace quorin {

namespace {

class QuorinReports : public loader::LoadReports {
 public:
  bool TellsEmptyValueApart() const override { return true; }
  // Any exception while reading is "#3", without a report of its own.
  void ReadFailed(CException* e) const override {
    // The exception object is deleted here, before the "#3" report is made.
    if (e != nullptr) e->Delete();
    NotConfigured(3);
  }
  void LoadFailed(const CString& path, DWORD error) const override {
    AfxMessageBox(kvx::Format("Error on load library <%s> : %u (%s)", kvx::EscapedValue(path.str()).c_str(), error,
                              loader::LoadFailureReason(path).GetString())
                      .c_str(),
                  MB_ICONERROR);
  }
  void LoadRaised(CException* e) const override {
    if (e != nullptr) e->Delete();
    MessageBox(nullptr, "Ошибка загрузки библиотеки", "Ошибка приложения", MB_ICONEXCLAMATION);
  }
};

}  // namespace

const loader::LoadReports& ModuleReports() {
  // A function-local static is built on the first call, and every call returns the same object.
  static const QuorinReports reports;
  return reports;
}

void FailForLibrary(const char* valueName, const char* missingExport) {
  // A null missingExport reports the whole library as not loaded; otherwise the text names the
  // missing function.
  const std::string reason = missingExport == nullptr
                                 ? kvx::Format("Библиотека %s не загружена", valueName)
                                 : kvx::Format("В библиотеке %s нет функции \"%s\"", valueName, missingExport);
  kvx::host::FailCommand(reason.c_str());
}

}  // namespace quorin
}  // namespace kvx
