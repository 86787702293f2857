// An orthogonal axis grid of as many letter and digit axes as asked, for the
// tests and benchmarks of grids with many axes.
#pragma once

#include "framework/framework.h"
#include "symbols/KvxSymAxis.h"

namespace kvx::symtest {

// Letter axes "А1" … and digit axes "1" … 10 apart, bubbles on the left and
// below, the origin at `at`; the class must be registered.
inline KvxSymAxis* GridOfAxes(int letters, int digits, const ZcGePoint3d& at) {
  auto* grid = new KvxSymAxis;
  grid->SetType(801);
  grid->SetScale(1);
  grid->SetSymDiametr(10);
  grid->SetOlSize(5);
  grid->SetAxPos(VIDU_CODES::kAbLeft);
  grid->SetNxPos(VIDU_CODES::kNmDown);
  for (int k = 0; k < letters; ++k) {
    grid->RecsAx[static_cast<DWORD>(k)] = kvx::Format("А%d", k + 1).c_str();
    grid->SpacingsAx[static_cast<DWORD>(k)] = k == 0 ? 0.0 : 10.0;
  }
  for (int k = 0; k < digits; ++k) {
    grid->RecsNx[static_cast<DWORD>(k)] = kvx::Format("%d", k + 1).c_str();
    grid->SpacingsNx[static_cast<DWORD>(k)] = k == 0 ? 0.0 : 10.0;
  }
  grid->GetBasePoints()[1] = at;
  return grid;
}

}  // namespace kvx::symtest
