// The template of the object properties dialog. Coordinates are dialog units.
#include "framework/framework.h"

namespace {

using namespace kvx::styles;
// Every push button in the template takes this style, and only IDOK adds BS_DEFPUSHBUTTON, so
// Enter presses "Применить" unless a focused button takes the default itself.
constexpr DWORD kButton = kTab;

// Registered when the program's statics are set up, this template gives dialog 27101 a size of 341
// by 278 units. Controls with id -1 are labels the code never looks up. Edit 27136 has no
// WS_VISIBLE, so it starts hidden at the origin. The preview static 27102 has SS_NOTIFY, so it
// reports clicks and double clicks. The seven view buttons, 27067 to 27073, stand in a column
// right of the preview. The height given to each combo box includes its dropped-down list.
const kvx::ResourceRegistration kResources({
    {27101, "Свойства объекта", kDialog, 0, 0, 341, 278,
     {{IDOK, WC_BUTTON, "Применить", kButton | BS_DEFPUSHBUTTON, 4, 4, 44, 14},
      {IDCANCEL, WC_BUTTON, "Отменить", kButton, 50, 4, 44, 14},
      {27089, WC_BUTTON, "Обозреватель", kButton, 100, 4, 50, 14},
      {27104, WC_BUTTON, "Коллекция", kButton, 152, 4, 44, 14},
      {27103, WC_BUTTON, "Документ", kButton, 198, 4, 40, 14},
      {27105, WC_BUTTON, "Справка", kButton, 240, 4, 36, 14},
      {27003, WC_BUTTON, "Настройки", kButton, 278, 4, 40, 14},
      {27004, WC_BUTTON, "", WS_TABSTOP | WS_DISABLED, 320, 4, 16, 14},
      {-1, WC_STATIC, "Объект", kShown, 4, 24, 100, 8},
      {27091, WC_COMBOBOXEX, "", kChoice, 4, 34, 164, 120},
      {-1, WC_STATIC, "Подтип ", kShown, 4, 50, 100, 8},
      {27093, WC_COMBOBOXEX, "", kChoice, 4, 60, 164, 120},
      {27094, WC_LISTVIEW, "",
       kTab | WS_BORDER | LVS_REPORT | LVS_SINGLESEL | LVS_SHOWSELALWAYS, 4, 78, 164, 112},
      {27136, WC_EDIT, "", WS_BORDER | ES_AUTOHSCROLL, 0, 0, 60, 12},
      {-1, WC_STATIC, "Слой", kShown, 4, 194, 100, 8},
      {27097, WC_COMBOBOXEX, "", kTab | CBS_DROPDOWN | WS_VSCROLL, 4, 204, 146, 120},
      {27096, WC_BUTTON, "...", kButton, 152, 204, 16, 13},
      {-1, WC_STATIC, "Наименование в чертеже", kShown, 4, 222, 120, 8},
      {27099, WC_COMBOBOXEX, "", kTab | CBS_DROPDOWN | WS_VSCROLL, 4, 232, 164, 120},
      {27101, WC_BUTTON, "Стилизованное изображение", kButton, 4, 252, 164, 14},
      {-1, WC_BUTTON, "Общий вид объекта", kGroup, 174, 22, 163, 206},
      {27102, WC_STATIC, "", kShown | SS_NOTIFY, 180, 34, 130, 188},
      {27067, WC_BUTTON, "Ф", kButton, 314, 34, 18, 14},
      {27068, WC_BUTTON, "З", kButton, 314, 50, 18, 14},
      {27069, WC_BUTTON, "В", kButton, 314, 66, 18, 14},
      {27070, WC_BUTTON, "Н", kButton, 314, 82, 18, 14},
      {27071, WC_BUTTON, "Л", kButton, 314, 98, 18, 14},
      {27072, WC_BUTTON, "П", kButton, 314, 114, 18, 14},
      {27073, WC_BUTTON, "X", kButton, 314, 130, 18, 14},
      {27005, WC_BUTTON, "1:1", kButton, 174, 234, 48, 14},
      {27006, WC_BUTTON, "Размеры", kButton, 224, 234, 40, 14},
      {27012, WC_BUTTON, "Ось —", kButton, 266, 234, 34, 14},
      {27013, WC_BUTTON, "Ось |", kButton, 302, 234, 34, 14},
      {27007, WC_BUTTON, "Вставка", kButton, 174, 252, 36, 14},
      {27008, WC_BUTTON, "Поворот", kButton, 212, 252, 36, 14},
      {27009, WC_BUTTON, "Направление", kButton, 250, 252, 44, 14},
      {27010, WC_BUTTON, "1:1 XY", kButton, 296, 252, 20, 14},
      {27011, WC_BUTTON, "X≠Y", kButton, 318, 252, 18, 14}}},
});

}  // namespace
