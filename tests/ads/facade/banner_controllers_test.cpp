// The screens' ad controllers: a banner-hiding screen blocks and re-hides banners while it is
// open, a native-ad screen asks for its ad and arms the late watch when it closes, the adaptive
// banner screen, the delayed reveal, and the pause panel's clock and sound.
#include "ads/facade/banner_controllers.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "ads/config/add_ids.h"
#include "ads/config/adds.h"
#include "ads/facade/adds_calling.h"
#include "ads/facade/native_ads_manager.h"
#include "ads/facade/pause_on_show.h"
#include "ads/inhouse/ih_ads_manager.h"
#include "ads/networks/admob_ads_manager.h"
#include "frame/pref_keys.h"
#include "platform/audio/audio.h"
#include "platform/engine/engine.h"
#include "tests/support/capture.h"

namespace mt {
namespace {

using Strings = std::vector<std::string>;

// What the fakes were asked, in order, with the real second of each call.
struct Call {
  std::string what;
  double at;
};
// Shared by the fakes and all tests in this file, so it outlives a fixture; the fixtures clear it,
// and tests clear it again before the step they want to look at alone.
std::vector<Call> calls;

// Drops the times and keeps the order, so comparing the result with a list checks the calls, their
// order and that nothing else was asked.
Strings Names() {
  Strings names;
  for (const Call& call : calls) names.push_back(call.what);
  return names;
}
long Count(const std::string& what) {
  return std::count_if(calls.begin(), calls.end(),
                       [&](const Call& call) { return call.what == what; });
}

// Asks the current engine, which spares the fakes a pointer to it. Real time is used because the
// repeated hiding and the late watch are measured in real seconds, not in scaled game time.
double Now() {
  return Engine::Current()->time().realTime;
}

// The adaptive banner request is not recorded here, which is why the timeline tests look for it in
// the trace instead of in calls.
struct FakeAdmob : AdmobAdsManager {
  void RequestBanner() override { calls.push_back({"admob.RequestBanner", Now()}); }
  void RequestNativeBanner() override { calls.push_back({"admob.RequestNativeBanner", Now()}); }
  void HideBanner() override { calls.push_back({"admob.HideBanner", Now()}); }
  void HideNativeBanner() override { calls.push_back({"admob.HideNativeBanner", Now()}); }
};

struct FakeUnit : CrossPromoController {
  // Set after the component is added; it becomes the middle part of the recorded call, as in
  // "inhouse.Native.hide".
  std::string name;
  void ShowAd() override { calls.push_back({"inhouse." + name + ".show", Now()}); }
  void HideInhouseAd() override { calls.push_back({"inhouse." + name + ".hide", Now()}); }
};

// The ad settings, the facade and the screens' shared state on one object, a fake AdMob and
// in-house units, on a device whose skip counters are done.
class Screens : public ::testing::Test {
 protected:
  Screens() {
    calls.clear();
    // Like calls, this is static state that an earlier test may have changed, so it is reset
    // before the settings objects are made.
    AddIds::Reset();
    SceneObject& ads = engine.CreateObject("Adds");
    adds = &ads.Add<Adds>();
    // The default for these tests. A test that needs another kind overwrites it before it opens
    // its screen.
    adds->Banner = Adds::BannerType::SmartBanner;
    facade = &ads.Add<AddsCalling>();
    screens = &ads.Add<NativeAdsManager>();
    SceneObject& networks = engine.CreateObject("Networks");
    networks.Add<FakeAdmob>();
    IH_AdsManager& registry = networks.Add<IH_AdsManager>();
    // The first pair fixes the element type for the other two braces. Each slot is a pointer to a
    // registry field, so one loop body can make a unit and store it in the right field.
    for (auto [name, slot] : {std::pair{"Native", &IH_AdsManager::Native},
                              {"TopBanner", &IH_AdsManager::TopBanner},
                              {"SmartBanner", &IH_AdsManager::SmartBanner}}) {
      FakeUnit& unit = engine.CreateObject(name).Add<FakeUnit>();
      unit.name = name;
      registry.*slot = &unit;
    }
    // Lets the start work of the new components run now; whatever they ask of the fakes is then
    // cleared, so a test begins with an empty list.
    engine.Frame();  // scene start
    calls.clear();
  }

  // A closed screen (inactive object) carrying the component T.
  template <class T>
  SceneObject& Screen(const std::string& name = "Screen") {
    SceneObject& screen = engine.CreateObject(name);
    // Deactivated before the component is added, so that the component's opening work waits for
    // the test's own SetActive(true).
    screen.SetActive(false);
    screen.Add<T>();
    return screen;
  }
  void RunRealSeconds(double seconds) {
    // The loop below stops a billionth of a second early: if the sum of frame times ends a hair
    // under the target through rounding, no extra frame is run.
    double until = engine.time().realTime + seconds;
    while (engine.time().realTime < until - 1e-9) engine.Frame();
  }

  // Declared before the engine, so it is made first and destroyed last and can record what the
  // engine does during its whole life.
  testing::TraceCapture trace;
  Engine engine;
  // The three pointers do not own anything; the components belong to the "Adds" object, which
  // these tests leave in place.
  Adds* adds = nullptr;
  AddsCalling* facade = nullptr;
  NativeAdsManager* screens = nullptr;
};

// --- HideBanner ------------------------------------------------------------------------------

TEST_F(Screens, ABannerHidingScreenBlocksBannersAndHidesLateOnesForFiveSeconds) {
  SceneObject& screen = Screen<HideBanner>();
  // Taken before the screen opens, so the hide times below can be read as seconds since opening.
  double opened = engine.time().realTime;
  screen.SetActive(true);
  EXPECT_FALSE(screen.Get<HideBanner>() == nullptr);
  EXPECT_FALSE(screens->CanShowBanner);

  RunRealSeconds(2);
  // Two seconds in, the shared CanShowBanner flag is still false, and the facade must drop the
  // request before it reaches AdMob.
  facade->ShowBanner();  // a request while the screen is open
  EXPECT_EQ(Count("admob.RequestBanner"), 0) << "no banner over a banner-hiding screen";

  RunRealSeconds(6);
  // Once at opening, then at once and every half second for five seconds (a tick that falls
  // on the fifth second itself may run or not, as the clock's sum of frames rounds).
  std::vector<double> hides;
  for (const Call& call : calls)
    if (call.what == "admob.HideBanner") hides.push_back(call.at - opened);
  // One hide at opening plus ticks at 0, 0.5 and so on up to 4.5 make 1 + 10 = 11; a tick at 5.0
  // makes the twelfth. The assertion also guards the fixed indexes below.
  ASSERT_GE(hides.size(), 11u);
  ASSERT_LE(hides.size(), 12u);
  EXPECT_NEAR(hides[0], 0, 1e-9);
  EXPECT_NEAR(hides[1], 0, 1e-9);
  // Ticks can only run on a frame, so a gap may differ from half a second by up to one frame of
  // 1/60 second.
  for (size_t i = 2; i < hides.size(); ++i)
    EXPECT_NEAR(hides[i] - hides[i - 1], 0.5, 1.0 / 60 + 1e-6) << i;
  // The test has run for eight seconds by now, so hiding that went on past the fifth second would
  // show up here.
  EXPECT_LT(hides.back(), 5.0 + 1.0 / 60);

  calls.clear();
  screen.SetActive(false);
  EXPECT_TRUE(screens->CanShowBanner);
  EXPECT_EQ(Names(), Strings{"admob.RequestBanner"}) << "closing asks for the banner again";
}

TEST_F(Screens, ClosingABannerHidingScreenEndsItsRepeatedHiding) {
  SceneObject& screen = Screen<HideBanner>();
  screen.SetActive(true);
  RunRealSeconds(1);
  screen.SetActive(false);
  // Cleared after closing, so only hides from a repetition that survived it can be counted.
  // Closing at one second leaves four seconds in which such a repetition would still tick.
  calls.clear();
  RunRealSeconds(5);
  EXPECT_EQ(Count("admob.HideBanner"), 0);
}

TEST_F(Screens, WithTwoBannerHidingScreensTheFirstToCloseLetsBannersShow) {
  SceneObject& first = Screen<HideBanner>("First");
  SceneObject& second = Screen<HideBanner>("Second");
  first.SetActive(true);
  second.SetActive(true);
  first.SetActive(false);
  // The second screen is still open here. CanShowBanner is a plain flag and not a count of open
  // screens, so the first close sets it to true for both.
  EXPECT_TRUE(screens->CanShowBanner);
  second.SetActive(false);
  EXPECT_TRUE(screens->CanShowBanner);
}

TEST(HideBannerAlone, WithoutTheFacadeOrTheSharedStateTheScreenStillOpensAndCloses) {
  Engine engine;
  SceneObject& screen = engine.CreateObject("Screen");
  screen.SetActive(false);
  screen.Add<HideBanner>();
  screen.SetActive(true);
  // At sixty frames a second this is about 6.7 seconds, longer than the five seconds of repeated
  // hiding, so each tick also has to cope with the absent facade.
  for (int i = 0; i < 400; ++i) engine.Frame();
  screen.SetActive(false);
  EXPECT_FALSE(screen.ActiveInHierarchy());
}

// --- NativeAdsController -----------------------------------------------------------------

struct NativeCase {
  const char* name;
  Adds::BannerType banner;
  bool adsOff;
  // Both lists are compared whole and in order, so a call too many fails the row just as a missing
  // one does.
  Strings onOpen;
  Strings onClose;
};

class NativeScreen : public Screens, public ::testing::WithParamInterface<NativeCase> {};

TEST_P(NativeScreen, AsksForTheNativeAdOnOpenAndTakesItAwayOnClose) {
  const NativeCase& row = GetParam();
  // The banner kind and the purchase are set before the screen is opened, since opening already
  // decides what to ask for.
  adds->Banner = row.banner;
  if (row.adsOff) engine.prefs().SetInt(pref::kAdsPurchased, 1);
  SceneObject& screen = Screen<NativeAdsController>();

  screen.SetActive(true);
  EXPECT_EQ(Names(), row.onOpen);
  // Opening leaves both watches off; only closing arms them.
  EXPECT_FALSE(screens->CheckBanner || screens->CheckNative);

  calls.clear();
  screen.SetActive(false);
  EXPECT_EQ(Names(), row.onClose);
  // Both flags are armed whatever the banner kind is. With a banner kind the armed banner watch
  // still leaves the smart banner alone, as a later test shows.
  EXPECT_EQ(screens->CheckBanner, !row.adsOff);
  EXPECT_EQ(screens->CheckNative, !row.adsOff);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, NativeScreen,
    ::testing::Values(NativeCase{"WithABannerKind",
                                 Adds::BannerType::SmartBanner,
                                 false,
                                 {"admob.RequestNativeBanner"},
                                 {"admob.HideNativeBanner", "inhouse.Native.hide"}},
                      NativeCase{"WithoutABannerKindTheInHouseSmartBannerGoesWithIt",
                                 Adds::BannerType::None,
                                 false,
                                 {"admob.RequestNativeBanner", "inhouse.SmartBanner.show"},
                                 {"admob.HideNativeBanner", "inhouse.Native.hide",
                                  "inhouse.SmartBanner.hide"}},
                      NativeCase{"AdsSwitchedOffDoNothing", Adds::BannerType::None, true, {}, {}}),
    [](const auto& param) { return std::string(param.param.name); });

TEST_F(Screens, TheLateWatchEndsFiveRealSecondsAfterTheLastReset) {
  SceneObject& screen = Screen<NativeAdsController>();
  screen.SetActive(true);
  screen.SetActive(false);
  RunRealSeconds(3);
  screen.SetActive(true);
  screen.SetActive(false);  // a second close restarts the five seconds
  // Closes fall at 0 and 3 seconds. The first check is at 7, four seconds after the second close;
  // the next is at 8.1, just past its limit of 8.
  RunRealSeconds(4);
  EXPECT_TRUE(screens->CheckBanner && screens->CheckNative) << "seven seconds after the first";
  RunRealSeconds(1.1);
  EXPECT_FALSE(screens->CheckBanner || screens->CheckNative);
}

// --- The late watch after a native-ad screen closes ------------------------------------------

// In-house units whose window shows while they are shown, as the real units' do.
struct WindowUnit : CrossPromoController {
  std::string name;
  // The window is switched as well as the call recorded, because the late watch has to see a unit
  // as showing before it hides it. An unset or dead window handle is skipped.
  void ShowAd() override {
    if (SceneObject* window = PromoWindow.get()) window->SetActive(true);
    calls.push_back({"inhouse." + name + ".show", Now()});
  }
  void HideInhouseAd() override {
    if (SceneObject* window = PromoWindow.get()) window->SetActive(false);
    calls.push_back({"inhouse." + name + ".hide", Now()});
  }

 protected:
  void OnSceneStart() override {}  // nothing to download
};

class LateWatch : public Screens {
 protected:
  // Runs after the Screens constructor and replaces two of its three plain fakes in the registry;
  // TopBanner keeps its own. The banner kind is None because only then does the watch hide a late
  // smart banner.
  LateWatch() {
    adds->Banner = Adds::BannerType::None;
    IH_AdsManager* registry = IH_AdsManager::Instance();
    for (auto [name, slot] : {std::pair{"SmartBanner", &IH_AdsManager::SmartBanner},
                              {"Native", &IH_AdsManager::Native}}) {
      SceneObject& object = engine.CreateObject(std::string("Window") + name);
      WindowUnit& unit = object.Add<WindowUnit>();
      unit.name = name;
      SceneObject& window = engine.CreateObject("PromoWindow", &object);
      // The window starts hidden, so a unit does not count as showing until a test calls ShowAd.
      window.SetActive(false);
      unit.PromoWindow = window.handle();
      registry->*slot = &unit;
      units.push_back(&unit);
    }
    engine.Frame();
    calls.clear();
  }
  std::vector<WindowUnit*> units;  // the smart banner, the native unit
};

TEST_F(LateWatch, UnitsThatShowWithinFiveSecondsOfTheScreenClosingAreHiddenOnce) {
  SceneObject& screen = Screen<NativeAdsController>();
  screen.SetActive(true);
  screen.SetActive(false);
  RunRealSeconds(1);
  // Closing the screen has already hidden both units once; clearing here leaves only the hides
  // done by the watch.
  calls.clear();
  for (WindowUnit* unit : units) unit->ShowAd();  // their loads finish late
  engine.Frame();
  EXPECT_EQ(Count("inhouse.SmartBanner.hide"), 1);
  EXPECT_EQ(Count("inhouse.Native.hide"), 1);
  EXPECT_FALSE(screens->CheckBanner || screens->CheckNative) << "each fires once";

  // The counts are not cleared in between, so they stay at one only if the used-up watches ignore
  // this second showing.
  for (WindowUnit* unit : units) unit->ShowAd();  // shown again: now the player's to see
  RunRealSeconds(1);
  EXPECT_EQ(Count("inhouse.SmartBanner.hide"), 1);
  EXPECT_EQ(Count("inhouse.Native.hide"), 1);
}

TEST_F(LateWatch, UnitsThatShowAfterTheFiveSecondsStay) {
  SceneObject& screen = Screen<NativeAdsController>();
  screen.SetActive(true);
  screen.SetActive(false);
  RunRealSeconds(5.1);
  calls.clear();
  for (WindowUnit* unit : units) unit->ShowAd();
  RunRealSeconds(1);
  EXPECT_EQ(Count("inhouse.SmartBanner.hide"), 0);
  EXPECT_EQ(Count("inhouse.Native.hide"), 0);
}

TEST_F(LateWatch, WithABannerKindALateSmartBannerIsLeftAlone) {
  // Overrides the None set by the fixture. The native unit must still be hidden, which shows that
  // the watch itself was running.
  adds->Banner = Adds::BannerType::SmartBanner;
  SceneObject& screen = Screen<NativeAdsController>();
  screen.SetActive(true);
  screen.SetActive(false);
  calls.clear();
  for (WindowUnit* unit : units) unit->ShowAd();
  RunRealSeconds(1);
  EXPECT_EQ(Count("inhouse.SmartBanner.hide"), 0);
  EXPECT_EQ(Count("inhouse.Native.hide"), 1);
}

// --- TimelineAdsController -----------------------------------------------------------------

struct TimelineCase {
  const char* name;
  Adds::BannerType banner;
  bool adsOff;
  // One flag covers both the request on opening and the hide on closing: a screen that never asked
  // for a banner must not hide one either.
  bool asks;
};

class TimelineScreen : public Screens, public ::testing::WithParamInterface<TimelineCase> {};

TEST_P(TimelineScreen, CarriesTheAdaptiveBannerOnlyWithoutABannerKind) {
  const TimelineCase& row = GetParam();
  adds->Banner = row.banner;
  // Ads are switched off through the setting here, while the native screen's cases do it through
  // the stored purchase.
  if (row.adsOff) adds->DisableAds = Adds::Status::Yes;
  SceneObject& screen = Screen<TimelineAdsController>();
  screen.SetActive(true);
  screen.SetActive(false);
  // Matching the sender as well keeps hides asked for by other components from counting. The empty
  // default lets events without these fields pass by as no match.
  auto asked = [&](const std::string& call) {
    for (const auto& event : trace.OfKind("ad"))
      if (event.value("call", "") == call && event.value("from", "") == "TimelineAdsController")
        return true;
    return false;
  };
  EXPECT_EQ(asked("AdmobAdsManager.RequestAdaptiveBanner"), row.asks);
  EXPECT_EQ(asked("AdmobAdsManager.HideBanner"), row.asks) << "hidden again when it closes";
}

INSTANTIATE_TEST_SUITE_P(
    Cases, TimelineScreen,
    ::testing::Values(TimelineCase{"NoBannerKind", Adds::BannerType::None, false, true},
                      TimelineCase{"SmartBanner", Adds::BannerType::SmartBanner, false, false},
                      TimelineCase{"TopBanner", Adds::BannerType::TopBanner, false, false},
                      TimelineCase{"AdsSwitchedOff", Adds::BannerType::None, true, false}),
    [](const auto& param) { return std::string(param.param.name); });

// --- AdmobNativeAds ------------------------------------------------------------------------

TEST(AdmobNativeAdsReveal, ShowsItsObjectATenthOfAGameSecondAfterTheSceneStarts) {
  Engine engine;
  SceneObject& native = engine.CreateObject("Native");
  native.SetActive(false);
  // The component sits on a separate active object, because the one it reveals is inactive at the
  // start.
  engine.CreateObject("Holder").Add<AdmobNativeAds>().NativeAds = native.handle();
  // A tenth of a game second at half speed is 0.2 real seconds; the checks at 0.18 and 0.22 leave
  // a little more than one frame of 1/60 second on either side.
  engine.SetTimeScale(0.5);  // game time runs at half speed: the reveal takes 0.2 real seconds
  while (engine.time().realTime < 0.18) engine.Frame();
  EXPECT_FALSE(native.activeSelf());
  while (engine.time().realTime < 0.22) engine.Frame();
  EXPECT_TRUE(native.activeSelf());
}

// --- PauseOnShow ---------------------------------------------------------------------------

class PausePanel : public ::testing::Test {
 protected:
  PausePanel() {
    // The panel reference is already bound here, since default member initialisers run before the
    // constructor body. Hiding the panel first keeps adding the component from pausing at once.
    panel.SetActive(false);
    pause = &panel.Add<PauseOnShow>();
  }
  bool SoundPaused() { return SoundOutput::Of(engine).paused(); }

  Engine engine;
  // Must stay below the engine, which is used to create it.
  SceneObject& panel = engine.CreateObject("PausePanel");
  PauseOnShow* pause = nullptr;
};

TEST_F(PausePanel, ShowingItMutesAndSlowsTheClockAndHidingItRestoresBoth) {
  // The second pass, at 0.5, tells restoring the scale that was found from simply setting it to 1,
  // and it reuses the panel after a full open and close.
  for (double scale : {1.0, 0.5}) {
    engine.SetTimeScale(scale);
    panel.SetActive(true);
    EXPECT_TRUE(SoundPaused());
    EXPECT_DOUBLE_EQ(engine.time().timeScale, PauseOnShow::kPausedTimeScale) << scale;
    panel.SetActive(false);
    EXPECT_FALSE(SoundPaused());
    EXPECT_DOUBLE_EQ(engine.time().timeScale, scale);
  }
}

TEST_F(PausePanel, PausingTwiceStillRestoresTheClockItFound) {
  panel.SetActive(true);
  // By now the clock already runs at the paused scale. If this call saved that as the scale to
  // return to, hiding the panel would leave the game slowed.
  pause->PauseApp(true);
  panel.SetActive(false);
  EXPECT_DOUBLE_EQ(engine.time().timeScale, 1);
}

TEST_F(PausePanel, PauseAppFalseResumesWhileThePanelStaysShown) {
  panel.SetActive(true);
  pause->PauseApp(false);
  EXPECT_FALSE(SoundPaused());
  EXPECT_DOUBLE_EQ(engine.time().timeScale, 1);
}

TEST_F(PausePanel, LeavingTheSceneWithThePanelShownRestoresTheClock) {
  engine.RegisterScene("Next", 1, [](Engine&) {});
  panel.SetActive(true);
  // The panel is still shown when its scene goes, so no SetActive(false) restores the clock. After
  // the frame the panel reference is dead and only the engine may be asked.
  engine.LoadScene("Next");
  engine.Frame();
  EXPECT_EQ(engine.FindByName("PausePanel"), nullptr);
  EXPECT_DOUBLE_EQ(engine.time().timeScale, 1);
  EXPECT_FALSE(SoundPaused());
}

}  // namespace
}  // namespace mt
