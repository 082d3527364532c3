// The activity flow in the real gameplay scene: which level shows, completion by painting and
// by Skip (coins, stars, screen names, ad requests, unlocking), the panel's buttons, and the
// faults a literal reading would let through: paying twice, wrapping coin totals, acting on a
// missing activity.
#include <gtest/gtest.h>

#include <algorithm>
#include <limits>

#include "tests/app/gameplay_fixture.h"

namespace mt::testing {
namespace {

constexpr int32_t kMaxCoins = std::numeric_limits<int32_t>::max();

class Completion : public GamePlayFixture {
 protected:
  // The screen rectangle the picture's parts cover now.
  ScreenRect PictureOnScreen() {
    const Camera& camera = *Camera::Primary(engine);
    float left = 1e9f, top = 1e9f, right = -1e9f, bottom = -1e9f;
    for (const Handle<ImagePart>& part : shape().imageParts) {
      WorldMap map = WorldMapOf(part->object());
      for (const Ring& ring : part->object().Get<Sprite>()->shape->rings)
        for (Vec2 local : ring) {
          Vec2 world = map.Apply(local);
          ScreenPoint at = camera.WorldToScreen({world.x, world.y, 0});
          left = std::min(left, at.x);
          right = std::max(right, at.x);
          top = std::min(top, at.y);
          bottom = std::max(bottom, at.y);
        }
    }
    return {left, top, right - left, bottom - top};
  }
  bool OnScreen(const ScreenRect& rect) {
    const Device& device = engine.device();
    return rect.left >= -1 && rect.top >= -1 && rect.left + rect.width <= device.screenWidth + 1 &&
           rect.top + rect.height <= device.screenHeight + 1;
  }
};

// The finished picture is the player's reward: the completion panel leaves it in view above its
// card, and the pulse that comes before the panel keeps it on the screen, even when the player
// had zoomed in.
TEST_F(Completion, TheFinishedPictureStaysOnTheScreenThroughThePulseAndShowsAboveThePanel) {
  Start(0);
  Paint(0, 0);
  // Zoomed in twice about the last part, which is then painted.
  PictureView& view = *GameManager::Instance()->pictureView;
  Placement& last = *shape().imageParts.at(1)->object().Get<Placement>();
  view.ZoomAt(Camera::Primary(engine)->WorldToScreen(last.WorldPosition()), 2);
  Frames(2);
  ASSERT_EQ(view.zoom(), 2.0f);
  TapSwatch(1);
  TapPart(1);
  float largest = 0;
  int pulsing = 0;
  for (int frame = 0; frame < 120 && !Active("Canvas/CompletePanel"); ++frame) {
    engine.Frame();
    if (!GameManager::Instance()->isShapeFilled) continue;  // the last part still pops in
    ++pulsing;
    ScreenRect picture = PictureOnScreen();
    largest = std::max(largest, picture.width);
    ASSERT_TRUE(OnScreen(picture))
        << "frame " << frame << " of the pulse: " << picture.left << ", " << picture.top << ", "
        << picture.width << " x " << picture.height;
  }
  EXPECT_GT(pulsing, 30);
  ASSERT_TRUE(Active("Canvas/CompletePanel"));
  ScreenRect picture = PictureOnScreen();
  EXPECT_GT(largest, picture.width * 1.5f) << "it pulsed";
  EXPECT_TRUE(OnScreen(picture));
  ScreenRect card = Path("Canvas/CompletePanel/Card").Get<UiRect>()->ScreenBounds();
  EXPECT_LE(picture.top + picture.height, card.top) << "the card covers the picture";
  EXPECT_GT(picture.width, float(engine.device().screenWidth) / 4) << "too small to enjoy";
  // The picture is not dimmed: the panel's scrim is clear.
  EXPECT_EQ(Path("Canvas/CompletePanel").Get<Image>()->color.a, 0.0f);
}

TEST_F(Completion, ShowsOnlyTheStoredLevelWithItsPaletteAndLogsInside) {
  Start(1);
  for (int i = 0; i < kLevels; ++i)
    EXPECT_EQ(Active("ActivityManager/Activity" + std::to_string(i)), i == 1) << i;
  EXPECT_EQ(activities().currentActivity->object().name(), "Activity1");
  EXPECT_EQ(ColorsMaker::Instance()->colors.size(), 2u);
  EXPECT_EQ(activities().currentActivity->Cash, 100);
  EXPECT_TRUE(log.Has("info: inside"));
  EXPECT_TRUE(Active("Canvas/TopBar/Skip"));
  EXPECT_FALSE(Active("Canvas/CompletePanel"));
  EXPECT_FALSE(Active("Loading/Overlay"));
}

TEST_F(Completion, AStoredLevelThatNamesNoActivityShowsNothingToColour) {
  Start(7);
  for (int i = 0; i < kLevels; ++i)
    EXPECT_FALSE(Active("ActivityManager/Activity" + std::to_string(i))) << i;
  EXPECT_FALSE(activities().currentActivity);
  EXPECT_TRUE(ColorsMaker::Instance()->colors.empty());
  EXPECT_TRUE(
      log.Has("warning: ActivityManager: no activity for the stored level 7; nothing to colour"));
}

// --- Bad level files: a clear line in the log and a scene that still works ----------------------

TEST_F(Completion, ALevelWhosePictureCannotBeReadKeepsItsNumberWithNothingToColour) {
  std::filesystem::remove(folder / "squares.svg");
  Start(1);
  ASSERT_EQ(activities().Activity.size(), size_t(kLevels));  // later levels keep their numbers
  EXPECT_TRUE(Active("ActivityManager/Activity1"));
  EXPECT_FALSE(activities().currentActivity->currentShape);
  EXPECT_TRUE(ColorsMaker::Instance()->colors.empty());
  bool logged = false;
  for (const std::string& line : log.lines)
    logged |= line.starts_with("error: Picture not loaded: ") &&
              line.find("squares.svg") != std::string::npos;
  EXPECT_TRUE(logged);
}

TEST_F(Completion, ALevelListThatIsNotJsonGivesAGameplaySceneWithoutLevels) {
  std::ofstream(folder / "levels.json") << "[{\"file\": ";
  Start(0);
  EXPECT_TRUE(activities().Activity.empty());
  EXPECT_FALSE(activities().currentActivity);
  EXPECT_TRUE(
      log.Has("warning: ActivityManager: no activity for the stored level 0; nothing to colour"));
  Path("Canvas/TopBar/Skip").Get<Button>()->Click();  // nothing to pay for
  EXPECT_EQ(Pref(pref::kCoins), 0);
  EXPECT_FALSE(Active("Canvas/CompletePanel"));
  EXPECT_TRUE(Active("Canvas/NoLevel"));  // the way home
}

// A painted completion: the coins, the stars by the colour match, the name twice, one
// interstitial; the confetti stops when the panel opens.
struct PaintCase {
  const char* name;
  int leftSwatch;  // the swatch the left part is painted with (0 is its own)
  int stars;
  const char* accuracy;
};

class PaintedCompletion : public GamePlayFixture,
                          public ::testing::WithParamInterface<PaintCase> {};

TEST_P(PaintedCompletion, PaysTheFullRewardShowsTheStarsAndAsksForOneInterstitial) {
  Start(2, 2, 40);
  Paint(GetParam().leftSwatch, 0);
  EXPECT_FALSE(Active("Canvas/CompletePanel"));
  Paint(1, 1);
  EXPECT_TRUE(Active("Canvas/Confetti"));  // from the last paint until the panel opens
  Frames(90);

  EXPECT_TRUE(Active("Canvas/CompletePanel"));
  EXPECT_FALSE(Active("Canvas/Confetti"));
  EXPECT_EQ(Stars(), GetParam().stars);
  EXPECT_EQ(Pref(pref::kCoins), 40 + 250);
  EXPECT_EQ(TextOf("Canvas/TopBar/Coins/Count"), "290");
  EXPECT_EQ(TextOf("Canvas/CompletePanel/Reward"), "250");
  EXPECT_EQ(TextOf("Canvas/CompletePanel/Accuracy"), GetParam().accuracy);
  EXPECT_EQ(Screens(), (Strings{"Activity2Complete", "Activity2Complete"}));
  EXPECT_EQ(AdCalls(), Strings{"AddsCalling.ShowAds"});
  EXPECT_EQ(Values("sound", "clip"), (Strings{"bubble", "bubble", "complete"}));
  EXPECT_EQ(Pref(pref::kUnlockLevel), 3);  // the last level at the frontier passes it
}

INSTANTIATE_TEST_SUITE_P(Cases, PaintedCompletion,
                         ::testing::Values(PaintCase{"Perfect", 0, 3, "Accuracy: 100%"},
                                           PaintCase{"OneWrongPart", 1, 1, "Accuracy: 50%"}),
                         [](const auto& tested) { return std::string(tested.param.name); });

TEST_F(Completion, SkipPaysUnlocksShowsThreeStarsAndSendsOneNameWithoutAnInterstitial) {
  Start(1, 1, 5);
  ASSERT_TRUE(Path("Canvas/TopBar/Skip").Get<Button>()->Click());
  EXPECT_FALSE(Active("Canvas/TopBar/Skip"));
  EXPECT_TRUE(ui().is_skip);
  EXPECT_TRUE(Active("Canvas/CompletePanel"));
  EXPECT_EQ(Stars(), 3);
  EXPECT_EQ(Pref(pref::kCoins), 105);
  EXPECT_EQ(Pref(pref::kUnlockLevel), 2);
  EXPECT_EQ(Screens(), (Strings{"Activity1Skip", "Activity1Complete"}));
  EXPECT_EQ(AdCalls(), Strings{"AddsCalling.ShowRewardedAds"});
  EXPECT_EQ(TextOf("Canvas/CompletePanel/Accuracy"), "Skipped");  // as built: only paint writes it
  EXPECT_FALSE(Active("Canvas/Confetti"));
  EXPECT_EQ(Values("sound", "clip"), Strings{"complete"});
}

// The unlock rule: only a completion at the frontier moves it, by one, even past the last level.
struct UnlockCase {
  const char* name;
  int32_t level;
  int32_t unlocked;
  int32_t after;
};

class Unlock : public GamePlayFixture, public ::testing::WithParamInterface<UnlockCase> {};

TEST_P(Unlock, MovesOnlyAtTheFrontier) {
  Start(GetParam().level, GetParam().unlocked);
  Path("Canvas/TopBar/Skip").Get<Button>()->Click();
  EXPECT_EQ(Pref(pref::kUnlockLevel), GetParam().after);
  EXPECT_EQ(PrefWrites(pref::kUnlockLevel).size(),
            GetParam().after != GetParam().unlocked ? 1u : 0u);
}

INSTANTIATE_TEST_SUITE_P(Cases, Unlock,
                         ::testing::Values(UnlockCase{"FreshInstall", 0, 0, 1},
                                           UnlockCase{"ReplayOfLevelZero", 0, 1, 1},
                                           UnlockCase{"BelowTheFrontier", 1, 2, 2},
                                           UnlockCase{"LastLevelAtTheFrontier", 2, 2, 3},
                                           UnlockCase{"EverythingDone", 2, 3, 3}),
                         [](const auto& tested) { return std::string(tested.param.name); });

TEST_F(Completion, NextStoresTheFollowingLevelAndReloadsThroughTheLoadingScreen) {
  Start(0);
  Path("Canvas/TopBar/Skip").Get<Button>()->Click();
  trace.events.clear();
  ASSERT_TRUE(Path("Canvas/CompletePanel/Next").Get<Button>()->Click());
  EXPECT_EQ(Pref(pref::kActivity), 1);
  EXPECT_TRUE(Active("Loading/Overlay"));
  Frames(3);
  EXPECT_EQ(Scenes(), Strings{"GamePlay"});
  EXPECT_EQ(activities().currentActivity->object().name(), "Activity1");
  EXPECT_FALSE(Active("Canvas/CompletePanel"));
  EXPECT_FALSE(ui().is_skip);
}

TEST_F(Completion, NextOnTheLastLevelStoresALevelDrawnFromTheEnginesGenerator) {
  for (uint32_t seed : {1u, 2u, 3u, 4u, 5u, 6u}) {
    engine.random().Seed(seed);
    Start(kLevels - 1, kLevels);
    Path("Canvas/TopBar/Skip").Get<Button>()->Click();
    Random expected = engine.random();  // the same sequence, drawn ahead
    int32_t draw = expected.Range(0, kLevels);
    ASSERT_TRUE(Path("Canvas/CompletePanel/Next").Get<Button>()->Click());
    EXPECT_EQ(Pref(pref::kActivity), draw) << "seed " << seed;
    Frames(3);
  }
}

// Restart keeps the level; Home says so first and leaves for the menu.
struct LeaveCase {
  const char* button;
  const char* scene;
  Strings screens;
};

class Leave : public GamePlayFixture, public ::testing::WithParamInterface<LeaveCase> {};

TEST_P(Leave, LoadsItsSceneThroughTheLoadingScreen) {
  Start(1, 1);
  Path("Canvas/TopBar/Skip").Get<Button>()->Click();
  trace.events.clear();
  ASSERT_TRUE(
      Path(std::string("Canvas/CompletePanel/") + GetParam().button).Get<Button>()->Click());
  EXPECT_TRUE(Active("Loading/Overlay"));
  Frames(3);
  EXPECT_EQ(Scenes(), Strings{GetParam().scene});
  EXPECT_EQ(Screens(), GetParam().screens);
  EXPECT_EQ(Pref(pref::kActivity), 1);
  EXPECT_TRUE(PrefWrites(pref::kActivity).empty());
}

INSTANTIATE_TEST_SUITE_P(Cases, Leave,
                         ::testing::Values(LeaveCase{"Restart", "GamePlay", {"Game_Play"}},
                                           LeaveCase{"Home", "MainMenu", {"Go_Home"}}),
                         [](const auto& tested) { return std::string(tested.param.button); });

TEST_F(Completion, RateOpensTheStorePageOfTheApp) {
  Start(0);
  Path("Canvas/TopBar/Skip").Get<Button>()->Click();
  Path("Canvas/CompletePanel/Rate").Get<Button>()->Click();
  Strings links = Values("link", "url");
  ASSERT_EQ(links.size(), 1u);
  EXPECT_NE(links[0].find("/store/apps/details?id="), std::string::npos) << links[0];
}

// --- The panel is modal: a finished level cannot pay twice ---------------------------------------

TEST_F(Completion, WhileThePanelIsOpenSkipTakesNeitherATapNorAClick) {
  Start(0);
  Paint(0, 0);
  PaintLast(1, 1);
  ASSERT_TRUE(Active("Canvas/CompletePanel"));
  ASSERT_TRUE(Active("Canvas/TopBar/Skip"));
  TapObject("Canvas/TopBar/Skip");
  Path("Canvas/TopBar/Skip").Get<Button>()->Click();
  Frames(5);
  EXPECT_EQ(Pref(pref::kCoins), 100);
  EXPECT_FALSE(ui().is_skip);
  EXPECT_EQ(trace.OfKind("activity").size(), 1u);
  EXPECT_EQ(Screens(), (Strings{"Activity0Complete", "Activity0Complete"}));
}

TEST_F(Completion, AfterSkipThePictureUnderThePanelTakesNoPaint) {
  Start(0);
  TapSwatch(0);  // the brush is loaded when Skip is pressed
  Path("Canvas/TopBar/Skip").Get<Button>()->Click();
  TapPart(0);
  Frames(12);
  EXPECT_TRUE(trace.OfKind("paint").empty());
  EXPECT_FALSE(shape().imageParts[0]->isFilled);
  TapSwatch(1);  // under the scrim: the swatch takes no tap
  EXPECT_EQ(GameManager::Instance()->currentColorIndex, 0);
  EXPECT_EQ(Pref(pref::kCoins), 100);
  EXPECT_EQ(trace.OfKind("activity").size(), 1u);
}

// Once the last part is painted the painted completion is on its way (the picture pulses for
// 1.1 s first): Skip, by a click or by a tap, must not overtake it with a perfect verdict.
class SkipDuringThePulse : public GamePlayFixture, public ::testing::WithParamInterface<bool> {};

TEST_P(SkipDuringThePulse, DoesNothingAndThePaintedCompletionFollows) {
  bool byTap = GetParam();
  Start(0, 0, 0);
  Paint(0, 0);
  Paint(0, 1);  // the last part, with the wrong swatch: one star is due
  ASSERT_TRUE(GameManager::Instance()->isShapeFilled);
  ASSERT_FALSE(Active("Canvas/CompletePanel"));
  if (byTap)
    TapObject("Canvas/TopBar/Skip");
  else
    Path("Canvas/TopBar/Skip").Get<Button>()->Click();
  EXPECT_FALSE(ui().is_skip);
  EXPECT_FALSE(Active("Canvas/CompletePanel"));  // the pulse goes on
  Frames(90);

  ASSERT_TRUE(Active("Canvas/CompletePanel"));
  EXPECT_EQ(Stars(), 1);
  EXPECT_EQ(TextOf("Canvas/CompletePanel/Accuracy"), "Accuracy: 50%");
  EXPECT_EQ(Pref(pref::kCoins), 100);
  EXPECT_EQ(trace.OfKind("activity").size(), 1u);
  EXPECT_EQ(Screens(), (Strings{"Activity0Complete", "Activity0Complete"}));
  EXPECT_EQ(AdCalls(), Strings{"AddsCalling.ShowAds"});  // an interstitial, no rewarded ad
  EXPECT_TRUE(log.Has("warning: Skip: every part is painted; the completion is on its way"));
}

INSTANTIATE_TEST_SUITE_P(Cases, SkipDuringThePulse, ::testing::Bool(),
                         [](const auto& tested) { return tested.param ? "Tap" : "Click"; });

// Skip while the last part still pops in is a skip (the part was not painted yet); the pop
// that ends under the open panel neither restarts the confetti nor pulses the picture, nor
// writes a painted accuracy on the skipped panel.
TEST_F(Completion, SkipDuringTheLastPopStaysASkip) {
  Start(0);
  Paint(0, 0);
  TapSwatch(1);
  TapPart(1);
  ASSERT_FALSE(shape().imageParts[1]->isFilled);
  Path("Canvas/TopBar/Skip").Get<Button>()->Click();
  ASSERT_TRUE(Active("Canvas/CompletePanel"));
  Frames(90);
  EXPECT_TRUE(shape().imageParts[1]->isFilled);
  EXPECT_EQ(Stars(), 3);
  EXPECT_EQ(TextOf("Canvas/CompletePanel/Accuracy"), "Skipped");
  EXPECT_FALSE(Active("Canvas/Confetti"));
  EXPECT_EQ(shape().object().Get<Placement>()->scale(), (Vec3{1, 1, 1}));
  EXPECT_EQ(trace.OfKind("activity").size(), 1u);
  EXPECT_EQ(Pref(pref::kCoins), 100);
}

// --- Coins stop at the 32-bit limit -------------------------------------------------------------

struct CoinCase {
  const char* name;
  int32_t before;
  int32_t after;
};

class Coins : public GamePlayFixture, public ::testing::WithParamInterface<CoinCase> {};

TEST_P(Coins, AddTheRewardAndStopAtTheLimit) {
  Start(0, 0, GetParam().before);
  Path("Canvas/TopBar/Skip").Get<Button>()->Click();
  EXPECT_EQ(Pref(pref::kCoins), GetParam().after);
  EXPECT_EQ(TextOf("Canvas/TopBar/Coins/Count"), std::to_string(GetParam().after));
}

INSTANTIATE_TEST_SUITE_P(Cases, Coins,
                         ::testing::Values(CoinCase{"FromNothing", 0, 100},
                                           CoinCase{"JustBelowTheLimit", kMaxCoins - 50, kMaxCoins},
                                           CoinCase{"AtTheLimit", kMaxCoins, kMaxCoins}),
                         [](const auto& tested) { return std::string(tested.param.name); });

TEST_F(Completion, TheCounterShowsTheStoredCoinsWhenTheSceneStarts) {
  Start(0, 0, 1234);
  EXPECT_EQ(TextOf("Canvas/TopBar/Coins/Count"), "1234");
}

// --- A stored level that names no activity --------------------------------------------------

// Nothing to colour and nothing to skip: the screen says so and offers the way home, and the
// Skip operation (still reachable by name) pays nothing and unlocks nothing.
TEST_F(Completion, AStoredLevelThatNamesNoActivityOffersTheWayHome) {
  Start(7, 7, 30);  // at the "frontier", so a literal unlock would store 8
  EXPECT_TRUE(Active("Canvas/NoLevel"));
  EXPECT_FALSE(Active("Canvas/TopBar/Skip"));
  EXPECT_FALSE(Active("Canvas/CompletePanel"));

  ui().OnclickSkip();
  EXPECT_EQ(Pref(pref::kCoins), 30);
  EXPECT_EQ(Pref(pref::kUnlockLevel), 7);
  EXPECT_TRUE(PrefWrites(pref::kCoins).empty());
  EXPECT_TRUE(trace.OfKind("activity").empty());
  EXPECT_TRUE(AdCalls().empty());  // no rewarded ad for a skip of nothing
  EXPECT_TRUE(log.Has("warning: Skip: no level to skip"));
  EXPECT_TRUE(Active("Canvas/NoLevel"));

  trace.events.clear();
  ASSERT_TRUE(Path("Canvas/NoLevel/Home").Get<Button>()->Click());
  EXPECT_TRUE(Active("Loading/Overlay"));
  Frames(3);
  EXPECT_EQ(Scenes(), Strings{"MainMenu"});
  EXPECT_EQ(Screens(), Strings{"Go_Home"});
}

TEST_F(Completion, CompletingWithoutAnActivityPaysNothingAndUnlocksNothing) {
  Start(7, 7, 30);
  activities().CurrentActivityComplete(true);
  EXPECT_EQ(Pref(pref::kCoins), 30);
  EXPECT_EQ(Pref(pref::kUnlockLevel), 7);
  EXPECT_FALSE(Active("Canvas/CompletePanel"));
  EXPECT_TRUE(trace.OfKind("activity").empty());
  EXPECT_TRUE(log.Has(
      "warning: ActivityManager: no current activity to complete; nothing paid or unlocked"));
}

TEST_F(Completion, APlayableLevelHidesTheWayHomeNotice) {
  Start(1, 1);
  EXPECT_FALSE(Active("Canvas/NoLevel"));
  EXPECT_TRUE(Active("Canvas/TopBar/Skip"));
}

}  // namespace
}  // namespace mt::testing
