// The palette as a player's finger meets it, in the gameplay scene over a picture of many parts:
// a drag across the swatch row scrolls it and chooses nothing; the swatch chosen last is the one
// enlarged and marked, however fast the swatches are tapped; a white swatch shows an edge on the
// white bar; a pressed swatch is drawn darker.
#include <gtest/gtest.h>

#include <fstream>
#include <string>

#include "frame/ui/pressed_look.h"
#include "platform/ui/scroll_view.h"
#include "tests/app/gameplay_fixture.h"

namespace mt::testing {
namespace {

class Palette : public GamePlayFixture {
 protected:
  // The level's picture becomes 24 squares in a row, the first white and the rest coloured, so
  // that its palette is longer than the screen.
  void SetUp() override {
    GamePlayFixture::SetUp();
    std::ofstream svg(folder / "squares.svg");
    svg << R"(<svg xmlns="http://www.w3.org/2000/svg" viewBox="0 0 2400 100">)";
    for (int i = 0; i < kParts; ++i)
      svg << "<path id=\"p" << i << "\" d=\"M" << i * 100 + 10 << " 10 h80 v80 h-80 Z\" fill=\""
          << (i == 0  ? "#ffffff"
              : i % 2 ? "#c03020"
                      : "#2040c0")
          << "\"/>";
    svg << "</svg>";
  }
  static constexpr int kParts = 24;

  SceneObject& Swatch(int i) { return ColorsMaker::Instance()->colors.at(size_t(i))->object(); }
  ScreenPoint CentreOf(int i) { return Swatch(i).Get<UiRect>()->ScreenBounds().Centre(); }
  float ScaleOf(int i) { return Swatch(i).Get<UiRect>()->scale.x; }
  bool Marked(int i) {
    for (const SceneObject* child : Swatch(i).children())
      if (child->name() == "Chosen") return child->ActiveInHierarchy();
    return false;
  }
  bool Edged(int i) {
    for (const SceneObject* child : Swatch(i).children())
      if (child->name() == "Edge") return child->ActiveInHierarchy();
    return false;
  }
  GameManager& game() { return *GameManager::Instance(); }
};

TEST_F(Palette, ADragAcrossTheRowScrollsItAndChoosesNothing) {
  Start(0);
  ASSERT_EQ(ColorsMaker::Instance()->colors.size(), size_t(kParts));
  ScrollView& row = *Path("Canvas/PaletteBar").Get<ScrollView>();
  ScreenPoint from = CentreOf(3);
  engine.pointer().QueuePress(from);
  Frames(1);
  // The finger moves 300 pixels to the left and lifts; the swatch under it moves with the row.
  for (int step = 1; step <= 6; ++step) {
    engine.pointer().QueueMove({from.x - 50.0f * float(step), from.y});
    Frames(1);
  }
  engine.pointer().QueueRelease({from.x - 300, from.y});
  Frames(30);
  EXPECT_GT(row.scrolled(), 250.0f) << "the row followed the finger";
  EXPECT_TRUE(game().brush->isEmpty) << "the drag loaded the brush";
  for (int i = 0; i < kParts; ++i) {
    EXPECT_EQ(ScaleOf(i), 1.0f) << "swatch " << i << " is enlarged";
    EXPECT_FALSE(Marked(i)) << "swatch " << i << " is marked";
  }
  // A tap still chooses.
  TapSwatch(5);
  EXPECT_FALSE(game().brush->isEmpty);
  EXPECT_EQ(game().currentColorIndex, 5);
}

TEST_F(Palette, OnlyTheSwatchChosenLastStaysEnlargedAndMarked) {
  Start(0);
  // Three swatches in quick succession, each tapped before the one before has finished popping.
  for (int i : {1, 2, 3}) TapSwatch(i);
  Frames(40);
  for (int i = 0; i < 6; ++i) {
    EXPECT_EQ(ScaleOf(i), i == 3 ? 1.5f : 1.0f) << "swatch " << i;
    EXPECT_EQ(Marked(i), i == 3) << "swatch " << i;
  }
  // Painting keeps the mark: it goes only when another swatch is chosen.
  TapPart(7);
  Frames(20);
  EXPECT_TRUE(Marked(3));
  TapSwatch(4);
  Frames(40);
  EXPECT_FALSE(Marked(3));
  EXPECT_TRUE(Marked(4));
}

TEST_F(Palette, AWhiteSwatchHasAnEdgeAndAPressedOneIsDrawnDarker) {
  Start(0);
  EXPECT_TRUE(Edged(0)) << "white";
  EXPECT_FALSE(Edged(1)) << "red";
  EXPECT_FALSE(Edged(2)) << "blue";
  Color rest = Swatch(1).Get<Image>()->color;
  engine.pointer().QueuePress(CentreOf(1));
  Frames(2);
  EXPECT_TRUE(Swatch(1).Get<PressedLook>()->pressed());
  EXPECT_LT(Swatch(1).Get<Image>()->color.r, rest.r);
  engine.pointer().QueueRelease(CentreOf(1));
  Frames(2);
  EXPECT_EQ(Swatch(1).Get<Image>()->color.r, rest.r) << "back to its colour";
}

}  // namespace
}  // namespace mt::testing
