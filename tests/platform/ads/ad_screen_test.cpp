// The screen the ad sandboxes share: what its overlay shows (a full-screen ad over everything,
// banners as boxes of their size in dp at their place in the safe area) and the pointer it
// takes (the game sees no press on an ad; the close button closes, a tap elsewhere clicks).
#include <gtest/gtest.h>

#include <algorithm>

#include "platform/render/frame_renderer.h"
#include "platform/ui/ui.h"
#include "tests/platform/ads/ad_harness.h"

namespace mt {
namespace {

using test::SandboxEngine;
using Journal = std::vector<std::string>;

// A receiver over the whole screen: any tap the game sees lands here.
class GameTaps : public Component, public ClickReceiver {
 public:
  void OnPointerClick(const PointerClick&) override { ++taps; }
  int taps = 0;
};

class AdScreenTest : public ::testing::Test {
 protected:
  explicit AdScreenTest(Device device = {}) : run({}, 1.0 / 60.0, device) {
    SceneObject& everything = run.engine->CreateObject("Everything");
    UiRect& rect = everything.Add<UiRect>();
    rect.size = {float(device.screenWidth), float(device.screenHeight)};
    game = &everything.Add<GameTaps>();
    admob->Start();
    run.Frames(12);
    admob->journal.clear();
  }
  // Press in the next frame, release in the one after.
  void Tap(ScreenPoint at) {
    run.engine->pointer().QueuePress(at);
    run.engine->pointer().QueueRelease(at);
    run.Frames(2);
  }
  std::vector<FrameModel::UiItem> Overlay() { return GatherFrame(*run.engine).overlay; }
  const FrameModel::UiItem* TextItem(const std::string& text) {
    static std::vector<FrameModel::UiItem> items;
    items = Overlay();
    auto found = std::find_if(items.begin(), items.end(),
                              [&](const FrameModel::UiItem& item) { return item.text == text; });
    return found == items.end() ? nullptr : &*found;
  }
  void ShownHeld(AdFormat format) {
    admob->Load(format);
    run.Frames(12);
    run.Plans(AdNetwork::AdMob).PlanShow(format, {.closeHold = true});
    admob->Show(format);
    run.Frames(1);
    admob->journal.clear();
  }

  SandboxEngine run;
  GameTaps* game = nullptr;
  std::unique_ptr<test::AdHarness> admob = run.Harness(AdNetwork::AdMob);
};

TEST_F(AdScreenTest, AFullScreenAdCoversTheScreenWithItsNetworkFormatUnitAndCountdown) {
  EXPECT_TRUE(Overlay().empty());
  ShownHeld(AdFormat::Rewarded);
  std::vector<FrameModel::UiItem> items = Overlay();
  ASSERT_FALSE(items.empty());
  EXPECT_EQ(items[0].left, 0);
  EXPECT_EQ(items[0].top, 0);
  EXPECT_EQ(items[0].width, 1080);
  EXPECT_EQ(items[0].height, 1920);
  EXPECT_GT(items[0].color.a, 0.9f);
  EXPECT_TRUE(TextItem("AdMob"));
  EXPECT_TRUE(TextItem("Rewarded"));
  EXPECT_TRUE(TextItem("unit-rewarded"));
  // Shown after frame 24 (0.4 s): the reward comes at 1.4 s. Frame 37 is at 0.6167 s.
  run.UntilFrame(37);
  EXPECT_TRUE(TextItem("Reward in 0.8 s"));
  run.UntilFrame(90);
  EXPECT_TRUE(TextItem("Reward earned: 1 coins"));
}

TEST_F(AdScreenTest, WhileAFullScreenAdIsShownTheGameSeesNoTap) {
  ShownHeld(AdFormat::Interstitial);
  Tap({540, 1500});  // on the ad: a click on it
  Tap({540, 1500});
  EXPECT_EQ(game->taps, 0);
  ScreenRect close = run.screen().CloseButton();
  Tap(close.Centre());
  EXPECT_EQ(game->taps, 0);
  EXPECT_EQ(run.screen().shown(), nullptr);
  EXPECT_EQ(admob->journal,
            (Journal{"27 click interstitial", "29 click interstitial", "31 closed interstitial"}));
  Tap({540, 1500});
  EXPECT_EQ(game->taps, 1) << "with the ad gone the game has the pointer again";
}

TEST_F(AdScreenTest, APressThatSlidesOffTheCloseButtonClosesNothing) {
  ShownHeld(AdFormat::Interstitial);
  ScreenRect close = run.screen().CloseButton();
  run.engine->pointer().QueuePress(close.Centre());
  run.engine->pointer().QueueRelease({540, 960});
  run.Frames(2);
  EXPECT_NE(run.screen().shown(), nullptr);
  EXPECT_TRUE(admob->journal.empty());
}

// The close button released in the frame the countdown ends: that frame's time has reached
// the reward, so the ad earns it before it closes.
TEST_F(AdScreenTest, ClosedInTheFrameItsCountdownEndsARewardedAdStillEarns) {
  ShownHeld(AdFormat::Rewarded);  // shown after frame 24: the reward is due at frame 84
  run.UntilFrame(82);
  ScreenRect close = run.screen().CloseButton();
  run.engine->pointer().QueuePress(close.Centre());    // frame 83
  run.engine->pointer().QueueRelease(close.Centre());  // frame 84, before the outcomes
  run.Frames(3);
  EXPECT_EQ(admob->journal, (Journal{"84 reward rewarded 1", "84 closed rewarded"}));
}

class SafeAreaScreen : public AdScreenTest {
 protected:
  static Device Notched() {
    Device device;
    device.safeInsets = {.left = 0, .top = 80, .right = 30, .bottom = 60};
    return device;
  }
  SafeAreaScreen() : AdScreenTest(Notched()) {}
};

TEST_F(SafeAreaScreen, TheCloseButtonSitsInTheSafeAreasTopRightCorner) {
  ScreenRect close = run.screen().CloseButton();
  float dp = 420.0f / 160;
  EXPECT_FLOAT_EQ(close.width, 40 * dp);
  EXPECT_FLOAT_EQ(close.left + close.width, 1080 - 30 - 12 * dp);
  EXPECT_FLOAT_EQ(close.top, 80 + 12 * dp);
}

struct BannerCase {
  const char* name;
  AdMobBannerSize size;
  BannerPlace place;
  ScreenRect box;  // on a 1080x1920 screen at 420 dpi (2.625 pixels a dp), 80 px inset at the top
};

const BannerCase kBannerCases[] = {
    {"StandardAtTheTop", AdMobBannerSize::Standard(), BannerPlace::TopCentre, {120, 80, 840, 131}},
    {"CustomTabletBanner",
     AdMobBannerSize::Custom(468, 90),
     BannerPlace::TopCentre,
     {-75, 80, 1229, 236}},
    {"MediumRectangleAtTheBottom",
     AdMobBannerSize::MediumRectangle(),
     BannerPlace::BottomCentre,
     {146, 1264, 788, 656}},
    {"LeaderboardAtTheBottom",
     AdMobBannerSize::Leaderboard(),
     BannerPlace::BottomCentre,
     {-416, 1684, 1911, 236}},
    {"RectangleBottomLeft",
     AdMobBannerSize::Custom(360, 300),
     BannerPlace::BottomLeft,
     {0, 1132, 945, 788}},
    {"AdaptiveAtFullWidth",
     AdMobBannerSize::AnchoredAdaptive(411, ScreenOrientation::Portrait),
     BannerPlace::TopCentre,
     {1, 80, 1079, 163}},
};

class BannerBoxes : public ::testing::TestWithParam<BannerCase> {};

TEST_P(BannerBoxes, ALoadedBannerIsAFramedBoxOfItsSizeInDpAtItsPlace) {
  Device device;
  device.safeInsets.top = 80;
  SandboxEngine run({}, 1.0 / 60.0, device);
  AdMobBackend& sdk = *run.engine->backends().Get<AdMobBackend>();
  const BannerCase& banner = GetParam();
  AdMobBanner view = sdk.CreateBanner("unit-banner", banner.size, banner.place);
  sdk.LoadBanner(view);
  run.Frames(11);
  EXPECT_TRUE(GatherFrame(*run.engine).overlay.empty()) << "drawn once loaded";
  run.Frames(1);
  std::vector<FrameModel::UiItem> items = GatherFrame(*run.engine).overlay;
  ASSERT_GE(items.size(), 2u);
  EXPECT_FLOAT_EQ(items[0].left, banner.box.left);
  EXPECT_FLOAT_EQ(items[0].top, banner.box.top);
  EXPECT_FLOAT_EQ(items[0].width, banner.box.width);
  EXPECT_FLOAT_EQ(items[0].height, banner.box.height);
  EXPECT_NE(items[0].color, items[1].color) << "a frame around the box";
  sdk.DestroyBanner(view);
  EXPECT_TRUE(GatherFrame(*run.engine).overlay.empty());
}

INSTANTIATE_TEST_SUITE_P(AdMob, BannerBoxes, ::testing::ValuesIn(kBannerCases),
                         [](const auto& test) { return std::string(test.param.name); });

TEST_F(AdScreenTest, ATapOnABannerIsTheBannersAndNotTheGames) {
  AdMobBackend& sdk = *run.engine->backends().Get<AdMobBackend>();
  Journal seen;
  AdMobBanner view =
      sdk.CreateBanner("unit-banner", AdMobBannerSize::Standard(), BannerPlace::TopCentre);
  sdk.SetBannerEvents(view, {.loaded = [&] { seen.push_back("loaded"); },
                             .failed = {},
                             .opened = [&] { seen.push_back("opened"); },
                             .closed = [&] { seen.push_back("closed"); }});
  sdk.LoadBanner(view);
  run.Frames(12);
  Tap({540, 60});  // inside the 131-pixel-high box at the top
  EXPECT_EQ(seen, (Journal{"loaded", "opened", "closed"}));
  EXPECT_EQ(game->taps, 0);
  Tap({540, 300});
  EXPECT_EQ(game->taps, 1);
}

}  // namespace
}  // namespace mt
