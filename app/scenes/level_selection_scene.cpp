#include "app/scenes/level_selection_scene.h"

#include <algorithm>
#include <string>

#include "app/gameplay_scene.h"
#include "app/scenes/scene_parts.h"
#include "app/ui_style.h"
#include "game/level_list.h"
#include "game/menus/level_selection.h"
#include "platform/audio/audio.h"

namespace mt {

using namespace scenes;

std::filesystem::path LevelListFile() {
  return AssetFolder() / "levels" / "levels.json";
}

namespace {

// A frame of four thin bars just inside the cell's edges.
void AddFrame(Engine& engine, SceneObject& border, Vec2 size, float thickness) {
  struct Bar {
    const char* name;
    Vec2 anchor;
    Vec2 size;
  };
  const Bar bars[] = {{"Top", {0.5f, 0}, {size.x, thickness}},
                      {"Bottom", {0.5f, 1}, {size.x, thickness}},
                      {"Left", {0, 0.5f}, {thickness, size.y}},
                      {"Right", {1, 0.5f}, {thickness, size.y}}};
  for (const Bar& bar : bars) {
    Vec2 inward{bar.anchor.x == 0   ? thickness / 2
                : bar.anchor.x == 1 ? -thickness / 2
                                    : 0,
                bar.anchor.y == 0   ? thickness / 2
                : bar.anchor.y == 1 ? -thickness / 2
                                    : 0};
    Image& image = UiObject(engine, bar.name, &border, bar.anchor, inward, bar.size).Add<Image>();
    image.color = style::kPrimary;
    image.catchesPointer = false;
  }
}

}  // namespace

void BuildLevelSelectionScene(Engine& engine, const std::filesystem::path& levelList) {
  Layout dp(engine);
  std::vector<LevelEntry> levels = LoadLevelList(levelList);

  SceneObject& root = ScreenRoot(engine, "LevelSelection");
  LevelSelection& selection = root.Add<LevelSelection>();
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

  // The list: a grid of cards under the top bar, four across, as tall as the screen allows
  // (never below a touch target).
  float listTop = topBar + 2 * margin;
  Vec2 listSize{dp.Screen().x, dp.Screen().y - listTop - margin};
  SceneObject& list =
      UiObject(engine, "List", &root, {0.5f, 0}, {0, listTop + listSize.y / 2}, listSize);
  constexpr int kColumns = 4;
  float gap = dp.Dp(style::kSpaceM);
  int rows = std::max(1, (int(levels.size()) + kColumns - 1) / kColumns);
  Vec2 cell{(listSize.x - gap * (kColumns + 1)) / kColumns,
            std::clamp((listSize.y - gap * float(rows + 1)) / float(rows),
                       dp.Dp(style::kTouchTarget), dp.Dp(120))};
  SceneObject& content = UiObject(engine, "Content", &list, {0.5f, 0.5f}, {}, listSize);
  GridLayout& grid = content.Add<GridLayout>();
  grid.cellSize = cell;
  grid.spacing = {gap, gap};
  grid.columns = kColumns;

  for (size_t i = 0; i < levels.size(); ++i) {
    const LevelEntry& entry = levels[i];
    std::string name = "Level" + std::to_string(i);
    SceneObject& card = UiObject(engine, name, &content, {0.5f, 0.5f}, {}, cell);
    card.Add<Image>().color = style::kSurface;
    Button& button = card.Add<Button>();
    Bind(button, root, "select", int(i));

    Label(engine, "Number", card, std::to_string(i + 1), style::kTextTitle, style::kText,
          {0.5f, 0.4f}, {}, {cell.x, dp.Dp(40)});
    Label(engine, "Name", card, entry.title, style::kTextSmall, style::kTextMuted, {0.5f, 0.8f}, {},
          {cell.x, dp.Dp(24)});

    SceneObject& lock = UiObject(engine, "Lock", &card, {0.5f, 0.5f}, {}, cell);
    Image& shade = lock.Add<Image>();
    shade.color = style::kLocked;
    Label(engine, "Icon", lock, "Locked", style::kTextSmall, style::kText, {0.5f, 0.5f}, {},
          {cell.x, dp.Dp(24)});

    Vec2 badge = dp.Dp(44, 24);
    SceneObject& tick = UiObject(engine, "Tick", &card, {1, 0},
                                 {-badge.x / 2 - dp.Dp(6), badge.y / 2 + dp.Dp(6)}, badge);
    tick.Add<Image>().color = style::kGood;
    Label(engine, "Mark", tick, "Done", style::kTextSmall, style::kOnPrimary, {0.5f, 0.5f}, {},
          badge);
    tick.SetActive(false);  // ticks start hidden; the list switches on the done levels'

    SceneObject& border = UiObject(engine, "Border", &card, {0.5f, 0.5f}, {}, cell);
    AddFrame(engine, border, cell, dp.Dp(4));
    border.SetActive(false);

    LevelDetails details;
    details.Level = button.handle<Button>();
    details.Border = border.handle();
    details.Tick_Mark = tick.handle();
    details.Lock_Image = lock.handle();
    selection.Levels.push_back(details);
  }

  MakeLoading(engine);
}

}  // namespace mt
