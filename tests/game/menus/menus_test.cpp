// The main menu and the level list: what each button stores, sends, requests and plays, and
// how the list shows locks, ticks and the next-level frame for a stored "UnlockLevel".
#include <gtest/gtest.h>

#include <limits>
#include <optional>

#include "frame/flow/loading.h"
#include "frame/pref_keys.h"
#include "config/deployment.h"
#include "game/menus/level_selection.h"
#include "game/menus/main_menu.h"
#include "platform/trace/trace.h"
#include "services/analytics/tw_analytics.h"

namespace mt {
namespace {

// The expected strings of the unlock cases hold one letter per level, so a change of this count
// means rewriting them as well.
constexpr int kLevels = 4;

// An engine whose scenes carry the analytics component and a bare target for every load, so
// that screen names, ad requests, links, sounds and loads all show in the trace.
class MenuFixture : public ::testing::Test {
 protected:
  // The trace keeps a pointer to this fixture's own member. TearDown must take it out again before
  // the fixture is destroyed, and a derived SetUp has to call this one first or its events go
  // unrecorded.
  void SetUp() override { Trace::AddSink(&trace); }
  void TearDown() override { Trace::RemoveSink(&trace); }

  void Register(const std::string& name, int build, Engine::SceneBuilder builder) {
    // The builder is captured by value because the scene is built at a later load, long after
    // Register has returned.
    engine.RegisterScene(name, build, [builder](Engine& e) {
      e.CreateObject("Analytics").Add<TWAnalytics>();
      builder(e);
    });
  }
  void Start(const std::string& scene) {
    // Only scenes the test has not registered yet get an empty builder, so a derived fixture must
    // register its real scene before calling Start. With all three names known, a button's load
    // always finds a target.
    for (auto [name, build] : {std::pair{"MainMenu", 1}, {"GamePlay", 2}, {"LevelSelection", 3}})
      if (!engine.HasScene(name)) Register(name, build, [](Engine&) {});
    engine.LoadScene(scene);
    Frames(2);  // built, then started
    // Whatever the scene sent while starting is dropped here, so a test that uses Start sees only
    // what its own action caused. Tests of the start itself call LoadScene and Frames directly
    // instead.
    trace.events.clear();
  }
  void Frames(int count) {
    for (int i = 0; i < count; ++i) engine.Frame();
  }
  // Returns the field of each event of one kind, in the order recorded, so comparing the whole
  // vector also proves that nothing extra was sent. Each event of that kind must carry the field
  // as a string.
  std::vector<std::string> Values(const std::string& kind, const std::string& field) const {
    std::vector<std::string> values;
    for (const auto& event : trace.events)
      if (event["kind"] == kind) values.push_back(event[field].get<std::string>());
    return values;
  }

  Engine engine;
  TraceMemory trace;
};

// --- Main menu ---------------------------------------------------------------------------------

class MainMenuTest : public MenuFixture {
 protected:
  void SetUp() override {
    MenuFixture::SetUp();
    // The builder runs when the scene is loaded, not here, so menu and text stay unset until a
    // test has loaded the scene and run its frames.
    Register("MainMenu", 1, [this](Engine& e) {
      SceneObject& root = e.CreateObject("MainMenu");
      SceneObject& count = e.CreateObject("Count", &root);
      MainMenu& built = root.Add<MainMenu>();
      built.currentReward_txt = count.Add<Text>().handle<Text>();
      menu = built.handle<MainMenu>();
      text = count.Get<Text>()->handle<Text>();
    });
  }
  Handle<MainMenu> menu;
  Handle<Text> text;
};

TEST_F(MainMenuTest, StartSendsItsScreenNameAndShowsTheCoins) {
  // Stored before the load, because the menu fills in its text while it starts.
  engine.prefs().SetInt(pref::kCoins, 1234);
  engine.LoadScene("MainMenu");
  Frames(2);
  EXPECT_EQ(Values("screen", "name"), std::vector<std::string>{"Main_Menu"});
  EXPECT_EQ(text->text, "1234");
}

TEST_F(MainMenuTest, PlayLoadsTheLevelListSendsPlaYAndAsksForAnInterstitial) {
  Start("MainMenu");
  menu->OnClickPlay();
  Frames(2);
  EXPECT_EQ(engine.activeScene(), "LevelSelection");
  // The level list is an empty scene in this fixture. The real one would add its own screen name
  // on starting, and this comparison would then see two.
  EXPECT_EQ(Values("screen", "name"), (std::vector<std::string>{"PlaY"}));
  EXPECT_EQ(Values("ad", "call"), std::vector<std::string>{"AddsCalling.ShowAds"});
}

struct FreeCoinsCase {
  const char* name;
  std::optional<int32_t> stored;  // nullopt: never stored
  int amount;
  int32_t expected;
};

class FreeCoins : public MainMenuTest, public ::testing::WithParamInterface<FreeCoinsCase> {};

// The coins come at once, with no ad kit to show the rewarded ad, and stop at the 32-bit limits.
TEST_P(FreeCoins, AddTheAmountAtOnceAndStopAtTheLimit) {
  // With nullopt the key is left unset, so that case covers the default: a missing count works as
  // 0, and 0 + 50 gives 50.
  if (GetParam().stored) engine.prefs().SetInt(pref::kCoins, *GetParam().stored);
  Start("MainMenu");
  menu->Free_coins(GetParam().amount);
  // No frame runs between the call and these checks, so both the stored count and the text must
  // change inside Free_coins itself.
  EXPECT_EQ(engine.prefs().GetInt(pref::kCoins), GetParam().expected);
  EXPECT_EQ(text->text, std::to_string(GetParam().expected));
  EXPECT_EQ(Values("screen", "name"), std::vector<std::string>{"GetFreeCoins"});
  ASSERT_EQ(Values("ad", "call"), std::vector<std::string>{"AddsCalling.ShowRewardedAds"});
  // The ad request must be the last event recorded. The assertion before it stops the test if
  // there was none, so back() is not called on an empty trace.
  EXPECT_EQ(trace.events.back()["delivered"], false);  // no ad kit in this build
}

constexpr int32_t kMax = std::numeric_limits<int32_t>::max();
constexpr int32_t kMin = std::numeric_limits<int32_t>::min();
// The limit cases would overflow in plain 32-bit addition: kMax - 10 plus 50 passes the top by 40
// and must stay at kMax, and kMin + 5 minus 50 passes the bottom by 45 and must stay at kMin.
INSTANTIATE_TEST_SUITE_P(
    Cases, FreeCoins,
    ::testing::Values(FreeCoinsCase{"FreshInstall", std::nullopt, 50, 50},
                      FreeCoinsCase{"Some", 120, 50, 170},
                      FreeCoinsCase{"JustBelowTheLimit", kMax - 10, 50, kMax},
                      FreeCoinsCase{"AtTheLimit", kMax, 50, kMax},
                      FreeCoinsCase{"NegativeAmountAtTheBottom", kMin + 5, -50, kMin}),
    [](const ::testing::TestParamInfo<FreeCoinsCase>& c) { return std::string(c.param.name); });

TEST_F(MainMenuTest, LinksComeFromTheDeploymentAndAreOnlyRecordedHeadless) {
  Start("MainMenu");
  menu->Rate_us();
  menu->More_Games();
  menu->Privacy_policy();
  EXPECT_EQ(Values("link", "url"),
            (std::vector<std::string>{
                "https://play.google.com/store/apps/details?id=com.mirotale.colouring",
                "https://play.google.com/store/apps/developer?id=Mirotale%20Studio",
                "https://mirotale.app/privacy-policy"}));
  EXPECT_TRUE(Values("screen", "name").empty());
  EXPECT_TRUE(Values("ad", "call").empty());
}

struct EncodeCase {
  const char* value;
  const char* encoded;
};

class QueryValue : public ::testing::TestWithParam<EncodeCase> {};

// A configured id or name can neither add a parameter nor end the link.
TEST_P(QueryValue, IsPercentEncodedOutsideTheUnreservedSet) {
  EXPECT_EQ(config::EncodeQueryValue(GetParam().value), GetParam().encoded);
}

// Letters, digits and the marks - _ ~ . pass unchanged, and everything else becomes % with two
// upper-case hex digits per byte. The accented letter is two bytes in UTF-8, hence %C3%A9, and in
// "x/../y?z" the slashes change while the dots stay.
INSTANTIATE_TEST_SUITE_P(
    Cases, QueryValue,
    ::testing::Values(EncodeCase{"com.mirotale.colouring", "com.mirotale.colouring"},
                      EncodeCase{"A-Z_a~z.09", "A-Z_a~z.09"},
                      EncodeCase{"Mirotale Studio", "Mirotale%20Studio"},
                      EncodeCase{"a&b=c#d", "a%26b%3Dc%23d"},
                      EncodeCase{"x/../y?z", "x%2F..%2Fy%3Fz"},
                      EncodeCase{"caf\xc3\xa9", "caf%C3%A9"}, EncodeCase{"", ""}));

// --- Level list --------------------------------------------------------------------------------

class LevelListTest : public MenuFixture {
 protected:
  struct Level {
    Handle<Button> button;
    Handle<SceneObject> border, tick, lock;
  };

  void SetUp() override {
    MenuFixture::SetUp();
    Register("LevelSelection", 3, [this](Engine& e) {
      SceneObject& root = e.CreateObject("LevelSelection");
      LevelSelection& built = root.Add<LevelSelection>();
      built.audioSource = root.Add<SoundSource>().handle<SoundSource>();
      built.btnSound = {"click", ""};
      // The builder appends, so without this a second load of the scene would leave handles to the
      // previous cards at the front.
      levels.clear();
      for (int i = 0; i < kLevels; ++i) {
        SceneObject& card = e.CreateObject("Level" + std::to_string(i), &root);
        LevelDetails details;
        details.Level = card.Add<Button>().handle<Button>();
        // Each name is paired with a pointer to the LevelDetails field it belongs to, so one loop
        // body makes the three marks and stores their handles.
        for (auto [name, field] : {std::pair{"Border", &LevelDetails::Border},
                                   {"Tick", &LevelDetails::Tick_Mark},
                                   {"Lock", &LevelDetails::Lock_Image}}) {
          SceneObject& mark = e.CreateObject(name, &card);
          // Every card starts out locked and unticked whatever the store says, so an unlocked
          // level passes only if LevelSelection itself hides the lock.
          mark.SetActive(std::string(name) == "Lock");  // as a builder might leave them
          details.*field = mark.handle();
        }
        // A frame shown by the scene must go when the level is locked.
        card.Find("Border")->SetActive(true);
        levels.push_back({details.Level, details.Border, details.Tick_Mark, details.Lock_Image});
        built.Levels.push_back(details);
      }
      SceneObject& loading = e.CreateObject("Loading");
      loading.Add<Loading>();
      list = built.handle<LevelSelection>();
    });
  }
  std::vector<Level> levels;
  Handle<LevelSelection> list;
};

struct UnlockCase {
  const char* name;
  std::optional<int32_t> unlockLevel;  // nullopt: a fresh install
  // Per level: 'f' unlocked and framed, 't' unlocked and ticked, 'l' locked.
  const char* expected;
};

class LevelStates : public LevelListTest, public ::testing::WithParamInterface<UnlockCase> {};

TEST_P(LevelStates, FollowTheStoredUnlockLevel) {
  // Stored before Start, since the cards are set up from it as the scene starts.
  if (GetParam().unlockLevel) engine.prefs().SetInt(pref::kUnlockLevel, *GetParam().unlockLevel);
  Start("LevelSelection");
  std::string shown;
  for (const Level& level : levels) {
    bool locked = level.lock->activeSelf();
    EXPECT_EQ(level.button->interactable, !locked);
    if (locked) {
      EXPECT_FALSE(level.border->activeSelf());
    }
    // One letter sums up each card. '?' means a tick together with a lock or a frame, and '-'
    // means no mark at all. Neither occurs in an expected string, so a contradictory card fails
    // and its position shows which level it was.
    shown += locked                       ? (level.tick->activeSelf() ? '?' : 'l')
             : level.border->activeSelf() ? (level.tick->activeSelf() ? '?' : 'f')
             : level.tick->activeSelf()   ? 't'
                                          : '-';
  }
  EXPECT_EQ(shown, GetParam().expected);
}

// Levels below the stored number are ticked, the level equal to it is framed and those above are
// locked: 2 gives "ttfl". With 4 no index is equal, so nothing is framed, and with -1 even level 0
// lies above it. A fresh install behaves like 0.
INSTANTIATE_TEST_SUITE_P(
    Cases, LevelStates,
    ::testing::Values(UnlockCase{"FreshInstall", std::nullopt, "flll"},
                      UnlockCase{"Middle", 2, "ttfl"}, UnlockCase{"LastLevelIsNext", 3, "tttf"},
                      UnlockCase{"EverythingDone", kLevels, "tttt"},
                      UnlockCase{"FarBeyondTheList", std::numeric_limits<int32_t>::max(), "tttt"},
                      UnlockCase{"Negative", -1, "llll"}),
    [](const ::testing::TestParamInfo<UnlockCase>& c) { return std::string(c.param.name); });

TEST_F(LevelListTest, StartSendsItsScreenNameAndTakesTheClickVolumeFromTheStore) {
  engine.prefs().SetFloat(pref::kVolume, 0.25f);
  engine.LoadScene("LevelSelection");
  Frames(2);
  EXPECT_EQ(Values("screen", "name"), std::vector<std::string>{"Level_selection"});
  EXPECT_FLOAT_EQ(list->audioSource->volume, 0.25f);
}

TEST_F(LevelListTest, SelectStoresTheLevelLoadsGamePlayClicksSendsAndAsksForOneInterstitial) {
  // Set ahead of Start, which clears the trace, so this write cannot show up among the pref keys
  // compared below.
  engine.prefs().SetFloat(pref::kVolume, 1);
  Start("LevelSelection");
  list->select(2);
  EXPECT_EQ(engine.prefs().GetInt(pref::kActivity), 2);
  EXPECT_EQ(Values("pref", "key"), std::vector<std::string>{"Activity"});
  EXPECT_EQ(Values("screen", "name"), std::vector<std::string>{"Activity2Selected"});
  EXPECT_EQ(Values("ad", "call"), std::vector<std::string>{"AddsCalling.ShowAds"});
  EXPECT_EQ(Values("sound", "clip"), std::vector<std::string>{"click"});
  // The screen name is sent after the click, and the request after the screen name.
  std::vector<std::string> order;
  for (const auto& event : trace.events) order.push_back(event["kind"]);
  // Log lines may fall anywhere between the other events, so they are removed before the order is
  // compared.
  std::erase_if(order, [](const std::string& kind) { return kind == "log"; });
  EXPECT_EQ(order, (std::vector<std::string>{"pref", "sound", "screen", "ad"}));
  // The checks above cover what select does within the call; the scene change itself is given
  // these frames to happen.
  Frames(2);
  EXPECT_EQ(engine.activeScene(), "GamePlay");
}

TEST_F(LevelListTest, BackLoadsTheMainMenuAndRateOpensTheStorePageWithAClick) {
  Start("LevelSelection");
  list->rateUs();
  EXPECT_EQ(Values("link", "url"),
            std::vector<std::string>{
                "https://play.google.com/store/apps/details?id=com.mirotale.colouring"});
  EXPECT_EQ(Values("sound", "clip"), std::vector<std::string>{"click"});
  // Called after the link and sound checks, so anything it records cannot affect them.
  list->back();
  Frames(2);
  EXPECT_EQ(engine.activeScene(), "MainMenu");
}

}  // namespace
}  // namespace mt
