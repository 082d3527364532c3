// The ads the sandboxes show are drawn above the game, by the same painter as the window's and
// the screenshots': a full-screen ad's card and backdrop cover a red interface, and a banner is
// a framed box at its place.
#include <gtest/gtest.h>

#include <cstdlib>

#include "platform/render/offscreen/offscreen_backend.h"
#include "platform/ui/ui.h"
#include "tests/platform/ads/ad_harness.h"

namespace mt {
namespace {

using Rgb = OffscreenBackend::Rgb;

::testing::AssertionResult Near(Rgb actual, Rgb expected, int tolerance = 10) {
  if (std::abs(actual.r - expected.r) <= tolerance &&
      std::abs(actual.g - expected.g) <= tolerance && std::abs(actual.b - expected.b) <= tolerance)
    return ::testing::AssertionSuccess();
  return ::testing::AssertionFailure()
         << "expected (" << expected.r << "," << expected.g << "," << expected.b << "), got ("
         << actual.r << "," << actual.g << "," << actual.b << ")";
}

class OverlayDrawing : public ::testing::Test {
 protected:
  OverlayDrawing() {
    SceneObject& red = run.engine->CreateObject("Red");
    red.Add<UiRect>().size = {1080, 1920};
    red.Add<Image>().color = {1, 0, 0, 1};
  }
  Rgb Drawn(int x, int y) {
    backend.DrawFrame(GatherFrame(*run.engine));
    return backend.PixelAt(x, y);
  }
  test::SandboxEngine run;
  AdMobBackend& sdk = *run.engine->backends().Get<AdMobBackend>();
  OffscreenBackend backend{{.width = 1080, .height = 1920}};
};

TEST_F(OverlayDrawing, AFullScreenAdCoversTheGame) {
  ASSERT_TRUE(backend.ready());
  EXPECT_TRUE(Near(Drawn(540, 1800), {255, 0, 0})) << "the game before the ad";
  AdMobAd ad;
  sdk.LoadFullScreen(AdFormat::Interstitial, "unit",
                     [&](const AdMobLoadResult& result) { ad = result.ad; });
  run.Frames(12);
  sdk.Show(ad);
  run.Frames(1);
  EXPECT_TRUE(Near(Drawn(540, 1800), {19, 21, 28}, 16)) << "the backdrop, nearly opaque";
  EXPECT_TRUE(Near(Drawn(140, 960), {247, 247, 252})) << "the card's left part, no text there";
  ScreenRect close = run.screen().CloseButton();
  EXPECT_TRUE(Near(Drawn(int(close.left + 6), int(close.top + close.height / 2)), {247, 247, 252}))
      << "the close button's left edge";
  run.Frames(70);  // it closed by itself
  EXPECT_TRUE(Near(Drawn(540, 1800), {255, 0, 0}));
}

TEST_F(OverlayDrawing, ABannerIsAFramedBoxOverTheGame) {
  AdMobBanner view =
      sdk.CreateBanner("unit", AdMobBannerSize::MediumRectangle(), BannerPlace::BottomCentre);
  sdk.LoadBanner(view);
  run.Frames(12);
  // 788x656 pixels from (146, 1264).
  EXPECT_TRUE(Near(Drawn(147, 1500), {64, 71, 89})) << "the frame";
  EXPECT_TRUE(Near(Drawn(160, 1500), {230, 237, 250})) << "inside";
  EXPECT_TRUE(Near(Drawn(140, 1500), {255, 0, 0})) << "beside it, the game";
}

}  // namespace
}  // namespace mt
