/*
 * Builds the report of values a save overwrote, one line each, quoting the escaped stored and
 * written texts; lines are separated by newlines, with none after the last.
 */
#include "dialogs/replaced.h"

#include "framework/cstring.h"
#include "framework/quoting.h"

namespace kvx {

std::string ReplacedValuesText(const std::vector<ReplacedValue>& replaced) {
  std::string text;
  for (const ReplacedValue& value : replaced) {
    if (!text.empty()) text += "\n";
    text += Format("%s: значение «%s», сохраненное другой программой после открытия диалога, заменено на «%s».",
                   value.label.GetString(), EscapedValue(value.stored.GetString()).c_str(),
                   EscapedValue(value.written.GetString()).c_str());
  }
  return text;
}

}  // namespace kvx
