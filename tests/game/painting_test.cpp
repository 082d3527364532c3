// The colouring loop: palette, painting, matching, accuracy and completion, driven through the
// pointer the way a player drives it.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "tests/game/painting_fixture.h"

namespace mt::testing {
namespace {

TEST_F(PaintingTest, PaletteHasOneSwatchPerPartInOrderAndLeavesThePictureWhite) {
  const auto& colors = ColorsMaker::Instance()->colors;
  ASSERT_EQ(colors.size(), 4u);
  Color expected[] = {kRed, kRed, kBlue, kGreen};
  for (int i = 0; i < 4; ++i) {
    EXPECT_EQ(colors[size_t(i)]->index, i);
    EXPECT_EQ(part(i).index, i);
    EXPECT_EQ(colors[size_t(i)]->object().Get<Image>()->color, expected[i]);
    EXPECT_EQ(sprite(i).color, Color::White());
  }
  EXPECT_EQ(slider().maxValue(), 4);
  EXPECT_EQ(slider().value(), 0);
}

TEST_F(PaintingTest, TappingAPartWithAnEmptyBrushDoesNothing) {
  TapPart(0);
  RunRealSeconds(0.5);
  EXPECT_FALSE(part(0).isFilled);
  EXPECT_EQ(sprite(0).color, Color::White());
  EXPECT_EQ(CountTrace("sound"), 0);
}

TEST_F(PaintingTest, SwatchTapLoadsTheBrushPopsTheSwatchAndLogs) {
  TapSwatch(2);
  EXPECT_FALSE(game().brush->isEmpty);
  EXPECT_EQ(game().currentColorIndex, 2);
  EXPECT_EQ(game().currentColor, kBlue);
  RunRealSeconds(0.4);
  EXPECT_FLOAT_EQ(swatch(2).scale.x, 1.5f);
  TapSwatch(3);  // the other swatches snap back to 1
  EXPECT_FLOAT_EQ(swatch(2).scale.x, 1.0f);
  bool logged = false;
  for (const auto& event : trace.events)
    logged |= event["kind"] == "log" && event["text"] == "its inside";
  EXPECT_TRUE(logged);
}

TEST_F(PaintingTest, PaintColoursPopsAndThenFillsJudgesSoundsAndEmptiesTheBrush) {
  TapSwatch(2);
  TapPart(2);
  EXPECT_EQ(sprite(2).color, kBlue);  // at once
  EXPECT_LT(pop(2).scale().x, 1.0f);  // popping in
  EXPECT_FALSE(part(2).isFilled);
  RunRealSeconds(0.2);
  EXPECT_EQ(pop(2).scale(), (Vec3{1, 1, 1}));
  EXPECT_TRUE(part(2).isFilled);
  EXPECT_TRUE(part(2).isMatched);
  EXPECT_TRUE(game().brush->isEmpty);
  EXPECT_EQ(CountTrace("sound"), 1);
  EXPECT_EQ(percentageText(), "25%");
  ASSERT_EQ(CountTrace("paint"), 1);
  for (const auto& event : trace.events) {
    if (event["kind"] != "paint") continue;
    EXPECT_EQ(event["part"], "part2");
    EXPECT_EQ(event["swatch"], 2);
    EXPECT_EQ(event["matched"], true);
    EXPECT_EQ(event["accuracy"], 25);
  }
}

TEST_F(PaintingTest, AnEqualColourFromAnotherPartsSwatchDoesNotMatch) {
  Paint(1, 0);  // swatch 1 is red like part 0, but it was made from part 1
  EXPECT_TRUE(part(0).isFilled);
  EXPECT_FALSE(part(0).isMatched);
  EXPECT_EQ(sprite(0).color, kRed);
  EXPECT_EQ(percentageText(), "0%");
  Paint(0, 0);
  EXPECT_TRUE(part(0).isMatched);
}

TEST_F(PaintingTest, RepaintReplacesTheMatchResultAndStaysFilled) {
  Paint(0, 0);
  ASSERT_TRUE(part(0).isMatched);
  Paint(3, 0);
  EXPECT_TRUE(part(0).isFilled);
  EXPECT_FALSE(part(0).isMatched);
  EXPECT_EQ(sprite(0).color, kGreen);
  EXPECT_EQ(percentageText(), "0%");
}

TEST_F(PaintingTest, PercentageChangesAtOnceWhileTheSliderArrivesTwoSecondsLater) {
  Paint(0, 0);
  Paint(1, 1);
  // The second paint has just completed: the text shows 2 of 4, the slider is on its way.
  EXPECT_EQ(percentageText(), "50%");
  EXPECT_LT(slider().value(), 2.0f);
  RunRealSeconds(1.5);
  EXPECT_GT(slider().value(), 1.9f);  // quintic ease-out: nearly there
  EXPECT_LT(slider().value(), 2.0f);
  RunRealSeconds(0.6);
  EXPECT_FLOAT_EQ(slider().value(), 2.0f);
}

TEST_F(PaintingTest, ASecondPartTappedDuringThePopIsPaintedWithTheSameColour) {
  TapSwatch(0);
  TapPart(0);
  TapPart(2);  // 2 frames later: the first pop has not ended, the brush is still loaded
  RunRealSeconds(0.2);
  EXPECT_EQ(sprite(2).color, kRed);
  EXPECT_TRUE(part(2).isFilled);
  EXPECT_FALSE(part(2).isMatched);
  EXPECT_TRUE(part(0).isMatched);
  EXPECT_EQ(CountTrace("sound"), 2);
}

// Read literally, the verdict would use the swatch loaded when the pop ends, so tapping another
// swatch during the pop would judge the part by that one.
TEST_F(PaintingTest, APartIsJudgedByTheSwatchItWasPaintedWithNotOneTappedDuringItsPop) {
  TapSwatch(0);
  TapPart(0);
  TapSwatch(3);  // within the 0.1 s pop
  RunRealSeconds(0.2);
  EXPECT_TRUE(part(0).isMatched);
  EXPECT_EQ(sprite(0).color, kRed);

  TapSwatch(3);
  TapPart(1);
  TapSwatch(1);  // part 1's own swatch, too late: the paint was green
  RunRealSeconds(0.2);
  EXPECT_FALSE(part(1).isMatched);
}

// A colour chosen while the previous part pops in is the player's next choice: the end of that
// pop must not throw it away. Both ways of loading the brush count as a choice.
class ChoiceDuringThePop : public PaintingTest, public ::testing::WithParamInterface<bool> {};

TEST_P(ChoiceDuringThePop, KeepsTheBrushLoadedForTheNextPart) {
  bool fromPaintPot = GetParam();
  SceneObject& pot = engine.CreateObject("Paint pot");
  pot.SetTag("BrushColor");
  pot.Add<Placement>().SetPosition({0, -2, 0});
  pot.Add<Sprite>().color = kBlue;
  pot.Add<HitPolygon>().SetRings({{{-0.5f, -0.5f}, {0.5f, -0.5f}, {0.5f, 0.5f}, {-0.5f, 0.5f}}});
  if (fromPaintPot) TapSwatch(2);  // the pot keeps the last swatch's index

  TapSwatch(0);
  TapPart(0);
  if (fromPaintPot) {
    Tap(Camera::Primary(engine)->WorldToScreen({0, -2, 0}));
    // The pot's colour with swatch 0's index: chosen again, so the brush stays loaded.
  } else {
    TapSwatch(2);
  }
  RunRealSeconds(0.2);  // part 0's pop ends
  ASSERT_TRUE(part(0).isFilled);
  EXPECT_EQ(sprite(0).color, kRed);
  EXPECT_FALSE(game().brush->isEmpty);
  EXPECT_EQ(game().currentColor, kBlue);

  TapPart(2);
  RunRealSeconds(0.2);
  EXPECT_EQ(sprite(2).color, kBlue);
  EXPECT_TRUE(part(2).isFilled);
  EXPECT_EQ(part(2).isMatched, !fromPaintPot);  // the pot carried swatch 0's index
  EXPECT_TRUE(game().brush->isEmpty);  // nothing chosen during this pop: every paint needs one
}

INSTANTIATE_TEST_SUITE_P(Cases, ChoiceDuringThePop, ::testing::Bool(),
                         [](const auto& tested) { return tested.param ? "PaintPot" : "Swatch"; });

TEST_F(PaintingTest, BrushColorSourceLoadsTheColourButKeepsTheLastSwatchIndex) {
  SceneObject& source = engine.CreateObject("Paint pot");
  source.SetTag("BrushColor");
  source.Add<Placement>().SetPosition({0, -2, 0});
  source.Add<Sprite>().color = kGreen;
  source.Add<HitPolygon>().SetRings({{{-0.5f, -0.5f}, {0.5f, -0.5f}, {0.5f, 0.5f}, {-0.5f, 0.5f}}});
  TapSwatch(2);
  Tap(Camera::Primary(engine)->WorldToScreen({0, -2, 0}));
  EXPECT_FALSE(game().brush->isEmpty);
  EXPECT_EQ(game().currentColor, kGreen);
  EXPECT_EQ(game().currentColorIndex, 2);
  TapPart(2);
  RunRealSeconds(0.2);
  EXPECT_EQ(sprite(2).color, kGreen);
  EXPECT_TRUE(part(2).isMatched);  // index 2 happened to be its own
}

TEST_F(PaintingTest, LastPaintPulsesThePictureThenCompletesWithTheResult) {
  Paint(0, 0);
  Paint(1, 1);
  Paint(2, 2);
  ASSERT_FALSE(game().isShapeFilled);
  EXPECT_FALSE(UIManager::Instance()->confettiParticle->activeSelf());
  TapSwatch(2);  // a wrong colour for the last part
  TapPart(3);
  RunRealSeconds(0.1);
  EXPECT_TRUE(game().isShapeFilled);
  EXPECT_TRUE(UIManager::Instance()->confettiParticle->activeSelf());
  RunRealSeconds(0.1);
  EXPECT_GT(picture().scale().x, 1.5f);  // grown towards 2 over 0.1 s
  EXPECT_EQ(CountTrace("activity"), 0);
  EXPECT_EQ(completeLine(), "as built");
  RunRealSeconds(1.1);  // back to size over 1 s
  EXPECT_EQ(picture().scale(), (Vec3{1, 1, 1}));
  EXPECT_EQ(Completions(), std::vector<bool>{false});
  EXPECT_EQ(completeLine(), "Accuracy: 75%");
}

// The last part and a repaint of another one tapped within one pop: the second paint ends
// while the picture pulses. The picture must come back to its size, pulse once, and the verdict
// must be the picture's as it stands when it completes (the repaint was wrong).
TEST_F(PaintingTest, APaintEndingDuringThePulseLeavesOnePulseAndTheCurrentVerdict) {
  Paint(0, 0);
  Paint(1, 1);
  Paint(2, 2);
  TapSwatch(3);
  TapPart(3);
  TapPart(0);  // within part 3's pop: the brush is still loaded with swatch 3
  RunRealSeconds(0.2);
  ASSERT_TRUE(game().isShapeFilled);
  ASSERT_FALSE(part(0).isMatched);
  EXPECT_GT(picture().scale().x, 1.0f);  // pulsing
  RunRealSeconds(1.5);
  EXPECT_EQ(picture().scale(), (Vec3{1, 1, 1}));
  EXPECT_EQ(Completions(), std::vector<bool>{false});
  EXPECT_EQ(completeLine(), "Accuracy: 75%");
  RunRealSeconds(1);
  EXPECT_EQ(picture().scale(), (Vec3{1, 1, 1}));
}

// A picture scaled by its scene returns to that scale, not to 1.
TEST_F(PaintingTest, ThePulseReturnsToTheScaleThePictureHadBeforeIt) {
  picture().SetScale({0.8f, 0.8f, 1});
  Paint(0, 0);
  Paint(1, 1);
  Paint(2, 2);
  TapSwatch(3);
  TapPart(3);
  TapPart(1);
  RunRealSeconds(1.7);
  EXPECT_EQ(picture().scale(), (Vec3{0.8f, 0.8f, 1}));
}

TEST_F(PaintingTest, APerfectPictureCompletesMatched) {
  for (int i = 0; i < 4; ++i) Paint(i, i);
  RunRealSeconds(1.5);
  EXPECT_EQ(Completions(), std::vector<bool>{true});
  EXPECT_EQ(completeLine(), "Accuracy: 100%");
}

TEST_F(PaintingTest, AfterCompletionTapsAreIgnoredAndTheBrushStaysOnTheTapFrame) {
  for (int i = 0; i < 4; ++i) Paint(i, i);
  RunRealSeconds(1.5);
  ASSERT_TRUE(game().isShapeFilled);
  int index = game().currentColorIndex;

  TapSwatch(0);
  EXPECT_EQ(game().currentColorIndex, index);
  EXPECT_TRUE(game().brush->isEmpty);
  RunRealSeconds(0.4);
  EXPECT_FLOAT_EQ(swatch(0).scale.x, 1.0f);

  Vec3 before = brushAt();
  ScreenPoint elsewhere = OnScreen(1);
  engine.pointer().QueuePress(elsewhere);
  engine.Frame();  // the press frame: nothing moves
  EXPECT_EQ(brushAt(), before);
  engine.pointer().QueueRelease(elsewhere);
  engine.Frame();  // the next frame follows the pointer again
  EXPECT_NE(brushAt(), before);
  EXPECT_EQ(sprite(1).color, kRed);
  EXPECT_EQ(CountTrace("activity"), 1);
}

TEST_F(PaintingTest, AtTimeScaleOneTenThousandthThePartPopStallsWhileSwatchAndSliderGoOn) {
  Paint(0, 0);  // its slider animation has 2 s of real time to run
  engine.SetTimeScale(0.0001);
  TapSwatch(1);
  TapPart(1);
  RunRealSeconds(1);
  EXPECT_FLOAT_EQ(swatch(1).scale.x, 1.5f);  // real time: done in 0.3 s
  EXPECT_LT(pop(1).scale().x, 0.01f);        // game time: hardly started
  EXPECT_FALSE(part(1).isFilled);
  RunRealSeconds(1.2);
  EXPECT_FLOAT_EQ(slider().value(), 1.0f);  // the first paint's slider arrived anyway
  EXPECT_FALSE(part(1).isFilled);
}

}  // namespace
}  // namespace mt::testing
