/*
 * Builds the colouring scene in code: a camera, the interface, the brush with its manager, and one
 * level with its picture. The parts are joined by handles stored in the fields of UIManager,
 * ColorsMaker, GameManager, ActivityManager and Activity, so an object has to be created before
 * the line that stores its handle. Objects that start hidden are switched off here, after their
 * components are added.
 */
#include "app/gameplay_scene.h"

#include "game/activity_manager.h"
#include "game/brush.h"
#include "game/color_picker.h"
#include "game/colors_maker.h"
#include "game/game_manager.h"
#include "game/picture_loader.h"
#include "game/ui_manager.h"
#include "platform/audio/audio.h"
#include "platform/render/render.h"
#include "platform/ui/ui.h"

namespace mt {

// A levels folder under the working folder wins over the path compiled in. The error code overload
// makes a failed lookup count as "not there" instead of throwing. The first result is relative, so
// it holds only while the working folder stays the same.
std::filesystem::path AssetFolder() {
  std::error_code error;
  if (std::filesystem::is_directory("assets/levels", error)) return "assets";
  return std::filesystem::path(MIROTALE_ASSET_DIR);
}

namespace {

// The anchor is a fraction of the parent with y running downwards: {0.5, 0} with offset {0, 120}
// puts the slider below the top edge, and {0.5, 1} with {0, -250} lifts the palette from the
// bottom one.
SceneObject& UiObject(Engine& engine, const char* name, SceneObject* parent, Vec2 anchor,
                      Vec2 offset, Vec2 size) {
  SceneObject& object = engine.CreateObject(name, parent);
  UiRect& rect = object.Add<UiRect>();
  rect.anchor = anchor;
  rect.offset = offset;
  rect.size = size;
  return object;
}

Text& AddText(SceneObject& object, std::string text, float fontSize) {
  Text& label = object.Add<Text>();
  label.text = std::move(text);
  label.fontSize = fontSize;
  return label;
}

}  // namespace

void BuildGamePlayScene(Engine& engine) {
  SceneObject& camera = engine.CreateObject("Main Camera");
  camera.Add<Placement>().SetPosition({0, 0, -10});
  camera.Add<Camera>().halfHeight = 5;

  // The interface: accuracy at the top, the palette at the bottom.
  const Device& device = engine.device();
  SceneObject& canvas = UiObject(engine, "Canvas", nullptr, {0.5f, 0.5f}, {},
                                 {float(device.screenWidth), float(device.screenHeight)});
  UIManager& ui = canvas.Add<UIManager>();

  SceneObject& slider = UiObject(engine, "AccuracySlider", &canvas, {0.5f, 0}, {0, 120}, {800, 40});
  slider.Add<Image>().color = {0.85f, 0.85f, 0.85f, 1};
  ui.accuracySlider = slider.Add<Slider>().handle<Slider>();
  SceneObject& percentage = UiObject(engine, "Percentage", &canvas, {0.5f, 0}, {0, 200}, {300, 80});
  ui.percentageAccuracy_txt = AddText(percentage, "0%", 56).handle<Text>();

  SceneObject& swatch = UiObject(engine, "Swatch", &canvas, {0.5f, 0.5f}, {}, {130, 130});
  swatch.Add<Image>();
  swatch.Add<ColorPicker>();
  swatch.SetActive(false);  // the template; the palette switches its copies on

  SceneObject& palette = UiObject(engine, "Palette", &canvas, {0.5f, 1}, {0, -250}, {1040, 300});
  GridLayout& grid = palette.Add<GridLayout>();
  // Seven cells of 130 with six gaps of 20 take 1030 of the palette's 1040 width; two rows take
  // 280 of its 300 height.
  grid.cellSize = {130, 130};
  grid.spacing = {20, 20};
  grid.columns = 7;
  palette.Add<ColorsMaker>().colorPrefeb = swatch.handle();

  // Only the text inside this panel is handed to UIManager, not the panel itself.
  SceneObject& panel = UiObject(engine, "CompletePanel", &canvas, {0.5f, 0.5f}, {}, {900, 600});
  panel.Add<Image>();
  panel.SetActive(false);
  SceneObject& accuracy = UiObject(engine, "Accuracy", &panel, {0.5f, 0.5f}, {0, -100}, {800, 100});
  ui.completePanel_txt = AddText(accuracy, "", 64).handle<Text>();

  SceneObject& confetti = UiObject(engine, "Confetti", &canvas, {0.5f, 0.5f}, {},
                                   {float(device.screenWidth), float(device.screenHeight)});
  confetti.SetActive(false);
  ui.confettiParticle = confetti.handle();

  // The colouring loop, its brush and its sound.
  SceneObject& brushObject = engine.CreateObject("Brush");
  brushObject.Add<Placement>();
  auto brushShape = std::make_shared<SpriteShape>();
  // A square 0.3 units wide, centred on the brush's own position.
  brushShape->rings.push_back({{-0.15f, -0.15f}, {0.15f, -0.15f}, {0.15f, 0.15f}, {-0.15f, 0.15f}});
  Sprite& brushSprite = brushObject.Add<Sprite>();
  brushSprite.shape = std::move(brushShape);
  brushSprite.order = 1000;

  SceneObject& manager = engine.CreateObject("GameManager");
  manager.Add<SoundSource>();
  GameManager& game = manager.Add<GameManager>();
  game.brush = brushObject.Add<Brush>().handle<Brush>();
  game.bubble_sound = {"bubble", "sounds/pop.wav"};  // made by the build into its assets folder

  // The level: one activity whose picture fills the upper part of the screen.
  SceneObject& activities = engine.CreateObject("ActivityManager");
  ActivityManager& activityManager = activities.Add<ActivityManager>();
  SceneObject& level = engine.CreateObject("Activity 0", &activities);
  Activity& activity = level.Add<Activity>();
  activityManager.currentActivity = activity.handle<Activity>();
  // Without a picture the level still exists, but its currentShape stays unset. A picture that
  // loads must carry a ShapeHolder, as the result of Get is dereferenced at once.
  if (SceneObject* picture =
          LoadPicture(engine, AssetFolder() / kGamePlayPicture,
                      {.name = "Picture", .position = {0, 1, 0}, .height = 5}, &level))
    activity.currentShape = picture->Get<ShapeHolder>()->handle<ShapeHolder>();
}

}  // namespace mt
