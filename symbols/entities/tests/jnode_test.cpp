// The node mark's drawing.
#include "symbol_fixture.h"
#include "symbols/KvxSymJNode.h"

namespace {

using namespace kvx::symtest;

TEST_F(SymbolDrawing, NodeMarkCircleAndCentredNumber) {
  KvxSymJNode::rxInit();
  KvxSymJNode node;
  EXPECT_TRUE(Draw(&node).empty());
  node.SetSize(10);
  node.SetScale(2);
  node.SetCaption("12");  // 2 characters at height 6: 9.6 wide
  SetPoints(node.GetBasePoints(), {{50, 40, 0}, {0, 0, 0}});
  auto drawn = Draw(&node);
  ASSERT_EQ(drawn.size(), 2u);
  EXPECT_EQ(drawn[0].height, 6.0);
  ExpectPoint(drawn[0].points[0], 50 - 4.8, 40 - 3);
  EXPECT_EQ(drawn[1].kind, GiPrimitiveKind::kCircle);
  ExpectPoint(drawn[1].center, 50, 40);
  EXPECT_EQ(drawn[1].radius, 10.0);
  EXPECT_EQ(drawn[1].traits.fillType, kZcGiFillNever);

  // A number wider than the circle still centres and overflows.
  node.SetCaption("12345678");
  ExpectPoint(Draw(&node)[0].points[0], 50 - 19.2, 37);
}

}  // namespace
