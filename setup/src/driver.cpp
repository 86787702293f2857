// The installation: the host must have run for this user; then the setup log,
// the target program, and four steps in a fixed order, each guarded so that a
// failing step is logged and the next one still runs. The closing box says
// whether every step succeeded.
#include <functional>

#include "harlen.h"
#include "registry/FxRegistry.h"
#include "registry/FxSettings.h"
#include "win/windows.h"

namespace harlen {

bool HostSettingsFolderExists(const CString& host) {
  return kvx::GuardedValue(false, [&] {
    const CString appData = AppDataFolder();
    if (appData.IsEmpty() || host.IsEmpty()) return false;
    CString pattern;
    pattern.Format("%s\\RUDodo\\%s\\*", appData.GetString(), host.GetString());
    WIN32_FIND_DATA found;
    HANDLE search = FindFirstFile(pattern, &found);
    if (search == INVALID_HANDLE_VALUE) return false;
    FindClose(search);
    return true;
  });
}

namespace {

struct Step {
  const char* status;
  const char* failure;
};

const Step kRegistryStep = {"Создание параметров в реестре...", "Ошибка при создании параметров в реестре: ОШИБКА "};
const Step kDatabaseStep = {"Копирование и регистрация файлов баз данных...",
                            "Ошибка при копировании и регистрации файлов баз данных: ОШИБКА "};
const Step kProfileStep = {"Создание профиля в программе проектирования...",
                           "Ошибка при cоздани профиля в программе проектирования: ОШИБКА "};
const Step kAutoLoadStep = {"Регистрация загружаемых библиотек...",
                            "Ошибка при регистрации загружаемых библиотек: ОШИБКА "};

// Shows the step, logs its status text in upper case and runs its work; a
// work that throws or answers false logs the step's failure line.
bool RunStep(const Step& step, CDlgSetupProgress& progress, FxLogger& log, const std::function<bool()>& work) {
  progress.SetStatusText(step.status);
  CString upper(step.status);
  upper.MakeUpper();
  log.Write(upper);
  bool done = false;
  try {
    done = work();
  } catch (CException* e) {
    e->Delete();
  } catch (...) {
  }
  if (!done) {
    CString line;
    line.Format("%s%d", step.failure, static_cast<int>(GetLastError()));
    log.Write(line);
  }
  return done;
}

// The setup log: "<documents>\Kalvex DIVO\HRLOG.txt", or the product folder
// joined with the name when the documents cannot hold the folder.
CString SetupLogPath() { return GetLogFilePath("HRLOG.txt"); }

}  // namespace

bool RunSetup(CWnd* parent, const TSetupOptions& options) {
  const CString target = options.GetTarget();
  HWND owner = parent != nullptr ? parent->GetSafeHwnd() : nullptr;
  CString text;
  if (!HostSettingsFolderExists(target)) {
    text.Format("Установка невозможна, не найден каталог установки! \n Требуется запуск программы %s для создания каталога настроек!",
                target.GetString());
    MessageBox(owner, text, "Ошибка установки", MB_ICONERROR | MB_OK);
    return false;
  }

  bool complete = true;
  {
    CDlgSetupProgress progress(parent);
    if (!progress.Create(130, parent)) {
      MessageBox(owner, "Не удалось создать окно хода установки.", "Ошибка установки", MB_ICONERROR | MB_OK);
      return false;
    }
    progress.Bar().SetRange(0, 70);
    progress.Bar().SetStep(10);
    progress.ShowWindow(SW_SHOW);
    progress.Bar().StepIt();
    progress.Repaint();

    FxLogger log;
    log.Open(SetupLogPath(), target);

    CString hostFolder;
    complete &= kvx::GuardedCall([&] {
      hostFolder = FxSettings().GetString(CString(kHostsKey) + "\\" + target + "\\", "Location", "", true);
      bool written = false;
      if (TouchUserKey(FxSettings::kMakerKey) == ERROR_SUCCESS) {
        FxRegistry registry;
        written = registry.SetString(FxSettings::kMakerKey, "Application", target, false) == ERROR_SUCCESS &&
                  registry.SetDword(FxSettings::kMakerKey, "MenuIns", 0, false) == ERROR_SUCCESS;
      }
      CString line;
      line.Format("Определение целевой программы (%s) : %s", target.GetString(), written ? "OK" : "ОШИБКА");
      log.Write(line);
      complete &= written;
      AppendInstallLog(log, target);
      progress.Bar().StepIt();
      progress.Repaint();
    });

    complete &= RunStep(kRegistryStep, progress, log, [&] {
      bool done = RegisterModules(log);
      progress.Bar().StepIt();
      progress.Repaint();
      return done;
    });
    complete &= RunStep(kDatabaseStep, progress, log, [&] {
      bool done = InstallDatabases(options, log);
      progress.Bar().StepIt();
      progress.Repaint();
      return done;
    });
    complete &= RunStep(kProfileStep, progress, log, [&] {
      bool profileComplete = true;
      bool done = false;
      if (SetupProfile(options, log, &profileComplete)) {
        progress.Bar().StepIt();
        progress.SetStatusText("Копирование файлов шаблонов...");
        bool copied = CopyTemplate(log, hostFolder);
        progress.Bar().StepIt();
        progress.Repaint();
        done = profileComplete && copied;
      }
      AppendInstallLog(log, options.GetProfile());
      return done;
    });
    complete &= RunStep(kAutoLoadStep, progress, log, [&] {
      bool done = RegisterAutoLoad(target, log);
      progress.Bar().StepIt();
      progress.SetStatusText("Установка выполнена");
      return done;
    });
    progress.ShowWindow(SW_HIDE);
    progress.DestroyWindow();
  }

  if (complete) {
    text.Format("Настройки выполнены. Запустите %s для начала работы.", target.GetString());
    MessageBox(owner, text, "Завершение установки", MB_ICONINFORMATION | MB_OK);
  } else {
    text.Format("Настройки выполнены не полностью: не все шаги установки завершились успешно.\n"
                "Подробности в журнале HRLOG.txt. Устраните причину и запустите мастер настройки ещё раз.");
    MessageBox(owner, text, "Завершение установки", MB_ICONWARNING | MB_OK);
  }
  return complete;
}

}  // namespace harlen
