// The ad test panel: every button reaches the component that owns its ad path, the guarded
// network buttons show only what is ready, the banner kind cycles, the ad-id file status and the
// identifier list, and nothing breaks when the components are missing.
#include "ads/tools/tw_ads_test.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "ads/config/add_ids.h"
#include "ads/config/adds.h"
#include "ads/config/ads_provider.h"
#include "ads/consent/app_tracking.h"
#include "ads/facade/adds_calling.h"
#include "ads/facade/banner_controllers.h"
#include "ads/inhouse/ih_ads_manager.h"
#include "ads/networks/admob_ads_manager.h"
#include "ads/networks/app_lovin_ads_manager.h"
#include "ads/networks/iron_source_ads_manager.h"
#include "frame/pref_keys.h"
#include "platform/ads/consent/consent_sandbox.h"
#include "platform/engine/engine.h"
#include "platform/engine/operations.h"
#include "platform/ui/scroll_view.h"
#include "platform/ui/ui.h"
#include "tests/support/capture.h"

namespace mt {
namespace {

using Strings = std::vector<std::string>;
// One list shared by all fakes, so a comparison checks the order of calls across networks and
// in-house units as well as the calls themselves. It outlives each test, which is why the fixture
// clears it.
Strings journal;

// Readiness is a plain flag for the interstitial and app-open ads. The rewarded formats have no
// override here: their cases set the adapter's own RewardedAdLoaded and
// RewardedInterstitialAdLoaded fields.
struct FakeAdmob : AdmobAdsManager {
  bool interstitial = false, appOpen = false;
  bool isInterstitialLoaded() const override { return interstitial; }
  bool IsAppOpenAdAvailable() const override { return appOpen; }
  void LoadAds() override { journal.push_back("admob.LoadAds"); }
  void ShowInterstitial() override { journal.push_back("admob.ShowInterstitial"); }
  void ShowRewardedInterstitial() override { journal.push_back("admob.ShowRewardedInterstitial"); }
  void ShowRewardedAd() override { journal.push_back("admob.ShowRewardedAd"); }
  void ShowAppOpenAd() override { journal.push_back("admob.ShowAppOpenAd"); }
  void RequestBanner() override { journal.push_back("admob.RequestBanner"); }
  void RequestNativeBanner() override { journal.push_back("admob.RequestNativeBanner"); }
  void HideBanner() override { journal.push_back("admob.HideBanner"); }
  void HideNativeBanner() override { journal.push_back("admob.HideNativeBanner"); }
};

// Records shows, loads and the debugger. It has no entry for a banner or native call, so a button
// for those can be checked through the facade's flags but not through the journal.
struct FakeMax : AppLovinAdsManager {
  bool interstitial = false, rewarded = false, appOpen = false;
  bool IsInterstitialLoaded() override { return interstitial; }
  void ShowInterstitial() override { journal.push_back("max.ShowInterstitial"); }
  bool IsRewardedLoaded() override { return rewarded; }
  void ShowRewarded() override { journal.push_back("max.ShowRewarded"); }
  void LoadAds() override { journal.push_back("max.LoadAds"); }
  bool IsAppOpenAdAvailable() const override { return appOpen; }
  void ShowAppOpenAd() override { journal.push_back("max.ShowAppOpenAd"); }
  void OpenDebugger() override { journal.push_back("max.OpenDebugger"); }
};

// Banner calls are recorded as well, since the panel reaches this network's banner directly.
struct FakeIronSource : IronSourceAdsManager {
  bool interstitial = false, rewarded = false;
  bool IsInterstitialLoaded() override { return interstitial; }
  void ShowInterstitial() override { journal.push_back("ironsource.ShowInterstitial"); }
  bool IsRewardedLoaded() override { return rewarded; }
  void ShowRewarded() override { journal.push_back("ironsource.ShowRewarded"); }
  void LoadAds() override { journal.push_back("ironsource.LoadAds"); }
  void ShowBanner() override { journal.push_back("ironsource.ShowBanner"); }
  void HideBanner() override { journal.push_back("ironsource.HideBanner"); }
};

// One class serves all five in-house slots; `name` tells them apart in the journal and must be set
// before the unit is shown or hidden.
struct FakeUnit : CrossPromoController {
  std::string name;
  void ShowAd() override { journal.push_back("inhouse." + name + ".show"); }
  void HideInhouseAd() override { journal.push_back("inhouse." + name + ".hide"); }
};

// The panel over the ad settings, the facade, fake networks and in-house units, with a button
// to press, an identifier list and its line template.
class Panel : public ::testing::Test {
 public:  // the table of guarded buttons makes the fakes ready
  // Clears the state that outlives an engine (journal, ad ids, provider) before building anything.
  // The panel itself is left to Open(), so that a test can first set the banner kind or add
  // objects that the panel looks for when it starts.
  Panel() {
    journal.clear();
    AddIds::Reset();
    AdsProvider::ResetForNewRun();
    engine.prefs().SetInt(pref::kShowAds, 1);
    engine.prefs().SetInt(pref::kMissSecondAd, 1);
    SceneObject& ads = engine.CreateObject("Adds");
    adds = &ads.Add<Adds>();
    facade = &ads.Add<AddsCalling>();
    SceneObject& networks = engine.CreateObject("Networks");
    admob = &networks.Add<FakeAdmob>();
    max = &networks.Add<FakeMax>();
    ironSource = &networks.Add<FakeIronSource>();
    IH_AdsManager& registry = networks.Add<IH_AdsManager>();
    // Each entry pairs a slot name with a pointer to the registry member it fills, so
    // `registry.*slot` assigns the unit made in that round. The first entry spells out the pair
    // type and the later braces convert to it.
    for (auto [name, slot] : {std::pair{"Big", &IH_AdsManager::Big},
                              {"Native", &IH_AdsManager::Native},
                              {"TopBanner", &IH_AdsManager::TopBanner},
                              {"SmartBanner", &IH_AdsManager::SmartBanner},
                              {"InHouseAd", &IH_AdsManager::InHouseAd}}) {
      FakeUnit& unit = engine.CreateObject(name).Add<FakeUnit>();
      unit.name = name;
      registry.*slot = &unit;
    }
  }
  // Builds the panel; `jsonLink` is the ad-id registry's link at its start.
  void Open(const std::string& jsonLink = "https://example.org/ids.json") {
    // Set before the panel is added, because the panel judges an empty link at its start.
    AddIds::JsonLink = jsonLink;
    SceneObject& root = engine.CreateObject("AdsTest");
    root.Add<UiRect>();
    test = &root.Add<TWAdsTest>();
    status = &engine.CreateObject("JsonStatus", &root).Add<Text>();
    test->JsonStatusText = status->handle<Text>();
    button = &engine.CreateObject("Button", &root).Add<Button>();
    // A child of the button: handlers that report a state write it into the label under the button
    // that was pressed.
    buttonLabel = &engine.CreateObject("Label", &button->object()).Add<Text>();
    SceneObject& list = engine.CreateObject("AddIds", &root);
    // Starts hidden, so the list test can tell that the handler switched it on.
    list.SetActive(false);
    SceneObject& view = engine.CreateObject("List", &list);
    view.Add<UiRect>();
    SceneObject& content = engine.CreateObject("Content", &view);
    content.Add<UiRect>().size = {900, 0};
    view.Add<ScrollView>().content = content.handle();
    SceneObject& line = engine.CreateObject("Line", &root);
    line.Add<UiRect>();
    line.Add<Text>();
    // The template stays inactive and outside the content, so it is not counted among the lines.
    line.SetActive(false);
    test->AddIdsPanel = list.handle();
    test->IdsScrollview = view.handle();
    test->TextTemplate = line.handle();
    // The panel starts in this frame. The other components start here too and may call the
    // networks, so the journal is cleared afterwards and holds just what the presses cause.
    engine.Frame();
    journal.clear();
  }
  // Clicks the panel's button bound to the handler.
  void Press(const std::string& handler) {
    // Replaces the earlier binding, so one button can stand for every handler in turn and a press
    // runs a single one. The assertion leaves this helper but not the calling test, which goes on
    // after a failed click.
    button->onClick.Clear();
    button->onClick.Add({test->object().handle(), handler, {}});
    ASSERT_TRUE(button->Click());
  }
  // Needs Open() first, since the path is looked up and used without a check. Lines that are due
  // to be destroyed may still be included until the frame ends.
  std::vector<SceneObject*> Lines() {
    return engine.FindPath("AdsTest/AddIds/List/Content")->children();
  }

  // The ad settings switch the log off when they start; their lines stay in the trace.
  bool Logged(const std::string& text) {
    // Compares the whole text and searches everything traced since the fixture was built, so a
    // match may come from any earlier press in the same test.
    for (const auto& event : trace.OfKind("log"))
      if (event.value("text", "") == text) return true;
    return false;
  }

  // Declared before the engine, so it is capturing while the engine is built and is still there
  // when the engine is destroyed.
  testing::TraceCapture trace;
  Engine engine;
  Adds* adds = nullptr;
  AddsCalling* facade = nullptr;
  FakeAdmob* admob = nullptr;
  FakeMax* max = nullptr;
  FakeIronSource* ironSource = nullptr;
  TWAdsTest* test = nullptr;
  Text* status = nullptr;
  Button* button = nullptr;
  Text* buttonLabel = nullptr;
};

// --- Guarded network buttons -----------------------------------------------------------------

struct GuardedCase {
  const char* handler;
  // A lambda without captures, so it fits a plain function pointer. It gets the fixture because
  // the fakes it makes ready belong to the running test.
  void (*ready)(Panel&);
  const char* show;
  // The exact log line expected when the ad is not ready.
  const char* notReady;
};

class Guarded : public Panel, public ::testing::WithParamInterface<GuardedCase> {};

// Presses the same button twice, first with nothing ready and then with the one ad the row makes
// ready. The app-open gate has to stay open after the first press and be closed after the second.
TEST_P(Guarded, ShowsOnlyAReadyAdAndClosesTheAppOpenGateFirst) {
  const GuardedCase& row = GetParam();
  Open();
  Press(row.handler);
  EXPECT_TRUE(journal.empty()) << ::testing::PrintToString(journal);
  EXPECT_TRUE(Logged(row.notReady));
  EXPECT_TRUE(facade->CanShowAppOpen()) << "a not-ready button changes nothing";

  // The journal is not cleared between the presses, so the comparison below also covers the first
  // one. The hide entry must come before the show: the gate closes before the ad opens.
  row.ready(*this);
  Press(row.handler);
  // Closing the gate also takes the in-house app-open unit away.
  EXPECT_EQ(journal, (Strings{"inhouse.Big.hide", row.show}));
  EXPECT_FALSE(facade->CanShowAppOpen());
}

// Each row makes a single format of a single network ready, so a button that asked about the wrong
// ad would log its message again instead of showing. Handler names are unique and contain only
// letters and underscores, which lets them serve as test names.
INSTANTIATE_TEST_SUITE_P(
    Buttons, Guarded,
    ::testing::Values(
        GuardedCase{"AppLovin_ShowInterstitial", [](Panel& p) { p.max->interstitial = true; },
                    "max.ShowInterstitial", "Applovin Interstitial Ad not Available"},
        GuardedCase{"AppLovin_ShowRewarded", [](Panel& p) { p.max->rewarded = true; },
                    "max.ShowRewarded", "Applovin Rewarded Ad not Available"},
        GuardedCase{"AppLovin_ShowAppOpen", [](Panel& p) { p.max->appOpen = true; },
                    "max.ShowAppOpenAd", "Applovin AppOpen Ad not Available"},
        GuardedCase{"IS_ShowInterstitial", [](Panel& p) { p.ironSource->interstitial = true; },
                    "ironsource.ShowInterstitial", "Ironsource Interstitial Ad not Available"},
        GuardedCase{"IS_ShowRewarded", [](Panel& p) { p.ironSource->rewarded = true; },
                    "ironsource.ShowRewarded", "Ironsource Rewarded Ad not Available"},
        GuardedCase{"Admob_ShowInterstitial", [](Panel& p) { p.admob->interstitial = true; },
                    "admob.ShowInterstitial", "Admob Interstitial Ad not Available"},
        GuardedCase{"Admob_ShowRewarded", [](Panel& p) { p.admob->RewardedAdLoaded = true; },
                    "admob.ShowRewardedAd", "Admob Rewarded Ad not Available"},
        GuardedCase{"Admob_ShowRewardedInterstitial",
                    [](Panel& p) { p.admob->RewardedInterstitialAdLoaded = true; },
                    "admob.ShowRewardedInterstitial",
                    "Admob Rewarded Interstitial Ad not Available"},
        GuardedCase{"Admob_ShowAppOpen", [](Panel& p) { p.admob->appOpen = true; },
                    "admob.ShowAppOpenAd", "Admob AppOpen Ad not Available"}),
    [](const auto& param) { return std::string(param.param.handler); });

// --- Direct buttons ------------------------------------------------------------------------

struct DirectCase {
  const char* handler;
  // The complete journal after the press, in order. An empty list means that no fake may be
  // called.
  Strings calls;
  int failOverBanner;  // the facade's flags after the press: 1 on, 0 off, -1 untouched
  // Same encoding as the banner flag above.
  int failOverNative;
};

class Direct : public Panel, public ::testing::WithParamInterface<DirectCase> {};

TEST_P(Direct, ForwardsToTheComponentThatOwnsThePath) {
  const DirectCase& row = GetParam();
  // Fixed before the panel starts, so every row runs with the same banner kind.
  adds->Banner = Adds::BannerType::SmartBanner;
  Open();
  // Flags opposite to what the button should set, so that a button that forgets shows.
  facade->ShowFailOverBanner = row.failOverBanner != 1;
  facade->ShowFailOverNativeBanner = row.failOverNative != 1;
  // A row value of 1 starts its flag at false, while 0 and -1 start it at true. For IS_ShowBanner
  // (0, -1) both flags begin true: the banner flag must become false and the native flag must
  // still be true, as remembered here.
  bool bannerBefore = facade->ShowFailOverBanner, nativeBefore = facade->ShowFailOverNativeBanner;
  Press(row.handler);
  EXPECT_EQ(journal, row.calls);
  EXPECT_EQ(facade->ShowFailOverBanner,
            row.failOverBanner < 0 ? bannerBefore : row.failOverBanner == 1);
  EXPECT_EQ(facade->ShowFailOverNativeBanner,
            row.failOverNative < 0 ? nativeBefore : row.failOverNative == 1);
}

// Where two calls are listed, their order counts: HideNative hides the in-house unit before
// AdMob's. AppLovin_ShowNative is judged by its flag alone, and AppLovin_ShowBanner must leave
// both the journal and the flags as they were.
INSTANTIATE_TEST_SUITE_P(
    Buttons, Direct,
    ::testing::Values(DirectCase{"ShowBanner", {"admob.RequestBanner"}, 1, -1},
                      DirectCase{"ShowNative", {"admob.RequestNativeBanner"}, -1, 1},
                      DirectCase{
                          "HideNative", {"inhouse.Native.hide", "admob.HideNativeBanner"}, -1, -1},
                      DirectCase{"ShowInhouseAd", {"inhouse.InHouseAd.show"}, -1, -1},
                      DirectCase{"ShowInhouseAppOpen", {"inhouse.Big.show"}, -1, -1},
                      DirectCase{"ShowInhouseNative", {"inhouse.Native.show"}, -1, -1},
                      DirectCase{"AppLovin_LoadAds", {"max.LoadAds"}, -1, -1},
                      DirectCase{"AppLovin_ShowNative", {}, -1, 0},
                      DirectCase{"AppLovin_ShowBanner", {}, -1, -1},
                      DirectCase{"ApplovinOpenDebugger", {"max.OpenDebugger"}, -1, -1},
                      DirectCase{"IS_ShowBanner", {"ironsource.ShowBanner"}, 0, -1},
                      DirectCase{"IS_HideBanner", {"ironsource.HideBanner"}, -1, -1},
                      DirectCase{"IS_LoadAds", {"ironsource.LoadAds"}, -1, -1},
                      DirectCase{"Admob_ShowBanner", {"admob.RequestBanner"}, 0, -1},
                      DirectCase{"Admob_HideBanner", {"admob.HideBanner"}, -1, -1},
                      DirectCase{"Admob_loadAds", {"admob.LoadAds"}, -1, -1},
                      DirectCase{"Admob_ShowNative", {"admob.RequestNativeBanner"}, -1, 0},
                      DirectCase{"Admob_HideNative", {"admob.HideNativeBanner"}, -1, -1},
                      // Shown although nothing is loaded: the adapter decides what happens then.
                      DirectCase{"Admob_ResetGDPRForm", {"admob.ShowAppOpenAd"}, -1, -1}),
    [](const auto& param) { return std::string(param.param.handler); });

// Five entries for the five registered units. The search is case-sensitive, so \".hide\" matches
// the in-house entries and not a network's \".HideBanner\".
TEST_F(Panel, HideInhouseHidesEveryActiveUnit) {
  Open();
  Press("HideInhouse");
  EXPECT_EQ(journal.size(), 5u);
  for (const std::string& call : journal) EXPECT_NE(call.find(".hide"), std::string::npos);
}

// --- The banner kind -------------------------------------------------------------------------

TEST_F(Panel, TheBannerKindCyclesFromNoneAndThePressedButtonSaysWhichItIs) {
  adds->Banner = Adds::BannerType::None;
  // Made before Open(), because the panel writes the current kind into this object's text when it
  // starts. Later presses are checked on the pressed button's label instead.
  SceneObject& label = engine.CreateObject("Banner Type");
  Text& kind = engine.CreateObject("Text", &label).Add<Text>();
  Open();
  EXPECT_EQ(kind.text, "Banner Type :  <color=green>None </color>");
  // None is just the starting point: the first press leaves it, and from then on the two real
  // kinds alternate, so three presses end on TopBanner again.
  for (const char* expected : {"TopBanner", "SmartBanner", "TopBanner"}) {
    Press("Toggle_Banner_Type");
    EXPECT_EQ(buttonLabel->text,
              std::string("Banner Type :  <color=green>") + expected + " </color>");
  }
  EXPECT_EQ(adds->Banner, Adds::BannerType::TopBanner);
}

TEST_F(Panel, TheInHouseBannerButtonFollowsTheBannerKind) {
  Open();
  for (auto [kind, shown] :
       {std::pair{Adds::BannerType::None, Strings{}},
        {Adds::BannerType::TopBanner, Strings{"inhouse.TopBanner.show"}},
        {Adds::BannerType::SmartBanner, Strings{"inhouse.SmartBanner.show"}}}) {
    // Changed while the panel is already open, so the handler has to read the kind at the press
    // rather than remember it from the start.
    adds->Banner = kind;
    // Cleared in each round, otherwise the calls of the previous kind would be compared again.
    journal.clear();
    Press("ShowInhouseBanner");
    EXPECT_EQ(journal, shown) << int(kind);
  }
}

// --- The native-ads controller -------------------------------------------------------------

TEST_F(Panel, TheNativeControllerButtonSwitchesTheControllerOnItselfAndSaysSo) {
  Open();
  // Placed on the button's own object, because the handler switches the controller it finds on the
  // object that was pressed.
  NativeAdsController& controller = button->object().Add<NativeAdsController>();
  // Switched off before the first press, and the journal cleared after it, so whatever adding or
  // disabling the controller caused is not taken for the effect of the press.
  controller.SetEnabled(false);
  journal.clear();
  Press("NativeAdsController");
  EXPECT_TRUE(controller.enabled());
  EXPECT_EQ(buttonLabel->text, "Native Ads Controller :<color=\"green\"> Enabled </color>");
  // The controller's screen opened; without a banner kind the in-house smart banner comes too.
  EXPECT_EQ(journal, (Strings{"admob.RequestNativeBanner", "inhouse.SmartBanner.show"}));
  // The handler logs the name of the pressed object, which is \"Button\" in this fixture.
  EXPECT_TRUE(Logged("Button"));
  // The second press takes the other branch: the same handler disables the controller and relabels
  // the button in red.
  Press("NativeAdsController");
  EXPECT_FALSE(controller.enabled());
  EXPECT_EQ(buttonLabel->text, "Native Ads Controller :<color=\"red\"> Disabled </color>");
}

// --- The ad-id file status -----------------------------------------------------------------

TEST_F(Panel, WithoutALinkTheStatusIsRedAtOnceAndStaysSo) {
  Open("");
  EXPECT_EQ(status->text, "Json Link is Empty !");
  EXPECT_EQ(status->color.r, 1);
  // Set after the panel has started. The status must not turn green in the frames that follow, so
  // an empty link ends the waiting for the file.
  AdsProvider::Is_JsonLoaded = true;
  for (int i = 0; i < 5; ++i) engine.Frame();
  EXPECT_EQ(status->text, "Json Link is Empty !");
  // The loaded flag is static and would carry over into later tests.
  AdsProvider::ResetForNewRun();
}

TEST_F(Panel, WithALinkTheStatusTurnsGreenOnceTheFileIsLoaded) {
  Open();
  // Frames alone must not change the status to loaded; only the flag set below does, and one frame
  // is then enough for the panel to notice it.
  for (int i = 0; i < 30; ++i) engine.Frame();
  EXPECT_NE(status->text, "Json is Loaded !");
  AdsProvider::Is_JsonLoaded = true;
  engine.Frame();
  EXPECT_EQ(status->text, "Json is Loaded !");
  EXPECT_EQ(status->color.g, 1);
  // Green has to replace the red part of the colour, not be added to it.
  EXPECT_EQ(status->color.r, 0);
  AdsProvider::ResetForNewRun();
}

// --- The identifier list -------------------------------------------------------------------

TEST_F(Panel, TheIdentifierListShowsEveryTextValueInItsPlaceAndReplacesItselfWhenReopened) {
  Open();
  // Both values are set after the panel has started, so the list has to read the registry when the
  // button is pressed. The second one is a Secret, which the list must show masked.
  AddIds::AdmobBannerId = "banner-unit-7";
  AddIds::KeyPass = Secret("hunter2");
  // The second round checks the replacement: if the first opening's lines were kept, the line
  // count would double and the indexes below would point at old lines.
  for (int round = 0; round < 2; ++round) {
    Press("Show_AddIds");
    engine.Frame();  // the lines of an earlier opening go at the end of the frame
    EXPECT_TRUE(engine.FindPath("AdsTest/AddIds")->activeSelf());
    std::vector<SceneObject*> lines = Lines();
    const auto& fields = AddIds::Fields();
    ASSERT_EQ(lines.size(), fields.size() - 2) << "the two whole numbers are left out";
    EXPECT_EQ(lines[0]->Get<Text>()->text,
              "- <color=#20FF00>PrefKey </color> = " + AddIds::PrefKey);
    EXPECT_FLOAT_EQ(lines[0]->Get<UiRect>()->offset.y, 0);
    // A line's offset is 100 times its field's index, counted over all fields. A field that is
    // left out therefore leaves a gap instead of moving the later lines up.
    EXPECT_FLOAT_EQ(lines[1]->Get<UiRect>()->offset.y, 100);
    EXPECT_EQ(lines[4]->Get<Text>()->text,
              "- <color=#20FF00>AdmobBannerId </color> = banner-unit-7");
    // Bundle (field 18) leaves its place empty: KeyPass, field 19, is the 19th line, at 1900.
    EXPECT_EQ(lines[18]->Get<Text>()->text, "- <color=#20FF00>KeyPass </color> = ********");
    EXPECT_FLOAT_EQ(lines[18]->Get<UiRect>()->offset.y, 1900);
    // The height counts every field, including the two without a line, so the last line's place
    // still lies inside the content.
    EXPECT_EQ(engine.FindPath("AdsTest/AddIds/List/Content")->Get<UiRect>()->size.y,
              100 * float(fields.size()));
  }
  // Searches all lines and not just KeyPass's own, so the value may not turn up under another name
  // either.
  for (SceneObject* line : Lines())
    EXPECT_EQ(line->Get<Text>()->text.find("hunter2"), std::string::npos);
}

// --- The consent form ----------------------------------------------------------------------

TEST(PanelConsent, TheConsentButtonsRunTheFlowWithAndWithoutTheDebugSettings) {
  AddIds::Reset();
  EngineSettings settings;
  settings.backends.Set<ConsentBackend>(std::make_shared<ConsentSandbox>());
  Engine engine(std::move(settings));
  testing::TraceCapture trace;
  // Set before the first frame, so the component waits for the button instead of running the
  // consent flow at its start. The list compared at the end has room for the two presses and no
  // further update.
  engine.CreateObject("Consent").Add<AppTracking>().Manual = true;
  SceneObject& root = engine.CreateObject("AdsTest");
  root.Add<TWAdsTest>();
  Button& button = root.Add<Button>();
  engine.Frame();
  std::vector<std::string> geographies;
  for (int isDebug : {1, 0}) {
    button.onClick.Clear();
    // The third value is the argument passed to the handler: 1 asks for the debug settings, 0 for
    // none.
    button.onClick.Add({root.handle(), "Admob_ShowGDPRForm", isDebug});
    ASSERT_TRUE(button.Click());
    // Gives the flow time to finish before the next press starts another.
    for (int i = 0; i < 30; ++i) engine.Frame();
  }
  // Keeps the update calls made to the consent SDK, in order. The press with 1 must send the
  // geography \"eea\" and the press with 0 \"none\".
  for (const auto& event : trace.OfKind("sdk"))
    if (event.value("net", "") == "consent" && event.value("dir", "") == "call" &&
        event.value("op", "") == "update")
      geographies.push_back(event.value("debug_geography", ""));
  EXPECT_EQ(geographies, (std::vector<std::string>{"eea", "none"}));
}

// --- Missing components ----------------------------------------------------------------------

TEST(PanelAlone, EveryButtonDoesNothingWithoutTheComponentsItReaches) {
  // Just the panel and a button exist here: no ad settings, facade, networks, in-house registry,
  // label or list, and the panel's own references are unset. Each handler has to cope with
  // whichever of these it looks for.
  AddIds::Reset();
  Engine engine;
  SceneObject& root = engine.CreateObject("AdsTest");
  TWAdsTest& test = root.Add<TWAdsTest>();
  Button& button = root.Add<Button>();
  engine.Frame();
  for (const char* handler : {"ShowBanner",
                              "HideBanner",
                              "Toggle_Banner_Type",
                              "ShowInterstitial",
                              "ShowRewarded",
                              "ReteUs",
                              "NativeRating",
                              "MoreGames",
                              "ShowNative",
                              "NativeAdsController",
                              "HideNative",
                              "ShowAppOpen",
                              "ShowInhouseAd",
                              "ShowInhouseBanner",
                              "ShowInhouseAppOpen",
                              "ShowInhouseNative",
                              "HideInhouse",
                              "Show_AddIds",
                              "AppLovin_LoadAds",
                              "AppLovin_ShowInterstitial",
                              "AppLovin_ShowRewarded",
                              "AppLovin_ShowNative",
                              "AppLovin_ShowAppOpen",
                              "ApplovinOpenDebugger",
                              "IS_ShowBanner",
                              "IS_HideBanner",
                              "IS_LoadAds",
                              "IS_ShowInterstitial",
                              "IS_ShowRewarded",
                              "Admob_ShowBanner",
                              "Admob_HideBanner",
                              "Admob_loadAds",
                              "Admob_ShowInterstitial",
                              "Admob_ShowRewarded",
                              "Admob_ShowRewardedInterstitial",
                              "Admob_ShowNative",
                              "Admob_HideNative",
                              "Admob_ShowAppOpen",
                              "Admob_ShowGDPRForm",
                              "Admob_ResetGDPRForm"}) {
    // Checked before the click so that a misspelt or unregistered name fails under its own name
    // and is not mistaken for a handler that does nothing. The loop stops at the first such name,
    // whereas a failed click lets it continue.
    ASSERT_TRUE(Operations::Has(test, handler)) << handler;
    button.onClick.Clear();
    button.onClick.Add({root.handle(), handler, {}});
    EXPECT_TRUE(button.Click()) << handler;
  }
}

}  // namespace
}  // namespace mt
