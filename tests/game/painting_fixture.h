// A small colouring scene for the painting tests: four square parts in a row (parts 0 and 1
// share a colour), the palette, the accuracy slider and text, the completion line, confetti, a
// brush and the manager, on a 1080x1920 screen. Taps go through the pointer as a player's do.
#pragma once

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "game/activity_manager.h"
#include "game/color_picker.h"
#include "game/colors_maker.h"
#include "game/game_manager.h"
#include "game/picture_loader.h"
#include "game/ui_manager.h"
#include "platform/audio/audio.h"
#include "platform/engine/engine.h"
#include "platform/physics2d/physics2d.h"
#include "platform/render/render.h"
#include "platform/trace/trace.h"
#include "platform/tween/tween.h"
#include "platform/ui/ui.h"

namespace mt::testing {

inline constexpr Color kRed{1, 0, 0, 1};
inline constexpr Color kBlue{0, 0, 1, 1};
inline constexpr Color kGreen{0, 1, 0, 1};

// Four 80-unit squares side by side, 20 units apart, in a 400x100 view.
inline SvgPicture FourSquares() {
  SvgPicture picture;
  picture.viewWidth = 400;
  picture.viewHeight = 100;
  Color colors[] = {kRed, kRed, kBlue, kGreen};
  for (int i = 0; i < 4; ++i) {
    float left = 10 + 100.0f * float(i);
    picture.parts.push_back({"part" + std::to_string(i),
                             colors[i],
                             {{{left, 10}, {left + 80, 10}, {left + 80, 90}, {left, 90}}},
                             1});
  }
  return picture;
}

class PaintingTest : public ::testing::Test {
 protected:
  void SetUp() override {
    Trace::AddSink(&trace);
    engine.RegisterScene("Paint", 0, [this](Engine& e) { Build(e); });
    engine.LoadScene("Paint");
    engine.Frame();  // builds the scene
    engine.Frame();  // scene start: the palette is built
    engine.Frame();  // the palette is laid out
  }
  void TearDown() override { Trace::RemoveSink(&trace); }

  void Build(Engine& e) {
    SceneObject& camera = e.CreateObject("Camera");
    camera.Add<Placement>().SetPosition({0, 0, -10});
    camera.Add<Camera>().halfHeight = 5;

    SceneObject& canvas = e.CreateObject("Canvas");
    canvas.Add<UiRect>().size = {1080, 1920};
    UIManager& ui = canvas.Add<UIManager>();
    SceneObject& slider = e.CreateObject("Slider", &canvas);
    slider.Add<UiRect>();
    ui.accuracySlider = slider.Add<Slider>().handle<Slider>();
    SceneObject& percentage = e.CreateObject("Percentage", &canvas);
    ui.percentageAccuracy_txt = percentage.Add<Text>().handle<Text>();
    SceneObject& line = e.CreateObject("CompleteLine", &canvas);
    ui.completePanel_txt = line.Add<Text>().handle<Text>();
    line.Get<Text>()->text = "as built";
    SceneObject& confetti = e.CreateObject("Confetti", &canvas);
    confetti.SetActive(false);
    ui.confettiParticle = confetti.handle();

    SceneObject& swatch = e.CreateObject("Swatch", &canvas);
    swatch.Add<UiRect>();
    swatch.Add<Image>();
    swatch.Add<ColorPicker>();
    swatch.SetActive(false);
    SceneObject& palette = e.CreateObject("Palette", &canvas);
    UiRect& paletteRect = palette.Add<UiRect>();
    paletteRect.anchor = {0.5f, 1};
    paletteRect.offset = {0, -200};
    paletteRect.size = {1000, 200};
    palette.Add<GridLayout>().cellSize = {120, 120};
    palette.Add<ColorsMaker>().colorPrefeb = swatch.handle();

    SceneObject& brushObject = e.CreateObject("Brush");
    brushObject.Add<Placement>();
    SceneObject& managerObject = e.CreateObject("GameManager");
    managerObject.Add<SoundSource>();
    GameManager& game = managerObject.Add<GameManager>();
    game.brush = brushObject.Add<Brush>().handle<Brush>();
    game.bubble_sound = {"bubble", ""};

    SceneObject& activities = e.CreateObject("Activities");
    ActivityManager& manager = activities.Add<ActivityManager>();
    SceneObject& level = e.CreateObject("Level", &activities);
    Activity& activity = level.Add<Activity>();
    manager.Activity.push_back({.LevelIndex = 0, .m_Activity = activity.handle<Activity>()});
    SceneObject& picture = BuildPicture(
        e, FourSquares(), {.name = "Picture", .position = {0, 1, 0}, .height = 1}, &level);
    activity.currentShape = picture.Get<ShapeHolder>()->handle<ShapeHolder>();
  }

  // --- Reaching into the scene ---------------------------------------------------------------
  GameManager& game() { return *GameManager::Instance(); }
  ShapeHolder& shape() { return *ActivityManager::Instance()->currentActivity->currentShape; }
  ImagePart& part(int i) { return *shape().imageParts[size_t(i)]; }
  Sprite& sprite(int i) { return *part(i).object().Get<Sprite>(); }
  Placement& pop(int i) { return *part(i).object().Get<Placement>(); }
  Placement& picture() { return *shape().object().Get<Placement>(); }
  UiRect& swatch(int i) {
    return *ColorsMaker::Instance()->colors[size_t(i)]->object().Get<UiRect>();
  }
  Slider& slider() { return *UIManager::Instance()->accuracySlider; }
  std::string percentageText() { return UIManager::Instance()->percentageAccuracy_txt->text; }
  std::string completeLine() { return UIManager::Instance()->completePanel_txt->text; }
  Vec3 brushAt() { return game().brush->object().Get<Placement>()->position(); }

  // --- Acting as the player ------------------------------------------------------------------
  ScreenPoint OnScreen(int partIndex) {
    return Camera::Primary(engine)->WorldToScreen(pop(partIndex).WorldPosition());
  }
  // A press in one frame and a release in the next, like the script's tap.
  void Tap(ScreenPoint at) {
    engine.pointer().QueuePress(at);
    engine.pointer().QueueRelease(at);
    Frames(2);
  }
  void TapSwatch(int i) { Tap(swatch(i).ScreenBounds().Centre()); }
  void TapPart(int i) { Tap(OnScreen(i)); }
  // Loads swatch s, paints part p, and waits for the pop to end.
  void Paint(int s, int p) {
    TapSwatch(s);
    TapPart(p);
    RunRealSeconds(0.2);
  }
  void Frames(int count) {
    for (int i = 0; i < count; ++i) engine.Frame();
  }
  void RunRealSeconds(double seconds) { Frames(int(seconds * 60 + 0.5)); }
  // The isMatched of every completion call, in order.
  std::vector<bool> Completions() {
    std::vector<bool> calls;
    for (const auto& event : trace.events)
      if (event["kind"] == "activity") calls.push_back(event["isMatched"].get<bool>());
    return calls;
  }
  int CountTrace(const std::string& kind) {
    int count = 0;
    for (const auto& event : trace.events) count += event["kind"] == kind;
    return count;
  }

  TraceMemory trace;
  Engine engine;
};

}  // namespace mt::testing
