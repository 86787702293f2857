// The library's dialog templates. Coordinates are dialog units.
#include "framework/framework.h"

namespace {

// The window style of every template below: a popup window with a title bar, a system menu and a
// modal frame, so each one opens as a modal dialog over its parent.
constexpr DWORD kDialog = WS_POPUP | WS_CAPTION | WS_SYSMENU | DS_MODALFRAME;
// Visible but skipped by the Tab key: used for labels, the scheme picture and other controls the
// user never types into.
constexpr DWORD kShown = WS_VISIBLE;
// Visible and reached by the Tab key; every interactive style below is built on it, so each of
// them keeps a place in the tab order.
constexpr DWORD kTab = WS_VISIBLE | WS_TABSTOP;
// A visible group box: a labelled frame drawn around other controls, with no tab stop because it
// takes no input.
constexpr DWORD kGroup = WS_VISIBLE | BS_GROUPBOX;
// A bordered edit that scrolls its text sideways, so a value longer than the box can still be
// typed in full.
constexpr DWORD kEdit = kTab | WS_BORDER | ES_AUTOHSCROLL;
// An owner-drawn button: the dialog's code paints its face, which is why every use of it has an
// empty caption.
constexpr DWORD kBitmapButton = kTab | BS_OWNERDRAW;
// A flat button that shows an icon instead of text; its caption is empty in every use below.
constexpr DWORD kIconButton = kTab | BS_ICON | BS_FLAT;
// A flat text button whose caption is a scale ratio, as in the "1:1", "1.0 : 1.0" and "100 : 1"
// captions of the templates.
constexpr DWORD kScaleButton = kTab | BS_FLAT;
// A drop-down combo with an edit field, so a name can be typed as well as picked, with a vertical
// scroll bar for long lists.
constexpr DWORD kLayerList = kTab | CBS_DROPDOWN | WS_VSCROLL;
// A drop-down list without an edit field: only an entry of the list can be chosen, and nothing can
// be typed.
constexpr DWORD kImageList = kTab | CBS_DROPDOWNLIST | WS_VSCROLL;
// The default push button, pressed by Enter; the IDOK button of each template uses it.
constexpr DWORD kOk = kTab | BS_DEFPUSHBUTTON;

// Each template gives its id, caption, style and four numbers in dialog units, then its controls,
// each with an id, window class, text, style and four numbers of its own. Ids are scoped to their
// template, so 12013 names a different combo box in each one. Controls without WS_VISIBLE, such as
// the 12062 edit, the 12013 combo and the 2001 button of the properties template, start hidden and
// are moved and shown by code. Controls that share a rectangle, such as the two edits and the list
// box of the leader template, overlap if they are shown together.
const kvx::ResourceRegistration kResources({
    {12003, "Сечение / Разрез", kDialog, 0, 0, 200, 118,
     {{12014, WC_BUTTON, "", kBitmapButton, 7, 7, 40, 40},
      {12015, WC_BUTTON, "", kBitmapButton, 52, 7, 40, 40},
      {12016, WC_STATIC, "Обозначение", kShown, 100, 9, 90, 8},
      {12017, WC_EDIT, "", kEdit, 100, 20, 90, 12},
      {12018, WC_STATIC, "Слой в чертеже", kShown, 7, 55, 90, 8},
      {12013, WC_COMBOBOXEX, "", kLayerList, 7, 66, 120, 80},
      {12019, WC_BUTTON, "1:1", kScaleButton, 132, 65, 34, 14},
      {12020, WC_BUTTON, "", kIconButton, 170, 65, 20, 14},
      {IDOK, WC_BUTTON, "Применить", kOk, 86, 97, 50, 14},
      {IDCANCEL, WC_BUTTON, "Отменить", kTab, 140, 97, 50, 14}}},

    {12042, "Разрыв", kDialog, 0, 0, 236, 150,
     {{12023, WC_BUTTON, "", kBitmapButton, 7, 7, 50, 36},
      {12024, WC_BUTTON, "", kBitmapButton, 64, 7, 50, 36},
      {12025, WC_BUTTON, "", kBitmapButton, 121, 7, 50, 36},
      {12026, WC_BUTTON, "", kBitmapButton, 178, 7, 50, 36},
      {12109, WC_BUTTON, "Фиксированный размер", kTab | BS_AUTOCHECKBOX, 7, 50, 120, 10},
      {12028, WC_STATIC, "Высота", kShown, 7, 67, 40, 8},
      {12030, WC_EDIT, "", kEdit, 50, 65, 60, 12},
      {12027, WC_STATIC, "Ширина", kShown, 120, 67, 40, 8},
      {12029, WC_EDIT, "", kEdit, 163, 65, 60, 12},
      {12031, WC_BUTTON, "Слой в чертеже", kGroup, 7, 84, 222, 32},
      {12013, WC_COMBOBOXEX, "", kLayerList, 14, 96, 130, 80},
      {12032, WC_BUTTON, "1.0 : 1.0", kScaleButton, 150, 95, 44, 14},
      {12033, WC_BUTTON, "", kIconButton, 200, 95, 22, 14},
      {IDOK, WC_BUTTON, "Применить", kOk, 124, 129, 50, 14},
      {IDCANCEL, WC_BUTTON, "Отменить", kTab, 179, 129, 50, 14}}},

    {12043, "Отметка уровня", kDialog, 0, 0, 220, 160,
     {{12002, WC_COMBOBOXEX, "", kImageList, 7, 7, 206, 80},
      {12033, WC_STATIC, "Отметка уровня", kShown, 7, 27, 70, 8},
      {12034, WC_EDIT, "", kEdit, 80, 25, 80, 12},
      {12038, WC_BUTTON, "", kBitmapButton, 170, 22, 20, 18},
      {12042, WC_COMBOBOXEX, "", WS_TABSTOP | CBS_DROPDOWNLIST, 7, 45, 100, 60},
      {12035, WC_BUTTON, "Примечание", kGroup, 7, 45, 206, 32},
      {12036, WC_EDIT, "", kEdit, 14, 57, 192, 12},
      {12041, WC_COMBOBOXEX, "", WS_TABSTOP | CBS_DROPDOWNLIST | WS_VSCROLL, 14, 57, 192, 60},
      {12037, WC_BUTTON, "Слой для объекта", kGroup, 7, 82, 206, 32},
      {12013, WC_COMBOBOXEX, "", kLayerList | WS_DISABLED, 14, 94, 120, 80},
      {12039, WC_BUTTON, "100 : 1", kScaleButton, 140, 93, 40, 14},
      {12040, WC_BUTTON, "", kIconButton, 185, 93, 20, 14},
      {IDOK, WC_BUTTON, "Применить", kOk, 108, 139, 50, 14},
      {IDCANCEL, WC_BUTTON, "Отменить", kTab, 163, 139, 50, 14}}},

    {12054, "Выноска", kDialog, 0, 0, 240, 200,
     {{12013, WC_COMBOBOXEX, "", kImageList, 7, 7, 226, 80},
      {12022, WC_BUTTON, "Выноска", kGroup, 7, 25, 226, 66},
      {12042, WC_EDIT, "", kEdit, 14, 37, 120, 12},
      {12044, WC_STATIC, "", kShown | SS_ETCHEDHORZ, 14, 51, 120, 1},
      {12043, WC_EDIT, "", kEdit, 14, 54, 120, 12},
      {12059, WC_LISTBOX, "", WS_TABSTOP | WS_BORDER | LBS_NOTIFY | WS_VSCROLL, 14, 37, 120, 48},
      {12062, WC_EDIT, "", WS_BORDER | ES_AUTOHSCROLL, 0, 0, 116, 10},
      {12060, WC_BUTTON, "+ запись", WS_TABSTOP, 140, 37, 40, 14},
      {12061, WC_BUTTON, "- запись", WS_TABSTOP, 185, 37, 40, 14},
      {12056, WC_BUTTON, "Многоточечная", kTab | BS_AUTOCHECKBOX, 140, 56, 80, 10},
      {12046, WC_STATIC, "Шаг угла :", kShown, 14, 73, 40, 8},
      {12003, WC_COMBOBOXEX, "", kImageList, 56, 71, 70, 80},
      {12045, WC_STATIC, "Окончание", kShown, 7, 99, 50, 8},
      {12002, WC_COMBOBOXEX, "", kImageList, 60, 97, 100, 80},
      {12047, WC_BUTTON, "Слой для объекта", kGroup, 7, 117, 226, 32},
      {12048, WC_COMBOBOXEX, "", kLayerList, 14, 129, 130, 80},
      {12049, WC_BUTTON, "", kIconButton, 150, 128, 20, 14},
      {12050, WC_BUTTON, "100 : 1", kScaleButton, 175, 128, 44, 14},
      {IDOK, WC_BUTTON, "Применить", kOk, 128, 179, 50, 14},
      {IDCANCEL, WC_BUTTON, "Отменить", kTab, 183, 179, 50, 14}}},

    {12055, "Обозначение узла", kDialog, 0, 0, 171, 87,
     {{12050, WC_BUTTON, "Автонумерация узла", WS_DISABLED | BS_AUTOCHECKBOX, 7, 7, 100, 10},
      {12051, WC_BUTTON, "Идентификация", kGroup, 7, 7, 157, 30},
      {-1, WC_STATIC, "Обозначение узла", kShown, 14, 19, 64, 8},
      {12052, WC_EDIT, "", kEdit, 80, 17, 76, 12},
      {12055, WC_BUTTON, "Слой для объекта", kGroup, 7, 40, 157, 26},
      {12013, WC_COMBOBOXEX, "", kLayerList, 14, 50, 90, 80},
      {12053, WC_BUTTON, "", kIconButton, 108, 49, 20, 14},
      {12054, WC_BUTTON, "100:1", kScaleButton, 132, 49, 28, 14},
      {IDOK, WC_BUTTON, "Применить", kOk, 60, 69, 50, 14},
      {IDCANCEL, WC_BUTTON, "Отменить", kTab, 114, 69, 50, 14}}},

    {12041, "Масштаб объекта", kDialog, 0, 0, 180, 118,
     // The check box takes the first focus: a list with the focus disables the other.
     {{12116, WC_BUTTON, "Сохранить по умолчанию", kTab | BS_AUTOCHECKBOX, 7, 80, 120, 10},
      {-1, WC_BUTTON, "Текущий масштаб", kGroup, 7, 7, 166, 24},
      {12021, WC_STATIC, "Текущий масштаб 1 : 1", kShown, 14, 17, 150, 8},
      {-1, WC_BUTTON, "Масштаб", kGroup, 7, 35, 166, 40},
      {12013, WC_COMBOBOXEX, "", kTab | CBS_DROPDOWN | WS_VSCROLL, 14, 48, 66, 80},
      {-1, WC_STATIC, ":", kShown, 86, 50, 8, 8},
      {12014, WC_COMBOBOXEX, "", kTab | CBS_DROPDOWN | WS_VSCROLL, 98, 48, 66, 80},
      {IDOK, WC_BUTTON, "Применить", kOk, 68, 97, 50, 14},
      {IDCANCEL, WC_BUTTON, "Отменить", kTab, 123, 97, 50, 14}}},

    {12107, "Свойства объекта", kDialog, 0, 0, 341, 205,
     {{12112, WC_TABCONTROL, "", kTab, 3, 2, 165, 12},
      {12104, WC_LISTVIEW, "",
       kTab | WS_BORDER | LVS_REPORT | LVS_OWNERDRAWFIXED | LVS_SINGLESEL | LVS_SHOWSELALWAYS, 3, 15, 164, 161},
      {12062, WC_EDIT, "", WS_BORDER | ES_AUTOHSCROLL, 0, 0, 60, 12},
      {12013, WC_COMBOBOX, "", CBS_DROPDOWNLIST | CBS_OWNERDRAWFIXED | CBS_HASSTRINGS | WS_VSCROLL, 0, 0, 60, 100},
      {2001, WC_BUTTON, "...", 0, 0, 0, 12, 12},
      {12105, WC_BUTTON, "Схема объекта", kGroup, 169, 8, 171, 170},
      {12106, WC_STATIC, "", kShown | SS_BITMAP | SS_CENTERIMAGE | WS_BORDER, 172, 27, 165, 146},
      {12107, WC_BUTTON, "", kTab | BS_ICON, 1, 181, 25, 21},
      {12109, WC_BUTTON, "", kTab | BS_ICON, 29, 181, 25, 21},
      {12108, WC_BUTTON, "Сохранить настройки", WS_DISABLED | BS_AUTOCHECKBOX, 60, 185, 90, 10},
      {IDOK, WC_BUTTON, "Сохранить", kOk, 230, 186, 52, 14},
      {IDCANCEL, WC_BUTTON, "Отменить", kTab, 286, 186, 52, 14}}},
});

}  // namespace
