// The symbol module's editor reactor: a double-click on a symbol edits it.
#pragma once

#include "host/host.h"

class FxEditorSymReactor : public ZcEditorReactor {
 public:
  // Finds the one entity under the click and hands it to the edit dispatch.
  void beginDoubleClick(const ZcGePoint3d& clickPoint) override;
  ~FxEditorSymReactor() override = default;
};
