// The ad kit's services in the whole game, wherever the player is: the test panel's consent
// buttons run the consent flow, the rating prompt reaches every scene and its answer outlives
// the scene that asked, the pause panel keeps the game stopped through an app-open attempt, and
// a return to the app never puts a second full-screen unit over the in-house card.
#include <gtest/gtest.h>

#include <regex>
#include <string>

#include "tests/app/headless_run.h"
#include "tests/app/promo_server.h"

namespace mt::testing {
namespace {

class AdKitRun : public HeadlessGame {
 protected:
  void SetUp() override {
    HeadlessGame::SetUp();
    environment += " MIROTALE_DEVELOPER_TOOLS='1'";  // the settings panel shows the ad test panel
  }
  static constexpr const char* kToThePanel =
      "until scene MainMenu 20\n"
      "frames 1\n"
      "click MainMenu/SettingsButton\n"
      "click MainMenu/Settings/Card/AdTests\n"
      "until scene AdsTest 20\n"
      "frames 1\n";
  static constexpr const char* kToALevel =
      "until scene MainMenu 20\n"
      "click MainMenu/Play\n"
      "until scene LevelSelection 20\n"
      "click LevelSelection/List/Content/Level0\n"
      "until scene GamePlay 20\n"
      "frames 2\n";
  static bool Logged(const HeadlessRun& run, const std::string& text) {
    for (const std::string& line : run.Values("log", "text"))
      if (line == text) return true;
    return false;
  }
};

TEST_F(AdKitRun, TheTestPanelsConsentButtonsRunTheFlowInDebugAndNormalMode) {
  HeadlessRun run = Play(std::string(kToThePanel) +
                         "click AdsTest/Buttons/Content/Admob_ShowGDPRForm_Debug\n"
                         "wait-real 1\n"
                         "click AdsTest/Buttons/Content/Admob_ShowGDPRForm\n"
                         "wait-real 1\n");
  ASSERT_EQ(run.exitCode, 0) << run.errors;
  Events asked = run.Where("ad", "call", "AppTracking.Show_GDPR_Consent");
  ASSERT_EQ(asked.size(), 2u);
  for (const auto& event : asked) EXPECT_TRUE(event["delivered"].get<bool>());
  // The start-up flow of the AdMob adapter comes first; the panel's two follow, in order.
  Events updates;
  for (const auto& event :
       run.From("click", "path", "AdsTest/Buttons/Content/Admob_ShowGDPRForm_Debug"))
    if (event["kind"] == "sdk" && event["net"] == "consent" && event["op"] == "update" &&
        event["dir"] == "call")
      updates.push_back(event);
  ASSERT_EQ(updates.size(), 2u);
  EXPECT_EQ(updates[0]["debug_geography"], "eea") << updates[0].dump();
  ASSERT_EQ(updates[0]["test_devices"].size(), 1u);
  EXPECT_TRUE(std::regex_match(updates[0]["test_devices"][0].get<std::string>(),
                               std::regex("[0-9A-F]{32}")));
  EXPECT_EQ(updates[1]["debug_geography"], "none") << updates[1].dump();
  EXPECT_TRUE(updates[1]["test_devices"].empty());
  EXPECT_TRUE(Logged(run, "Gathering consent. True"));
  EXPECT_TRUE(Logged(run, "Gathering consent. False"));
  int outcomes = 0;
  for (const auto& event :
       run.From("click", "path", "AdsTest/Buttons/Content/Admob_ShowGDPRForm_Debug"))
    outcomes += event["kind"] == "log" &&
                event["text"].get<std::string>().starts_with("Google Mobile Ads consent updated: ");
  EXPECT_EQ(outcomes, 2);
}

TEST_F(AdKitRun, TheRatingPromptReachesEverySceneAndItsAnswerOutlivesTheScene) {
  // Asked for on the test panel, answered back in the main menu.
  HeadlessRun run = Play(std::string(kToThePanel) +
                         "click AdsTest/Buttons/Content/NativeRating\n"
                         "frames 2\n"
                         "click AdsTest/Back\n"
                         "until scene MainMenu 20\n"
                         "dialog-answer remind\n"
                         "frames 2\n");
  ASSERT_EQ(run.exitCode, 0) << run.errors;
  Events asked = run.Where("ad", "call", "PopupView.ShowNativeRating");
  ASSERT_EQ(asked.size(), 1u);
  EXPECT_TRUE(asked[0]["delivered"].get<bool>());
  EXPECT_EQ(run.Values("dialog", "op"), (Strings{"show", "answer"}));
  EXPECT_TRUE(Logged(run, "Remind Button pressed"));

  // The main menu's own prompt of a second visit, answered after the player went on to the
  // level list.
  HeadlessRun second = Play(
      "until scene MainMenu 20\n"
      "wait 3.2\n"
      "click MainMenu/Play\n"
      "until scene LevelSelection 20\n"
      "click LevelSelection/Back\n"
      "until scene MainMenu 20\n"
      "wait 3.2\n"
      "click MainMenu/Play\n"
      "until scene LevelSelection 20\n"
      "dialog-answer declined\n"
      "frames 2\n");
  ASSERT_EQ(second.exitCode, 0) << second.errors;
  EXPECT_EQ(second.Values("dialog", "op"), (Strings{"show", "answer"}));
  EXPECT_TRUE(Logged(second, "Declined Button pressed"));
}

TEST_F(AdKitRun, TheGameStaysStoppedUnderThePausePanelThroughAnAppOpenAttempt) {
  // Back to the app with the panel open; Resume pressed inside the attempt's half second.
  HeadlessRun run = Play("pref Show_Ads 1\npref Miss_Second_Ad 1\n" + std::string(kToALevel) +
                         "wait-real 12\n"
                         "click Canvas/TopBar/Pause\n"
                         "pause\n"
                         "resume\n"
                         "wait-real 0.4\n"
                         "click Canvas/PausePanel/Card/Resume\n"
                         "wait-real 2\n");
  ASSERT_EQ(run.exitCode, 0) << run.errors;
  Events after = run.From("click", "path", "Canvas/TopBar/Pause");
  bool attempted = false, panelOpen = true;
  double last = -1;
  for (const auto& event : after) {
    if (event["kind"] == "ad" && event["call"] == "IH_AdsManager.Big.HideInhouseAd")
      attempted = true;  // the app-open attempt's first step
    if (event["kind"] == "click" && event["path"] == "Canvas/PausePanel/Card/Resume")
      panelOpen = false;
    if (event["kind"] != "timescale") continue;
    last = event["value"].get<double>();
    if (panelOpen) {
      EXPECT_LT(last, 0.01) << "the game ran under the pause panel: " << event.dump();
    }
  }
  EXPECT_TRUE(attempted) << "the resume made an app-open attempt";
  EXPECT_EQ(last, 1.0) << "the clock stayed frozen after the panel closed";
}

TEST_F(AdKitRun, AReturnToTheAppPutsNoSecondFullScreenUnitOverTheInHouseCard) {
  PromoServer promo;
  promoLink = promo.Descriptor();
  HeadlessRun run = Play("pref Show_Ads 1\npref Miss_Second_Ad 1\n" + kNoAdmobFills +
                         "ad-fill ironsource interstitial no-fill always\n"
                         "until scene MainMenu 20\n"
                         "wait-real 12\n"
                         "click MainMenu/Play\n"
                         "until active InHouse/InHouseAd/Window 5\n"
                         "pause\n"
                         "resume\n"
                         "wait-real 1\n"
                         "expect active InHouse/InHouseAd/Window\n"
                         "expect not active InHouse/Big/Window\n");
  ASSERT_EQ(run.exitCode, 0) << run.errors;
  EXPECT_TRUE(Logged(run, "App-open ad skipped: an in-house full-screen unit is on screen"));
  EXPECT_TRUE(run.From("app", "event", "resume").size() > 0);
  for (const auto& event : run.From("app", "event", "resume"))
    EXPECT_FALSE(event["kind"] == "ad" && event["call"] == "AdmobAdsManager.ShowAppOpenAd")
        << event.dump();
}

// A landscape screen is a device held sideways: the banner and the rectangle take their
// landscape sizes and places, a turn of the device brings the upright ones, and a finger's taps
// on the menu reach its buttons, never the banner above them.
TEST_F(AdKitRun, ALandscapeRunTurnsUprightAndFingersReachTheControlsBesideTheBanner) {
  const std::string openAndClose =
      "tap-on MainMenu/SettingsButton\n"
      "frames 3\n"
      "expect active MainMenu/Settings\n"
      "wait-real 1\n"
      "tap-on MainMenu/Settings/Card/Done\n"
      "until not active MainMenu/Settings 5\n"
      "wait-real 1\n";
  HeadlessRun run = Play(
      "until scene MainMenu 20\n"
      "wait-real 8\n" +
          openAndClose + "turn portrait\nwait-real 1\n" + openAndClose,
      "--screen 1920x1080@420");
  ASSERT_EQ(run.exitCode, 0) << run.errors;
  Strings places, sizes;
  for (const auto& event : run.Where("sdk", "op", "banner-create")) {
    places.push_back(event["format"].get<std::string>() + " " +
                     event["position"].get<std::string>());
    sizes.push_back(event["size"].dump());
  }
  // The banner at start-up, the rectangle of the settings panel and the banner again when it
  // closes; then the same upright.
  EXPECT_EQ(places, (Strings{"banner top", "native bottom-left", "banner top", "native bottom",
                             "banner top"}));
  EXPECT_EQ(sizes, (Strings{"[731,58]", "[300,250]", "[731,58]", "[300,250]", "[411,62]"}));
  EXPECT_EQ(run.Values("device", "orientation"), Strings{"portrait"});
  EXPECT_EQ(run.Values("tap-on", "path").size(), 4u);
  EXPECT_TRUE(run.Where("sdk", "op", "click").empty()) << "a tap reached an ad";
}

}  // namespace
}  // namespace mt::testing
