/*
 * Writes scales as text that reads back as the same number, and reads the stored default scales,
 * accepting only values within the dialog bounds.
 */
#include "dialogs/scales.h"

#include <charconv>

#include "dialogs/numedit.h"
#include "host/runtime/hostio.h"
#include "registry/FxSettings.h"

CString StoredScaleText(double scale) {
  char text[32];
  // 32 bytes hold any shortest form of a double, so to_chars never runs out of room.
  const std::to_chars_result end = std::to_chars(text, text + sizeof text, scale);
  return CString(std::string(text, end.ptr).c_str());
}

bool IsDialogScale(double scale) { return scale >= kMinScale && scale <= kMaxScale; }

double StoredDefaultScale(const char* name) {
  CString text = FxSettings().GetString(FxSettings::kParamsKey, name, "", false);
  double scale = 0.0;
  const int check = CheckNumberText(text, kMinScale, kMaxScale, &scale);
  if (check == 0) return scale;
  // A blank text, or an out-of-range value that reads as zero such as " 0.000 ", counts as none;
  // "1e-320" does not read as zero, so it is reported.
  if (text.Trim().IsEmpty() || (check == 1 && kvx::Atof(text) == 0.0)) return 0.0;
  if (check == 1)
    zcutPrintf("\nЗначение «%s» в настройках (%.10g) не является масштабом от 1 : %.0f до %.0f : 1: взят масштаб 1 : 1.",
               name, kvx::Atof(text), kMaxScale, kMaxScale);
  else
    zcutPrintf("\nЗначение «%s» в настройках не является числом: взят масштаб 1 : 1.", name);
  return 0.0;
}
