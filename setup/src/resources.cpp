// The setup program's dialog templates. Coordinates are dialog units.
#include "framework/framework.h"

namespace {

using namespace kvx::styles;
// Shared by the two lists the user can only pick from; the profile box (1008) uses CBS_DROPDOWN
// instead, so text can also be typed into it.
constexpr DWORD kList = kTab | WS_VSCROLL | CBS_DROPDOWNLIST;

// Each dialog entry holds its id, caption, style, x, y, width, height and controls, and each
// control holds its id, class, text, style and rectangle. Labels no code addresses use -1, and id
// 1016 names controls in two different dialogs, since an id only has to be unique within one
// dialog. The margins of the settings dialog are kept at 7 units: the frame runs from 7 to 313 of
// its width of 320, and OK ends at 198 + 14 = 212 of its height of 219. Both profile lists start
// disabled.
const kvx::ResourceRegistration kResources({
    {102, "Настройка приложения", kDialog, 0, 0, 320, 219,
     {{1000, WC_STATIC, "", kShown, 0, 0, 320, 30},
      {1002, WC_STATIC, "", kShown | SS_ETCHEDFRAME, 7, 34, 306, 158},
      {1003, WC_STATIC, "Выберите из списка целевую программу проектирования :", kShown, 14, 40, 240, 8},
      {1007, WC_COMBOBOX, "", kList | CBS_SORT, 14, 51, 180, 80},
      {-1, WC_BUTTON, "Профиль пользователя", kGroup, 14, 68, 292, 54},
      {-1, WC_STATIC, "Укажите профиль пользователя, ", kShown, 20, 80, 130, 8},
      {-1, WC_STATIC, "для которого будут выполнены настройки", kShown, 20, 88, 130, 8},
      {1008, WC_COMBOBOX, "", kTab | WS_VSCROLL | CBS_DROPDOWN | WS_DISABLED, 160, 80, 140, 80},
      {-1, WC_STATIC, "Копировать настройки профиля из", kShown, 20, 104, 130, 8},
      {1009, WC_COMBOBOX, "", kList | WS_DISABLED, 160, 102, 140, 80},
      {1012, WC_BUTTON, "Расположение файлов базы данных *", kGroup, 14, 126, 292, 48},
      {-1, WC_STATIC, "Основная база данных", kShown, 20, 138, 90, 8},
      {1013, WC_EDIT, "", kTab | WS_BORDER | ES_AUTOHSCROLL | ES_READONLY, 112, 136, 170, 12},
      {1015, WC_BUTTON, "...", kTab, 284, 136, 16, 12},
      {-1, WC_STATIC, "Пользовательская база данных", kShown, 20, 156, 90, 8},
      {1014, WC_EDIT, "", kTab | WS_BORDER | ES_AUTOHSCROLL | ES_READONLY, 112, 154, 170, 12},
      {1016, WC_BUTTON, "...", kTab, 284, 154, 16, 12},
      {-1, WC_STATIC, "* - при установке приложения для нескольких пользователей рекомендуется", kShown, 14, 176, 292, 8},
      {-1, WC_STATIC, "устанавливать базы данных в \"Общие документы\"", kShown, 14, 184, 292, 8},
      {1006, WC_BUTTON, "ОК", kTab | BS_DEFPUSHBUTTON, 200, 198, 50, 14},
      {IDCANCEL, WC_BUTTON, "Отмена", kTab, 256, 198, 50, 14},
      {1017, WC_BUTTON, "&Справка", WS_TABSTOP, 7, 198, 50, 14}}},

    {130, "Установка", WS_POPUP | WS_CAPTION | DS_MODALFRAME, 0, 0, 238, 38,
     {{1016, WC_STATIC, "Идет создание настроек для целевой программы проектирования", kShown, 7, 5, 224, 8},
      {1011, PROGRESS_CLASS, "", kShown | WS_BORDER, 7, 18, 224, 12}}},

    {100, "О проекте Harlen", kDialog, 0, 0, 170, 62,
     {{-1, WC_STATIC, "Harlen, версия 1.0", kShown, 40, 12, 119, 8},
      {IDOK, WC_BUTTON, "ОК", kTab | BS_DEFPUSHBUTTON, 113, 41, 50, 14}}},
});

}  // namespace
