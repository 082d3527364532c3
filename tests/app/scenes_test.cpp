// The menu scenes as the headless driver plays them, one script per screen, checked on the
// trace: scene loads, screen names, ad requests, preference writes, links and sounds; and the
// level list scene as its builder makes it.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>

#include <nlohmann/json.hpp>

#include "app/scenes/level_selection_scene.h"
#include "game/level_list.h"
#include "platform/render/offscreen/offscreen_backend.h"
#include "platform/ui/ui.h"
#include "tests/app/headless_run.h"
#include "tests/support/capture.h"
#include "tests/support/temp_folder.h"

namespace {

namespace fs = std::filesystem;

using MenuScenes = mt::testing::HeadlessGame;
using PlayedRun = mt::testing::HeadlessRun;
using Strings = std::vector<std::string>;

// The script checks the game while it plays, and the code after it checks the trace the run left.
// A step the game does not take shows in the exit code, as the refused click on a locked level
// does further down with 1.
TEST_F(MenuScenes, SplashLeavesForTheMenuAfterOneAndAHalfSecondsAndTheMenuMusicStarts) {
  PlayedRun run = Play(
      "until scene MainMenu 5\n"
      "frames 1\n"
      "expect text MainMenu/Title \"Mirotale\"\n"
      "expect text MainMenu/Coins/Count \"0\"\n"
      "expect not active Loading/Overlay\n"
      "wait 1\n"
      "quit\n");
  // An ASSERT, since the trace of a run that broke off would only add misleading failures below.
  ASSERT_EQ(run.exitCode, 0) << run.errors;
  // The whole list is compared in order, so an extra or repeated scene load fails too. The outer
  // parentheses keep the commas inside the braces from splitting the macro's arguments; a list of
  // one string needs none.
  EXPECT_EQ(run.Values("scene", "name"), (Strings{"Splash", "MainMenu"}));
  auto menu = run.Where("scene", "name", "MainMenu");
  ASSERT_EQ(menu.size(), 1u);
  // The time comes from the trace event of the scene load, and anything from 1.45 to 1.55 seconds
  // passes.
  EXPECT_NEAR(menu[0]["t"].get<double>(), 1.5, 0.05);
  EXPECT_EQ(run.Values("screen", "name"), Strings{"Main_Menu"});
  auto plays = run.Where("sound", "event", "play");
  // The count covers the whole run, including the second the script waits in the menu, so a track
  // started by the splash or started twice would show here.
  ASSERT_EQ(plays.size(), 1u);
  EXPECT_EQ(plays[0]["clip"], "music_menu");
  EXPECT_EQ(plays[0]["source"], "MusicPlayer");
  EXPECT_EQ(plays[0]["loop"], true);
  // The splash makes no request of its own; the ad settings' start-up writes its one counter.
  EXPECT_TRUE(run.Where("ad", "from", "AdsManager").empty());
  EXPECT_EQ(run.Values("pref", "key"), Strings{"LessAds"});
}

// The coins start 47 below the largest int: 2147483600 + 47 = 2147483647. A reward above 47 must
// therefore stop at that maximum instead of wrapping to a negative total, in the preference and in
// the text alike. The Loading overlay is checked right after Play, before the level list has
// replaced the menu.
TEST_F(MenuScenes, MainMenuGivesFreeCoinsOpensLinksAndPlayLeadsToTheLevelList) {
  // The ironSource SDK never finishes starting and AdMob fills nothing, so that no network has
  // an ad ready.
  PlayedRun run = Play(mt::testing::kNoAdmobFills +
                       "sdk-init ironsource hold\n"
                       "until scene MainMenu 5\n"
                       "frames 1\n"
                       "pref Coins 2147483600\n"
                       "click MainMenu/FreeCoins\n"
                       "expect pref Coins 2147483647\n"
                       "expect text MainMenu/Coins/Count \"2147483647\"\n"
                       "click MainMenu/Rate\n"
                       "click MainMenu/MoreGames\n"
                       "click MainMenu/Privacy\n"
                       "click MainMenu/Play\n"
                       "expect active Loading/Overlay\n"
                       "until scene LevelSelection 5\n"
                       "frames 1\n"
                       "quit\n");
  ASSERT_EQ(run.exitCode, 0) << run.errors;
  EXPECT_EQ(run.Values("scene", "name"), (Strings{"Splash", "MainMenu", "LevelSelection"}));
  // GetFreeCoins comes from the click and Inhouse_Ad_Shown from the fallback that answers it. The
  // Rate, MoreGames and Privacy clicks add no screen name; they appear in the link events instead.
  EXPECT_EQ(run.Values("screen", "name"),
            (Strings{"Main_Menu", "GetFreeCoins", "Inhouse_Ad_Shown", "PlaY", "Level_selection"}));
  // The game side's requests; with no network ready the rewarded one falls back to the
  // in-house unit, and the first interstitial request of a device shows nothing.
  EXPECT_EQ(mt::testing::Values(run.Where("ad", "from", "AdsManager"), "ad", "call"),
            (Strings{"AddsCalling.ShowRewardedAds", "AddsCalling.ShowAds"}));
  // The links stand in the order of the script's clicks: Rate, MoreGames, Privacy.
  EXPECT_EQ(run.Values("link", "url"),
            (Strings{"https://play.google.com/store/apps/details?id=com.mirotale.colouring",
                     "https://play.google.com/store/apps/developer?id=Mirotale%20Studio",
                     "https://mirotale.app/privacy-policy"}));
  auto coins = run.Where("pref", "key", "Coins");
  ASSERT_EQ(coins.size(), 2u);  // the script's, then the capped total
  EXPECT_EQ(coins[1]["value"], 2147483647);
}

// UnlockLevel is set to 2 before the first scene, which gives each card state an example: levels 0
// and 1 are done and show the tick, level 2 is the current one with a border and neither tick nor
// lock, and level 3 is locked. The numbers count from 0.
TEST_F(MenuScenes, LevelListShowsProgressAndALevelButtonStartsThatLevel) {
  PlayedRun run = Play(
      "pref UnlockLevel 2\n"
      "pref-float Volume 1\n"
      "until scene MainMenu 5\n"
      "frames 1\n"
      "click MainMenu/Play\n"
      "until scene LevelSelection 5\n"
      "frames 1\n"
      "expect active LevelSelection/List/Content/Level0/Tick\n"
      "expect active LevelSelection/List/Content/Level1/Tick\n"
      "expect not active LevelSelection/List/Content/Level1/Border\n"
      "expect active LevelSelection/List/Content/Level2/Border\n"
      "expect not active LevelSelection/List/Content/Level2/Tick\n"
      "expect not active LevelSelection/List/Content/Level2/Lock\n"
      "expect active LevelSelection/List/Content/Level3/Lock\n"
      "expect not active LevelSelection/List/Content/Level3/Tick\n"
      "click LevelSelection/List/Content/Level2\n"
      "until scene GamePlay 5\n"
      "quit\n");
  ASSERT_EQ(run.exitCode, 0) << run.errors;
  EXPECT_EQ(run.Values("scene", "name"),
            (Strings{"Splash", "MainMenu", "LevelSelection", "GamePlay"}));
  Strings screens = run.Values("screen", "name");
  // Entering GamePlay may add names of its own, so just the first four are compared. The size is
  // asserted first because begin() + 4 on a shorter vector would be undefined behaviour.
  ASSERT_GE(screens.size(), 4u);
  EXPECT_EQ(Strings(screens.begin(), screens.begin() + 4),
            (Strings{"Main_Menu", "PlaY", "Level_selection", "Activity2Selected"}));
  auto activity = run.Where("pref", "key", "Activity");
  // One write in the whole run, holding the number of the clicked button: Level2 stores 2, with no
  // shift to counting from 1.
  ASSERT_EQ(activity.size(), 1u);
  EXPECT_EQ(activity[0]["value"], 2);
  auto clicks = run.Where("sound", "clip", "click");
  // The script clicks two buttons, Play and Level2, but the one click sound comes from the level
  // list, so Play makes none.
  ASSERT_EQ(clicks.size(), 1u);
  EXPECT_EQ(clicks[0]["source"], "LevelSelection");
  EXPECT_EQ(clicks[0]["volume"], 1.0);
  Strings requests;
  for (const auto& event : run.Where("ad", "from", "AdsManager")) requests.push_back(event["call"]);
  // The same prefix check as for the screens: requests made after the level starts are allowed,
  // but two must be there before begin() + 2 is formed.
  ASSERT_GE(requests.size(), 2u);
  EXPECT_EQ(Strings(requests.begin(), requests.begin() + 2),
            (Strings{"AddsCalling.ShowAds", "AddsCalling.ShowAds"}));  // Play, then the level
}

// No UnlockLevel is set here, so the list shows its starting state: level 0 has the border of the
// current level and level 1 is already locked.
TEST_F(MenuScenes, ALockedLevelTakesNoClickAndBackReturnsToTheMenu) {
  PlayedRun run = Play(
      "until scene MainMenu 5\n"
      "frames 1\n"
      "click MainMenu/Play\n"
      "until scene LevelSelection 5\n"
      "frames 1\n"
      "expect active LevelSelection/List/Content/Level0/Border\n"
      "expect active LevelSelection/List/Content/Level1/Lock\n"
      "click LevelSelection/Back\n"
      "until scene MainMenu 5\n"
      "frames 1\n"
      "quit\n");
  ASSERT_EQ(run.exitCode, 0) << run.errors;
  EXPECT_EQ(run.Values("scene", "name"),
            (Strings{"Splash", "MainMenu", "LevelSelection", "MainMenu"}));
  // The menu track went on across the screens: it was started once.
  EXPECT_EQ(run.Where("sound", "event", "play").size(), 1u);

  // The refused click needs a run of its own because it ends in failure. It is the last step, with
  // no quit after it.
  PlayedRun locked = Play(
      "until scene MainMenu 5\n"
      "frames 1\n"
      "click MainMenu/Play\n"
      "until scene LevelSelection 5\n"
      "frames 1\n"
      "click LevelSelection/List/Content/Level1\n");
  EXPECT_EQ(locked.exitCode, 1);  // the button does not take the click
  // The exit code tells that the click was refused; the missing Activity write tells that no level
  // was chosen on the way.
  EXPECT_TRUE(locked.Where("pref", "key", "Activity").empty());
}

// Both waits last 3.2 seconds, just past the 3 seconds after which the prompt may come. On the
// first visit that is long enough for CanShowRate to become 1 without a prompt, and on the second
// for the rating dialog to open and be answered.
TEST_F(MenuScenes, TheMainMenuAsksForARatingFromItsSecondVisitOnAndSaysOnceWhenOffline) {
  PlayedRun run = Play(
      "until scene MainMenu 5\n"
      "wait 3.2\n"
      "expect pref CanShowRate 1\n"
      "offline\n"
      "frames 2\n"
      "dialog-answer ok\n"
      "click MainMenu/Play\n"
      "until scene LevelSelection 5\n"
      "frames 1\n"
      "click LevelSelection/Back\n"
      "until scene MainMenu 5\n"
      "wait 3.2\n"
      "dialog-answer remind\n"
      "frames 2\n"
      "quit\n");
  ASSERT_EQ(run.exitCode, 0) << run.errors;
  // The first visit only noted that a prompt may come; the offline message came once, although
  // the device stayed offline into the second visit; the second visit asked 3 seconds in.
  EXPECT_EQ(run.Values("dialog", "title"),
            (Strings{"No Internet!", "No Internet!", "Like this game?", "Like this game?"}));
  // Each dialog leaves two events, one when shown and one when answered, which is why each title
  // appears twice above.
  EXPECT_EQ(run.Values("dialog", "op"), (Strings{"show", "answer", "show", "answer"}));
  auto menus = run.Where("scene", "name", "MainMenu");
  auto prompts = run.Where("dialog", "type", "rating");
  ASSERT_EQ(menus.size(), 2u);
  ASSERT_FALSE(prompts.empty());
  // Measured from the second load of MainMenu, menus[1], not from the start of the run, so the
  // time spent in the level list does not count. The first rating event is the showing of the
  // dialog.
  EXPECT_NEAR(prompts[0]["t"].get<double>() - menus[1]["t"].get<double>(), 3.0, 0.05);
  // The log may hold other lines, so the text is searched for rather than the list compared.
  Strings logs = run.Values("log", "text");
  EXPECT_NE(std::find(logs.begin(), logs.end(), "Remind Button pressed"), logs.end());
}

// The two buttons are never both expected: SoundOff shows until it is clicked, then SoundOn takes
// its place, and the second visit must find it still there. The waits of 1.9 and 0.2 seconds
// bracket the closing of the panel, which stays open at 1.9 seconds after Done and is gone by 2.1.
TEST_F(MenuScenes, TheSoundPanelSwitchesTheMusicSourceAndTheStateOutlivesTheScene) {
  PlayedRun run = Play(
      "until scene MainMenu 5\n"
      "frames 1\n"
      "click MainMenu/SettingsButton\n"
      "expect active MainMenu/Settings\n"
      "expect active MainMenu/Settings/Card/SoundOff\n"
      "expect not active MainMenu/Settings/Card/SoundOn\n"
      "click MainMenu/Settings/Card/SoundOff\n"
      "expect active MainMenu/Settings/Card/SoundOn\n"
      "click MainMenu/Settings/Card/Done\n"
      "wait 1.9\n"
      "expect active MainMenu/Settings\n"
      "wait 0.2\n"
      "expect not active MainMenu/Settings\n"
      "click MainMenu/Play\n"
      "until scene LevelSelection 5\n"
      "frames 1\n"
      "click LevelSelection/Back\n"
      "until scene MainMenu 5\n"
      "frames 1\n"
      "click MainMenu/SettingsButton\n"
      "expect active MainMenu/Settings/Card/SoundOn\n"
      "expect not active MainMenu/Settings/Card/SoundOff\n"
      "quit\n");
  ASSERT_EQ(run.exitCode, 0) << run.errors;
  // Every button of the panel clicks on the panel's own source, at full volume.
  auto clicks = run.Where("sound", "source", "MainMenu");
  ASSERT_EQ(clicks.size(), 4u);  // settings, off, done, settings
  for (const auto& click : clicks) EXPECT_EQ(click["volume"], 1.0);
  // The clicks above do not count as play events. The one event is the menu track, which neither
  // the switch nor the return from the level list started again.
  EXPECT_EQ(run.Where("sound", "event", "play").size(), 1u);
}

// The settings button and panel are the player's; the ad test panel is a developer's tool that
// a players' build never shows, and the developer setting opens it to the settings panel.
TEST_F(MenuScenes, TheSettingsPanelIsThePlayersAndTheAdTestsAreReachedOnlyByADeveloper) {
  const std::string script =
      "until scene MainMenu 5\n"
      "frames 1\n"
      "expect text MainMenu/SettingsButton/Label \"Settings\"\n"
      "click MainMenu/SettingsButton\n"
      "expect text MainMenu/Settings/Card/Title \"Settings\"\n";
  PlayedRun player = Play(script + "expect not active MainMenu/Settings/Card/AdTests\nquit\n");
  ASSERT_EQ(player.exitCode, 0) << player.errors;
  environment = "MIROTALE_DEVELOPER_TOOLS='1'";
  PlayedRun developer = Play(script +
                             "click MainMenu/Settings/Card/AdTests\n"
                             "until scene AdsTest 10\n"
                             "quit\n");
  ASSERT_EQ(developer.exitCode, 0) << developer.errors;
}

TEST_F(MenuScenes, GameplayMusicGivesWayToTheMenuTrackFromItsStartOnReturningHome) {
  PlayedRun run = Play(
      "until scene MainMenu 5\n"
      "frames 1\n"
      "click MainMenu/Play\n"
      "until scene LevelSelection 5\n"
      "frames 1\n"
      "click LevelSelection/List/Content/Level0\n"
      "until scene GamePlay 5\n"
      "frames 1\n"
      "click Canvas/TopBar/Skip\n"
      "until active Canvas/CompletePanel 5\n"
      "click Canvas/CompletePanel/Home\n"
      "until scene MainMenu 5\n"
      "frames 1\n"
      "quit\n");
  ASSERT_EQ(run.exitCode, 0) << run.errors;
  Strings plays;
  // Just the music source is kept, so that play events from other sources during the level cannot
  // disturb the order.
  for (const auto& event : run.Where("sound", "event", "play"))
    if (event["source"] == "MusicPlayer") plays.push_back(event["clip"]);
  EXPECT_EQ(plays, (Strings{"music_menu", "music_gameplay", "music_menu"}));
  // Skipping unlocked the next level.
  auto unlock = run.Where("pref", "key", "UnlockLevel");
  ASSERT_FALSE(unlock.empty());
  // The last write counts, as earlier ones may exist. Skipping level 0 must leave level 1
  // unlocked.
  EXPECT_EQ(unlock.back()["value"], 1);
}

}  // namespace

namespace mt {
namespace {

// A list file that cannot be used: no buttons, one warning, and a screen that still leaves.
TEST(LevelSelectionScene, ABadListFileGivesAnEmptyListThatStillWorks) {
  // The process id in the name keeps test processes running at the same time from sharing the
  // file.
  fs::path file = fs::temp_directory_path() / ("levels-" + std::to_string(::getpid()) + ".json");
  // The stream is a temporary, so the file is flushed and closed at the end of this statement,
  // before the scene reads it. Entry 0 names a file and entry 1 does not.
  std::ofstream(file) << R"([{"file": "house.svg"}, {"title": "no file"}])";
  Engine engine;
  engine.RegisterScene("LevelSelection", 3,
                       [&file](Engine& e) { BuildLevelSelectionScene(e, file); });
  engine.RegisterScene("MainMenu", 1, [](Engine& e) { e.CreateObject("InMenu"); });
  // The capture must exist before the scene loads, or the warning would be missed.
  testing::LogCapture log;
  engine.LoadScene("LevelSelection");
  engine.Frame();
  engine.Frame();
  // Removed before the checks, so that a failed ASSERT, which leaves the test at once, cannot
  // leave the file behind.
  fs::remove(file);
  // Entry 0 has its file, yet it gets no button either: one bad entry discards the whole list.
  EXPECT_EQ(engine.FindPath("LevelSelection/List/Content/Level0"), nullptr);
  EXPECT_EQ(engine.FindPath("LevelSelection/Title")->Get<Text>()->text, "No levels");
  ASSERT_EQ(log.lines.size(), 1u);
  EXPECT_NE(log.lines[0].find("entry 1 has no \"file\""), std::string::npos) << log.lines[0];
  engine.FindPath("LevelSelection/Back")->Get<Button>()->Click();
  engine.Frame();
  engine.Frame();
  EXPECT_EQ(engine.activeScene(), "MainMenu");
}

TEST(LevelSelectionScene, EveryShippedLevelHasAButtonBoundToItsNumberAndFingerSizedTargets) {
  Engine engine;
  engine.RegisterScene("LevelSelection", 3,
                       [](Engine& e) { BuildLevelSelectionScene(e, LevelListFile()); });
  engine.LoadScene("LevelSelection");
  engine.Frame();
  size_t count = LoadLevelList(LevelListFile()).size();
  // Without a lower bound an empty list would pass, since the loop below would check nothing.
  ASSERT_GE(count, 12u);
  // 48 units at 160 dots per inch, turned into pixels of this device: 48 at 160 dpi, 96 at 320
  // dpi.
  float least = 48 * engine.device().dpi / 160;
  for (size_t i = 0; i < count; ++i) {
    SceneObject* card = engine.FindPath("LevelSelection/List/Content/Level" + std::to_string(i));
    ASSERT_NE(card, nullptr) << i;
    const auto& bindings = card->Get<Button>()->onClick.bindings();
    // Exactly one binding, asserted before bindings[0] is read; a second one would make a click
    // act twice.
    ASSERT_EQ(bindings.size(), 1u);
    EXPECT_EQ(bindings[0].operation, "select");
    // The argument must hold an int, as std::get throws for another type. It equals the card's
    // place in the list, so Level0 passes 0.
    EXPECT_EQ(std::get<int>(bindings[0].argument), int(i));
    ScreenRect bounds = card->Get<UiRect>()->ScreenBounds();
    EXPECT_GE(bounds.width, least);
    EXPECT_GE(bounds.height, least);
    EXPECT_GE(bounds.left, 0);  // the list scrolls up and down, never sideways
    EXPECT_LE(bounds.left + bounds.width, float(engine.device().screenWidth));
  }
}

// A card keeps its picture in view when locked ("Locked" sits on the title line under it), and a
// long title is cut short with "…" rather than drawn smaller than 12 dp.
TEST(LevelSelectionScene, LockedSitsBesideThePictureAndATitleIsNeverDrawnTooSmall) {
  mt::testing::TempFolder folder;
  std::ofstream(folder.path() / "square.svg")
      << R"(<svg xmlns="http://www.w3.org/2000/svg" viewBox="0 0 10 10">)"
      << R"(<rect id="a" x="1" y="1" width="8" height="8" fill="#ff0000"/></svg>)";
  std::ofstream(folder.path() / "levels.json")
      << R"([{"file": "square.svg", "title": "A title much too long for its card, by far"},)"
      << R"( {"file": "square.svg", "title": "Square"}])";
  auto backend = std::make_shared<OffscreenBackend>();
  EngineSettings settings;
  settings.backends.render = backend;
  Engine engine(std::move(settings));
  engine.RegisterScene("LevelSelection", 3, [&](Engine& e) {
    BuildLevelSelectionScene(e, folder.path() / "levels.json");
  });
  engine.LoadScene("LevelSelection");
  for (int frame = 0; frame < 30; ++frame) engine.Frame();  // the scene has eased in
  auto bounds = [&](const std::string& path) {
    return engine.FindPath("LevelSelection/List/Content/" + path)->Get<UiRect>()->ScreenBounds();
  };
  ASSERT_TRUE(engine.FindPath("LevelSelection/List/Content/Level1/Lock")->ActiveInHierarchy());
  ScreenRect picture = bounds("Level1/Thumbnail"), locked = bounds("Level1/Lock/Tag/Icon");
  EXPECT_GE(locked.top, picture.top + picture.height) << "\"Locked\" lies over the picture";

  // The long title's ink: rows of its line that are not the card's white, at least 12 dp of
  // font tall (its capitals and descenders span about 0.9 of the size).
  ScreenRect name = bounds("Level0/Name");
  int first = -1, last = -1;
  for (int y = int(name.top); y < int(name.top + name.height); ++y)
    for (int x = int(name.left); x < int(name.left + name.width); ++x) {
      OffscreenBackend::Rgb pixel = backend->PixelAt(x, y);
      if (pixel.r < 200 && pixel.g < 200) {
        if (first < 0) first = y;
        last = y;
        break;
      }
    }
  ASSERT_GE(first, 0) << "the title is drawn";
  float dp = engine.device().dpi / 160;
  EXPECT_GE(float(last - first + 1), 0.6f * 12 * dp) << "the title was shrunk below 12 dp";
}

}  // namespace
}  // namespace mt
