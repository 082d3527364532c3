#include "app/scenes/main_menu_scene.h"

#include <algorithm>
#include <vector>

#include "ads/facade/banner_controllers.h"
#include "ads/facade/popup_view.h"
#include "ads/ui/fit_in_parent.h"
#include "ads/ui/tw_ads_safe_area.h"
#include "app/scenes/level_selection_scene.h"
#include "config/deployment.h"
#include "frame/pref_keys.h"
#include "frame/scenes.h"
#include "frame/ui/modal_card.h"
#include "frame/ui/scene_parts.h"
#include "frame/ui/style.h"
#include "game/level_list.h"
#include "game/level_thumbnails.h"
#include "game/menus/main_menu.h"
#include "game/sound/sound_manager.h"
#include "platform/audio/audio.h"
#include "platform/render/shapes.h"

namespace mt {

using namespace scenes;

namespace {

// The menu's art, between the title and Play: the picture of the level finished last, in its
// colours, or, before any is finished, the outline of the next level to paint, on a card.
void BuildArt(Engine& engine, SceneObject& root) {
  Layout dp(engine);
  std::vector<LevelEntry> levels = LoadLevelList(LevelListFile());
  if (levels.empty()) return;
  int32_t unlocked = engine.prefs().GetInt(pref::kUnlockLevel);
  bool done = unlocked > 0;
  size_t level = std::min(size_t(std::max(done ? unlocked - 1 : 0, 0)), levels.size() - 1);
  // As large as the room between the title (40 dp below its centre) and Play (52 dp above its
  // centre) allows.
  float room = float(SafeAreaOf(engine.device()).height) * 0.36f - dp.Dp(110);
  float side = std::min({room, dp.Dp(240), dp.Screen().x - 2 * dp.Dp(style::kSpaceXl)});
  if (side <= 0) return;
  SceneObject& card = UiObject(
      engine, "Art", &root, {0.5f, 0.5f},
      {0, -dp.Dp(style::kButtonHeight) / 2 - dp.Dp(style::kSpaceL) - side / 2}, {side, side});
  Image& face = card.Add<Image>();
  face.color = style::kSurface;
  face.cornerRadius = dp.Dp(style::kCorner);
  face.catchesPointer = false;
  float inset = dp.Dp(style::kSpaceM);
  SceneObject& picture =
      UiObject(engine, "Picture", &card, {0.5f, 0.5f}, {}, {side - 2 * inset, side - 2 * inset});
  picture.Add<Image>().catchesPointer = false;
  PictureThumbnail& look = picture.Add<PictureThumbnail>();
  look.file = LevelListFile().parent_path() / levels[level].file;
  look.done = done;
}

}  // namespace

void BuildMainMenuScene(Engine& engine) {
  Layout dp(engine);
  SceneObject& root = ScreenRoot(engine, scene::kMainMenu.name);
  MainMenu& menu = root.Add<MainMenu>();
  // The native rating prompt (3 seconds in, from the second visit on), the offline message and
  // the prompt the ad facade asks for after an in-house fallback.
  root.Add<PopupView>();
  // The menu keeps clear of notches, rounded corners and the ads shown over it.
  TwAds::TwAdsSafeArea& fit = root.Add<TwAds::TwAdsSafeArea>();
  fit.MakeRoomForAds = true;
  // The title, the column and the row of links one above the other: a landscape phone under a
  // banner shows them smaller rather than overlapping.
  fit.DesignSize = dp.Dp(320, 380);
  // The panel's click sound plays on a source of its own, at full volume: the sound switch
  // silences the music source only.
  SoundSource& click = root.Add<SoundSource>();
  SoundManager& sound = root.Add<SoundManager>();
  sound._button_Click = click.handle<SoundSource>();
  sound._button_sound = {"click", "sounds/click.wav"};

  float margin = dp.Dp(style::kSpaceM);
  Label(engine, "Title", root, "Mirotale", style::kTextDisplay, style::kText, {0.5f, 0.14f}, {},
        {dp.Screen().x, dp.Dp(80)})
      .bold = true;
  BuildArt(engine, root);

  // The coin counter, top right.
  Vec2 pill = dp.Dp(140, style::kTouchTarget);
  SceneObject& coins =
      UiObject(engine, "Coins", &root, {1, 0}, {-pill.x / 2 - margin, pill.y / 2 + margin}, pill);
  Image& pillFace = coins.Add<Image>();
  pillFace.color = style::kSurface;
  pillFace.cornerRadius = pill.y / 2;
  Vec2 coin = dp.Dp(24, 24);
  Image& coinMark =
      UiObject(engine, "Coin", &coins, {0, 0.5f}, {coin.x / 2 + margin, 0}, coin).Add<Image>();
  coinMark.color = style::kCoin;
  coinMark.shape = CircleShape();
  coinMark.catchesPointer = false;
  Text& count = Label(engine, "Count", coins, "0", style::kTextNumber, style::kText, {0.5f, 0.5f},
                      {coin.x / 2, 0}, pill);
  count.bold = true;
  menu.currentReward_txt = count.handle<Text>();

  // The main column.
  Vec2 wide = dp.Dp(280, style::kButtonHeight);
  float step = dp.Dp(style::kButtonHeight + style::kSpaceM);
  Bind(MakeButton(engine, "Play", root, "Play", PrimaryLook(), {0.5f, 0.5f}, {}, wide), root,
       "OnClickPlay");
  Bind(MakeButton(engine, "FreeCoins", root, "Free coins +" + std::to_string(kFreeCoinsAmount),
                  SurfaceLook(), {0.5f, 0.5f}, {0, step}, wide),
       root, "Free_coins", kFreeCoinsAmount);

  // The row of links, near the bottom.
  Vec2 small = dp.Dp(100, style::kTouchTarget);
  float across = small.x + margin;
  float low = -dp.Dp(style::kSpaceXl) - small.y / 2;
  Bind(MakeButton(engine, "Rate", root, "Rate", SurfaceLook(), {0.5f, 1}, {-across, low}, small),
       root, "Rate_us");
  Bind(MakeButton(engine, "MoreGames", root, "More", SurfaceLook(), {0.5f, 1}, {0, low}, small),
       root, "More_Games");
  Bind(MakeButton(engine, "Privacy", root, "Privacy", SurfaceLook(), {0.5f, 1}, {across, low},
                  small),
       root, "Privacy_policy");

  Button& settings = MakeButton(engine, "SettingsButton", root, "Settings", SurfaceLook(), {0, 0},
                                {small.x / 2 + margin, small.y / 2 + margin}, small);
  Bind(settings, root, "Button_Sound");

  // The settings panel with the sound switch, drawn over everything else of the menu; a scrim under
  // its card takes every click.
  Vec2 cardSize = dp.Dp(300, 330);
  ModalCard modal = MakeModalCard(engine, "Settings", root, cardSize);
  SceneObject& panel = modal.scrim;
  SceneObject& card = modal.card;
  // A screen too low for the card (held sideways, beside an ad) shows it smaller, whole.
  TwAds::FitInParent::KeepContent(panel, cardSize, dp.Dp(style::kSpaceS));
  Label(engine, "Title", card, "Settings", style::kTextTitle, style::kText, {0.5f, 0},
        {0, dp.Dp(40)}, {cardSize.x, dp.Dp(48)})
      .bold = true;
  Vec2 toggle = dp.Dp(200, style::kButtonHeight);
  Vec2 upper{0, -dp.Dp(25)};  // the switch, with the ad test panel's button under it
  Button& on =
      MakeButton(engine, "SoundOn", card, "Sound: off", QuietLook(), {0.5f, 0.5f}, upper, toggle);
  Button& off =
      MakeButton(engine, "SoundOff", card, "Sound: on", PrimaryLook(), {0.5f, 0.5f}, upper, toggle);
  Bind(on, root, "TurnSoundOn");
  Bind(on, root, "Button_Sound");
  Bind(off, root, "TurnSoundOff");
  Bind(off, root, "Button_Sound");
  on.object().SetActive(false);  // the sound starts on; the panel shows the source's state
  Button& done = MakeButton(engine, "Done", card, "Done", QuietLook(), {0.5f, 1},
                            {0, -dp.Dp(style::kSpaceM) - toggle.y / 2}, toggle);
  Bind(done, root, "Button_Sound");
  Bind(done, root, "Changes_done");
  // The ad test panel, for trying every ad path by hand: a developer's tool, which players'
  // builds do not show.
  if (config::DeveloperTools())
    MakeButton(engine, "AdTests", card, "Ad tests", QuietLook(), {0.5f, 0.5f}, {0, dp.Dp(45)},
               toggle)
        .onClick.AddListener([] {
          if (Loading* loading = Loading::Instance()) loading->LoadScene(scene::kAdsTest.name);
        });
  // The open panel carries a native ad, and no banner covers it.
  panel.Add<NativeAdsController>();
  panel.Add<HideBanner>();
  panel.SetActive(false);
  sound.soundOnButton = on.handle<Button>();
  sound.soundOffButton = off.handle<Button>();
  sound.Setting_panal = panel.handle();
  settings.onClick.AddListener([panelHandle = panel.handle()] {
    if (SceneObject* shown = panelHandle.get()) shown->SetActive(true);
  });

  MakeLoading(engine);
}

}  // namespace mt
