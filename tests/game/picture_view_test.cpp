// Zoom and pan of the picture in the real gameplay scene, driven through the pointer: the wheel
// zooms about the pointer within its limits, a tap paints the part drawn under it at any zoom,
// a drag pans without painting and never leaves the picture, and the finished picture is shown
// whole again.
#include <gtest/gtest.h>

#include <cmath>

#include "game/part_numbers.h"
#include "game/picture_view.h"
#include "tests/game/gameplay_fixture.h"

namespace mt::testing {
namespace {

class PictureViewTest : public GamePlayFixture {
 protected:
  void SetUp() override {
    GamePlayFixture::SetUp();
    Start(0);
    fittedEye = eye();
    fittedHalfHeight = camera().halfHeight;
  }

  Camera& camera() { return *Camera::Primary(engine); }
  Vec3 eye() { return camera().object().Get<Placement>()->position(); }
  PictureView& view() { return *GameManager::Instance()->pictureView; }
  ScreenPoint PartOnScreen(int i) {
    return camera().WorldToScreen(
        shape().imageParts.at(size_t(i))->object().Get<Placement>()->WorldPosition());
  }
  ScreenPoint Between(int a, int b) {
    ScreenPoint p = PartOnScreen(a), q = PartOnScreen(b);
    return {(p.x + q.x) / 2, (p.y + q.y) / 2};
  }
  // The mouse hovers at a point and turns the wheel.
  void Wheel(ScreenPoint at, float notches) {
    engine.pointer().QueueMove(at);
    engine.pointer().QueueWheel(notches);
    Frames(1);
  }
  // A press, moves to `to` in `steps` frames, and a release there.
  void Drag(ScreenPoint from, ScreenPoint to, int steps = 4) {
    engine.pointer().QueuePress(from);
    Frames(1);
    for (int i = 1; i <= steps; ++i) {
      float t = float(i) / float(steps);
      engine.pointer().QueueMove({from.x + (to.x - from.x) * t, from.y + (to.y - from.y) * t});
      Frames(1);
    }
    engine.pointer().QueueRelease(to);
    Frames(1);
  }
  // The world rectangle the picture's area of the screen shows now.
  struct WorldRect {
    float left, right, bottom, top;
  };
  WorldRect Shown() {
    const ScreenRect& area = view().area;
    Vec3 a = camera().ScreenToWorld({area.left, area.top + area.height}, 0);
    Vec3 b = camera().ScreenToWorld({area.left + area.width, area.top}, 0);
    return {a.x, b.x, a.y, b.y};
  }
  // The parts' world bounds.
  WorldRect Picture() {
    WorldRect bounds{1e9f, -1e9f, 1e9f, -1e9f};
    for (const auto& part : shape().imageParts) {
      WorldMap map = WorldMapOf(part->object());
      for (const Ring& ring : part->object().Get<Sprite>()->shape->rings)
        for (Vec2 p : ring) {
          Vec2 w = map.Apply(p);
          bounds = {std::min(bounds.left, w.x), std::max(bounds.right, w.x),
                    std::min(bounds.bottom, w.y), std::max(bounds.top, w.y)};
        }
    }
    return bounds;
  }
  float NumberZoom(int i) {
    for (SceneObject* child : shape().imageParts.at(size_t(i))->object().children())
      if (child->name() == "Number") return child->Get<PartNumber>()->zoom;
    ADD_FAILURE() << "part " << i << " has no number";
    return 0;
  }

  Vec3 fittedEye;
  float fittedHalfHeight = 0;
};

TEST_F(PictureViewTest, TheWheelZoomsAboutThePointerWithinItsLimitsAndBackToTheFittedView) {
  ScreenPoint at = PartOnScreen(0);
  at.x += 30;
  Vec3 under = camera().ScreenToWorld(at, 0);
  Wheel(at, 2);
  EXPECT_NEAR(view().zoom(), 1.25f * 1.25f, 1e-4);
  EXPECT_NEAR(camera().halfHeight, fittedHalfHeight / (1.25f * 1.25f), 1e-4);
  Vec3 still = camera().ScreenToWorld(at, 0);
  EXPECT_NEAR(still.x, under.x, 1e-3) << "the point under the pointer moved";
  EXPECT_NEAR(still.y, under.y, 1e-3);
  EXPECT_FLOAT_EQ(NumberZoom(0), view().zoom());  // the numbers follow

  Wheel(at, 40);
  EXPECT_FLOAT_EQ(view().zoom(), PictureView::kMostZoom);
  Wheel(at, -80);
  EXPECT_FLOAT_EQ(view().zoom(), 1);
  EXPECT_EQ(eye(), fittedEye);
  EXPECT_EQ(camera().halfHeight, fittedHalfHeight);
  EXPECT_FLOAT_EQ(NumberZoom(0), 1);
}

TEST_F(PictureViewTest, TheWheelOutsideThePictureOrUnderTheOpenPanelDoesNothing) {
  Wheel({540, 1900}, 3);
  EXPECT_FLOAT_EQ(view().zoom(), 1);  // over the palette bar
  Path("Canvas/TopBar/Skip").Get<Button>()->Click();
  ASSERT_TRUE(Active("Canvas/CompletePanel"));
  Wheel(PartOnScreen(0), 3);
  EXPECT_FLOAT_EQ(view().zoom(), 1);
  EXPECT_EQ(eye(), fittedEye);
}

TEST_F(PictureViewTest, ZoomedInATapPaintsThePartDrawnUnderIt) {
  ScreenPoint fitted = PartOnScreen(0);
  Wheel(Between(0, 1), 2);  // about the gap between the parts: the left one moves left
  ScreenPoint zoomed = PartOnScreen(0);
  ASSERT_GT(std::abs(zoomed.x - fitted.x), 100) << "the zoom did not move the left part";
  ASSERT_TRUE(view().area.Contains(zoomed));
  TapSwatch(0);
  Tap(zoomed);
  Frames(12);
  EXPECT_TRUE(shape().imageParts[0]->isFilled);
  EXPECT_TRUE(shape().imageParts[0]->isMatched);
  EXPECT_FALSE(shape().imageParts[1]->isFilled);
}

TEST_F(PictureViewTest, ZoomedInADragPansWithoutPaintingAndASmallWobbleIsStillATap) {
  Wheel(Between(0, 1), 2);
  TapSwatch(1);
  ScreenPoint from = PartOnScreen(1);
  Vec3 before = eye();
  Drag(from, {from.x + 60, from.y + 10});
  Frames(12);
  EXPECT_FALSE(shape().imageParts[1]->isFilled) << "a drag painted";
  EXPECT_TRUE(trace.OfKind("paint").empty());
  // The picture followed the pointer: the camera moved the other way, by the same distance.
  float perPixel = 2 * camera().halfHeight / float(engine.device().screenHeight);
  EXPECT_NEAR(eye().x, before.x - 60 * perPixel, 1e-3);
  EXPECT_NEAR(eye().y, before.y + 10 * perPixel, 1e-3);

  ScreenPoint at = PartOnScreen(1);
  Drag(at, {at.x + 3, at.y - 2}, 1);  // within the slop: a tap where it went down
  Frames(12);
  EXPECT_TRUE(shape().imageParts[1]->isFilled);
  EXPECT_EQ(trace.OfKind("paint").size(), 1u);
}

TEST_F(PictureViewTest, AtTheFittedViewADragNeitherPansNorWaitsToPaint) {
  TapSwatch(0);
  ScreenPoint from = PartOnScreen(0);
  engine.pointer().QueuePress(from);
  Frames(1);
  engine.pointer().QueueMove({from.x + 200, from.y});
  Frames(12);
  EXPECT_TRUE(shape().imageParts[0]->isFilled);  // painted on the press, as without a view
  engine.pointer().QueueRelease({from.x + 200, from.y});
  Frames(1);
  EXPECT_EQ(eye(), fittedEye);
}

// Whatever the player does, the view stays on the picture where the picture is the larger and
// keeps it whole where it is the smaller, and never shows more than the fitted view did.
TEST_F(PictureViewTest, PanAndZoomStayWithinThePicture) {
  const WorldRect fitted = Shown();
  const WorldRect picture = Picture();
  const ScreenRect area = view().area;
  ScreenPoint centre = area.Centre();
  struct Step {
    float wheel;
    float dx, dy;  // a drag from the area's centre, in pixels
  };
  const Step steps[] = {{3, 0, 0},     {0, 5000, 0},  {0, -9000, 0}, {0, 0, 4000},
                        {2, 0, -6000}, {0, 800, 800}, {-1, 3000, 0}, {6, -3000, -3000},
                        {0, 250, 0},   {-2, 0, 0},    {-9, 4000, 0}};
  const float epsilon = 1e-3f;
  for (const Step& step : steps) {
    if (step.wheel != 0) Wheel(centre, step.wheel);
    if (step.dx != 0 || step.dy != 0) Drag(centre, {centre.x + step.dx, centre.y + step.dy});
    WorldRect shown = Shown();
    SCOPED_TRACE(::testing::Message() << "after wheel " << step.wheel << " drag " << step.dx << ","
                                      << step.dy << ": zoom " << view().zoom());
    EXPECT_GE(view().zoom(), 1);
    EXPECT_LE(view().zoom(), PictureView::kMostZoom);
    EXPECT_GE(shown.left, fitted.left - epsilon);
    EXPECT_LE(shown.right, fitted.right + epsilon);
    EXPECT_GE(shown.bottom, fitted.bottom - epsilon);
    EXPECT_LE(shown.top, fitted.top + epsilon);
    // On each axis: a view smaller than the picture stays on it, a larger one keeps it whole.
    auto within = [&](float low, float high, float outerLow, float outerHigh) {
      EXPECT_GE(low, outerLow - epsilon);
      EXPECT_LE(high, outerHigh + epsilon);
    };
    if (shown.right - shown.left < picture.right - picture.left)
      within(shown.left, shown.right, picture.left, picture.right);
    else
      within(picture.left, picture.right, shown.left, shown.right);
    if (shown.top - shown.bottom < picture.top - picture.bottom)
      within(shown.bottom, shown.top, picture.bottom, picture.top);
    else
      within(picture.bottom, picture.top, shown.bottom, shown.top);
  }
  EXPECT_FLOAT_EQ(view().zoom(), 1);
  EXPECT_EQ(eye(), fittedEye);
  EXPECT_TRUE(trace.OfKind("paint").empty());
}

TEST_F(PictureViewTest, TheLastPaintShowsTheWholePictureAgain) {
  Wheel(PartOnScreen(0), 5);
  TapSwatch(0);
  Tap(PartOnScreen(0));
  Frames(12);
  TapSwatch(1);
  Drag(PartOnScreen(0), {PartOnScreen(0).x - 800, PartOnScreen(0).y});  // bring part 1 in
  ASSERT_TRUE(view().area.Contains(PartOnScreen(1)));
  Tap(PartOnScreen(1));
  Frames(12);
  ASSERT_TRUE(GameManager::Instance()->isShapeFilled);
  EXPECT_FLOAT_EQ(view().zoom(), 1);
  EXPECT_EQ(eye(), fittedEye);
  EXPECT_EQ(camera().halfHeight, fittedHalfHeight);
  Frames(90);
  EXPECT_EQ(Stars(), 3);
}

}  // namespace
}  // namespace mt::testing
