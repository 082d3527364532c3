#include "app/scenes/level_selection_scene.h"

#include <algorithm>
#include <cmath>
#include <memory>
#include <numbers>
#include <string>

#include "ads/facade/banner_controllers.h"
#include "ads/ui/fit_in_parent.h"
#include "ads/ui/tw_ads_safe_area.h"
#include "app/scenes/gameplay_scene.h"
#include "app/scenes/in_house_units.h"
#include "config/deployment.h"
#include "frame/scenes.h"
#include "frame/ui/scene_parts.h"
#include "frame/ui/style.h"
#include "game/level_list.h"
#include "game/level_thumbnails.h"
#include "game/menus/level_selection.h"
#include "platform/audio/audio.h"
#include "platform/ui/scroll_view.h"

namespace mt {

using namespace scenes;

std::filesystem::path LevelListFile() {
  return config::LevelsFolder() / "levels.json";
}

namespace {

// Over a locked level's card: the card's colour fades, its outline still shows.
constexpr Color kLockShade{style::kLocked.r, style::kLocked.g, style::kLocked.b, 0.45f};
// The smallest a card's title is drawn (dp): a longer one ends in "…".
constexpr float kLeastTitle = 12;

// A rounded frame of `thickness` pixels just inside a `size` rectangle, as a shape in the unit
// box: the outer outline and the inner one, so that the card shows through the middle.
std::shared_ptr<const SpriteShape> FrameShape(Vec2 size, float radius, float thickness) {
  auto outline = [&size](float inset, float r) {
    Ring ring;
    constexpr int kArc = 8;  // points per quarter circle
    const Vec2 corners[] = {{1, 1}, {-1, 1}, {-1, -1}, {1, -1}};
    for (int c = 0; c < 4; ++c) {
      // The centre of this corner's arc, in pixels from the middle.
      Vec2 centre{corners[c].x * (size.x / 2 - inset - r), corners[c].y * (size.y / 2 - inset - r)};
      for (int i = 0; i <= kArc; ++i) {
        float angle = std::numbers::pi_v<float> / 2 * (float(c) + float(i) / kArc);
        ring.push_back(
            {(centre.x + r * std::cos(angle)) / size.x, (centre.y + r * std::sin(angle)) / size.y});
      }
    }
    return ring;
  };
  auto shape = std::make_shared<SpriteShape>();
  shape->rings.push_back(outline(0, radius));
  shape->rings.push_back(outline(thickness, std::max(radius - thickness, 0.0f)));
  return shape;
}

}  // namespace

void BuildLevelSelectionScene(Engine& engine, const std::filesystem::path& levelList) {
  Layout dp(engine);
  std::vector<LevelEntry> levels = LoadLevelList(levelList);

  SceneObject& root = ScreenRoot(engine, scene::kLevelSelection.name);
  LevelSelection& selection = root.Add<LevelSelection>();
  // Without a configured banner kind the list carries AdMob's adaptive banner.
  root.Add<TimelineAdsController>();
  root.Add<TwAds::TwAdsSafeArea>().MakeRoomForAds = true;  // clear of notches and ads
  selection.audioSource = root.Add<SoundSource>().handle<SoundSource>();
  selection.btnSound = {"click", "sounds/click.wav"};

  float margin = dp.Dp(style::kSpaceM);
  float topBar = dp.Dp(style::kTopBar);
  Label(engine, "Title", root, levels.empty() ? "No levels" : "Levels", style::kTextTitle,
        style::kText, {0.5f, 0}, {0, topBar / 2 + margin}, {dp.Screen().x, topBar});
  Vec2 small = dp.Dp(100, style::kTouchTarget);
  Button& back = MakeButton(engine, "Back", root, "Back", SurfaceLook(), {0, 0},
                            {small.x / 2 + margin, topBar / 2 + margin}, small);
  Bind(back, root, "btnclick");
  Bind(back, root, "back");
  Bind(MakeButton(engine, "Rate", root, "Rate", SurfaceLook(), {1, 0},
                  {-small.x / 2 - margin, topBar / 2 + margin}, small),
       root, "rateUs");

  // The list: a grid of cards under the top bar, four across, that scrolls up and down when
  // there are more rows than the screen holds.
  float listTop = topBar + 2 * margin;
  // As high as the safe area leaves room for: the root is fitted into it when the scene starts.
  Vec2 listSize{dp.Screen().x, float(SafeAreaOf(engine.device()).height) - listTop - margin};
  SceneObject& list =
      UiObject(engine, "List", &root, {0.5f, 0}, {0, listTop + listSize.y / 2}, listSize);
  // The list follows the root as it makes room for ads.
  TwAds::FitInParent::SpanHeight(list, listTop, margin);
  ScrollView& scroll = list.Add<ScrollView>();
  scroll.horizontal = false;
  constexpr int kColumns = 4;
  float gap = dp.Dp(style::kSpaceM);
  Vec2 cell{(listSize.x - gap * (kColumns + 1)) / kColumns, dp.Dp(120)};
  SceneObject& content = UiObject(engine, "Content", &list, {0.5f, 0.5f}, {}, listSize);
  GridLayout& grid = content.Add<GridLayout>();
  grid.cellSize = cell;
  grid.spacing = {gap, gap};
  grid.columns = kColumns;
  scroll.content = content.handle();
  float corner = dp.Dp(style::kCorner) * 0.75f;
  // Each card's thumbnail: a square as wide as the card allows above its title line.
  LevelThumbnailPager& pager = list.Add<LevelThumbnailPager>();
  float thumbPad = dp.Dp(6), nameHeight = dp.Dp(24);
  float thumbSide =
      std::max(0.0f, std::min(cell.x - 2 * thumbPad, cell.y - nameHeight - 2 * thumbPad));

  for (size_t i = 0; i < levels.size(); ++i) {
    const LevelEntry& entry = levels[i];
    std::string name = "Level" + std::to_string(i);
    SceneObject& card = UiObject(engine, name, &content, {0.5f, 0.5f}, {}, cell);
    Image& face = card.Add<Image>();
    face.color = style::kSurface;
    face.cornerRadius = corner;
    Button& button = card.Add<Button>();
    Bind(button, root, "select", int(i));

    // The picture on top; under it the level's number and title.
    SceneObject& thumbnail = UiObject(engine, "Thumbnail", &card, {0.5f, 0},
                                      {0, thumbPad + thumbSide / 2}, {thumbSide, thumbSide});
    Image& picture = thumbnail.Add<Image>();
    picture.catchesPointer = false;
    pager.levels.push_back({picture.handle<Image>(), levelList.parent_path() / entry.file});
    float numberWidth = dp.Dp(20);
    Label(engine, "Number", card, std::to_string(i + 1), style::kTextSmall, style::kText, {0, 1},
          {thumbPad + numberWidth / 2, -nameHeight / 2 - dp.Dp(2)}, {numberWidth, nameHeight})
        .bold = true;
    float nameWidth = std::max(cell.x - 2 * thumbPad - numberWidth, 0.0f);
    Label(engine, "Name", card, entry.title, style::kTextSmall, style::kTextMuted, {0.5f, 1},
          {numberWidth / 2, -nameHeight / 2 - dp.Dp(2)}, {nameWidth, nameHeight})
        .minFontSize = dp.Dp(kLeastTitle);

    // A locked card fades, and says so on its title line, under the picture: the picture still
    // shows what the level is.
    SceneObject& lock = UiObject(engine, "Lock", &card, {0.5f, 0.5f}, {}, cell);
    Image& shade = lock.Add<Image>();
    shade.color = kLockShade;
    shade.cornerRadius = corner;
    float lineTop = thumbPad + thumbSide + dp.Dp(2);
    Vec2 line{cell.x - dp.Dp(4), std::max(cell.y - lineTop - dp.Dp(2), dp.Dp(20))};
    SceneObject& tag = UiObject(engine, "Tag", &lock, {0.5f, 0}, {0, lineTop + line.y / 2}, line);
    Image& tagFace = tag.Add<Image>();
    tagFace.color = style::kLocked;
    tagFace.cornerRadius = corner;
    tagFace.catchesPointer = false;
    Label(engine, "Icon", tag, "Locked", style::kTextSmall, style::kText, {0.5f, 0.5f}, {}, line)
        .minFontSize = dp.Dp(kLeastTitle);

    // A small badge in the picture's top right corner.
    Vec2 badge = dp.Dp(40, 20);
    SceneObject& tick = UiObject(engine, "Tick", &card, {1, 0},
                                 {-badge.x / 2 - dp.Dp(4), badge.y / 2 + dp.Dp(4)}, badge);
    Image& badgeFace = tick.Add<Image>();
    badgeFace.color = style::kGood;
    badgeFace.cornerRadius = badge.y / 2;
    Label(engine, "Mark", tick, "Done", style::kTextSmall, style::kOnPrimary, {0.5f, 0.5f}, {},
          badge);
    tick.SetActive(false);  // ticks start hidden; the list switches on the done levels'

    SceneObject& border = UiObject(engine, "Border", &card, {0.5f, 0.5f}, {}, cell);
    Image& frame = border.Add<Image>();
    frame.color = style::kPrimary;
    frame.shape = FrameShape(cell, corner, dp.Dp(4));
    frame.catchesPointer = false;
    border.SetActive(false);

    LevelDetails details;
    details.Level = button.handle<Button>();
    details.Border = border.handle();
    details.Tick_Mark = tick.handle();
    details.Lock_Image = lock.handle();
    selection.Levels.push_back(details);
    // An in-house ad slot after every second row, three at most; it joins the list once its
    // unit has an app to show.
    if ((i + 1) % (2 * kColumns) == 0 && (i + 1) / (2 * kColumns) <= 3)
      MakeLevelListSlot(engine, content, cell, corner);
  }

  MakeLoading(engine);
}

}  // namespace mt
