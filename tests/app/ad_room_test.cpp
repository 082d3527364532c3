// No control the player can tap lies under an ad: every scene and panel, with each kind of
// banner an ad network or the in-house units show, on phones and tablets of every shape, held
// upright and sideways. The scenes make room for the banner; a finger's tap at the centre of each
// control reaches it, never the ad. Screenshots of a notched phone with a banner go to the folder
// named by MIROTALE_SCREENSHOTS (docs/screenshots keeps a copy), else to a temporary one.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <memory>
#include <ostream>
#include <string>
#include <vector>

#include "ads/inhouse/cross_promo_controller.h"
#include "ads/inhouse/ih_ads_manager.h"
#include "app/first_scene.h"
#include "app/scenes/in_house_units.h"
#include "frame/pref_keys.h"
#include "frame/scenes.h"
#include "platform/ads/ad_screen.h"
#include "platform/ads/admob_sdk.h"
#include "platform/device/steps/device_steps.h"
#include "platform/device/safe_area_profiles.h"
#include "platform/engine/engine.h"
#include "platform/render/covered_edges.h"
#include "platform/render/offscreen/offscreen_backend.h"
#include "platform/ui/screen_covers.h"
#include "platform/ui/scroll_view.h"
#include "platform/ui/ui.h"

namespace mt {
namespace {

namespace fs = std::filesystem;

struct Shape {
  const char* name;
  int width, height;
  float dpi;
  const char* safeArea;  // a simulated phone's profile, or none
};

void PrintTo(const Shape& shape, std::ostream* out) {
  *out << shape.name;
}

const Shape kShapes[] = {
    {"Phone", 1080, 1920, 420, nullptr},           {"PhoneLandscape", 1920, 1080, 420, nullptr},
    {"Notched", 1125, 2436, 458, "notched"},       {"NotchedLandscape", 2436, 1125, 458, "notched"},
    {"Cutout", 1080, 2280, 440, "cutout"},         {"Tablet", 1600, 2560, 320, nullptr},
    {"TabletLandscape", 2560, 1600, 320, nullptr},
};

EngineSettings DeviceOf(const Shape& shape) {
  EngineSettings settings;
  settings.device.screenWidth = shape.width;
  settings.device.screenHeight = shape.height;
  settings.device.dpi = shape.dpi;
  settings.device.orientation = OrientationOfScreen(shape.width, shape.height);
  if (shape.safeArea) {
    std::string why;
    EXPECT_TRUE(
        ParseSafeArea(shape.safeArea, shape.width, shape.height, &settings.device.safeInsets, &why))
        << why;
  }
  return settings;
}

bool Tablet(const Device& device) {
  float w = float(device.screenWidth) / device.dpi, h = float(device.screenHeight) / device.dpi;
  int longer = std::max(device.screenWidth, device.screenHeight);
  int shorter = std::min(device.screenWidth, device.screenHeight);
  return std::sqrt(w * w + h * h) > 6.5f && longer / shorter < 2;
}

// One kind of banner, put on the screen as its network or unit shows it.
struct BannerKind {
  const char* name;
  // Shows it and gives what takes it away again.
  std::function<std::function<void()>(Engine&, std::function<void()> click)> show;
};

std::function<void()> SdkBanner(Engine& engine, AdNetwork network, AdSizeDp size, BannerPlace place,
                                std::function<void()> click) {
  uint64_t id =
      AdScreen::Of(engine).AddBanner({network, AdFormat::Banner, "unit", size, place, click});
  return [&engine, id] { AdScreen::Of(engine).RemoveBanner(id); };
}

std::function<void()> InHouseWindow(Engine& engine, const char* unit) {
  SceneObject* window = engine.FindPath(std::string("InHouse/") + unit + "/Window");
  window->SetActive(true);
  return [window] { window->SetActive(false); };
}

int WidthDp(const Device& device) {
  return int(float(device.screenWidth) * 160 / device.dpi);
}

const std::vector<BannerKind>& BannerKinds() {
  static const std::vector<BannerKind> kinds = {
      {"AdmobTop",
       [](Engine& engine, std::function<void()> click) {
         AdSizeDp size = Tablet(engine.device()) ? AdSizeDp{468, 90} : AdSizeDp{320, 50};
         return SdkBanner(engine, AdNetwork::AdMob, size, BannerPlace::TopCentre, click);
       }},
      {"AdmobAdaptive",
       [](Engine& engine, std::function<void()> click) {
         return SdkBanner(engine, AdNetwork::AdMob,
                          AdMobBannerSize::AnchoredAdaptive(WidthDp(engine.device()),
                                                            engine.device().orientation)
                              .dp,
                          BannerPlace::TopCentre, click);
       }},
      {"AdmobRectangle",
       [](Engine& engine, std::function<void()> click) {
         bool tablet = Tablet(engine.device());
         if (engine.device().orientation == ScreenOrientation::Portrait)
           return SdkBanner(engine, AdNetwork::AdMob,
                            tablet ? AdSizeDp{728, 90} : AdSizeDp{300, 250},
                            BannerPlace::BottomCentre, click);
         return SdkBanner(engine, AdNetwork::AdMob,
                          tablet ? AdSizeDp{360, 300} : AdSizeDp{300, 250}, BannerPlace::BottomLeft,
                          click);
       }},
      {"IronSource",
       [](Engine& engine, std::function<void()> click) {
         AdSizeDp size = Tablet(engine.device()) ? AdSizeDp{320, 90} : AdSizeDp{320, 50};
         return SdkBanner(engine, AdNetwork::IronSource, size, BannerPlace::TopCentre, click);
       }},
      {"IronSourceSmart",
       [](Engine& engine, std::function<void()> click) {
         int width = WidthDp(engine.device());
         return SdkBanner(engine, AdNetwork::IronSource, {width, width >= 728 ? 90 : 50},
                          BannerPlace::TopCentre, click);
       }},
      {"InHouseTopBanner", [](Engine& engine, auto) { return InHouseWindow(engine, "TopBanner"); }},
      {"InHouseSmartBanner",
       [](Engine& engine, auto) { return InHouseWindow(engine, "SmartBanner"); }},
      {"InHouseNative", [](Engine& engine, auto) { return InHouseWindow(engine, "Native"); }},
  };
  return kinds;
}

// A scene, or a panel of one, as the player has it on screen.
struct Screen {
  const char* name;
  const char* scene;
  const char* panel;  // opened over the scene, or none
  const char* root;   // the controls checked are under it
};

const Screen kScreens[] = {
    {"MainMenu", scene::kMainMenu.name, nullptr, "MainMenu"},
    {"SettingsAndSound", scene::kMainMenu.name, "MainMenu/Settings", "MainMenu"},
    {"LevelList", scene::kLevelSelection.name, nullptr, "LevelSelection"},
    {"Gameplay", scene::kGamePlay.name, nullptr, "Canvas"},
    {"PausePanel", scene::kGamePlay.name, "Canvas/PausePanel", "Canvas"},
    {"CompletionPanel", scene::kGamePlay.name, "Canvas/CompletePanel", "Canvas"},
    {"TestPanel", scene::kAdsTest.name, nullptr, "AdsTest"},
};

// The part of a control's rectangle the player sees: within every scroll view it lies in.
ScreenRect Visible(const SceneObject& object) {
  ScreenRect rect = object.Get<UiRect>()->ScreenBounds();
  for (const SceneObject* up = object.parent(); up; up = up->parent()) {
    if (!up->Get<ScrollView>()) continue;
    ScreenRect view = up->Get<UiRect>()->ScreenBounds();
    float left = std::max(rect.left, view.left), top = std::max(rect.top, view.top);
    float right = std::min(rect.left + rect.width, view.left + view.width);
    float bottom = std::min(rect.top + rect.height, view.top + view.height);
    rect = {left, top, std::max(0.0f, right - left), std::max(0.0f, bottom - top)};
  }
  return rect;
}

bool InAList(const SceneObject& object) {
  for (const SceneObject* up = object.parent(); up; up = up->parent())
    if (up->Get<ScrollView>()) return true;
  return false;
}

class Room : public ::testing::Test {
 protected:
  void Open(const Shape& shape, const Screen& screen) {
    engine = std::make_unique<Engine>(DeviceOf(shape));
    engine->prefs().SetInt(pref::kActivity, 1);
    BuildInHouseUnits(*engine);
    RegisterScenes(*engine);
    engine->LoadScene(screen.scene);
    Frames(10);
    ASSERT_EQ(engine->activeScene(), screen.scene);
    if (screen.panel) engine->FindPath(screen.panel)->SetActive(true);
    Frames(2);
  }
  void Frames(int n) {
    for (int i = 0; i < n; ++i) engine->Frame();
  }
  // The controls the player can tap on the screen: active buttons under the root that a press
  // at their centre reaches when no ad is shown.
  std::vector<Button*> Controls(const char* root) {
    std::vector<Button*> found;
    for (Button* button : engine->FindAll<Button>()) {
      const SceneObject& object = button->object();
      if (!button->IsActiveAndEnabled() || !button->interactable) continue;
      if (object.Path().rfind(root, 0) != 0) continue;
      ScreenRect visible = Visible(object);
      if (visible.width <= 0 || visible.height <= 0) continue;
      if (ClickRouter::Of(*engine).ReceiverAt(visible.Centre()) != button) continue;
      found.push_back(button);
    }
    return found;
  }
  std::unique_ptr<Engine> engine;
};

class EveryScreen : public Room, public ::testing::WithParamInterface<Shape> {};

TEST_P(EveryScreen, NoControlLiesUnderABannerAndATapReachesEveryOne) {
  const Shape& shape = GetParam();
  {
    for (const Screen& screen : kScreens) {
      Open(shape, screen);
      if (HasFatalFailure()) return;
      std::vector<std::string> before;
      for (Button* button : Controls(screen.root)) before.push_back(button->object().Path());
      ASSERT_FALSE(before.empty()) << screen.name;
      for (const BannerKind& kind : BannerKinds()) {
        SCOPED_TRACE(std::string(shape.name) + " / " + screen.name + " / " + kind.name);
        int adClicks = 0;
        std::function<void()> hide = kind.show(*engine, [&adClicks] { ++adClicks; });
        Frames(2);  // the scene makes room
        std::vector<ScreenRect> covers = ScreenCovers::Of(*engine).Covered();
        ASSERT_FALSE(covers.empty());
        std::vector<Button*> controls = Controls(screen.root);
        std::vector<std::string> after;
        for (Button* button : controls) after.push_back(button->object().Path());
        // A control in a list may scroll out of sight while the list makes room; the others
        // stay in reach.
        for (const std::string& path : before)
          if (!InAList(*engine->FindPath(path))) {
            EXPECT_NE(std::find(after.begin(), after.end(), path), after.end())
                << path << " went out of reach";
          }
        for (Button* button : controls) {
          const std::string path = button->object().Path();
          ScreenRect rect = Visible(button->object());
          SafeArea safe = SafeAreaOf(engine->device());
          EXPECT_TRUE(rect.left >= float(safe.left) - 0.5f && rect.top >= float(safe.top) - 0.5f &&
                      rect.left + rect.width <= float(safe.left + safe.width) + 0.5f &&
                      rect.top + rect.height <= float(safe.top + safe.height) + 0.5f)
              << path << " leaves the safe area";
          for (const ScreenRect& cover : covers)
            EXPECT_FALSE(Overlap(rect, cover))
                << path << " at " << rect.left << "," << rect.top << " " << rect.width << "x"
                << rect.height << " meets an ad at " << cover.left << "," << cover.top << " "
                << cover.width << "x" << cover.height;
          // A finger's tap at its centre, through every layer: the button's own actions are set
          // aside, so that the screen stays as it is for the next one.
          HookList actions = button->onClick;
          button->onClick.Clear();
          int reached = 0;
          button->onClick.AddListener([&reached] { ++reached; });
          ScreenPoint at = rect.Centre();
          engine->pointer().QueuePress(at);
          engine->pointer().QueueRelease(at);
          Frames(3);
          button->onClick = actions;
          EXPECT_EQ(reached, 1) << "a tap on " << path << " did not reach it";
        }
        EXPECT_EQ(adClicks, 0) << "a tap meant for a control clicked the ad";
        hide();
        Frames(2);  // and the scene takes its room back
        EXPECT_TRUE(ScreenCovers::Of(*engine).Covered().empty());
      }
    }
  }
}

INSTANTIATE_TEST_SUITE_P(Shapes, EveryScreen, ::testing::ValuesIn(kShapes),
                         [](const ::testing::TestParamInfo<Shape>& row) {
                           return std::string(row.param.name);
                         });

// The in-house windows fit the safe area like the other panels: their Play button and picture
// stay inside it on every shape, a card too tall for the screen shown smaller, whole.
TEST_F(Room, TheInHouseWindowsKeepTheirButtonAndPictureInsideTheSafeArea) {
  for (const Shape& shape : kShapes) {
    Open(shape, kScreens[0]);
    SafeArea safe = SafeAreaOf(engine->device());
    for (const char* unit : {"InHouseAd", "Big", "TopBanner", "SmartBanner", "Native"}) {
      SCOPED_TRACE(std::string(shape.name) + " / " + unit);
      InHouseWindow(*engine, unit);
      Frames(2);
      CrossPromoController* controller =
          engine->FindPath(std::string("InHouse/") + unit)->Get<CrossPromoController>();
      for (const Component* part : {static_cast<const Component*>(controller->OkBtn.get()),
                                    static_cast<const Component*>(controller->PromoImage.get())}) {
        ASSERT_NE(part, nullptr);
        ScreenRect rect = part->object().Get<UiRect>()->ScreenBounds();
        EXPECT_GE(rect.left, float(safe.left) - 0.5f) << part->object().Path();
        EXPECT_GE(rect.top, float(safe.top) - 0.5f) << part->object().Path();
        EXPECT_LE(rect.left + rect.width, float(safe.left + safe.width) + 0.5f)
            << part->object().Path();
        EXPECT_LE(rect.top + rect.height, float(safe.top + safe.height) + 0.5f)
            << part->object().Path();
      }
      engine->FindPath(std::string("InHouse/") + unit + "/Window")->SetActive(false);
    }
  }
}

TEST_F(Room, TheTopBarMovesBelowTheBannerAndBackWhenItHides) {
  Open(kShapes[2], kScreens[3]);
  SceneObject& bar = *engine->FindPath("Canvas/TopBar");
  float top = bar.Get<UiRect>()->ScreenBounds().top;
  uint64_t banner = AdScreen::Of(*engine).AddBanner(
      {AdNetwork::AdMob, AdFormat::Banner, "unit", {320, 50}, BannerPlace::TopCentre, {}});
  Frames(2);
  ScreenRect shown = AdScreen::Of(*engine).BannerBounds(banner);
  EXPECT_GE(bar.Get<UiRect>()->ScreenBounds().top, shown.top + shown.height - 0.5f);
  AdScreen::Of(*engine).RemoveBanner(banner);
  Frames(2);
  EXPECT_FLOAT_EQ(bar.Get<UiRect>()->ScreenBounds().top, top);
}

// A finger's tap on the banner itself still reaches the ad: the scene did not take it over.
TEST_F(Room, ATapOnTheBannerIsTheAds) {
  Open(kShapes[0], kScreens[0]);
  int adClicks = 0;
  uint64_t banner = AdScreen::Of(*engine).AddBanner(
      {AdNetwork::AdMob, AdFormat::Banner, "unit", {320, 50}, BannerPlace::TopCentre, [&adClicks] {
         ++adClicks;
       }});
  Frames(2);
  ScreenPoint at = AdScreen::Of(*engine).BannerBounds(banner).Centre();
  engine->pointer().QueuePress(at);
  engine->pointer().QueueRelease(at);
  Frames(3);
  EXPECT_EQ(adClicks, 1);
}

TEST_F(Room, ScreenshotsOfANotchedPhoneWithABanner) {
  const char* wanted = std::getenv("MIROTALE_SCREENSHOTS");
  fs::path folder = wanted ? fs::path(wanted) : fs::path(::testing::TempDir()) / "ad-room";
  fs::create_directories(folder);
  struct Shot {
    const Shape& shape;
    const Screen& screen;
    const char* file;
  };
  const Shot shots[] = {
      {kShapes[2], kScreens[0], "30-banner-main-menu.png"},
      {kShapes[2], kScreens[2], "31-banner-level-list.png"},
      {kShapes[2], kScreens[3], "32-banner-gameplay.png"},
      {kShapes[3], kScreens[0], "33-banner-main-menu-landscape.png"},
      {kShapes[3], kScreens[2], "34-banner-level-list-landscape.png"},
      {kShapes[3], kScreens[3], "35-banner-gameplay-landscape.png"},
  };
  for (const Shot& shot : shots) {
    Open(shot.shape, shot.screen);
    ShowCoveredEdges(*engine, {.notch = true, .homeBar = true});
    BannerKinds()[1].show(*engine, {});  // AdMob's adaptive banner across the top
    Frames(3);
    OffscreenScreenshots screenshots(*engine);
    std::string why;
    ASSERT_TRUE(screenshots.Write((folder / shot.file).string(), &why)) << why;
  }
}

}  // namespace
}  // namespace mt
