// What the frame renderer hands a backend: the view, the sprites in drawing order with their
// world maps and colours, and the interface's images and texts with their screen rectangles.
#include <gtest/gtest.h>

#include "platform/engine/engine.h"
#include "platform/render/render.h"
#include "platform/ui/scroll_view.h"
#include "platform/ui/ui.h"

namespace mt {
namespace {

class Keeper : public RenderBackend {
 public:
  void DrawFrame(const FrameModel& frame) override {
    ++frames;
    sprites = frame.sprites.size();
  }
  int frames = 0;
  size_t sprites = 0;
};

TEST(FrameRenderer, GathersTheViewSpritesAndInterfaceInDrawingOrder) {
  Engine engine;
  SceneObject& camera = engine.CreateObject("Camera");
  camera.Add<Placement>().SetPosition({0, 0, -10});
  camera.Add<Camera>();
  auto square = std::make_shared<SpriteShape>(SpriteShape{{{{0, 0}, {1, 0}, {1, 1}}}, 0});
  SceneObject& top = engine.CreateObject("top");
  top.Add<Placement>().SetPosition({2, 3, 0});
  Sprite& topSprite = top.Add<Sprite>();
  topSprite.shape = square;
  topSprite.order = 5;
  topSprite.color = {0, 0, 1, 1};
  SceneObject& bottom = engine.CreateObject("bottom");
  Sprite& bottomSprite = bottom.Add<Sprite>();
  bottomSprite.shape = square;
  bottomSprite.color = {1, 0, 0, 1};
  engine.CreateObject("hidden").Add<Sprite>().shape = square;
  engine.FindByName("hidden")->SetActive(false);

  SceneObject& label = engine.CreateObject("label");
  label.Add<UiRect>().size = {200, 50};
  label.Add<Text>().text = "66%";

  FrameModel frame = GatherFrame(engine);
  ASSERT_TRUE(frame.view);
  EXPECT_FLOAT_EQ(frame.view->eye.z, -10);
  ASSERT_EQ(frame.sprites.size(), 2u);
  EXPECT_EQ(frame.sprites[0].color, bottomSprite.color);  // lower order first
  EXPECT_EQ(frame.sprites[1].map.offset, (Vec3{2, 3, 0}));
  ASSERT_EQ(frame.ui.size(), 1u);
  EXPECT_EQ(frame.ui[0].text, "66%");
  EXPECT_FLOAT_EQ(frame.ui[0].left, 440);
}

// A scroll view's items that lie wholly outside it are left out with what they hold; those
// partly inside and everything that is not an item of a scroll view's content stay.
TEST(FrameRenderer, LeavesOutTheScrolledItemsOutsideTheView) {
  Engine engine;
  auto box = [&engine](const char* name, SceneObject* parent, Vec2 offset,
                       Vec2 size) -> SceneObject& {
    SceneObject& object = engine.CreateObject(name, parent);
    UiRect& rect = object.Add<UiRect>();
    rect.anchor = {0.5f, 0.5f};
    rect.offset = offset;
    rect.size = size;
    return object;
  };
  SceneObject& view = box("View", nullptr, {0, 0}, {400, 400});  // y 760 to 1160
  SceneObject& content = box("Content", &view, {0, 0}, {400, 400});
  view.Add<ScrollView>().content = content.handle();
  auto item = [&](const char* name, float y) {
    SceneObject& card = box(name, &content, {0, y}, {100, 100});
    card.Add<Image>();
    box("Label", &card, {0, 0}, {100, 20}).Add<Text>().text = name;
  };
  item("Inside", 0);
  item("Edge", 230);     // 40 of its 100 pixels inside
  item("Below", 600);    // wholly below the view
  item("Above", -1000);  // wholly above
  // Outside the screen but not in a scroll view: still handed over.
  box("Elsewhere", nullptr, {0, 2000}, {100, 100}).Add<Text>().text = "Elsewhere";
  // No frame runs: the scroll view keeps the items where they were put.

  std::vector<std::string> texts;
  for (const FrameModel::UiItem& ui : GatherFrame(engine).ui)
    if (!ui.text.empty()) texts.push_back(ui.text);
  EXPECT_EQ(texts, (std::vector<std::string>{"Inside", "Edge", "Elsewhere"}));
}

// The definition's render backend draws every frame from the engine's creation until its
// shutdown, and is let go of then.
TEST(FrameRenderer, TheDefinitionsBackendDrawsEveryFrameUntilShutdown) {
  auto keeper = std::make_shared<Keeper>();
  EngineSettings settings;
  settings.backends.render = keeper;
  Engine engine(std::move(settings));
  auto square = std::make_shared<SpriteShape>(SpriteShape{{{{0, 0}, {1, 0}, {1, 1}}}, 0});
  engine.CreateObject("shape").Add<Sprite>().shape = square;
  engine.Frame();
  engine.Frame();
  engine.Shutdown();
  engine.Frame();
  EXPECT_EQ(keeper->frames, 2);
  EXPECT_EQ(keeper->sprites, 1u);
}

// The overlay comes after the interface, one source after another in the order they were
// added; a removed source adds nothing.
TEST(FrameRenderer, OverlaySourcesAddTheirItemsInOrderAfterTheInterface) {
  Engine engine;
  SceneObject& label = engine.CreateObject("label");
  label.Add<UiRect>().size = {200, 50};
  label.Add<Text>().text = "Coins";
  EXPECT_TRUE(GatherFrame(engine).overlay.empty());
  auto item = [](const char* text) {
    FrameModel::UiItem added;
    added.text = text;
    return added;
  };
  FrameOverlays& overlays = FrameOverlays::Of(engine);
  int first =
      overlays.Add([&](std::vector<FrameModel::UiItem>& items) { items.push_back(item("a")); });
  overlays.Add([&](std::vector<FrameModel::UiItem>& items) { items.push_back(item("b")); });
  FrameModel frame = GatherFrame(engine);
  ASSERT_EQ(frame.ui.size(), 1u);
  ASSERT_EQ(frame.overlay.size(), 2u);
  EXPECT_EQ(frame.overlay[0].text, "a");
  EXPECT_EQ(frame.overlay[1].text, "b");
  overlays.Remove(first);
  frame = GatherFrame(engine);
  ASSERT_EQ(frame.overlay.size(), 1u);
  EXPECT_EQ(frame.overlay[0].text, "b");
}

}  // namespace
}  // namespace mt
