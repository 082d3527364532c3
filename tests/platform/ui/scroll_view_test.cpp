// The scroll view: a row that fits is centred, a longer one starts at its first item, follows a
// drag and stops at both ends, and an item that pops up does not move the row.
#include <gtest/gtest.h>

#include "platform/engine/engine.h"
#include "platform/ui/grid_layout.h"
#include "platform/ui/scroll_view.h"
#include "platform/ui/ui_rect.h"

namespace mt {
namespace {

// A 1000-pixel-wide view at the top left of the screen holding `items` 100-pixel cells with
// 20 pixels between them.
class ScrollRow : public ::testing::Test {
 protected:
  void Build(int items) {
    SceneObject& view = engine.CreateObject("View");
    UiRect& viewRect = view.Add<UiRect>();
    viewRect.anchor = {0, 0};
    viewRect.offset = {500, 100};
    viewRect.size = {1000, 200};
    scroll = &view.Add<ScrollView>();
    SceneObject& content = engine.CreateObject("Content", &view);
    content.Add<UiRect>().size = {1000, 200};
    GridLayout& grid = content.Add<GridLayout>();
    grid.cellSize = {100, 100};
    grid.spacing = {20, 0};
    grid.columns = 1000;
    for (int i = 0; i < items; ++i)
      cells.push_back(&engine.CreateObject("Cell", &content).Add<UiRect>());
    scroll->content = content.handle();
    Frames(2);
  }
  void Frames(int n) {
    for (int i = 0; i < n; ++i) engine.Frame();
  }
  float Left(int cell) { return cells[size_t(cell)]->ScreenBounds().left; }
  void Drag(float fromX, float toX, float y = 100) {
    engine.pointer().QueuePress({fromX, y});
    Frames(1);
    engine.pointer().QueueMove({toX, y});
    Frames(1);
    engine.pointer().QueueRelease({toX, y});
    Frames(2);
  }

  Engine engine;
  ScrollView* scroll = nullptr;
  std::vector<UiRect*> cells;
};

TEST_F(ScrollRow, CentresARowThatFitsAndIgnoresDrags) {
  Build(5);  // 5 * 100 + 4 * 20 = 580 pixels
  EXPECT_NEAR(Left(0), 210, 0.5);
  Drag(600, 200);
  EXPECT_NEAR(Left(0), 210, 0.5);
}

struct DragCase {
  const char* name;
  float from, to, y;
  float firstLeft;  // where the first cell ends up
};

class ScrollDrag : public ScrollRow, public ::testing::WithParamInterface<DragCase> {};

TEST_P(ScrollDrag, ALongRowStartsAtItsFirstItemAndStopsAtItsEnds) {
  Build(12);  // 12 * 100 + 11 * 20 = 1420 pixels: 420 to scroll
  EXPECT_NEAR(Left(0), 0, 0.5) << "the row starts at its first item";
  Drag(GetParam().from, GetParam().to, GetParam().y);
  EXPECT_NEAR(Left(0), GetParam().firstLeft, 0.5);
}

INSTANTIATE_TEST_SUITE_P(Drags, ScrollDrag,
                         ::testing::Values(DragCase{"Left", 600, 400, 100, -200},
                                           DragCase{"PastTheEnd", 900, 100, 100, -420},
                                           DragCase{"PastTheStart", 100, 900, 100, 0},
                                           DragCase{"BelowTheView", 600, 400, 500, 0}),
                         [](const auto& param) { return std::string(param.param.name); });

TEST_F(ScrollRow, KeepsThePaddingFreeAtBothEnds) {
  Build(12);
  scroll->padding = 30;
  Frames(1);
  EXPECT_NEAR(Left(0), 30, 0.5);
  Drag(900, 100);
  EXPECT_NEAR(cells[11]->ScreenBounds().left + 100, 1000 - 30, 0.5);
}

TEST_F(ScrollRow, AnItemPoppingUpDoesNotMoveTheRow) {
  Build(8);  // 8 * 100 + 7 * 20 = 940 pixels: fits, centred
  float before = Left(0);
  cells[7]->scale = {1.5f, 1.5f, 1.5f};
  Frames(2);
  EXPECT_NEAR(Left(0), before, 0.5);
}

}  // namespace
}  // namespace mt
