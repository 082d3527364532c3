// The in-house units with the sample promotions (assets/promo) served over a loopback server,
// as a player sees them: the level list with its ad slot, and the in-house interstitial that
// the facade shows when no network has an ad. The game starts from its first scene, so the
// registry and its units are the real scene's. The screenshots go to the folder named by
// MIROTALE_SCREENSHOTS (docs/screenshots keeps a copy), else to a temporary one.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <string>

#include "ads/config/add_ids.h"
#include "ads/facade/adds_calling.h"
#include "ads/inhouse/ih_ads_manager.h"
#include "app/first_scene.h"
#include "frame/scenes.h"
#include "platform/android/android_system.h"
#include "platform/engine/engine.h"
#include "platform/render/offscreen/offscreen_backend.h"
#include "platform/ui/button.h"
#include "platform/ui/ui_rect.h"
#include "tests/app/promo_server.h"
#include "tests/support/capture.h"
#include "tests/support/temp_folder.h"

namespace mt {
namespace {

namespace fs = std::filesystem;

class PromoScreens : public ::testing::Test {
 protected:
  PromoScreens() : engine(Settings()) {
    const char* wanted = std::getenv("MIROTALE_SCREENSHOTS");
    shots = wanted ? fs::path(wanted) : fs::path(::testing::TempDir()) / "promo-screens";
    fs::create_directories(shots);
    RegisterScenes(engine);
    AddIds::JsonLink = "http://127.0.0.1:9/ad_ids.json";
    engine.LoadScene(scene::kSplash.name);
    engine.Frame();  // builds the scene; its units start loading in the next frame
    PointAtServer();
  }
  // The deployment's descriptor link is read once per process, before a test can change the
  // setting: the units built are given the server's link before their scene starts.
  void PointAtServer() {
    for (CrossPromoController* unit : engine.FindAll<CrossPromoController>())
      unit->DescriptorUrl = promo.server.Url("/promo/more_apps.json");
  }
  EngineSettings Settings() {
    EngineSettings settings;
    settings.device.dataFolder = data.path();
    settings.backends.Set<AndroidSystemBackend>(std::make_shared<AndroidSandbox>());
    return settings;
  }
  void Shoot(const char* name) {
    std::string why;
    ASSERT_TRUE(screenshots.Write((shots / name).string(), &why)) << why;
    EXPECT_GT(fs::file_size(shots / name), 10000u);
  }
  // Every unit of the registry has its list.
  bool RegistryLoaded() const {
    IH_AdsManager* registry = IH_AdsManager::Instance();
    if (!registry) return false;
    for (CrossPromoController* unit : {registry->Big, registry->Native, registry->TopBanner,
                                       registry->SmartBanner, registry->InHouseAd})
      if (!unit || unit->Apps.size() != 4) return false;
    return true;
  }

  testing::PromoServer promo;
  testing::TempFolder data;
  testing::TraceCapture trace;
  Engine engine;
  OffscreenScreenshots screenshots{engine};
  fs::path shots;
};

TEST_F(PromoScreens, TheLevelListWithItsAdSlotAndTheInHouseInterstitial) {
  ASSERT_TRUE(testing::RunUntil(engine, [this] { return RegistryLoaded(); }));
  engine.LoadScene(scene::kLevelSelection.name);
  engine.Frame();
  PointAtServer();
  // The cards after the slot hold still while it loads and when it arrives: its place was kept.
  auto cardAfter = [this] {
    return engine.FindPath("LevelSelection/List/Content/Level8")->Get<UiRect>()->ScreenBounds();
  };
  testing::RunFrames(engine, 1);
  ScreenRect before = cardAfter();
  SceneObject* slot = nullptr;
  ASSERT_TRUE(testing::RunUntil(engine, [&] {
    EXPECT_EQ(cardAfter().top, before.top);
    EXPECT_EQ(cardAfter().left, before.left);
    slot = engine.FindPath("LevelSelection/List/Content/AdSlot");
    return slot && slot->Find("Window")->ActiveInHierarchy();
  }));
  testing::RunFrames(engine, 5);
  EXPECT_EQ(cardAfter().top, before.top);
  EXPECT_EQ(cardAfter().left, before.left);
  // The slot is in the list among the cards, at its place after the second row, where its kept
  // place was.
  EXPECT_EQ(slot->SiblingIndex(), 9);
  EXPECT_FALSE(engine.FindPath("LevelSelection/List/Content/AdSlotPlace")->activeSelf());
  Shoot("11-level-list-with-ad-slot.png");

  AddsCalling::Instance()->InHouseAds();
  testing::RunFrames(engine, 2);
  SceneObject* window = engine.FindPath("InHouse/InHouseAd/Window");
  ASSERT_NE(window, nullptr);
  EXPECT_TRUE(window->ActiveInHierarchy());
  Shoot("12-inhouse-interstitial.png");

  // Its close button hides it; the picture leads to the promoted app's store page.
  engine.FindPath("InHouse/InHouseAd/Window/Card/Picture")->Get<Button>()->Click();
  bool store = false;
  for (const auto& event : trace.OfKind("link"))
    store = store || event.value("url", "").find("/store/apps/details?id=com.mirotale.") !=
                         std::string::npos;
  EXPECT_TRUE(store);
  engine.FindPath("InHouse/InHouseAd/Window/Card/Close")->Get<Button>()->Click();
  testing::RunFrames(engine, 1);
  EXPECT_FALSE(window->ActiveInHierarchy());
}

}  // namespace
}  // namespace mt
