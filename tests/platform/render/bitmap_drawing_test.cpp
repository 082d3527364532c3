// An image with a bitmap is drawn as that picture, scaled into its rectangle (offscreen, as in
// screenshots), tinted by its colour, and clipped by a scroll view like any other image.
#include <gtest/gtest.h>

#include <memory>

#include "platform/engine/engine.h"
#include "platform/render/bitmap.h"
#include "platform/render/frame_renderer.h"
#include "platform/render/offscreen/offscreen_backend.h"
#include "platform/ui/image.h"
#include "platform/ui/ui_rect.h"

namespace mt {
namespace {

// Two by two: red, green on top; blue, white below; all opaque.
std::shared_ptr<const Bitmap> Quarters() {
  auto bitmap = std::make_shared<Bitmap>();
  bitmap->width = 2;
  bitmap->height = 2;
  bitmap->rgba = {255, 0, 0, 255, 0, 255, 0, 255, 0, 0, 255, 255, 255, 255, 255, 255};
  bitmap->serial = 0xfeed;
  return bitmap;
}

class BitmapDrawing : public ::testing::Test {
 protected:
  BitmapDrawing() {
    EngineSettings settings;
    settings.device.screenWidth = 200;
    settings.device.screenHeight = 200;
    settings.backends.render = screen;
    engine = std::make_unique<Engine>(std::move(settings));
  }
  Image& Picture(Vec2 size) {
    SceneObject& object = engine->CreateObject("Picture");
    UiRect& rect = object.Add<UiRect>();
    rect.anchor = {0.5f, 0.5f};
    rect.size = size;
    Image& image = object.Add<Image>();
    image.bitmap = Quarters();
    return image;
  }
  static int Sum(OffscreenBackend::Rgb c) { return c.r + c.g + c.b; }

  std::shared_ptr<OffscreenBackend> screen =
      std::make_shared<OffscreenBackend>(OffscreenSettings{.width = 200, .height = 200});
  std::unique_ptr<Engine> engine;
};

TEST_F(BitmapDrawing, FillsItsRectangleWithThePictureTheRightWayUp) {
  ASSERT_TRUE(screen->ready());
  Picture({100, 100});
  engine->Frame();
  // The rectangle spans 50..150; each source pixel covers a 50-pixel quarter.
  struct Probe {
    int x, y, r, g, b;
  } probes[] = {
      {60, 60, 255, 0, 0}, {140, 60, 0, 255, 0}, {60, 140, 0, 0, 255}, {140, 140, 255, 255, 255}};
  for (const Probe& p : probes) {
    OffscreenBackend::Rgb c = screen->PixelAt(p.x, p.y);
    EXPECT_EQ(c.r, p.r) << p.x << "," << p.y;
    EXPECT_EQ(c.g, p.g) << p.x << "," << p.y;
    EXPECT_EQ(c.b, p.b) << p.x << "," << p.y;
  }
  OffscreenBackend::Rgb outside = screen->PixelAt(20, 20);
  OffscreenBackend::Rgb inside = screen->PixelAt(60, 60);
  EXPECT_FALSE(outside.r == inside.r && outside.g == inside.g && outside.b == inside.b);
}

TEST_F(BitmapDrawing, IsTintedByTheImagesColourAndGoesWhenTheObjectIsHidden) {
  ASSERT_TRUE(screen->ready());
  Image& image = Picture({100, 100});
  image.color = {0, 1, 1, 1};  // no red
  engine->Frame();
  EXPECT_EQ(screen->PixelAt(140, 140).r, 0);
  EXPECT_EQ(screen->PixelAt(140, 140).g, 255);
  engine->Frame();
  OffscreenBackend::Rgb before = screen->PixelAt(20, 20);
  image.object().SetActive(false);
  engine->Frame();
  EXPECT_EQ(Sum(screen->PixelAt(140, 140)), Sum(before)) << "the backdrop shows again";
}

// An opaque box over the whole screen hides what lies under it: that is neither drawn nor
// rasterised (a scene's entrance veil in its first frame); what lies over it still is.
TEST(CoveredFrame, WhatAnOpaqueBoxOverTheScreenCoversIsNotDrawn) {
  OffscreenBackend backend({.width = 200, .height = 100});
  FrameModel frame;
  frame.screenWidth = 200;
  frame.screenHeight = 100;
  auto circle = std::make_shared<SpriteShape>();
  circle->rings.push_back({{-0.5f, -0.5f}, {0.5f, -0.5f}, {0.5f, 0.5f}, {-0.5f, 0.3f}});
  FrameModel::UiItem under = FrameModel::UiItem::Box(10, 10, 50, 50, {1, 0, 0, 1});
  under.shape = circle.get();
  frame.ui.push_back(under);
  frame.ui.push_back(FrameModel::UiItem::Box(0, 0, 200, 100, {0, 0, 1, 1}));  // the veil
  frame.ui.push_back(FrameModel::UiItem::Box(150, 40, 20, 20, {0, 1, 0, 1}));
  backend.DrawFrame(frame);
  EXPECT_EQ(backend.cachedShapes(), 0u) << "the covered shape was rasterised";
  OffscreenBackend::Rgb veiled = backend.PixelAt(30, 30), over = backend.PixelAt(160, 50);
  EXPECT_EQ(veiled.b, 255);
  EXPECT_EQ(veiled.r, 0);
  EXPECT_EQ(over.g, 255);
  // Once the veil lets anything through, everything is drawn.
  frame.ui[1].color.a = 0.5f;
  backend.DrawFrame(frame);
  EXPECT_EQ(backend.cachedShapes(), 1u);
  EXPECT_GT(backend.PixelAt(30, 30).r, 100);
}

// One shape drawn in more colours in one frame than a shape keeps for a changing tint (a
// palette's round swatches): every colour stays rasterised, so the next frame creates nothing.
TEST(ShapeColours, AShapeDrawnInManyColoursInOneFrameKeepsThemAll) {
  OffscreenBackend backend({.width = 400, .height = 100});
  FrameModel frame;
  frame.screenWidth = 400;
  frame.screenHeight = 100;
  auto swatch = std::make_shared<SpriteShape>();
  swatch->rings.push_back({{-0.5f, -0.5f}, {0.5f, -0.5f}, {0.5f, 0.5f}, {-0.5f, 0.3f}});
  constexpr int kSwatches = 9;
  for (int i = 0; i < kSwatches; ++i) {
    FrameModel::UiItem item =
        FrameModel::UiItem::Box(float(10 + 40 * i), 30, 36, 36, {float(i) / kSwatches, 0, 1, 1});
    item.shape = swatch.get();
    frame.ui.push_back(item);
  }
  backend.DrawFrame(frame);
  uint64_t created = backend.texturesCreated();
  EXPECT_EQ(created, uint64_t(kSwatches));
  for (int steady = 0; steady < 3; ++steady) backend.DrawFrame(frame);
  EXPECT_EQ(backend.texturesCreated(), created) << "a steady frame rasterised a swatch again";
  EXPECT_EQ(backend.cachedShapes(), size_t(kSwatches));
  EXPECT_GT(backend.PixelAt(10 + 40 * 8 + 18, 50).r, 200) << "the last swatch in its own colour";
}

// A shape not drawn for 180 frames (about 3 s) has its texture released in the next one,
// whatever else stays in use and whenever it was last drawn.
TEST(ShapeColours, AnUnusedShapeIsReleasedAfterItsFramesWhateverElseIsDrawn) {
  OffscreenBackend backend({.width = 300, .height = 100});
  auto shape = std::make_shared<SpriteShape>();
  shape->rings.push_back({{-0.5f, -0.5f}, {0.5f, -0.5f}, {0.5f, 0.5f}, {-0.5f, 0.3f}});
  SpriteShape kept = *shape, early = *shape, late = *shape;
  auto frameOf = [](std::initializer_list<const SpriteShape*> shapes) {
    FrameModel frame;
    frame.screenWidth = 300;
    frame.screenHeight = 100;
    float left = 10;
    for (const SpriteShape* drawn : shapes) {
      FrameModel::UiItem item = FrameModel::UiItem::Box(left, 30, 36, 36, {1, 0, 0, 1});
      item.shape = drawn;
      frame.ui.push_back(item);
      left += 40;
    }
    return frame;
  };
  // Frame 1 draws all but `late`, frame 150 `late` too; `kept` is in every frame.
  struct Check {
    int frame;
    size_t cached;
  };
  const Check checks[] = {{1, 2}, {150, 3}, {181, 3}, {182, 2}, {330, 2}, {331, 1}, {400, 1}};
  size_t next = 0;
  for (int frame = 1; frame <= 400; ++frame) {
    if (frame == 1)
      backend.DrawFrame(frameOf({&kept, &early}));
    else if (frame == 150)
      backend.DrawFrame(frameOf({&kept, &late}));
    else
      backend.DrawFrame(frameOf({&kept}));
    if (next < std::size(checks) && checks[next].frame == frame) {
      EXPECT_EQ(backend.cachedShapes(), checks[next].cached) << "after frame " << frame;
      ++next;
    }
  }
}

}  // namespace
}  // namespace mt
