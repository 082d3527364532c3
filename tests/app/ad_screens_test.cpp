// The sandboxes' ads over the real gameplay scene, as a player sees them: an interstitial over
// the level, a banner at the top of it, and the AdMob adapter's adaptive banner and rectangle,
// written as screenshots. The files go to the folder
// named by MIROTALE_SCREENSHOTS (docs/screenshots keeps a copy), else to a temporary one.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>

#include "ads/networks/admob_ads_manager.h"
#include "app/first_scene.h"
#include "frame/pref_keys.h"
#include "frame/scenes.h"
#include "platform/ads/ads.h"
#include "platform/engine/engine.h"
#include "platform/render/offscreen/offscreen_backend.h"

namespace mt {
namespace {

namespace fs = std::filesystem;

class AdScreens : public ::testing::Test {
 protected:
  AdScreens() : engine(Settings()) {
    const char* wanted = std::getenv("MIROTALE_SCREENSHOTS");
    folder = wanted ? fs::path(wanted) : fs::path(::testing::TempDir()) / "ad-screens";
    fs::create_directories(folder);
    RegisterScenes(engine);
    engine.prefs().SetInt(pref::kActivity, 0);
    engine.LoadScene(scene::kGamePlay.name);
    for (int frame = 0; frame < 60; ++frame) engine.Frame();
  }
  EngineSettings Settings() {
    EngineSettings settings;
    AdSandboxSettings ads;
    ads.closeSeconds.reset();  // the ad stays until the test has its picture
    sandboxes = AdSandboxes::Make(ads);
    sandboxes.Install(settings.backends);
    return settings;
  }
  void Frames(int n) {
    for (int i = 0; i < n; ++i) engine.Frame();
  }
  void Shoot(const char* name) {
    std::string why;
    ASSERT_TRUE(screenshots.Write((folder / name).string(), &why)) << why;
    EXPECT_GT(fs::file_size(folder / name), 10000u);
  }

  AdSandboxes sandboxes;
  Engine engine;
  OffscreenScreenshots screenshots{engine};
  fs::path folder;
};

TEST_F(AdScreens, AnInterstitialOverTheLevel) {
  AdMobBackend& admob = *engine.backends().Get<AdMobBackend>();
  AdMobAd ad;
  admob.LoadFullScreen(AdFormat::Interstitial, "demo-interstitial",
                       [&](const AdMobLoadResult& result) { ad = result.ad; });
  Frames(15);
  ASSERT_TRUE(ad) << "the default load fills";
  admob.Show(ad);
  Frames(2);
  Shoot("6-interstitial-over-gameplay.png");
}

TEST_F(AdScreens, ABannerAtTheTopOfTheLevel) {
  AdMobBackend& admob = *engine.backends().Get<AdMobBackend>();
  AdMobBanner banner =
      admob.CreateBanner("demo-banner", AdMobBannerSize::Standard(), BannerPlace::TopCentre);
  bool loaded = false;
  admob.SetBannerEvents(banner, {.loaded = [&] { loaded = true; }});
  admob.LoadBanner(banner);
  Frames(15);
  ASSERT_TRUE(loaded);
  Shoot("7-banner-over-gameplay.png");
}

TEST_F(AdScreens, TheAdmobAdaptersAdaptiveBannerAndRectangleOverTheLevel) {
  AdmobAdsManager& admob = engine.CreateObject("Admob").Add<AdmobAdsManager>();
  Frames(1);
  admob.RequestAdaptiveBanner();
  admob.RequestNativeBanner();
  Frames(15);
  // A phone in portrait: the adaptive banner at the full width on top, the medium rectangle
  // centred at the bottom.
  ASSERT_EQ(AdScreen::Of(engine).bannerCount(), 2u);
  EXPECT_TRUE(admob.BannerShowing);
  EXPECT_TRUE(admob.NativeStatus());
  Shoot("10-admob-banners-over-gameplay.png");
}

}  // namespace
}  // namespace mt
