// The library's dialog templates (the group tree's menu and strings are the
// tree's own, treeresources.cpp).
// Coordinates are dialog units.
#include "framework/framework.h"

namespace {

using namespace kvx::styles;
// Tab-stop push buttons; the default "Сохранить" button and the disabled button 23031 spell out
// their own styles instead.
constexpr DWORD kButton = kTab | BS_PUSHBUTTON;
// Labels can be edited in place, which is how a group added with the "+" button 23002 gets the
// name typed for it. TVS_SHOWSELALWAYS keeps the chosen group highlighted while another control
// has the focus.
constexpr DWORD kTree =
    kTab | WS_BORDER | TVS_HASBUTTONS | TVS_HASLINES | TVS_LINESATROOT | TVS_SHOWSELALWAYS | TVS_EDITLABELS;

// Registers two templates: the import dialog 23000 (420 x 290 units) and the new-subtype name box
// 23054, which the "+" button 23028 opens. Control ids only need to be unique within one dialog,
// so 23036 is the "Ц" button in one template and the name edit in the other. In the import dialog,
// 23000 is both the dialog and its first group box. Edit 23037 starts at the list view's top-left
// corner (164, 201) and is 100 x 12: it is the in-place cell editor laid over a row of list 23029.
const kvx::ResourceRegistration kResources(
    {
        {23000, "Добавление объекта в базу данных", kDialog, 0, 0, 420, 290,
         {{23000, WC_BUTTON, "Группы объектов в БД", kGroup, 4, 4, 150, 236},
          {23002, WC_BUTTON, "+", kButton, 10, 15, 18, 14},
          {23003, WC_BUTTON, "-", kButton, 30, 15, 18, 14},
          {23004, WC_BUTTON, ">", kButton, 50, 15, 18, 14},
          {23001, WC_TREEVIEW, "", kTree, 10, 32, 138, 202},
          {23005, WC_BUTTON, "Вариант добавления объекта", kGroup, 4, 244, 150, 28},
          {23006, WC_COMBOBOXEX, "", kChoice, 10, 255, 138, 60},
          {23007, WC_BUTTON, "Параметры", kGroup, 158, 4, 258, 268},
          {23009, WC_STATIC, "Наименование объекта", kShown, 164, 15, 120, 8},
          {23008, WC_EDIT, "", kEdit, 164, 25, 246, 12},
          {23017, WC_STATIC, "Геометрический вид", kShown, 164, 41, 120, 8},
          {23018, WC_STATIC, "", kFrame, 164, 51, 198, 110},
          {23023, WC_STATIC, "", kShown | SS_NOTIFY, 168, 55, 170, 102},
          {23010, WC_BUTTON, "Ф", kButton, 342, 55, 16, 14},
          {23011, WC_BUTTON, "З", kButton, 342, 72, 16, 14},
          {23012, WC_BUTTON, "В", kButton, 342, 89, 16, 14},
          {23013, WC_BUTTON, "Н", kButton, 342, 106, 16, 14},
          {23014, WC_BUTTON, "Л", kButton, 342, 123, 16, 14},
          {23015, WC_BUTTON, "П", kButton, 342, 140, 16, 14},
          {23016, WC_BUTTON, "Б", kButton, 368, 55, 18, 14},
          {23019, WC_BUTTON, "Р", kButton, 368, 72, 18, 14},
          {23020, WC_BUTTON, "Д", kButton, 368, 89, 18, 14},
          {23021, WC_BUTTON, "=", kButton, 390, 55, 18, 14},
          {23022, WC_BUTTON, "~", kButton, 390, 72, 18, 14},
          {23024, WC_BUTTON, "Р-р", kButton, 390, 89, 18, 14},
          {23036, WC_BUTTON, "Ц", kButton, 390, 106, 18, 14},
          {23026, WC_STATIC, "Подтип объекта (размерность)", kShown, 164, 165, 150, 8},
          {23025, WC_COMBOBOXEX, "", kChoice, 164, 175, 222, 80},
          {23028, WC_BUTTON, "+", kButton, 390, 175, 18, 13},
          {23027, WC_STATIC, "Характеристики объекта", kShown, 164, 191, 150, 8},
          {23029, WC_LISTVIEW, "", kTab | WS_BORDER | LVS_REPORT | LVS_SINGLESEL | LVS_SHOWSELALWAYS, 164, 201, 222,
           66},
          {23032, WC_BUTTON, "+", kButton, 390, 201, 18, 14},
          {23033, WC_BUTTON, "-", kButton, 390, 218, 18, 14},
          {23030, WC_BUTTON, "?", kButton, 390, 235, 18, 14},
          {23031, WC_BUTTON, "", WS_TABSTOP | WS_DISABLED | BS_PUSHBUTTON, 390, 252, 18, 14},
          {23037, WC_EDIT, "", WS_TABSTOP | WS_BORDER | ES_AUTOHSCROLL, 164, 201, 100, 12},
          {23034, WC_STATIC, "", kFrame, 4, 275, 250, 12},
          {23035, WC_STATIC, "", kShown, 8, 277, 150, 8},
          {23038, WC_STATIC, "x= 0000 : y= 0000", 0, 160, 277, 90, 8},
          {IDOK, WC_BUTTON, "Сохранить", kTab | BS_DEFPUSHBUTTON, 306, 274, 54, 14},
          {IDCANCEL, WC_BUTTON, "Отменить", kTab, 362, 274, 54, 14}}},

        {23054, "Новый подтип", kDialog, 0, 0, 200, 56,
         {{23036, WC_EDIT, "", kEdit, 7, 10, 186, 12},
          {IDOK, WC_BUTTON, "Сохранить", kTab | BS_DEFPUSHBUTTON, 88, 34, 50, 14},
          {IDCANCEL, WC_BUTTON, "Отменить", kTab, 143, 34, 50, 14}}},
    });

}  // namespace
