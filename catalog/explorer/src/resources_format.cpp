// The dialog templates of sheet formats, title blocks and text documents.
// Coordinates are dialog units.
#include "framework/framework.h"

namespace {

using namespace kvx::styles;
// A visible static that also reports clicks, since SS_NOTIFY makes it send STN_CLICKED and
// STN_DBLCLK notifications to its dialog. The large drawing areas of the title-block and
// text-document dialogs, 27132 and 27133, use this style.
constexpr DWORD kForm = kShown | SS_NOTIFY;

// Entries follow the same layout as the main resource table: template id, caption, style, position
// and size, then the controls. In the text-document dialog the area 27133 ends at x 448, and the
// narrow column 27134 starts 2 units later at 450. Below the area, 27135 starts 2 units under it
// at y 329, with the same width of 441. The captions " 1 : 1" and "100 : 1 " are the texts the
// scale buttons start with.
const kvx::ResourceRegistration kFormatResources({
    {27037, "Формат чертежа", kDialog, 0, 0, 258, 142,
     {{27028, WC_BUTTON, "Формат чертежа", kGroup, 7, 7, 244, 108},
      {27032, WC_COMBOBOXEX, "", kChoice, 14, 18, 110, 80},
      {27057, WC_LISTVIEW, "", kTab | WS_BORDER | LVS_ICON | LVS_SINGLESEL | LVS_SHOWSELALWAYS, 14, 34, 110, 76},
      {27034, WC_STATIC, "Кратность / подтип", kShown, 132, 18, 110, 8},
      {27035, WC_COMBOBOXEX, "", kChoice, 132, 28, 112, 80},
      {27039, WC_BUTTON, "Штамп", kBitmapButton, 132, 46, 112, 16},
      {27122, WC_STATIC, "Слой в чертеже", kShown, 132, 66, 110, 8},
      {27123, WC_COMBOBOXEX, "", kTab | CBS_DROPDOWN | WS_VSCROLL, 132, 76, 112, 80},
      {27040, WC_BUTTON, " 1 : 1", kTab, 132, 94, 112, 14},
      {IDOK, WC_BUTTON, "Применить", kTab | BS_DEFPUSHBUTTON, 146, 122, 50, 14},
      {IDCANCEL, WC_BUTTON, "Отменить", kTab, 201, 122, 50, 14}}},

    {27164, "Редактирование надписи", kDialog, 0, 0, 518, 172,
     {{27132, WC_STATIC, "", kForm, 7, 7, 504, 136},
      {-1, WC_STATIC, "Масштабировать объект", kShown, 7, 152, 90, 8},
      {27140, WC_BUTTON, " 1 : 1", kTab, 100, 150, 60, 14},
      {IDOK, WC_BUTTON, "Сохранить", kTab | BS_DEFPUSHBUTTON, 406, 150, 50, 14},
      {IDCANCEL, WC_BUTTON, "Отменить", kTab, 461, 150, 50, 14}}},

    {27170, "Текстовый документ", kDialog, 0, 0, 465, 358,
     {{27133, WC_STATIC, "", kForm, 7, 7, 441, 320},
      {27134, WC_STATIC, "", kShown, 450, 7, 8, 320},
      {27135, WC_STATIC, "", kShown, 7, 329, 441, 8},
      {-1, WC_STATIC, "Масштаб в чертеже : ", kShown, 7, 342, 80, 8},
      {27139, WC_BUTTON, "100 : 1 ", kTab, 90, 340, 60, 14},
      {IDOK, WC_BUTTON, "OK", kBitmapButton | BS_DEFPUSHBUTTON, 380, 340, 36, 14},
      {IDCANCEL, WC_BUTTON, "Cancel", kBitmapButton, 422, 340, 36, 14}}},

    {27172, "Редактирование документа", kDialog, 0, 0, 471, 333,
     {{27142, WC_STATIC, "", kShown, 0, 0, 471, 310},
      {27143, WC_BUTTON, "+", kTab, 7, 314, 20, 14},
      {27144, WC_BUTTON, "-", kTab, 30, 314, 20, 14},
      {IDOK, WC_BUTTON, "OK", kTab | BS_DEFPUSHBUTTON, 360, 314, 50, 14},
      {IDCANCEL, WC_BUTTON, "Cancel", kTab, 414, 314, 50, 14}}},
});

}  // namespace
