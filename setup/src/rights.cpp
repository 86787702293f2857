// The lock that keeps one installation or removal of a user's at a time.
#include <sys/file.h>
#include <unistd.h>

#include <cstring>

#include "harlen.h"
#include "win/runas/placed.h"
#include "win/shell.h"
#include "win/runas/userlock.h"
#include "win/windows.h"

namespace harlen {

SetupLock::SetupLock(Kind kind, int waitMilliseconds) {
  const std::string hive = kvx::GetConfigLocations().userHive;
  const size_t slash = hive.rfind('/');
  if (slash == std::string::npos || slash == 0) {
    m_refused = true;
    m_problem = "no folder of the user's registry is known";
    return;
  }
  const std::string folder = hive.substr(0, slash), path = folder + "/setup.lock";
  // The registry's folder, made the user's alone as the registry makes it;
  // a lock that cannot be opened refuses the run (it fails closed).
  const kvx::PlacedFile placed(folder, true);
  const DWORD made = placed.MakeFolder();
  if (made != ERROR_SUCCESS && made != ERROR_ALREADY_EXISTS) {
    m_refused = true;
    m_problem = folder + placed.Why(made);
    return;
  }
  m_fd = kvx::OpenUserLock(path, true, &m_problem);
  const kvx::UserLockWait taken =
      m_fd < 0 ? kvx::UserLockWait::kFailed : kvx::TakeUserLock(&m_fd, path, true, waitMilliseconds, &m_problem);
  if (taken == kvx::UserLockWait::kTaken) {
    const std::string text = std::to_string(getpid()) + (kind == kRemoval ? " removal\n" : " installation\n");
    if (ftruncate(m_fd, 0) != 0 || pwrite(m_fd, text.data(), text.size(), 0) < 0) {
      // Only the message of a waiting run depends on it.
    }
    return;
  }
  m_refused = true;
  if (taken == kvx::UserLockWait::kHeld) {
    m_problem.clear();
    // The holder, a run of the user's own, wrote what it is: "<pid> installation" or "<pid> removal".
    char text[64] = "";
    const ssize_t read = pread(m_fd, text, sizeof text - 1, 0);
    const std::string holder(text, read > 0 ? static_cast<size_t>(read) : 0);
    m_heldBy = holder.find(" removal") != std::string::npos        ? kRemoval
               : holder.find(" installation") != std::string::npos ? kInstallation
                                                                   : kUnknown;
  }
  if (m_fd >= 0) close(m_fd);
  m_fd = -1;
}

SetupLock::~SetupLock() {
  if (m_fd >= 0) close(m_fd);
}

CString SetupLock::Refusal(Kind waiting) const {
  CString text;
  if (!m_problem.empty()) {
    text.Format("Программа настройки ничего не изменила: её блокировку нельзя взять (%s).", m_problem.c_str());
    return text;
  }
  const char* what = m_heldBy == kRemoval        ? "удаляет"
                     : m_heldBy == kInstallation ? "устанавливает"
                                                 : "изменяет";
  if (waiting == kRemoval && m_heldBy == kRemoval)
    return "Настройки уже удаляет программа настройки, запущенная раньше. Дождитесь окончания её работы.";
  text.Format("Настройки сейчас %s программа настройки, запущенная раньше. Дождитесь окончания её работы и "
              "запустите программу настройки снова.",
              what);
  return text;
}

}  // namespace harlen
