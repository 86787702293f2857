// The installation: the host must have run for this user; then the setup log,
// the target program, and four steps in a fixed order, each guarded so that a
// failing step is logged and the next one still runs. The closing box says
// whether every step succeeded.
#include <unistd.h>

#include <functional>
#include <string>

#include "framework/quoting.h"
#include "harlen.h"
#include "registry/FxRegistry.h"
#include "registry/FxSettings.h"
#include "win/runas/together.h"
#include "win/path.h"
#include "win/product.h"
#include "win/runas/trusted.h"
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

// How long an installation waits for a removal or installation at work.
constexpr int kInstallationWaitMilliseconds = 3000;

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
// work that throws or answers a failure logs the step's failure line with
// the code of what failed.
bool RunStep(const Step& step, CDlgSetupProgress& progress, FxLogger& log, const std::function<DWORD()>& work) {
  progress.SetStatusText(step.status);
  CString upper(step.status);
  upper.MakeUpper();
  log.Write(upper);
  DWORD code = ERROR_GEN_FAILURE;
  try {
    code = work();
  } catch (CException* e) {
    e->Delete();
  } catch (...) {
  }
  if (code != ERROR_SUCCESS) {
    CString line;
    line.Format("%s%d", step.failure, static_cast<int>(code));
    log.Write(line);
  }
  return code == ERROR_SUCCESS;
}

// Why nothing can be installed from the product folder the machine hive
// names: none is named (the installer's staging did not run), or it holds
// nothing of the product. Every step would otherwise write paths that name
// nothing (module paths without a folder). A product that lacks a part
// fails the steps that need it, each named in the log.
CString WithoutProduct(const std::string& product) {
  if (product.empty()) {
    const std::string root = kvx::ConfigurationRoot();
    CString text = "Установка невозможна: установка программы не подготовлена, реестр компьютера не называет папку "
                   "продукта (\"rootfolder\"). Её записывает установщик";
    if (!root.empty())
      text += CString(", для этой корневой папки: ") + kvx::StagingCommand(root).c_str() +
              " (README.md, \"A user's own root\")";
    return text + ".";
  }
  // Acting for a user, the setup sees what that user may reach: a product
  // behind a folder they may not enter would look empty, or half there.
  if (const std::string barring = kvx::FolderBarringProduct(product); !barring.empty())
    return CString("Установка невозможна: папка продукта ") + kvx::QuotedValue(product).c_str() +
           ", которую называет реестр компьютера, недоступна пользователю " + std::to_string(geteuid()).c_str() +
           ", от имени которого работает программа настройки: ему нельзя войти в папку " +
           kvx::QuotedValue(barring).c_str() + ".";
  const std::vector<std::string> missing = kvx::MissingFromProduct(product);
  if (missing.size() < kvx::ProductFiles().size()) return CString();
  CString names;
  for (const std::string& file : missing) names += CString(names.IsEmpty() ? "" : ", ") + file.c_str();
  return CString("Установка невозможна: папка продукта ") + kvx::QuotedValue(product).c_str() +
         ", которую называет реестр компьютера, не содержит продукта: нет " + names + ".";
}

// The setup log: "<documents>\Kalvex DIVO\HRLOG.txt", or the product folder
// joined with the name when the documents cannot hold the folder.
CString SetupLogPath() { return GetLogFilePath("HRLOG.txt"); }

}  // namespace

CString OptionsRefusal(const TSetupOptions& options) {
  const struct {
    const char* what;
    CString folder;
  } folders[] = {{"основных баз данных", options.GetMainDatabaseFolder()},
                 {"базы пользовательских объектов", options.GetUserDatabaseFolder()}};
  for (const auto& field : folders) {
    if (field.folder.IsEmpty()) return CString("Не указана папка ") + field.what + ".";
    if (kvx::ToNativePath(field.folder.str()).rfind('/', 0) != 0)
      return CString("Папка ") + field.what + " " + kvx::QuotedValue(field.folder.str()).c_str() +
             " задана относительным путём: он вёл бы туда, откуда запущена настройка. Укажите полный путь, "
             "начиная с «/».";
  }
  const CString profile = options.GetProfile();
  if (profile.IsEmpty()) return "Не указано имя профиля.";
  if (profile.Find('\\') >= 0)
    return CString("Имя профиля ") + kvx::QuotedValue(profile.str()).c_str() +
           " содержит «\\»: в реестре это разделитель разделов. Выберите имя без него.";
  return CString();
}

bool RunSetup(CWnd* parent, const TSetupOptions& options) {
  const CString target = options.GetTarget();
  HWND owner = parent != nullptr ? parent->GetSafeHwnd() : nullptr;
  CString text;
  if (const CString refusal = OptionsRefusal(options); !refusal.IsEmpty()) {
    MessageBox(owner, refusal, "Ошибка установки", MB_ICONERROR | MB_OK);
    return false;
  }
  if (!HostSettingsFolderExists(target)) {
    text.Format("Установка невозможна, не найден каталог установки! \n Требуется запуск программы %s для создания каталога настроек!",
                target.GetString());
    text += CString(" ") + HostFirstRunStep();
    MessageBox(owner, text, "Ошибка установки", MB_ICONERROR | MB_OK);
    return false;
  }
  // The product's modules go into the autoload list and its files into the
  // root: the product folder is taken only as a root is, where no other
  // user could have written or named anything of it (win/runas/trusted.h).
  std::string product = kvx::ToNativePath(ProductFolder().GetString());
  while (product.size() > 1 && product.back() == '/') product.pop_back();
  const CString unstaged = WithoutProduct(product);
  if (!unstaged.IsEmpty()) {
    MessageBox(owner, unstaged, "Ошибка установки", MB_ICONERROR | MB_OK);
    return false;
  }
  std::string refusal;
  if (!kvx::TreeTrusted(product, &refusal)) {
    text = "Установка невозможна: папка продукта не принята (" + CString(refusal) + ").";
    MessageBox(owner, text, "Ошибка установки", MB_ICONERROR | MB_OK);
    return false;
  }
  // The log, the record of what the installation changes and the bases go
  // into the documents folder: through a link none is written, and an
  // installation that could record nothing of what it changes would leave
  // the removal nothing to give back. Refused before anything is written.
  if (const CString linked = LinkedDocuments(); !linked.IsEmpty()) {
    MessageBox(owner, linked, "Ошибка установки", MB_ICONERROR | MB_OK);
    return false;
  }
  // A base registered already is registered in place of another only on the
  // user's answer: what was stored in it would vanish from the catalog.
  TSetupOptions chosen = options;
  KeepRegisteredBases(owner, chosen);
  NewRecordRun();
  // A removal between its registry part and its files would delete what
  // this installation writes: the installation waits for it a little, else
  // leaves the work to it and says so.
  const SetupLock lock(SetupLock::kInstallation, kInstallationWaitMilliseconds);
  if (lock.Refused()) {
    MessageBox(owner, lock.Refusal(SetupLock::kInstallation), "Ошибка установки", MB_ICONERROR | MB_OK);
    return false;
  }

  bool complete = true;
  bool logged = false;
  std::vector<CString> told;  // what the steps could not do that the user mends, and how
  // The registry's failures of this run (a hive that may not be written, its
  // lock held past the wait) are named in the closing box.
  const unsigned registryFailures = kvx::GetRegistryFailureCount();
  const CString logPath = SetupLogPath();
  // The run's registry values are saved together, once per hive, when its
  // steps are done (a value that cannot be written still fails at once): a
  // run cut off before then leaves the hives as they were, and the next
  // installation does it all again. The lines of its log and record reach
  // the device together too, once per file at the end.
  kvx::RegistryBatch batch;
  kvx::FlushedTogether flushed;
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
    log.Open(logPath, target);

    CString hostFolder;
    complete &= kvx::GuardedCall([&] {
      // Named from the root, or (an earlier staging's) as it is.
      hostFolder = kvx::ToNativePath(
                       FxSettings().GetString(CString(kHostsKey) + "\\" + target + "\\", "Location", "", true).str())
                       .c_str();
      FirstFailure failure;
      failure.Add(static_cast<DWORD>(TouchUserKey(FxSettings::kMakerKey)));
      if (!failure.Failed()) {
        FxRegistry registry;
        failure.Add(registry.SetString(FxSettings::kMakerKey, "Application", target, false));
        failure.Add(registry.SetDword(FxSettings::kMakerKey, "MenuIns", 0, false));
      }
      CString line;
      if (failure.Failed())
        line.Format("Определение целевой программы (%s) : ОШИБКА %d", target.GetString(), static_cast<int>(failure.Code()));
      else
        line.Format("Определение целевой программы (%s) : OK", target.GetString());
      // A log whose first line cannot be written holds nothing to point at.
      logged = log.Write(line);
      complete &= !failure.Failed();
      complete &= AppendInstallLog(log, target) == ERROR_SUCCESS;
      progress.Bar().StepIt();
      progress.Repaint();
    });

    complete &= RunStep(kRegistryStep, progress, log, [&] {
      const DWORD code = RegisterModules(log);
      progress.Bar().StepIt();
      progress.Repaint();
      return code;
    });
    complete &= RunStep(kDatabaseStep, progress, log, [&] {
      const DWORD code = InstallDatabases(chosen, log, &told);
      progress.Bar().StepIt();
      progress.Repaint();
      return code;
    });
    complete &= RunStep(kProfileStep, progress, log, [&] {
      // What earlier installations wrote for another product folder first:
      // a profile copied now copies this product's paths.
      const DWORD repointed = RepointProfiles(log);
      DWORD code = ERROR_SUCCESS;
      if (SetupProfile(options, log, &code)) {
        progress.Bar().StepIt();
        progress.SetStatusText("Копирование файлов шаблонов...");
        const DWORD copied = CopyTemplate(log, hostFolder);
        if (code == ERROR_SUCCESS) code = copied;
        progress.Bar().StepIt();
        progress.Repaint();
      }
      const DWORD recorded = AppendInstallLog(log, options.GetProfile());
      return repointed != ERROR_SUCCESS ? repointed : code != ERROR_SUCCESS ? code : recorded;
    });
    complete &= RunStep(kAutoLoadStep, progress, log, [&] {
      const DWORD code = RegisterAutoLoad(target, log, &told);
      progress.Bar().StepIt();
      progress.SetStatusText("Установка выполнена");
      return code;
    });
    const LONG saved = batch.Close();
    if (saved != ERROR_SUCCESS) {
      CString line;
      line.Format("Ошибка при сохранении реестра: ОШИБКА %d", static_cast<int>(saved));
      log.Write(line);
      complete = false;
    }
    std::string unflushed;
    const DWORD flushedCode = flushed.Close(&unflushed);
    if (flushedCode != ERROR_SUCCESS) {
      LogFileError(log, CString(unflushed.c_str()), flushedCode);
      complete = false;
    }
    progress.ShowWindow(SW_HIDE);
    progress.DestroyWindow();
    // A log that could not be made or written fails the installation: what
    // it did is then recorded nowhere. Its one message was shown; the
    // closing box names the file.
    if (log.m_failure != 0) {
      complete = false;
      logged = false;
    }
  }

  if (complete) {
    text.Format("Настройки выполнены. Запустите %s для начала работы.", target.GetString());
    MessageBox(owner, text, "Завершение установки", MB_ICONINFORMATION | MB_OK);
  } else {
    // Only a log that exists can be pointed at.
    text = "Настройки выполнены не полностью: не все шаги установки завершились успешно.\n";
    if (logged)
      text += "Подробности в журнале HRLOG.txt.";
    else
      text += "Журнал установки не записан (" + logPath + ").";
    for (const CString& each : told) text += "\n" + each;
    if (kvx::GetRegistryFailureCount() != registryFailures)
      text += "\nРеестр не удалось изменить: " + CString(kvx::GetRegistryFailure()) + ".";
    text += " Устраните причину и запустите мастер настройки ещё раз.";
    MessageBox(owner, text, "Завершение установки", MB_ICONWARNING | MB_OK);
  }
  return complete;
}

}  // namespace harlen
