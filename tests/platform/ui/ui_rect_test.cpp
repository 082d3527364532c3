// A stretched rectangle spans its parent between its anchors, follows the parent's size and
// carries its children with it.
#include "platform/ui/ui_rect.h"

#include <gtest/gtest.h>

#include "platform/engine/engine.h"

namespace mt {
namespace {

void ExpectRect(const ScreenRect& actual, const ScreenRect& expected) {
  EXPECT_FLOAT_EQ(actual.left, expected.left);
  EXPECT_FLOAT_EQ(actual.top, expected.top);
  EXPECT_FLOAT_EQ(actual.width, expected.width);
  EXPECT_FLOAT_EQ(actual.height, expected.height);
}

TEST(StretchedRect, SpansTheParentBetweenItsAnchorsAndCarriesItsChildren) {
  Engine engine;  // 1080x1920
  SceneObject& panel = engine.CreateObject("Panel");
  UiRect& rect = panel.Add<UiRect>();
  rect.stretch = true;
  rect.size = {5, 5};  // not used while stretched
  rect.anchorMin = {0, 0.05f};
  rect.anchorMax = {1, 0.95f};
  ExpectRect(rect.ScreenBounds(), {0, 96, 1080, 1728});

  // A child in the panel's top-right corner moves with the panel's edges.
  SceneObject& corner = engine.CreateObject("Corner", &panel);
  UiRect& child = corner.Add<UiRect>();
  child.anchor = {1, 0};
  child.size = {100, 50};
  ExpectRect(child.ScreenBounds(), {1030, 71, 100, 50});

  // Offset moves it; scale scales it about its centre.
  rect.offset = {10, -20};
  rect.scale = {0.5f, 0.5f, 1};
  ExpectRect(rect.ScreenBounds(), {280, 508, 540, 864});
}

TEST(StretchedRect, FullAnchorsMatchAScreenSizedCentredRect) {
  Engine engine;
  SceneObject& root = engine.CreateObject("Root");
  UiRect& stretched = root.Add<UiRect>();
  stretched.stretch = true;
  SceneObject& other = engine.CreateObject("Other");
  UiRect& sized = other.Add<UiRect>();
  sized.size = {1080, 1920};
  ExpectRect(stretched.ScreenBounds(), sized.ScreenBounds());
}

}  // namespace
}  // namespace mt
