// The library's dialog templates, menu and strings. Coordinates are dialog units.
#include "framework/framework.h"

namespace {

using namespace kvx::styles;
// Page templates are children of the property sheet rather than top-level windows, and DS_CONTROL
// lets the sheet treat a page as a control, so tabbing moves from the sheet's tabs into the page's
// controls and back. WS_VISIBLE is left out because the sheet shows only the current page. The
// three templates with this style, 106, 27003 and 27168, are the ones CPropPageExplore,
// CPropPageSearch and CPropPageRepository pass to their base classes.
constexpr DWORD kPage = WS_CHILD | DS_CONTROL;
// A button with no caption that takes no input: WS_DISABLED keeps it from clicks and keyboard
// focus, and BS_OWNERDRAW leaves its look entirely to the owner's drawing code. The tab stop only
// matters once the button is enabled. The style is shared by buttons in the main dialog, the
// search page and several small dialogs.
constexpr DWORD kHiddenButton = WS_TABSTOP | WS_DISABLED | BS_OWNERDRAW;
// An editable drop-down, so the user may either type any text or pick a listed one. It serves the
// search text on the search page and both terms of the scale dialog, whose lists CDialogScale
// fills at start. The height given to such a combo box in the template (60 or 120 here) is the
// height of its open list, not of the edit field.
constexpr DWORD kValues = kTab | CBS_DROPDOWN | WS_VSCROLL;
// The shared tree style draws expand buttons and connecting lines and turns drag and drop off. It
// also keeps the selection visible while focus is elsewhere, so the page's buttons still act on a
// node the user can see. The explorer's tree 27020 adds root lines and info tips, and the
// repository tree 27131 adds TVS_EDITLABELS so node labels can be edited in place.
constexpr DWORD kTree = kTab | WS_BORDER | TVS_HASBUTTONS | TVS_HASLINES | TVS_SHOWSELALWAYS | TVS_DISABLEDRAGDROP;

// Each entry is a template id, caption, window style, x, y, width and height, then its controls as
// id, window class, text, style, x, y, width and height. Control ids are scoped per template:
// 27012 is a hidden button in the main dialog but the search button on the search page, and 27123
// is both a dialog id and a control id. Id -1 marks statics the code never addresses. A "#number"
// text on an SS_BITMAP or SS_ICON static names an image resource. Pages are 144 by 246 units,
// inside the main dialog's 150 by 270 tab control at 4, 24.
const kvx::ResourceRegistration kResources(
    {
        {27001, "База данных объектов", kDialog, 0, 0, 349, 298,
         {{IDOK, WC_BUTTON, "Выбрать", kBitmapButton | BS_DEFPUSHBUTTON, 4, 4, 20, 16},
          {IDCANCEL, WC_BUTTON, "Отменить", kBitmapButton, 26, 4, 20, 16},
          {27006, WC_BUTTON, "Обновить", kBitmapButton, 52, 4, 20, 16},
          {27008, WC_BUTTON, "Настройки", kBitmapButton, 74, 4, 20, 16},
          {27009, WC_BUTTON, "", kHiddenButton, 96, 4, 20, 16},
          {27002, WC_BUTTON, "Документ", kBitmapButton, 118, 4, 20, 16},
          {27013, WC_BUTTON, "Справка", kBitmapButton, 140, 4, 20, 16},
          {27005, WC_BUTTON, "О программе", kBitmapButton, 162, 4, 20, 16},
          {27000, WC_TABCONTROL, "", kTab, 4, 24, 150, 270},
          {27010, WC_STATIC, "", WS_VISIBLE | SS_ETCHEDVERT, 158, 24, 1, 270},
          {27012, WC_BUTTON, "", kHiddenButton, 325, 24, 20, 14},
          {27125, WC_STATIC, "Подтип объекта", kShown, 163, 26, 100, 8},
          {27123, WC_COMBOBOXEX, "", kChoice, 163, 36, 181, 80},
          {27124, WC_STATIC, "Параметры объекта", kShown, 163, 53, 100, 8},
          {27003, WC_LISTVIEW, "", kList, 163, 63, 181, 70},
          {27004, WC_BUTTON, "Общий вид объекта", kGroup, 163, 137, 182, 119},
          {27007, WC_STATIC, "", kShown | SS_NOTIFY, 169, 147, 150, 104},
          {27067, WC_BUTTON, "Ф", kBitmapButton, 322, 147, 18, 14},
          {27068, WC_BUTTON, "З", kBitmapButton, 322, 164, 18, 14},
          {27069, WC_BUTTON, "В", kBitmapButton, 322, 181, 18, 14},
          {27070, WC_BUTTON, "Н", kBitmapButton, 322, 198, 18, 14},
          {27071, WC_BUTTON, "Л", kBitmapButton, 322, 215, 18, 14},
          {27072, WC_BUTTON, "П", kBitmapButton, 322, 232, 18, 14},
          {27127, WC_BUTTON, "Доп. информация", kGroup, 163, 260, 182, 34},
          {27126, WC_STATIC, "(объект не выбран)", kShown, 169, 273, 150, 10},
          {27128, WC_STATIC, "...", 0, 330, 273, 10, 10}}},

        {106, "База элементов", kPage, 0, 0, 144, 246,
         {{27020, WC_TREEVIEW, "", kTree | TVS_LINESATROOT | TVS_INFOTIP, 2, 2, 140, 204},
          {27021, WC_STATIC, "", kFrame, 2, 210, 140, 32},
          {27022, WC_BUTTON, "В избранное", kBitmapButton, 8, 216, 20, 20},
          {27023, WC_BUTTON, "Из избранного", kBitmapButton, 32, 216, 20, 20},
          {27019, WC_COMBOBOX, "", WS_TABSTOP | WS_DISABLED | CBS_DROPDOWNLIST, 60, 218, 76, 60}}},

        {27003, "Поиск", kPage, 0, 0, 144, 246,
         {{27011, WC_COMBOBOX, "", kValues, 2, 2, 140, 60},
          {27012, WC_BUTTON, "Найти", kBitmapButton, 2, 18, 20, 16},
          {27013, WC_BUTTON, "Сбросить", kBitmapButton, 24, 18, 20, 16},
          {27014, WC_BUTTON, "", kHiddenButton, 46, 18, 20, 16},
          {27015, WC_BUTTON, "", kHiddenButton, 68, 18, 20, 16},
          {27016, WC_LISTVIEW, "", kTab | WS_BORDER | LVS_SMALLICON | LVS_SINGLESEL | LVS_SHOWSELALWAYS, 2, 38,
           140, 186},
          {27017, WC_STATIC, "", kFrame, 2, 228, 140, 16},
          {27018, WC_STATIC, "Найдено : 0 элементов", kShown, 6, 232, 132, 8}}},

        {27168, "Типовые решения", kPage, 0, 0, 144, 246,
         {{27082, WC_BUTTON, "Группа+", kBitmapButton, 2, 2, 20, 16},
          {27086, WC_BUTTON, "Имя", kBitmapButton, 24, 2, 20, 16},
          {27083, WC_BUTTON, "Группа-", kBitmapButton, 46, 2, 20, 16},
          {27084, WC_BUTTON, "Объект+", kBitmapButton, 68, 2, 20, 16},
          {27087, WC_BUTTON, "Изменить", kBitmapButton, 90, 2, 20, 16},
          {27085, WC_BUTTON, "Объект-", kBitmapButton, 112, 2, 20, 16},
          {27131, WC_TREEVIEW, "", kTree | TVS_EDITLABELS, 2, 22, 140, 190},
          {27017, WC_STATIC, "", kFrame, 2, 216, 140, 28},
          {27010, WC_BUTTON, "", kBitmapButton | WS_DISABLED, 8, 220, 20, 20},
          {27011, WC_BUTTON, "", kBitmapButton | WS_DISABLED, 32, 220, 20, 20}}},

        {27036, "Масштаб", kDialog, 0, 0, 180, 92,
         {{27023, WC_BUTTON, "Текущий масштаб", kGroup, 7, 7, 166, 26},
          {27024, WC_STATIC, "Текущий масштаб 1 : 1", kShown, 14, 18, 150, 8},
          {27025, WC_BUTTON, "Новый масштаб", kGroup, 7, 37, 166, 30},
          {27026, WC_COMBOBOXEX, "", kValues, 14, 48, 66, 120},
          {27027, WC_STATIC, " : ", kShown, 84, 50, 12, 8},
          {27028, WC_COMBOBOXEX, "", kValues, 100, 48, 66, 120},
          {IDOK, WC_BUTTON, "OK", kTab | BS_DEFPUSHBUTTON, 68, 72, 50, 14},
          {IDCANCEL, WC_BUTTON, "Cancel", kTab, 123, 72, 50, 14}}},

        {27179, "Размеры", kDialog, 0, 0, 190, 110,
         {{27149, WC_STATIC, "#27180", kShown | SS_BITMAP, 7, 7, 100, 80},
          {27150, WC_BUTTON, "", kTab | BS_AUTOCHECKBOX, 112, 10, 12, 10},
          {27151, WC_BUTTON, "", kTab | BS_AUTOCHECKBOX, 112, 25, 12, 10},
          {27152, WC_BUTTON, "", kTab | BS_AUTOCHECKBOX, 112, 40, 12, 10},
          {27153, WC_BUTTON, "", kTab | BS_AUTOCHECKBOX, 112, 55, 12, 10},
          {27154, WC_BUTTON, "Объединить с объектом", kTab | BS_AUTOCHECKBOX, 112, 70, 74, 10},
          {IDOK, WC_BUTTON, " Применить", kTab | BS_DEFPUSHBUTTON, 78, 90, 50, 14},
          {IDCANCEL, WC_BUTTON, "Отменить", kTab, 133, 90, 50, 14}}},

        {27091, "Создание объекта", kDialog, 0, 0, 200, 62,
         {{27086, WC_STATIC, "Наименование объекта", kShown, 7, 7, 120, 8},
          {27087, WC_EDIT, "", kEdit, 7, 18, 186, 12},
          {27084, WC_BUTTON, "", kHiddenButton, 7, 40, 20, 14},
          {27085, WC_BUTTON, "", kHiddenButton, 30, 40, 20, 14},
          {IDOK, WC_BUTTON, "Применить", kTab | BS_DEFPUSHBUTTON, 88, 40, 50, 14},
          {IDCANCEL, WC_BUTTON, "Отменить", kTab, 143, 40, 50, 14}}},

        {27132, "Справочник", kDialog, 0, 0, 200, 180,
         {{27108, WC_STATIC, "Слои базы данных", kShown, 7, 7, 120, 8},
          {27110, WC_LISTVIEW, "", kList, 7, 18, 160, 120},
          {27111, WC_BUTTON, "Добавить", kBitmapButton, 172, 18, 20, 16},
          {27112, WC_BUTTON, "Удалить", kBitmapButton, 172, 38, 20, 16},
          {27113, WC_STATIC, "", kShown, 7, 142, 160, 8},
          {27155, WC_BUTTON, "Сохранить по умолчанию", kTab | BS_AUTOCHECKBOX, 7, 154, 110, 10},
          {27109, WC_BUTTON, "", kHiddenButton, 120, 160, 20, 14},
          {IDOK, WC_BUTTON, "OK", kBitmapButton | BS_DEFPUSHBUTTON, 146, 160, 20, 14},
          {IDCANCEL, WC_BUTTON, "Cancel", kBitmapButton, 172, 160, 20, 14}}},

        {27123, "Коллекция", kDialog, 0, 0, 180, 160,
         {{27105, WC_STATIC, "Блоки объекта", kShown, 7, 7, 120, 8},
          {27104, WC_LISTVIEW, "", kList, 7, 18, 140, 120},
          {27107, WC_BUTTON, "Добавить", kBitmapButton, 152, 18, 20, 16},
          {27108, WC_BUTTON, "Удалить", kBitmapButton, 152, 38, 20, 16},
          {27109, WC_BUTTON, "", kHiddenButton, 152, 58, 20, 16},
          {27106, WC_STATIC, "", kShown, 7, 142, 140, 8},
          {IDOK, WC_BUTTON, "OK", kBitmapButton | BS_DEFPUSHBUTTON, 126, 140, 20, 14},
          {IDCANCEL, WC_BUTTON, "Cancel", kBitmapButton, 152, 140, 20, 14}}},

        {27187, "О программе...", kDialog, 0, 0, 200, 80,
         {{-1, WC_STATIC, "#27188", kShown | SS_ICON, 7, 7, 20, 20},
          {-1, WC_STATIC, "Kalvex: база данных объектов", kShown, 36, 10, 150, 8},
          {-1, WC_STATIC, "Проводник каталога объектов по ВИДУ", kShown, 36, 22, 150, 8},
          {IDOK, WC_BUTTON, "OK", kTab | BS_DEFPUSHBUTTON, 143, 58, 50, 14}}},
    });

}  // namespace
