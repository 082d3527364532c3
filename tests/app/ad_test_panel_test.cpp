// The ad test panel in the game: reached from the main menu's settings panel by a script, its
// buttons reach the facade and the adapters, and its screens as screenshots (to the folder named
// by MIROTALE_SCREENSHOTS, docs/screenshots keeps a copy, else to a temporary one).
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>

#include "ads/config/adds.h"
#include "ads/config/ads_provider.h"
#include "app/first_scene.h"
#include "frame/scenes.h"
#include "platform/engine/engine.h"
#include "platform/engine/operations.h"
#include "platform/render/offscreen/offscreen_backend.h"
#include "platform/ui/ui.h"
#include "tests/app/headless_run.h"

namespace mt {
namespace {

namespace fs = std::filesystem;

class AdTestPanelRun : public testing::HeadlessGame {};

TEST_F(AdTestPanelRun, AScriptOpensThePanelFromTheMenuAndPressesItsButtons) {
  environment = "MIROTALE_DEVELOPER_TOOLS='1'";  // the settings panel shows the way to it
  testing::HeadlessRun run = Play(
      "until scene MainMenu 10\n"
      "frames 1\n"
      "click MainMenu/SettingsButton\n"
      "click MainMenu/Settings/Card/AdTests\n"
      "until scene AdsTest 10\n"
      "frames 1\n"
      "expect text \"AdsTest/Buttons/Content/Banner Type/Label\" "
      "\"Banner Type :  <color=green>SmartBanner </color>\"\n"
      "click \"AdsTest/Buttons/Content/Banner Type\"\n"
      "expect text \"AdsTest/Buttons/Content/Banner Type/Label\" "
      "\"Banner Type :  <color=green>TopBanner </color>\"\n"
      "click AdsTest/Buttons/Content/ShowInterstitial\n"
      "click AdsTest/Buttons/Content/Admob_ShowBanner\n"
      "click AdsTest/Buttons/Content/NativeAdsController\n"
      "expect text AdsTest/Buttons/Content/NativeAdsController/Label "
      "\"Native Ads Controller :<color=\\\"green\\\"> Enabled </color>\"\n"
      "click AdsTest/Buttons/Content/Show_AddIds\n"
      "frames 1\n"
      "expect active AdsTest/AddIds\n"
      "click AdsTest/AddIds/Card/Close\n"
      "expect not active AdsTest/AddIds\n"
      "click AdsTest/Back\n"
      "until scene MainMenu 10\n");
  ASSERT_EQ(run.exitCode, 0) << run.errors;
  testing::Strings calls;
  for (const auto& event : run.Where("ad", "from", "TWAdsTest"))
    calls.push_back(event["call"].get<std::string>());
  EXPECT_EQ(calls, (testing::Strings{"AddsCalling.ShowAds", "AdmobAdsManager.RequestBanner"}));
  EXPECT_FALSE(run.Where("ad", "from", "NativeAdsController").empty())
      << "the controller on the pressed button asked for the native ad";
}

TEST(AdTestPanelScreens, ThePanelAndItsIdentifierList) {
  const char* wanted = std::getenv("MIROTALE_SCREENSHOTS");
  fs::path folder = wanted ? fs::path(wanted) : fs::path(::testing::TempDir()) / "ad-test-panel";
  fs::create_directories(folder);
  Engine engine;
  OffscreenScreenshots screenshots(engine);
  RegisterScenes(engine);
  // The ad settings as the first scene leaves them, after the ad-id file has arrived; nothing
  // here goes to the network.
  SceneObject& ads = engine.CreateObject("Adds");
  ads.Add<Adds>().Banner = Adds::BannerType::SmartBanner;
  engine.MarkPersistent(ads);
  AdsProvider::Is_JsonLoaded = true;
  engine.LoadScene(scene::kAdsTest.name);
  for (int frame = 0; frame < 10; ++frame) engine.Frame();
  ASSERT_EQ(engine.activeScene(), scene::kAdsTest.name);
  auto shoot = [&](const char* name) {
    std::string why;
    ASSERT_TRUE(screenshots.Write((folder / name).string(), &why)) << why;
    EXPECT_GT(fs::file_size(folder / name), 10000u);
  };
  shoot("22-ad-test-panel.png");
  ASSERT_TRUE(engine.FindPath("AdsTest/Buttons/Content/Show_AddIds")->Get<Button>()->Click());
  for (int frame = 0; frame < 3; ++frame) engine.Frame();
  EXPECT_GT(engine.FindPath("AdsTest/AddIds/Card/List/Content")->children().size(), 20u);
  shoot("23-ad-identifiers.png");
  AdsProvider::ResetForNewRun();
}

}  // namespace
}  // namespace mt
