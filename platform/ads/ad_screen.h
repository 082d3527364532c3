// The screen the ad sandboxes share: the full-screen ad on it (at most one, of any network) and
// the banners, drawn above every scene and taking the pointer where they are.
//
// One per engine (an engine service), made when the first sandbox is attached. The overlay is
// part of every gathered frame (FrameOverlays), so the window and the screenshots both show it:
//   - a full-screen ad covers the screen: its network, format and ad unit, a countdown (to its
//     reward, or to closing by itself) and a close button at the top right of the safe area;
//     while it is shown every press is its own (the game sees none): a tap on the close button
//     closes it as the player would, a tap anywhere else is a click on the ad;
//   - a banner is a framed box of its size in dp (converted with the device's dpi) at its place
//     within the safe area, labelled with its network, format and size; a tap on it is a click
//     on the banner and does not reach the game.
#pragma once

#include <cstdint>
#include <functional>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "platform/ads/ad_sandbox.h"
#include "platform/engine/engine.h"
#include "platform/render/frame_renderer.h"
#include "platform/ui/ui_rect.h"

namespace mt {

// A banner's size in density-independent points.
struct AdSizeDp {
  int width = 0, height = 0;
  bool operator==(const AdSizeDp&) const = default;
};

// Where a banner sits within the safe area.
enum class BannerPlace { TopCentre, BottomCentre, BottomLeft };
const char* BannerPlaceName(BannerPlace place);  // "top", "bottom", "bottom-left"

class AdScreen : public EngineService<AdScreen> {
 public:
  explicit AdScreen(Engine& engine);
  ~AdScreen();
  AdScreen(const AdScreen&) = delete;
  AdScreen& operator=(const AdScreen&) = delete;

  struct FullScreenAd {
    AdNetwork network = AdNetwork::AdMob;
    AdFormat format = AdFormat::Interstitial;
    std::string unit = {};
    double openedAt = 0;             // the engine's real seconds
    std::optional<double> closesAt = {};  // it closes by itself then
    std::optional<double> rewardAt = {};  // a rewarded ad earns its reward then
    std::string reward = {};              // what it earns, as shown ("1 coins")
    bool rewardEarned = false;
    std::function<void()> close = {};  // the player closes it
    std::function<void()> click = {};  // the player taps it
  };
  // Puts the ad on screen and returns its id; 0 (and nothing changes) while another is shown.
  uint64_t ShowFullScreen(FullScreenAd ad);
  // The ad on screen, or nullptr.
  const FullScreenAd* shown() const;
  uint64_t shownId() const { return shownId_; }
  void MarkRewardEarned(uint64_t id);
  void RemoveFullScreen(uint64_t id);
  // The player closes the ad on screen (its close callback runs); false when none is shown.
  bool CloseByPlayer();

  struct Banner {
    AdNetwork network = AdNetwork::AdMob;
    AdFormat format = AdFormat::Banner;
    std::string unit = {};
    AdSizeDp size = {};
    BannerPlace place = BannerPlace::TopCentre;
    std::function<void()> click = {};  // the player taps it
  };
  uint64_t AddBanner(Banner banner);
  void RemoveBanner(uint64_t id);
  size_t bannerCount() const { return banners_.size(); }

  // Where things are on the device screen, in pixels.
  ScreenRect BannerBounds(uint64_t id) const;  // empty when there is no such banner
  ScreenRect CloseButton() const;

  // Adds this frame's overlay items (FrameOverlays calls it when a frame is gathered).
  void Gather(std::vector<FrameModel::UiItem>& items) const;

 private:
  enum class Target { None, Close, FullScreen, Banner };
  struct Hit {
    Target target = Target::None;
    uint64_t banner = 0;
    bool operator==(const Hit&) const = default;
  };
  Hit HitAt(ScreenPoint at) const;
  ScreenRect BoundsOf(const Banner& banner) const;
  void RunInput();

  Engine& engine_;
  int overlay_ = 0;
  int covers_ = 0;
  int taker_ = 0;
  int hook_ = 0;
  uint64_t nextId_ = 1;
  uint64_t shownId_ = 0;
  FullScreenAd shown_;
  std::map<uint64_t, Banner> banners_;  // in the order they were added
  Hit pressed_;                         // what the current press began on
};

}  // namespace mt
