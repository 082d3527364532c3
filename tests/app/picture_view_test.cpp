// Zoom and pan of the picture in the real gameplay scene, driven through the pointer: the wheel
// zooms about the pointer within its limits, a tap paints the part drawn under it at any zoom,
// a drag pans without painting and never leaves the picture, and the finished picture is shown
// whole again.
#include <gtest/gtest.h>

#include <cmath>

#include "game/part_numbers.h"
#include "game/picture_loader.h"
#include "game/picture_view.h"
#include "tests/app/gameplay_fixture.h"

namespace mt::testing {
namespace {

class PictureViewTest : public GamePlayFixture {
 protected:
  void SetUp() override {
    GamePlayFixture::SetUp();
    Start(0);
    fittedEye = eye();
    fittedHalfHeight = camera().halfHeight;
    fittedShown = Shown();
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
  // Two fingers go down at a and b, move to their ends in `steps` frames and lift.
  void Pinch(ScreenPoint a, ScreenPoint b, ScreenPoint toA, ScreenPoint toB, int steps = 5) {
    Pointer& pointer = engine.pointer();
    pointer.QueueTouchDown(0, a);
    pointer.QueueTouchDown(1, b);
    Frames(1);
    for (int i = 1; i <= steps; ++i) {
      float t = float(i) / float(steps);
      pointer.QueueTouchMove(0, {a.x + (toA.x - a.x) * t, a.y + (toA.y - a.y) * t});
      pointer.QueueTouchMove(1, {b.x + (toB.x - b.x) * t, b.y + (toB.y - b.y) * t});
      Frames(1);
    }
    pointer.QueueTouchUp(1, toB);
    pointer.QueueTouchUp(0, toA);
    Frames(2);
  }
  // One finger down and up at a point.
  void FingerTap(ScreenPoint at) {
    engine.pointer().QueueTouchDown(0, at);
    Frames(1);
    engine.pointer().QueueTouchUp(0, at);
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
  // One part's world bounds, and all of them.
  WorldRect PartBounds(int i) {
    WorldRect bounds{1e9f, -1e9f, 1e9f, -1e9f};
    const ImagePart& part = *shape().imageParts.at(size_t(i));
    WorldMap map = WorldMapOf(part.object());
    for (const Ring& ring : part.object().Get<Sprite>()->shape->rings)
      for (Vec2 p : ring) {
        Vec2 w = map.Apply(p);
        bounds = {std::min(bounds.left, w.x), std::max(bounds.right, w.x),
                  std::min(bounds.bottom, w.y), std::max(bounds.top, w.y)};
      }
    return bounds;
  }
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

  // The view is within the fitted view and on the picture (see PanAndZoomStayWithinThePicture).
  void ExpectWithinLimits();

  Vec3 fittedEye;
  float fittedHalfHeight = 0;
  WorldRect fittedShown{};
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

  // The parts' boundaries (and the outline, a ScreenLine too) keep their width on the screen:
  // in world units they are drawn 1/zoom as wide.
  const Sprite& boundary = *shape().imageParts[0]->object().Find("Boundary")->Get<Sprite>();
  float boundaryWidth = boundary.object().Get<ScreenLine>()->width;
  ASSERT_GT(boundaryWidth, 0);
  EXPECT_FLOAT_EQ(boundary.shape->lineWidth, boundaryWidth / view().zoom());

  Wheel(at, 40);
  EXPECT_FLOAT_EQ(view().zoom(), PictureView::kMostZoom);
  EXPECT_FLOAT_EQ(boundary.shape->lineWidth, boundaryWidth / PictureView::kMostZoom);
  Wheel(at, -80);
  EXPECT_FLOAT_EQ(boundary.shape->lineWidth, boundaryWidth);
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
  Frames(1);  // the picture shows above the panel
  float shown = view().zoom();
  Vec3 shownEye = eye();
  EXPECT_LT(shown, 1);
  Wheel(PartOnScreen(0), 3);
  EXPECT_FLOAT_EQ(view().zoom(), shown);
  EXPECT_EQ(eye(), shownEye);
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

// A finger waits for its release to paint, so a second finger that joins it makes a pinch and
// paints nothing; a finger that slides off its point paints nothing either.
TEST_F(PictureViewTest, AFingerPaintsOnItsReleaseUnlessASecondFingerJoinsIt) {
  TapSwatch(0);
  ScreenPoint left = PartOnScreen(0);
  engine.pointer().QueueTouchDown(0, left);
  Frames(12);
  EXPECT_TRUE(trace.OfKind("paint").empty()) << "painted before the finger lifted";
  engine.pointer().QueueTouchUp(0, left);
  Frames(12);
  EXPECT_TRUE(shape().imageParts[0]->isFilled);

  TapSwatch(1);
  ScreenPoint right = PartOnScreen(1);
  engine.pointer().QueueTouchDown(0, right);
  Frames(1);
  engine.pointer().QueueTouchDown(1, {right.x + 150, right.y});
  Frames(1);
  engine.pointer().QueueTouchUp(1, {right.x + 150, right.y});
  engine.pointer().QueueTouchUp(0, right);
  Frames(12);
  EXPECT_FALSE(shape().imageParts[1]->isFilled) << "a pinch painted";

  engine.pointer().QueueTouchDown(0, right);
  Frames(1);
  engine.pointer().QueueTouchMove(0, {right.x + 100, right.y});
  Frames(1);
  engine.pointer().QueueTouchUp(0, {right.x + 100, right.y});
  Frames(12);
  EXPECT_FALSE(shape().imageParts[1]->isFilled) << "a slide painted";
  EXPECT_EQ(trace.OfKind("paint").size(), 1u);
}

// Whatever the player does, the view stays on the picture where the picture is the larger and
// keeps it whole where it is the smaller, and never shows more than the fitted view did.
TEST_F(PictureViewTest, PanAndZoomStayWithinThePicture) {
  const ScreenRect area = view().area;
  ScreenPoint centre = area.Centre();
  struct Step {
    float wheel;
    float dx, dy;  // a drag from the area's centre, in pixels
  };
  const Step steps[] = {{3, 0, 0},     {0, 5000, 0},  {0, -9000, 0}, {0, 0, 4000},
                        {2, 0, -6000}, {0, 800, 800}, {-1, 3000, 0}, {6, -3000, -3000},
                        {0, 250, 0},   {-2, 0, 0},    {-9, 4000, 0}};
  for (const Step& step : steps) {
    if (step.wheel != 0) Wheel(centre, step.wheel);
    if (step.dx != 0 || step.dy != 0) Drag(centre, {centre.x + step.dx, centre.y + step.dy});
    SCOPED_TRACE(::testing::Message() << "after wheel " << step.wheel << " drag " << step.dx << ","
                                      << step.dy << ": zoom " << view().zoom());
    ExpectWithinLimits();
  }
  EXPECT_FLOAT_EQ(view().zoom(), 1);
  EXPECT_EQ(eye(), fittedEye);
  EXPECT_TRUE(trace.OfKind("paint").empty());
}

void PictureViewTest::ExpectWithinLimits() {
  const float epsilon = 1e-3f;
  const WorldRect& fitted = fittedShown;
  const WorldRect picture = Picture();
  {
    WorldRect shown = Shown();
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
}

// Two fingers: what the zoom and the camera do, and a finger's tap afterwards paints the part
// drawn under it. Points are offsets in pixels from the centre of the picture's area.
struct PinchCase {
  const char* name;
  float wheelFirst;  // notches turned at the centre before the pinch
  Vec2 a, b, toA, toB;
  float zoom;         // after the pinch (relative to the zoom before it)
  bool keepsPoint;    // the picture point under the midpoint at the start is under it at the end
  Vec2 cameraMovePx;  // how far the camera moved, in pixels (checked when not zero)
};

class PictureViewPinch : public PictureViewTest, public ::testing::WithParamInterface<PinchCase> {};

TEST_P(PictureViewPinch, FollowsTheFingersWithinTheLimitsAndTapsStillHitTheirPart) {
  const PinchCase& pinch = GetParam();
  const ScreenPoint c = view().area.Centre();
  auto at = [&c](Vec2 offset) { return ScreenPoint{c.x + offset.x, c.y + offset.y}; };
  if (pinch.wheelFirst != 0) Wheel(c, pinch.wheelFirst);
  float zoomBefore = view().zoom();
  Vec3 eyeBefore = eye();
  ScreenPoint from = at({(pinch.a.x + pinch.b.x) / 2, (pinch.a.y + pinch.b.y) / 2});
  ScreenPoint to = at({(pinch.toA.x + pinch.toB.x) / 2, (pinch.toA.y + pinch.toB.y) / 2});
  Vec3 under = camera().ScreenToWorld(from, 0);
  TapSwatch(0);
  Pinch(at(pinch.a), at(pinch.b), at(pinch.toA), at(pinch.toB));

  EXPECT_NEAR(view().zoom(), std::clamp(zoomBefore * pinch.zoom, 1.0f, PictureView::kMostZoom),
              1e-3);
  EXPECT_FLOAT_EQ(NumberZoom(0), view().zoom()) << "the numbers did not follow the zoom";
  if (pinch.keepsPoint) {
    Vec3 now = camera().ScreenToWorld(to, 0);
    EXPECT_NEAR(now.x, under.x, 1e-3) << "the point under the fingers slid";
    EXPECT_NEAR(now.y, under.y, 1e-3);
  }
  if (pinch.cameraMovePx != Vec2{}) {
    float perPixel = 2 * camera().halfHeight / float(engine.device().screenHeight);
    EXPECT_NEAR(eye().x, eyeBefore.x - pinch.cameraMovePx.x * perPixel, 1e-3);
    EXPECT_NEAR(eye().y, eyeBefore.y + pinch.cameraMovePx.y * perPixel, 1e-3);
  }
  ExpectWithinLimits();
  Frames(12);
  EXPECT_TRUE(trace.OfKind("paint").empty()) << "the fingers painted";

  // A screen point of the area whose picture point is well inside a part, found on a grid.
  int target = -1;
  ScreenPoint point;
  const ScreenRect& area = view().area;
  for (float y = area.top + 20; target < 0 && y < area.top + area.height; y += 20)
    for (float x = area.left + 20; target < 0 && x < area.left + area.width; x += 20)
      for (int i = 0; i < 2 && target < 0; ++i) {
        Vec3 world = camera().ScreenToWorld({x, y}, 0);
        WorldRect part = PartBounds(i);
        float inset = (part.right - part.left) / 10;
        if (world.x > part.left + inset && world.x < part.right - inset &&
            world.y > part.bottom + inset && world.y < part.top - inset) {
          target = i;
          point = {x, y};
        }
      }
  ASSERT_GE(target, 0) << "no part in view";
  FingerTap(point);
  Frames(12);
  EXPECT_TRUE(shape().imageParts[size_t(target)]->isFilled);
  EXPECT_FALSE(shape().imageParts[size_t(1 - target)]->isFilled);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, PictureViewPinch,
    ::testing::Values(PinchCase{"SpreadingDoublesTheZoomAboutTheMidpoint",
                                0,
                                {-100, 0},
                                {100, 0},
                                {-200, 0},
                                {200, 0},
                                2,
                                true,
                                {}},
                      PinchCase{"SpreadingOffCentreKeepsThePointUnderTheFingers",
                                0,
                                {-250, -20},
                                {-150, 20},
                                {-350, -60},
                                {-50, 60},
                                3,
                                true,
                                {}},
                      PinchCase{"SpreadingAndMovingCarriesThePointWithTheFingers",
                                1,
                                {-60, 0},
                                {60, 0},
                                {-20, 0},
                                {220, 0},
                                2,
                                true,
                                {}},
                      PinchCase{"MovingTogetherDragsAtTheZoomReached",
                                3,
                                {-80, 0},
                                {80, 0},
                                {-20, 30},
                                {140, 30},
                                1,
                                false,
                                {60, 30}},
                      PinchCase{"SpreadingPastTheLimitStopsAtTheMostZoom",
                                0,
                                {-20, 0},
                                {20, 0},
                                {-400, 0},
                                {400, 0},
                                20,
                                false,
                                {}},
                      PinchCase{"ClosingAtTheFittedViewStaysFitted",
                                0,
                                {-300, 0},
                                {300, 0},
                                {-50, 0},
                                {50, 0},
                                1,
                                false,
                                {}},
                      PinchCase{"ClosingBackOutReturnsToTheFittedView",
                                4,
                                {-400, 0},
                                {400, 0},
                                {-40, 0},
                                {40, 0},
                                0.25f,
                                false,
                                {}},
                      PinchCase{"DraggingFarAwayStaysOnThePicture",
                                4,
                                {-50, 0},
                                {50, 0},
                                {2950, 2000},
                                {3050, 2000},
                                1,
                                false,
                                {}}),
    [](const ::testing::TestParamInfo<PinchCase>& param) { return std::string(param.param.name); });

// Zoomed in, the last paint shows the whole picture, smaller than fitted, where the completion
// panel leaves it in view.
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
  EXPECT_LT(view().zoom(), 1);
  EXPECT_GT(camera().halfHeight, fittedHalfHeight);
  Frames(90);
  EXPECT_EQ(Stars(), 3);
  view().Fit();
  EXPECT_EQ(eye(), fittedEye);
  EXPECT_EQ(camera().halfHeight, fittedHalfHeight);
}

}  // namespace
}  // namespace mt::testing
