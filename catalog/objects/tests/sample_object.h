// A catalog object built in code, as the catalog would return it: a
// rectangle 100 x 50 with a circle and a text, framed by the nine scope
// points (1 lower-left, 2 middle of the left side, 3 upper-left, 4 middle of
// the upper side, 5 upper-right, 6 middle of the right side, 7 lower-right,
// 8 middle of the lower side, 9 centre), every computed point following
// scope point 1.
#pragma once

#include <memory>

#include "geometry/geometry.h"

namespace kvx {
namespace belviktest {

struct SampleOptions {
  DWORD type = 1205;
  DWORD subtype = 2;
  int view = 1;
  double scale = 1.0;
  DWORD insertionKey = 1;  // the scope point of input type 2 (0: none)
  // Where the insertion point stands when it is not to sit on its place in
  // the frame (an object's own base point: the middle of a section's bottom).
  bool insertionOffFrame = false;
  double insertionX = 30, insertionY = 10;
  DWORD turnKey = 7;       // the scope point of the turn (0: none)
  int turnType = 3;        // 3 rotation, 4 direction point
  const char* layer = "";
  bool text = true;
};

inline void AddItem(GEOTYPE_DEFINITION::TGeoBlock& block, DWORD type, std::initializer_list<DWORD> points,
                    const char* text = "") {
  GEOTYPE_DEFINITION::TGeoItem item;
  item.SetType(type);
  DWORD index = 1;
  for (DWORD key : points) item.GetPointRefs()->SetAt(index++, key);
  item.SetText(text);
  if (type == GEOTYPE_DEFINITION::GEO_ITEM_TEXT) {
    item.GetTraits()->SetTextHeight(5.0);
    item.GetTraits()->SetTextWidthFactor(1.0);
  }
  block.AddItemCopy(&item);
}

inline std::unique_ptr<GEOTYPE_DEFINITION::TGeoBlock> SampleObject(const SampleOptions& o = SampleOptions()) {
  auto block = std::make_unique<GEOTYPE_DEFINITION::TGeoBlock>();
  block->SetType(o.type);
  block->SetSubtype(o.subtype);
  block->SetIntValue3(o.view);
  block->SetScale(o.scale);
  block->GetExtData()->SetCaption("Плита");
  if (o.layer[0] != '\0') block->GetTraits()->SetLayerName(o.layer);
  const double scope[9][2] = {{0, 0}, {0, 25}, {0, 50}, {50, 50}, {100, 50}, {100, 25}, {100, 0}, {50, 0}, {50, 25}};
  for (DWORD key = 1; key <= 9; ++key) {
    int type = key == o.insertionKey ? 2 : key == o.turnKey ? o.turnType : 1;
    const bool off = key == o.insertionKey && o.insertionOffFrame;
    block->GetScopePointBlock()->AddScopePoint(static_cast<int>(key), key, type, off ? o.insertionX : scope[key - 1][0],
                                               off ? o.insertionY : scope[key - 1][1], 0.0, 1, 0, 0, 0);
  }
  GEOTYPE_DEFINITION::IGeoPointsBlock* points = block->GetPointsBlock();
  points->AddPoint(1, 0, 0, 0, 0);     // 1
  points->AddPoint(1, 0, 100, 0, 0);   // 2
  points->AddPoint(1, 0, 100, 50, 0);  // 3
  points->AddPoint(1, 0, 0, 50, 0);    // 4
  points->AddPoint(1, 0, 50, 25, 0);   // 5 circle centre
  points->AddPoint(1, 0, 60, 25, 0);   // 6 on the circle
  points->AddPoint(1, 0, 10, 10, 0);   // 7 text
  AddItem(*block, GEOTYPE_DEFINITION::GEO_ITEM_POLYLINE, {1, 2, 3, 4, 1});
  AddItem(*block, GEOTYPE_DEFINITION::GEO_ITEM_CIRCLE, {5, 6});
  if (o.text) AddItem(*block, GEOTYPE_DEFINITION::GEO_ITEM_TEXT, {7}, "П-1");
  return block;
}

}  // namespace belviktest
}  // namespace kvx
