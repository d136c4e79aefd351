// The editor slot table on its own: growth by doubling when the used table
// reach the bound, reuse of an emptied slot, and look-ups by tag and editor.
#include <gtest/gtest.h>

#include "flow/EditorSlots.h"

namespace {

struct Editor {
  int id = 0;
};

TEST(EditorSlotsTest, TheEleventhEditorDoublesTheTableAndEmptiedSlotsAreReused) {
  EditorSlots<Editor> table;
  std::vector<Editor> editors(25);
  EXPECT_EQ(table.upperBound(), 10);
  for (int i = 0; i < 10; ++i) {
    table.growWhenFull();
    EXPECT_EQ(table.store(&editors[i], static_cast<int16_t>(100 + i)), i + 1);
  }
  EXPECT_EQ(table.upperBound(), 10) << "ten editors fit the first table";
  table.growWhenFull();
  EXPECT_EQ(table.upperBound(), 20);
  EXPECT_EQ(table.store(&editors[10], 110), 11);
  EXPECT_EQ(table.editor(3), &editors[2]) << "growing keeps the table";
  EXPECT_EQ(table.tag(3), 102);

  table.empty(4);
  EXPECT_EQ(table.editor(4), nullptr);
  EXPECT_EQ(table.store(&editors[11], 111), 4) << "the emptied slot is taken first";
  EXPECT_EQ(table.store(&editors[12], 112), 12);
  EXPECT_EQ(table.count(), 12);
  // an editor for a node not made yet goes after the used table
  EXPECT_EQ(table.append(&editors[13], -1), 13);
  EXPECT_EQ(table.tag(13), -1);
}

TEST(EditorSlotsTest, LookUpsSkipEmptiedSlots) {
  EditorSlots<Editor> table;
  Editor a{1}, b{2};
  table.store(&a, 7);
  table.store(&b, 8);
  auto byTag = [&](int16_t wanted) { return table.find([wanted](Editor*, int16_t t) { return t == wanted; }); };
  EXPECT_EQ(byTag(8), 2);
  EXPECT_EQ(table.slotOf(&a), 1);
  table.empty(1);
  EXPECT_EQ(byTag(7), 0) << "an emptied slot keeps its tag but no editor";
  EXPECT_EQ(table.slotOf(&a), 0);
  EXPECT_EQ(table.slotOf(nullptr), 0);
  EXPECT_EQ(table.editor(0), nullptr);
  EXPECT_EQ(table.editor(99), nullptr);
}

}  // namespace
