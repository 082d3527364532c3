#include "app/scenes/gameplay_scene.h"

#include <algorithm>
#include <optional>
#include <string>
#include <vector>

#include "ads/facade/banner_controllers.h"
#include "ads/facade/pause_on_show.h"
#include "ads/ui/fit_in_parent.h"
#include "ads/ui/tw_ads_safe_area.h"
#include "app/scenes/level_selection_scene.h"
#include "frame/ui/modal_card.h"
#include "frame/ui/pressed_look.h"
#include "frame/ui/scene_parts.h"
#include "frame/ui/style.h"
#include "game/activity_hint.h"
#include "game/activity_manager.h"
#include "game/brush.h"
#include "game/color_picker.h"
#include "game/colors_maker.h"
#include "game/game_manager.h"
#include "game/level_list.h"
#include "game/picture_loader.h"
#include "game/picture_view.h"
#include "game/reward_manager.h"
#include "game/star_effect.h"
#include "game/ui_manager.h"
#include "platform/audio/audio.h"
#include "platform/render/render.h"
#include "platform/render/shapes.h"
#include "platform/ui/confetti.h"
#include "platform/ui/scroll_view.h"
#include "platform/ui/ui.h"

namespace mt {

using namespace scenes;

namespace {

// The world camera shows 2 * kHalfHeight units from bottom to top.
constexpr float kHalfHeight = 5;

struct Screen {
  explicit Screen(Engine& engine) : dp(engine), size(dp.Screen()) {}
  Layout dp;
  Vec2 size;
  // Screen pixels per world unit.
  float PixelsPerUnit() const { return size.y / (2 * kHalfHeight); }
};

// A bar across the canvas follows its width, which the safe area and the ads shown set.
void SpanWidth(SceneObject& object) {
  object.Add<TwAds::FitInParent>().FillWidth = true;
}

SpriteShape Quad(float halfWidth, float halfHeight) {
  return SpriteShape{{{{-halfWidth, -halfHeight},
                       {halfWidth, -halfHeight},
                       {halfWidth, halfHeight},
                       {-halfWidth, halfHeight}}}};
}

void BuildWorld(Engine& engine) {
  SceneObject& camera = engine.CreateObject("Main Camera");
  camera.Add<Placement>().SetPosition({0, 0, -10});
  camera.Add<Camera>().halfHeight = kHalfHeight;

  // Warm paper behind the picture, wide enough for any screen shape.
  SceneObject& background = engine.CreateObject("Background");
  background.Add<Placement>();
  Sprite& paper = background.Add<Sprite>();
  paper.shape = std::make_shared<SpriteShape>(Quad(50, kHalfHeight + 1));
  paper.color = style::kBackground;
  paper.order = -1000;
}

// The top bar: the coin counter on the left, Pause and Skip on the right.
void BuildTopBar(Engine& engine, const Screen& screen, SceneObject& canvas, UIManager& ui,
                 Handle<SceneObject>* skip, Button** pause) {
  const Layout& dp = screen.dp;
  float height = dp.Dp(style::kTopBar);
  SceneObject& bar =
      UiObject(engine, "TopBar", &canvas, {0.5f, 0}, {0, height / 2}, {screen.size.x, height});
  SpanWidth(bar);
  bar.Add<Image>().color = style::kSurface;

  float margin = dp.Dp(style::kSpaceM);
  Vec2 coinsSize = dp.Dp(160, style::kTouchTarget);
  SceneObject& coins =
      UiObject(engine, "Coins", &bar, {0, 0.5f}, {margin + coinsSize.x / 2, 0}, coinsSize);
  float icon = dp.Dp(28);
  Image& coin =
      UiObject(engine, "Icon", &coins, {0, 0.5f}, {icon / 2, 0}, {icon, icon}).Add<Image>();
  coin.color = style::kCoin;
  coin.shape = CircleShape();
  coin.catchesPointer = false;
  Text& count = Label(engine, "Count", coins, "0", style::kTextTitle, style::kText, {0, 0.5f},
                      {icon + dp.Dp(style::kSpaceS) + dp.Dp(36), 0}, dp.Dp(72, 40));
  count.bold = true;
  coins.Add<RewardManager>().currentReward_txt = count.handle<Text>();

  Vec2 skipSize = dp.Dp(96, style::kTouchTarget);
  Button& button = MakeButton(engine, "Skip", bar, "Skip", PrimaryLook(), {1, 0.5f},
                              {-margin - skipSize.x / 2, 0}, skipSize);
  if (Text* label = button.object().GetInTree<Text>()) label->fontSize = dp.Dp(style::kTextBody);
  Bind(button, ui.object(), "OnclickSkip");
  *skip = button.object().handle();

  Vec2 pauseSize = dp.Dp(style::kTouchTarget, style::kTouchTarget);
  *pause = &MakeButton(engine, "Pause", bar, "II", SurfaceLook(), {1, 0.5f},
                       {-2 * margin - skipSize.x - pauseSize.x / 2, 0}, pauseSize);
}

// The pause panel: while it is shown the game clock crawls and the sound is paused
// (PauseOnShow), no banner covers it and its card carries a native ad. Resume closes it; Home
// closes it and goes to the main menu.
void BuildPausePanel(Engine& engine, const Screen& screen, SceneObject& canvas, UIManager& ui,
                     Button& pause) {
  const Layout& dp = screen.dp;
  Vec2 card{CardWidth(engine, 320), dp.Dp(380)};
  ModalCard modal = MakeModalCard(engine, "PausePanel", canvas, card);
  SceneObject& panel = modal.scrim;
  SceneObject& cardObject = modal.card;
  // A screen too low for the card (held sideways, beside an ad) shows it smaller, whole.
  TwAds::FitInParent::KeepContent(panel, card, dp.Dp(style::kSpaceS));
  Label(engine, "Title", cardObject, "Paused", style::kTextTitle, style::kText, {0.5f, 0},
        {0, dp.Dp(40)}, {card.x, dp.Dp(40)})
      .bold = true;
  // Where the native ad goes; revealed a moment after the scene starts.
  Vec2 space{card.x - dp.Dp(2 * style::kSpaceL), dp.Dp(150)};
  SceneObject& adSpace =
      UiObject(engine, "NativeAd", &cardObject, {0.5f, 0}, {0, dp.Dp(80) + space.y / 2}, space);
  adSpace.Add<Image>().color = style::kSurfaceShade;
  Label(engine, "Caption", adSpace, "Ad", style::kTextBody, style::kTextMuted, {0.5f, 0.5f}, {},
        space);
  adSpace.SetActive(false);
  canvas.Add<AdmobNativeAds>().NativeAds = adSpace.handle();

  Vec2 button{card.x - dp.Dp(2 * style::kSpaceL), dp.Dp(style::kButtonHeight)};
  float low = -dp.Dp(style::kSpaceL) - button.y / 2;
  Button& resume = MakeButton(engine, "Resume", cardObject, "Resume", PrimaryLook(), {0.5f, 1},
                              {0, low - button.y - dp.Dp(style::kSpaceS)}, button);
  Button& home =
      MakeButton(engine, "Home", cardObject, "Home", QuietLook(), {0.5f, 1}, {0, low}, button);
  Bind(home, ui.object(), "OnclickHome");
  Handle<SceneObject> shown = panel.handle();
  auto show = [shown](bool open) {
    return [shown, open] {
      if (SceneObject* object = shown.get()) object->SetActive(open);
    };
  };
  pause.onClick.AddListener(show(true));
  resume.onClick.AddListener(show(false));
  home.onClick.AddListener(show(false));
  panel.Add<PauseOnShow>();
  panel.Add<NativeAdsController>();
  panel.Add<HideBanner>();
  panel.SetActive(false);
}

// The accuracy bar and its percentage, under the top bar.
void BuildAccuracy(Engine& engine, const Screen& screen, SceneObject& canvas, UIManager& ui) {
  const Layout& dp = screen.dp;
  // Paper under the accuracy line, so that a zoomed-in picture passes under it.
  float band = dp.Dp(2 * style::kSpaceXl);
  SceneObject& bandObject = UiObject(engine, "AccuracyBand", &canvas, {0.5f, 0},
                                     {0, dp.Dp(style::kTopBar) + band / 2}, {screen.size.x, band});
  SpanWidth(bandObject);
  Image& paper = bandObject.Add<Image>();
  paper.color = style::kBackground;
  paper.catchesPointer = false;
  float top = dp.Dp(style::kTopBar + style::kSpaceM);
  Vec2 barSize{screen.size.x - dp.Dp(2 * style::kSpaceM + 72), dp.Dp(style::kAccuracyBar)};
  float margin = dp.Dp(style::kSpaceM);
  SceneObject& slider = UiObject(engine, "AccuracySlider", &canvas, {0, 0},
                                 {margin + barSize.x / 2, top + dp.Dp(12)}, barSize);
  Image& track = slider.Add<Image>();
  track.color = style::kTrack;
  track.catchesPointer = false;
  track.cornerRadius = barSize.y / 2;
  Slider& accuracy = slider.Add<Slider>();
  accuracy.fillColor = style::kGood;
  ui.accuracySlider = accuracy.handle<Slider>();
  Text& percentage = Label(engine, "Percentage", canvas, "0%", style::kTextTitle, style::kGood,
                           {1, 0}, {-margin - dp.Dp(34), top + dp.Dp(12)}, dp.Dp(68, 36));
  percentage.bold = true;
  ui.percentageAccuracy_txt = percentage.handle<Text>();
}

// The palette bar at the bottom: one row of swatches that scrolls sideways when it is longer
// than the screen. The swatch template stays off; the palette switches its copies on.
GridLayout& BuildPalette(Engine& engine, const Screen& screen, SceneObject& canvas) {
  const Layout& dp = screen.dp;
  float height = dp.Dp(style::kPaletteBar);
  SceneObject& bar =
      UiObject(engine, "PaletteBar", &canvas, {0.5f, 1}, {0, -height / 2}, {screen.size.x, height});
  SpanWidth(bar);
  bar.Add<Image>().color = style::kSurface;
  float swatch = dp.Dp(style::kSwatch);
  float gap = dp.Dp(style::kSpaceS);

  // A round swatch with its number (colour-by-number: part i and swatch i show i + 1).
  SceneObject& swatchTemplate =
      UiObject(engine, "Swatch", &canvas, {0.5f, 0.5f}, {}, {swatch, swatch});
  swatchTemplate.Add<Image>().shape = CircleShape();
  swatchTemplate.Add<ColorPicker>();
  swatchTemplate.Add<PressedLook>();
  // A grey edge that a white or very light swatch shows on the white bar, and the mark of the
  // swatch chosen last (ColorsMaker switches both).
  Image& edge =
      UiObject(engine, "Edge", &swatchTemplate, {0.5f, 0.5f}, {}, {swatch, swatch}).Add<Image>();
  edge.shape = RingShape(0.04f);
  edge.color = style::kTrack;
  edge.catchesPointer = false;
  float ringSide = swatch + dp.Dp(2 * style::kSpaceXs);
  Image& chosen =
      UiObject(engine, "Chosen", &swatchTemplate, {0.5f, 0.5f}, {}, {ringSide, ringSide})
          .Add<Image>();
  chosen.shape = RingShape(0.08f);
  chosen.color = style::kPrimary;
  chosen.catchesPointer = false;
  chosen.object().SetActive(false);
  Label(engine, "Number", swatchTemplate, "", style::kTextNumber, style::kText, {0.5f, 0.5f}, {},
        {swatch, swatch})
      .bold = true;
  swatchTemplate.SetActive(false);

  SceneObject& palette =
      UiObject(engine, "Palette", &bar, {0.5f, 0.5f}, {}, {screen.size.x, height});
  GridLayout& grid = palette.Add<GridLayout>();
  grid.cellSize = {swatch, swatch};
  grid.spacing = {gap, gap};
  grid.columns = 1;  // one row: the shown level's picture widens it to its parts
  palette.Add<ColorsMaker>().colorPrefeb = swatchTemplate.handle();
  ScrollView& scroll = bar.Add<ScrollView>();
  scroll.content = palette.handle();
  scroll.padding = gap;
  return grid;
}

// The completion panel's card, a sheet along the bottom of the screen over the palette bar: its
// height over the safe area's bottom edge (dp).
constexpr float kCompleteCard = 350;

// The completion panel: a clear scrim over the whole screen (it takes every tap while it is
// open) and a card along the bottom with the title, the stars, the accuracy and reward lines
// and the buttons, so that the finished picture shows above it (CompletionRectOf).
void BuildCompletePanel(Engine& engine, const Screen& screen, SceneObject& canvas, UIManager& ui,
                        Handle<SceneObject>* panelHandle, Handle<StarEffect>* starsHandle) {
  const Layout& dp = screen.dp;
  // The sheet reaches a corner's radius below the safe area, so that only its top corners are
  // round, and a screen's height below that again, over a home bar's edge.
  float below = dp.Dp(style::kCorner) + screen.size.y;
  Vec2 card{screen.size.x, dp.Dp(kCompleteCard) + below};
  ModalCard modal = MakeModalCard(engine, "CompletePanel", canvas, card);
  SceneObject& panel = modal.scrim;
  panel.Get<Image>()->color = {0, 0, 0, 0};  // the picture stays bright
  UiRect& cardRect = *modal.card.Get<UiRect>();
  cardRect.anchor = {0.5f, 1};
  cardRect.offset = {0, below - card.y / 2};
  card.x = CardWidth(engine, 360);  // the lines and buttons keep to a card's width
  panel.Add<HideBanner>();          // no banner over the result
  *panelHandle = panel.handle();

  // Lines on the card, by their distance from its top, on the panel (scripts reach them there).
  float cardTop = dp.Dp(kCompleteCard);
  auto at = [&](float dpFromTop) { return Vec2{0, dp.Dp(dpFromTop) - cardTop}; };
  Vec2 bottom{0.5f, 1};
  Label(engine, "Title", panel, "Well done!", style::kTextTitle, style::kText, bottom, at(32),
        {card.x, dp.Dp(40)})
      .bold = true;

  SceneObject& starsRow = UiObject(engine, "Stars", &panel, bottom, at(90), {card.x, dp.Dp(64)});
  StarEffect& stars = starsRow.Add<StarEffect>();
  float star = dp.Dp(52);
  float pitch = star + dp.Dp(style::kSpaceM);
  for (int i = 0; i < 3; ++i) {
    Vec2 offset{pitch * float(i - 1), 0};
    Image& slot = UiObject(engine, "Slot" + std::to_string(i + 1), &starsRow, {0.5f, 0.5f}, offset,
                           {star, star})
                      .Add<Image>();
    slot.color = style::kStarEmpty;
    slot.shape = StarShape();
    slot.catchesPointer = false;
  }
  for (int i = 0; i < 3; ++i) {
    SceneObject& earned = UiObject(engine, "Star" + std::to_string(i + 1), &starsRow, {0.5f, 0.5f},
                                   {pitch * float(i - 1), 0}, {star, star});
    Image& image = earned.Add<Image>();
    image.color = style::kStar;
    image.shape = StarShape();
    image.catchesPointer = false;
    earned.SetActive(false);
    stars.stars.push_back(earned.handle());
  }
  *starsHandle = stars.handle<StarEffect>();

  // A painted completion writes the accuracy here; a skipped one leaves this text.
  ui.completePanel_txt = Label(engine, "Accuracy", panel, "Skipped", style::kTextBody,
                               style::kTextMuted, bottom, at(142), {card.x, dp.Dp(28)})
                             .handle<Text>();
  float icon = dp.Dp(24);
  Vec2 reward = at(176);
  Image& coin = UiObject(engine, "RewardIcon", &panel, bottom, {-dp.Dp(40), reward.y}, {icon, icon})
                    .Add<Image>();
  coin.color = style::kCoin;
  coin.shape = CircleShape();
  coin.catchesPointer = false;
  ui.completeReward_txt = Label(engine, "Reward", panel, "", style::kTextTitle, style::kText,
                                bottom, {dp.Dp(20), reward.y}, dp.Dp(100, 36))
                              .handle<Text>();

  float wide = card.x - dp.Dp(2 * style::kSpaceL);
  Vec2 big{wide, dp.Dp(style::kButtonHeight)};
  Bind(MakeButton(engine, "Next", panel, "Next", PrimaryLook(), bottom, at(236), big), ui.object(),
       "OnclickNext");
  float third = (wide - 2 * dp.Dp(style::kSpaceS)) / 3;
  Vec2 small{third, dp.Dp(style::kTouchTarget)};
  const char* names[] = {"Restart", "Home", "Rate"};
  const char* labels[] = {"Restart", "Home", "Rate us"};
  const char* operations[] = {"OnclickRestart", "OnclickHome", "Rate_us"};
  for (int i = 0; i < 3; ++i)
    Bind(MakeButton(engine, names[i], panel, labels[i], QuietLook(), bottom,
                    {(third + dp.Dp(style::kSpaceS)) * float(i - 1), at(304).y}, small),
         ui.object(), operations[i]);
  panel.SetActive(false);
}

// Where the finished picture shows while the completion panel is open: above its card, under
// the accuracy line, and small enough that the completion pulse (to twice its size about its
// centre) stays on the screen.
ScreenRect CompletionRectOf(const Screen& screen) {
  const Layout& dp = screen.dp;
  SafeArea safe = SafeAreaOf(dp.device);
  float top = float(safe.top) + dp.Dp(style::kTopBar + 2 * style::kSpaceXl);
  float bottom = float(safe.top + safe.height) - dp.Dp(kCompleteCard + style::kSpaceM);
  float centreY = (top + bottom) / 2;
  float height = std::min({bottom - top, centreY, screen.size.y - centreY});
  float width = screen.size.x / 2 - dp.Dp(style::kSpaceS);
  if (height <= 0 || width <= 0) return {};
  return {(screen.size.x - width) / 2, centreY - height / 2, width, height};
}

// Shown in place of a picture when the stored level names none: a card that says so, and Home.
Handle<SceneObject> BuildNoLevelNotice(Engine& engine, const Screen& screen, SceneObject& canvas,
                                       UIManager& ui) {
  const Layout& dp = screen.dp;
  Vec2 card{CardWidth(engine, 320), dp.Dp(200)};
  SceneObject& notice = UiObject(engine, "NoLevel", &canvas, {0.5f, 0.5f}, {}, card);
  Image& cardImage = notice.Add<Image>();
  cardImage.color = style::kSurface;
  cardImage.cornerRadius = dp.Dp(style::kCorner);
  Label(engine, "Text", notice, "This level is not available", style::kTextBody, style::kText,
        {0.5f, 0.5f}, {0, -dp.Dp(40)}, {card.x, dp.Dp(28)});
  Vec2 button{card.x - dp.Dp(2 * style::kSpaceL), dp.Dp(style::kButtonHeight)};
  Bind(MakeButton(engine, "Home", notice, "Home", PrimaryLook(), {0.5f, 0.5f}, {0, dp.Dp(36)},
                  button),
       ui.object(), "OnclickHome");
  notice.SetActive(false);
  return notice.handle();
}

// The screen pixels the picture is fitted in, between the accuracy line and the palette bar,
// which sit inside the safe area.
ScreenRect PictureRectOf(const Screen& screen) {
  const Layout& dp = screen.dp;
  SafeArea safe = SafeAreaOf(screen.dp.device);
  float top = float(safe.top) + dp.Dp(style::kTopBar + 2 * style::kSpaceXl);
  float bottom = float(safe.top + safe.height) - dp.Dp(style::kPaletteBar + style::kSpaceM);
  float margin = float(safe.left) + dp.Dp(style::kSpaceM);
  float width = float(safe.width) - 2 * dp.Dp(style::kSpaceM);
  return {margin, top, std::max(width, 1.0f), std::max(bottom - top, 1.0f)};
}

void BuildColouring(Engine& engine, const Screen& screen) {
  SceneObject& brushObject = engine.CreateObject("Brush");
  brushObject.Add<Placement>();
  Sprite& brushSprite = brushObject.Add<Sprite>();
  float side = screen.dp.Dp(20) / screen.PixelsPerUnit();
  brushSprite.shape = std::make_shared<SpriteShape>(Quad(side / 2, side / 2));
  brushSprite.order = 1000;
  brushSprite.color = {1, 1, 1, 0};  // unseen: the finger (or the mouse pointer) shows the place

  SceneObject& manager = engine.CreateObject("GameManager");
  manager.Add<SoundSource>();
  PictureView& view = manager.Add<PictureView>();
  view.area = PictureRectOf(screen);
  view.slop = screen.dp.Dp(8);
  GameManager& game = manager.Add<GameManager>();
  game.brush = brushObject.Add<Brush>().handle<Brush>();
  game.pictureView = view.handle<PictureView>();
  game.completionArea = CompletionRectOf(screen);
  game.bubble_sound = {"bubble", "sounds/pop.wav"};  // made by the build into its assets folder
}

// The picture area between the accuracy line and the palette bar, in world units.
struct PictureArea {
  float centreY;
  float width;
  float height;
};

PictureArea PictureAreaOf(const Screen& screen) {
  ScreenRect rect = PictureRectOf(screen);
  float perUnit = screen.PixelsPerUnit();
  return {(screen.size.y / 2 - rect.Centre().y) / perUnit, rect.width / perUnit,
          rect.height / perUnit};
}

// A level's picture, read and built under the level's object the first time the level is
// shown (its creation step waits until the object is first active, and the activity keeps it
// off until then), so that a scene of many levels reads only the picture it shows. The palette
// is widened to one row of the picture's parts.
class LevelPicture : public Component {
 public:
  std::filesystem::path file;
  PictureArea area{};
  bool swatchPerColour = false;
  Handle<GridLayout> palette;

 protected:
  void OnCreated() override {
    std::optional<SvgPicture> picture = ReadPicture(file);
    // A picture that cannot be used leaves the level with nothing to colour; it keeps its
    // number, and so do the levels after it.
    if (!picture) return;
    float height = std::min(area.height, area.width * picture->viewHeight / picture->viewWidth);
    SceneObject& built = BuildPicture(
        engine(), *picture, {.name = "Picture", .position = {0, area.centreY, 0}, .height = height},
        &object());
    ShapeHolder* shape = built.Get<ShapeHolder>();
    shape->swatchPerColour = swatchPerColour;
    if (Activity* activity = object().Get<Activity>())
      activity->currentShape = shape->handle<ShapeHolder>();
    if (GridLayout* grid = palette.get()) {
      size_t swatches = shape->imageParts.size();
      if (swatchPerColour) {  // one swatch per distinct colour
        std::vector<Color> colours;
        for (const SvgShape& part : picture->parts)
          if (std::find(colours.begin(), colours.end(), part.color) == colours.end())
            colours.push_back(part.color);
        swatches = colours.size();
      }
      grid->columns = std::max(grid->columns, int(swatches));
    }
  }
};

// One activity per level entry, each built active: an activity switches itself off when it is
// created, and the manager switches the stored one back on (which builds its picture).
struct Levels {
  ActivityManager* manager;
  std::vector<LevelPicture*> pictures;
};

Levels BuildActivities(Engine& engine, const Screen& screen,
                       const std::filesystem::path& levelList) {
  std::vector<LevelEntry> levels = LoadLevelList(levelList);
  SceneObject& root = engine.CreateObject("ActivityManager");
  ActivityManager& manager = root.Add<ActivityManager>();
  PictureArea area = PictureAreaOf(screen);
  std::vector<LevelPicture*> pictures;
  for (size_t i = 0; i < levels.size(); ++i) {
    const LevelEntry& entry = levels[i];
    SceneObject& level = engine.CreateObject("Activity" + std::to_string(i), &root);
    Activity& activity = level.Add<Activity>();
    activity.Cash = entry.Cash;
    activity.OnInitDelayTimer = entry.OnInitDelayTimer;
    manager.Activity.push_back(
        {.LevelIndex = int32_t(i), .m_Activity = activity.handle<Activity>()});
    // After the activity, whose creation step switches the object off before this one's runs.
    LevelPicture& picture = level.Add<LevelPicture>();
    picture.file = levelList.parent_path() / entry.file;
    picture.area = area;
    picture.swatchPerColour = entry.swatchPerColour;
    pictures.push_back(&picture);
  }
  return {&manager, std::move(pictures)};
}

// The help line over the palette that every level's start hooks show.
void BuildHint(Engine& engine, const Screen& screen, SceneObject& canvas,
               ActivityManager& manager) {
  const Layout& dp = screen.dp;
  float above = dp.Dp(style::kPaletteBar + style::kSpaceL);
  SceneObject& hint =
      UiObject(engine, "Hint", &canvas, {0.5f, 1}, {0, -above}, {screen.size.x, dp.Dp(28)});
  Label(engine, "Text", hint, "Tap a colour, then the part with its number", style::kTextBody,
        style::kTextMuted, {0.5f, 0.5f}, {}, {screen.size.x, dp.Dp(28)});
  hint.Add<ActivityHint>();
  hint.SetActive(false);
  for (ActivityData& entry : manager.Activity)
    if (Activity* activity = entry.m_Activity.get())
      activity->OnInit.Add({.target = hint.handle(), .operation = "Show", .argument = {}});
}

}  // namespace

void BuildGamePlayScene(Engine& engine) {
  BuildGamePlaySceneFromList(engine, LevelListFile());
}

void BuildGamePlaySceneFromList(Engine& engine, const std::filesystem::path& levelList) {
  Screen screen(engine);
  BuildWorld(engine);
  Levels levels = BuildActivities(engine, screen, levelList);

  SceneObject& canvas = UiObject(engine, "Canvas", nullptr, {0.5f, 0.5f}, {}, screen.size);
  UIManager& ui = canvas.Add<UIManager>();
  // The bars keep clear of notches, rounded corners and the ads shown over them.
  canvas.Add<TwAds::TwAdsSafeArea>().MakeRoomForAds = true;
  canvas.Add<SoundSource>();
  ui.level_complete_audio = {"complete", "sounds/complete.wav"};

  Handle<SceneObject> skip;
  Button* pause = nullptr;
  BuildTopBar(engine, screen, canvas, ui, &skip, &pause);
  BuildAccuracy(engine, screen, canvas, ui);
  GridLayout& palette = BuildPalette(engine, screen, canvas);
  for (LevelPicture* picture : levels.pictures) picture->palette = palette.handle<GridLayout>();
  BuildHint(engine, screen, canvas, *levels.manager);

  SceneObject& confetti = UiObject(engine, "Confetti", &canvas, {0.5f, 0.5f}, {}, screen.size);
  Confetti& effect = confetti.Add<Confetti>();
  effect.colors.assign(std::begin(style::kConfetti), std::end(style::kConfetti));
  effect.pieceSize = screen.dp.Dp(11);
  confetti.SetActive(false);
  ui.confettiParticle = confetti.handle();

  Handle<SceneObject> panel;
  Handle<StarEffect> stars;
  BuildCompletePanel(engine, screen, canvas, ui, &panel, &stars);
  Handle<SceneObject> noLevel = BuildNoLevelNotice(engine, screen, canvas, ui);
  BuildPausePanel(engine, screen, canvas, ui, *pause);
  ui.SetPanelParts({.completePanel = panel,
                    .starsController = stars,
                    .skip_btn = skip,
                    .noLevelNotice = noLevel});

  BuildColouring(engine, screen);
  // Last, so that its overlay lies over everything else.
  MakeLoading(engine);
}

}  // namespace mt
