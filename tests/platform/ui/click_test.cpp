// Pointer clicks on the user interface: the topmost receiver, blocking images, bubbling to an
// ancestor, presses that end elsewhere, and buttons; rectangles follow their parents' scale.
#include <gtest/gtest.h>

#include "platform/engine/engine.h"
#include "platform/ui/ui.h"
#include "platform/ui/ui_layer.h"

namespace mt {
namespace {

class Counter : public Component, public ClickReceiver {
 public:
  void OnPointerClick(const PointerClick&) override { ++clicks; }
  int clicks = 0;
};

class ClickTest : public ::testing::Test {
 protected:
  SceneObject& Box(const char* name, Vec2 offset, Vec2 size, SceneObject* parent = nullptr) {
    SceneObject& object = engine.CreateObject(name, parent);
    UiRect& rect = object.Add<UiRect>();
    rect.offset = offset;
    rect.size = size;
    return object;
  }
  void Tap(ScreenPoint down, ScreenPoint up) {
    engine.pointer().QueuePress(down);
    engine.pointer().QueueRelease(up);
    engine.Frame();
    engine.Frame();
  }
  void Tap(ScreenPoint at) { Tap(at, at); }
  Engine engine;  // a 1080x1920 screen: root rectangles are centred at (540, 960)
};

TEST_F(ClickTest, TheTopmostReceiverUnderThePointerGetsTheClick) {
  Counter& back = Box("back", {}, {400, 400}).Add<Counter>();
  Counter& front = Box("front", {100, 0}, {200, 200}).Add<Counter>();
  Tap({640, 960});  // both hold the point; front was made later
  EXPECT_EQ(front.clicks, 1);
  EXPECT_EQ(back.clicks, 0);
  Tap({380, 960});  // only back
  EXPECT_EQ(back.clicks, 1);
  front.object().SetActive(false);
  Tap({640, 960});
  EXPECT_EQ(back.clicks, 2);
}

// A root on a higher layer is above roots made after it, for the pointer and for drawing.
TEST_F(ClickTest, ARootOnAHigherLayerIsAboveRootsMadeAfterIt) {
  SceneObject& window = Box("window", {}, {400, 400});
  window.Add<UiLayer>().order = 10;
  Counter& onTop = window.Add<Counter>();
  Counter& later = Box("later", {}, {400, 400}).Add<Counter>();
  Tap({540, 960});
  EXPECT_EQ(onTop.clicks, 1);
  EXPECT_EQ(later.clicks, 0);
  std::vector<SceneObject*> order = RootsInLayerOrder(engine);
  ASSERT_EQ(order.size(), 2u);
  EXPECT_EQ(order.back(), &window);
}

TEST_F(ClickTest, AnImageBlocksWhatIsUnderItAndAClickBubblesToItsReceiverParent) {
  Counter& under = Box("under", {}, {400, 400}).Add<Counter>();
  SceneObject& card = Box("card", {}, {300, 300});
  Counter& cardClicks = card.Add<Counter>();
  Box("picture", {}, {100, 100}, &card).Add<Image>();
  Tap({540, 960});  // on the picture: the card takes it
  EXPECT_EQ(cardClicks.clicks, 1);
  cardClicks.SetEnabled(false);
  Tap({540, 960});  // the picture still stops it
  EXPECT_EQ(under.clicks, 0);
  card.Find("picture")->Get<Image>()->catchesPointer = false;
  Tap({540, 960});
  EXPECT_EQ(under.clicks, 1);
}

TEST_F(ClickTest, APressThatEndsOnAnotherObjectIsNoClick) {
  Counter& left = Box("left", {-200, 0}, {100, 100}).Add<Counter>();
  Counter& right = Box("right", {200, 0}, {100, 100}).Add<Counter>();
  Tap({340, 960}, {740, 960});
  EXPECT_EQ(left.clicks, 0);
  EXPECT_EQ(right.clicks, 0);
}

TEST_F(ClickTest, ButtonsTakePointerClicksWhileInteractable) {
  SceneObject& object = Box("button", {}, {200, 100});
  Button& button = object.Add<Button>();
  int clicks = 0;
  button.onClick.AddListener([&] { ++clicks; });
  Tap({540, 960});
  EXPECT_EQ(clicks, 1);
  button.interactable = false;
  Tap({540, 960});
  EXPECT_EQ(clicks, 1);
}

TEST_F(ClickTest, ScaleGrowsARectangleAndItsChildrenOffsets) {
  SceneObject& parent = Box("parent", {}, {100, 100});
  SceneObject& child = Box("child", {100, 0}, {20, 20}, &parent);
  parent.Get<UiRect>()->scale = {2, 2, 2};
  ScreenRect bounds = child.Get<UiRect>()->ScreenBounds();
  EXPECT_FLOAT_EQ(bounds.Centre().x, 740);
  EXPECT_FLOAT_EQ(bounds.width, 40);
  UiRect& bottom = *Box("bottom", {0, -100}, {50, 50}).Get<UiRect>();
  bottom.anchor = {0.5f, 1};
  EXPECT_FLOAT_EQ(bottom.ScreenBounds().Centre().y, 1820);
}

TEST(SliderTest, KeepsItsValueWithinItsRange) {
  Engine engine;
  Slider& slider = engine.CreateObject("slider").Add<Slider>();
  slider.SetMaxValue(3);
  slider.SetValue(5);
  EXPECT_FLOAT_EQ(slider.value(), 3);
  slider.SetValue(1.25f);
  EXPECT_FLOAT_EQ(slider.value(), 1.25f);  // no snapping unless asked
  slider.SetMaxValue(1);
  EXPECT_FLOAT_EQ(slider.value(), 1);
}

}  // namespace
}  // namespace mt
