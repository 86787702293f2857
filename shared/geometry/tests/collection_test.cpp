/*
 * GoogleTest cases for TGeoBlockCollection: ids given out by AddBlock, how removal moves the
 * current id, the rules of SetBlock, fallback of the current block and CopyFrom skipping empty
 * blocks. Source builds a block that is non-empty because it holds one point and is told apart by
 * its caption. Ids reads the public m_blocks map directly, and Caption turns a null block into
 * "(none)".
 */
#include <gtest/gtest.h>

#include <vector>

#include "geometry/collection.h"

using namespace GEOTYPE_DEFINITION;

namespace {

// A non-empty block told apart by its caption.
struct Source : TGeoBlock {
  // The single point is what makes the block non-empty, which SetBlock and CopyFrom require.
  explicit Source(const char* caption) {
    GetExtData()->SetCaption(caption);
    GetPointsBlock()->AddPoint(0, 0, 0, 0, 0);
  }
};

// Ids come in map order, which the expected vectors show as ascending.
std::vector<DWORD> Ids(const TGeoBlockCollection& blocks) {
  std::vector<DWORD> ids;
  for (const auto& entry : blocks.m_blocks) ids.push_back(entry.first);
  return ids;
}

CString Caption(TGeoBlock* block) { return block ? block->GetExtData()->GetCaption() : "(none)"; }

}  // namespace

TEST(GeoBlockCollection, NewCollection) {
  TGeoBlockCollection blocks;
  EXPECT_TRUE(blocks.IsEmpty());
  EXPECT_EQ(blocks.GetMaxId(), 0u);
  EXPECT_EQ(blocks.GetFirstId(), 0u);
  EXPECT_EQ(blocks.GetCurrentId(), 0u);
  EXPECT_EQ(blocks.GetCurrentBlock(), nullptr);
}

// Ids count up from 1, the last added block becomes current, and the stored block is a copy of the
// source object.
TEST(GeoBlockCollection, AddAndRemove) {
  TGeoBlockCollection blocks;
  Source a("a"), b("b"), c("c");
  EXPECT_TRUE(blocks.AddBlock(&a));
  EXPECT_TRUE(blocks.AddBlock(&b));
  EXPECT_TRUE(blocks.AddBlock(&c));
  EXPECT_EQ(Ids(blocks), (std::vector<DWORD>{1, 2, 3}));
  EXPECT_EQ(blocks.GetCurrentId(), 3u);
  EXPECT_EQ(Caption(blocks.GetCurrentBlock()), "c");
  EXPECT_NE(blocks.GetCurrentBlock(), &c);  // a copy

  // After the current block 3 is removed, the current id falls to 1, the smallest left, not to 2;
  // re-adding then gives 3 again.
  EXPECT_TRUE(blocks.RemoveBlock(3));
  EXPECT_EQ(blocks.GetCurrentId(), 1u);
  EXPECT_TRUE(blocks.AddBlock(&c));
  EXPECT_EQ(Ids(blocks), (std::vector<DWORD>{1, 2, 3}));

  blocks.SetCurrentId(2);
  EXPECT_FALSE(blocks.RemoveBlock(7));
  EXPECT_EQ(blocks.GetCurrentId(), 2u);

  TGeoBlock empty;
  EXPECT_TRUE(blocks.AddBlock(&empty));  // no emptiness test here
  EXPECT_TRUE(blocks.m_blocks[4]->IsEmpty());

  // Once every block is removed the current id is 0.
  for (DWORD id : {1u, 2u, 3u, 4u}) EXPECT_TRUE(blocks.RemoveBlock(id));
  EXPECT_EQ(blocks.GetCurrentId(), 0u);
}

// Id 0 and an empty source are both refused. Setting an existing id overwrites the stored block in
// place, so the pointer stays the same; SetBlock never changes the current id, and copying a
// stored block onto itself keeps it.
TEST(GeoBlockCollection, SetBlock) {
  TGeoBlockCollection blocks;
  Source first("first"), second("second");
  TGeoBlock empty;
  EXPECT_FALSE(blocks.SetBlock(0, &first));
  EXPECT_FALSE(blocks.SetBlock(5, &empty));
  EXPECT_TRUE(blocks.IsEmpty());

  EXPECT_TRUE(blocks.SetBlock(5, &first));
  TGeoBlock* stored = blocks.m_blocks[5];
  EXPECT_TRUE(blocks.SetBlock(5, &second));
  EXPECT_EQ(blocks.m_blocks[5], stored);  // same object, new content
  EXPECT_EQ(Caption(stored), "second");
  EXPECT_EQ(Ids(blocks), std::vector<DWORD>{5});
  EXPECT_EQ(blocks.GetCurrentId(), 0u);
  EXPECT_TRUE(blocks.SetBlock(5, stored));
  EXPECT_EQ(Caption(stored), "second");
}

TEST(GeoBlockCollection, CurrentBlock) {
  TGeoBlockCollection blocks;
  Source one("one"), three("three");
  blocks.SetBlock(1, &one);
  blocks.SetBlock(3, &three);
  struct Case {
    DWORD current;
    const char* block;
    DWORD currentAfter;
  } cases[] = {{2, "(none)", 2}, {3, "three", 3}, {9, "one", 1}, {0, "one", 1}};
  for (const Case& c : cases) {
    blocks.SetCurrentId(c.current);
    EXPECT_EQ(Caption(blocks.GetCurrentBlock()), c.block) << c.current;
    EXPECT_EQ(blocks.GetCurrentId(), c.currentAfter);
  }
}

TEST(GeoBlockCollection, CopyFrom) {
  TGeoBlockCollection source;
  Source a("a"), b("b");
  TGeoBlock empty;
  source.AddBlock(&a);
  source.AddBlock(&empty);
  source.AddBlock(&b);

  TGeoBlockCollection target;
  Source old("old");
  target.SetBlock(7, &old);
  target.SetCurrentId(7);
  target.CopyFrom(&source);
  // Ids are kept, so b stays at 3; the empty block at 2 is skipped and the target's old block 7 is
  // dropped, yet the current id stays 7.
  EXPECT_EQ(Ids(target), (std::vector<DWORD>{1, 3}));  // the empty block is left out
  EXPECT_EQ(Caption(target.m_blocks[3]), "b");
  EXPECT_EQ(target.GetCurrentId(), 7u);

  target.CopyFrom(&target);
  EXPECT_EQ(Ids(target), (std::vector<DWORD>{1, 3}));

  // Freed through the virtual destructor, as a returned collection is.
  auto* heap = new TGeoBlockCollection;
  heap->CopyFrom(&source);
  delete heap;
}
