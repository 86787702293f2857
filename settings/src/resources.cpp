// The settings module's dialog templates. Coordinates are dialog units. The
// pages are child windows of the dialog's frame, hidden and disabled until
// the dialog shows one.
#include "framework/framework.h"

namespace {

using namespace kvx::styles;
// With no WS_VISIBLE, a page stays hidden after Create. CDlgSetup::Present both shows and enables
// it, while LeavePage only hides it, so a page shown once stays enabled while hidden.
constexpr DWORD kPage = WS_CHILD | WS_DISABLED;
// Spins use this in place of kShown, so they carry WS_VISIBLE themselves. Each is placed at the x
// where its edit ends (14 + 30 = 44, 128 + 30 = 158), and the page's spin handlers apply the step
// to the rounding.
constexpr DWORD kSpin = WS_VISIBLE | UDS_ARROWKEYS | UDS_ALIGNRIGHT;
// Radio buttons of groups of their own: each page handler unchecks the other.
constexpr DWORD kRadio = kTab | BS_AUTORADIOBUTTON | WS_GROUP;

// Each entry is a template id, title, style, position and size, then its controls in the same form
// with a class name and text; labels share the id -1. The frame 12009 is exactly one page's size,
// 227 by 220, and CreatePages puts each page at its origin, so a page fills it. Control ids repeat
// between templates (12023 to 12028) without clash, since each page is a window of its own. Dialog
// 12000's Save button starts disabled until CDlgSetup::SetChanged enables it.
const kvx::ResourceRegistration kResources({
    {12000, "Настройка", kDialog, 0, 0, 364, 255,
     {{12007, WC_TREEVIEW, "", kTab | WS_BORDER | TVS_HASBUTTONS | TVS_HASLINES | TVS_LINESATROOT, 7, 7, 118, 220},
      {12009, WC_STATIC, "", kShown, 130, 7, 227, 220},
      {12006, WC_BUTTON, "Сохранить", kTab | WS_DISABLED, 197, 234, 50, 14},
      {8, WC_BUTTON, "Закрыть", kTab, 252, 234, 50, 14},
      {12045, WC_BUTTON, "Справка", kTab, 307, 234, 50, 14}}},

    {12035, "", kPage, 0, 0, 227, 220,
     {{-1, WC_STATIC, "Шрифт документов", kShown, 7, 9, 80, 8},
      {12032, WC_EDIT, "", kEdit, 90, 7, 110, 12},
      {12028, WC_BUTTON, "...", kTab, 203, 7, 17, 12},
      {-1, WC_BUTTON, "Количество знаков после запятой", kGroup, 7, 26, 213, 48},
      {12022, WC_EDIT, "", kEdit, 14, 38, 30, 12},
      {12021, UPDOWN_CLASS, "", kSpin, 44, 38, 10, 12},
      {-1, WC_STATIC, "в общих диалогах интерфейса *", kShown, 60, 40, 150, 8},
      {12023, WC_EDIT, "", kEdit, 14, 56, 30, 12},
      {12024, UPDOWN_CLASS, "", kSpin, 44, 56, 10, 12},
      {-1, WC_STATIC, "для символов чертежа и их диалогов", kShown, 60, 58, 150, 8},
      {12033, WC_BUTTON, "Информация", kGroup, 7, 80, 213, 64},
      {12034, WC_BUTTON, "Отображать подсказки на диалогах", kTab | BS_AUTOCHECKBOX | WS_DISABLED, 14, 92, 190, 10},
      {12044, WC_BUTTON, "Подсказки при создании символов", kTab | BS_AUTOCHECKBOX, 14, 106, 190, 10},
      {-1, WC_STATIC, "Время отображения подсказки", kShown, 14, 124, 110, 8},
      {12025, WC_EDIT, "", kEdit | WS_DISABLED, 128, 122, 30, 12},
      {12026, UPDOWN_CLASS, "", kSpin | WS_DISABLED, 158, 122, 10, 12},
      {-1, WC_STATIC, "сек.", kShown, 172, 124, 20, 8},
      {-1, WC_STATIC, "* числовые поля диалогов и списков", kShown, 7, 150, 213, 8}}},

    {12036, "", kPage, 0, 0, 227, 220,
     {{-1, WC_STATIC, "Файл базы данных объектов", kShown, 7, 9, 200, 8},
      {12043, WC_EDIT, "", kEdit, 7, 20, 190, 12},
      {12040, WC_BUTTON, "...", kTab, 200, 20, 20, 12},
      {-1, WC_STATIC, "Файл базы настроек и символов", kShown, 7, 41, 200, 8},
      {12038, WC_EDIT, "", kEdit, 7, 52, 190, 12},
      {12041, WC_BUTTON, "...", kTab, 200, 52, 20, 12},
      {-1, WC_STATIC, "Файл пользовательской базы данных", kShown, 7, 73, 200, 8},
      {12039, WC_EDIT, "", kEdit, 7, 84, 190, 12},
      {12042, WC_BUTTON, "...", kTab, 200, 84, 20, 12}}},

    {107, "", kPage, 0, 0, 227, 220,
     {{12023, WC_BUTTON, "Масштабирование размеров и символов", kGroup, 7, 7, 213, 44},
      {12024, WC_BUTTON, "Масштабировать по переменной DIMSCALE", kRadio, 14, 20, 190, 10},
      {12025, WC_BUTTON, "Масштабировать по собственному масштабу", kRadio, 14, 34, 190, 10},
      {-1, WC_STATIC, "Значение DIMSCALE по умолчанию", kShown, 7, 60, 150, 8},
      {12026, WC_EDIT, "", kEdit, 160, 58, 60, 12},
      {-1, WC_STATIC, "Значение собственного масштаба для объектов", kShown, 7, 78, 150, 16},
      {12027, WC_EDIT, "", kEdit, 160, 76, 60, 12},
      {-1, WC_STATIC, "Значение собственного масштаба для символов", kShown, 7, 98, 150, 16},
      {12028, WC_EDIT, "", kEdit, 160, 96, 60, 12}}},

    {12018, "", kPage, 0, 0, 227, 220,
     {{12017, WC_BUTTON, "Размерности", kGroup, 7, 7, 213, 206},
      {12018, WC_LISTVIEW, "", kList, 14, 19, 199, 110},
      {12020, WC_STATIC, "", kShown | SS_BITMAP | SS_CENTERIMAGE | WS_BORDER, 14, 134, 199, 72},
      // The in-place editor of the value cell: hidden until a row is chosen.
      {12031, WC_EDIT, "", WS_TABSTOP | WS_BORDER | ES_AUTOHSCROLL, 0, 0, 60, 12}}},

    {12019, "", kPage, 0, 0, 227, 220,
     {{12010, WC_BUTTON, "", kBitmapButton, 7, 7, 18, 16},
      {12011, WC_BUTTON, "", kBitmapButton, 28, 7, 18, 16},
      {12012, WC_LISTVIEW, "", kList, 7, 27, 213, 186}}},

    {12028, "Создать новый слой", kDialog, 0, 0, 205, 33,
     {{12019, WC_EDIT, "", kEdit, 7, 10, 100, 12},
      {IDOK, WC_BUTTON, "OK", kTab | BS_DEFPUSHBUTTON, 111, 9, 42, 14},
      {IDCANCEL, WC_BUTTON, "Отмена", kTab, 156, 9, 42, 14}}},
});

}  // namespace
