// What the frame renderer hands a backend: the view, the sprites in drawing order with their
// world maps and colours, and the interface's images and texts with their screen rectangles.
#include <gtest/gtest.h>

#include "platform/engine/engine.h"
#include "platform/render/render.h"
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
