// Why the last dialog a scripted driver ended as cancelled ended: no more
// answers, or the line after its answers that is none, naming the dialog and
// the lines that end it. A script that forgot a dialog's "dlg ok" goes on
// with its next line, which is then taken as something else; the host shows
// this before that line is read.
#pragma once

#include <string>

#include "framework/types.h"

namespace kvx {

KVX_PLATFORM_API const std::string& WhyDialogEnded();

}  // namespace kvx
