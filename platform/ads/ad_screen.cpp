/*
 * Shows the sandboxes' full-screen ad and banners over a game and turns taps on them into
 * callbacks. The constructor registers for overlay items, covered rectangles, pointer claims and
 * the input phase; the destructor withdraws all four, since those callbacks hold this object.
 * Drawing and hit testing share BoundsOf and CloseButton, so what is seen and what is tapped
 * agree. RunInput remembers what a press began on and fires the callback at the release. A
 * callback may remove its own ad or banner, so it is copied before it runs.
 */
#include "platform/ads/ad_screen.h"

#include <fmt/format.h>

#include <algorithm>
#include <cmath>

#include "platform/ui/screen_covers.h"

namespace mt {
namespace {

constexpr Color kBackdrop{0.07f, 0.08f, 0.11f, 0.96f};
constexpr Color kCard{0.97f, 0.97f, 0.99f, 1};
constexpr Color kInk{0.12f, 0.13f, 0.17f, 1};
constexpr Color kMuted{0.42f, 0.45f, 0.52f, 1};
constexpr Color kAccent{0.13f, 0.45f, 0.85f, 1};
constexpr Color kEarned{0.12f, 0.58f, 0.30f, 1};
constexpr Color kFrame{0.25f, 0.28f, 0.35f, 1};
constexpr Color kBannerFill{0.90f, 0.93f, 0.98f, 1};

const char* FormatTitle(AdFormat format) {
  switch (format) {
    case AdFormat::Interstitial:
      return "Interstitial";
    case AdFormat::Rewarded:
      return "Rewarded";
    case AdFormat::RewardedInterstitial:
      return "Rewarded interstitial";
    case AdFormat::AppOpen:
      return "App open";
    case AdFormat::Banner:
      return "Banner";
    case AdFormat::Native:
      return "Native";
  }
  return "";
}

// Seconds left, rounded up to a tenth, so that the countdown reads 0.0 only when it is over.
std::string SecondsLeft(double seconds) {
  // The small subtraction keeps rounding noise from lifting an exact tenth to the next one: a
  // product of 23.0000001 still gives 23 and reads 2.3 s, while 2.31 seconds give 23.1, then 24,
  // and read 2.4 s.
  return fmt::format("{:.1f} s", std::ceil(std::max(0.0, seconds) * 10 - 1e-6) / 10);
}

using UiItem = FrameModel::UiItem;

FrameModel::UiItem Label(std::string text, float left, float top, float width, float height,
                         float fontSize, Color color, bool bold = false) {
  FrameModel::UiItem item = UiItem::Box(left, top, width, height, color);
  item.text = std::move(text);
  item.fontSize = fontSize;
  item.bold = bold;
  return item;
}

}  // namespace

const char* BannerPlaceName(BannerPlace place) {
  switch (place) {
    case BannerPlace::TopCentre:
      return "top";
    case BannerPlace::BottomCentre:
      return "bottom";
    case BannerPlace::BottomLeft:
      return "bottom-left";
  }
  return "";
}

AdScreen::AdScreen(Engine& engine) : engine_(engine) {
  overlay_ = FrameOverlays::Of(engine).Add(
      [this](std::vector<FrameModel::UiItem>& items) { Gather(items); });
  // The banners lie over the scenes, which make room for them.
  covers_ = ScreenCovers::Of(engine).Add([this](std::vector<ScreenRect>& out) {
    for (const auto& [id, banner] : banners_) out.push_back(BoundsOf(banner));
  });
  // Claims the pointer wherever HitAt finds an ad: at every point while a full-screen ad is shown,
  // otherwise within the banners' rectangles.
  taker_ = engine.pointer().AddTaker(
      [this](ScreenPoint at) { return HitAt(at).target != Target::None; });
  hook_ = engine.AddPhaseHook(FramePhase::Input, [this] { RunInput(); });
}

AdScreen::~AdScreen() {
  // The overlays are an older service, still there while this one ends.
  if (FrameOverlays* overlays = FrameOverlays::Find(engine_)) overlays->Remove(overlay_);
  // Find may give null here, so the covers are withdrawn if their service still exists.
  if (ScreenCovers* covers = ScreenCovers::Find(engine_)) covers->Remove(covers_);
  engine_.pointer().RemoveTaker(taker_);
  engine_.RemovePhaseHook(hook_);
}

uint64_t AdScreen::ShowFullScreen(FullScreenAd ad) {
  // The refusal value 0 cannot be mistaken for an ad, because nextId_ starts at 1. Banners draw
  // from the same counter: a banner, an ad and another banner get 1, 2 and 3.
  if (shownId_) return 0;
  shownId_ = nextId_++;
  shown_ = std::move(ad);
  return shownId_;
}

const AdScreen::FullScreenAd* AdScreen::shown() const {
  return shownId_ ? &shown_ : nullptr;
}

void AdScreen::MarkRewardEarned(uint64_t id) {
  // shownId_ is 0 while nothing is shown, so without the first test an id of 0 would match and
  // mark the empty record.
  if (id && id == shownId_) shown_.rewardEarned = true;
}

void AdScreen::RemoveFullScreen(uint64_t id) {
  // A late call with the id of an earlier ad must leave a newer one on screen.
  if (!id || id != shownId_) return;
  shownId_ = 0;
  // Resetting the record also destroys its callbacks and whatever they captured.
  shown_ = {};
}

bool AdScreen::CloseByPlayer() {
  if (!shownId_) return false;
  // The callback removes the ad; a copy keeps it alive while it runs.
  std::function<void()> close = shown_.close;
  // The callback may remove this ad and show another at once. With the old id kept, the removal
  // below misses the newer ad, yet still clears this one if the callback did not.
  uint64_t id = shownId_;
  if (close) close();
  RemoveFullScreen(id);
  return true;
}

uint64_t AdScreen::AddBanner(Banner banner) {
  uint64_t id = nextId_++;
  // Ids rise, so the map's order is the order of adding: Gather draws in it and HitAt searches it
  // backwards.
  banners_[id] = std::move(banner);
  return id;
}

void AdScreen::RemoveBanner(uint64_t id) {
  banners_.erase(id);
}

ScreenRect AdScreen::BoundsOf(const Banner& banner) const {
  const Device& device = engine_.device();
  SafeArea safe = SafeAreaOf(device);
  float width = std::round(PixelsFromDp(float(banner.size.width), device.dpi));
  float height = std::round(PixelsFromDp(float(banner.size.height), device.dpi));
  // Centred in the safe area, not the screen: 960 pixels within a safe area that starts at 0 and
  // is 1080 wide begin at 60.
  float left = float(safe.left) + (float(safe.width) - width) / 2;
  float top = float(safe.top);
  // Both bottom places rest on the safe area's lower edge: with a top of 100 and a height of 2000,
  // a banner 150 high starts at 1950.
  if (banner.place != BannerPlace::TopCentre) top = float(safe.top + safe.height) - height;
  if (banner.place == BannerPlace::BottomLeft) left = float(safe.left);
  return {std::round(left), top, width, height};
}

ScreenRect AdScreen::BannerBounds(uint64_t id) const {
  auto found = banners_.find(id);
  return found == banners_.end() ? ScreenRect{} : BoundsOf(found->second);
}

ScreenRect AdScreen::CloseButton() const {
  const Device& device = engine_.device();
  SafeArea safe = SafeAreaOf(device);
  float side = PixelsFromDp(40, device.dpi), margin = PixelsFromDp(12, device.dpi);
  // Measured back from the right edge. At three pixels per dp, with a safe area from 0 to 1080,
  // the left side is 1080 - 36 - 120 = 924.
  return {float(safe.left + safe.width) - margin - side, float(safe.top) + margin, side, side};
}

AdScreen::Hit AdScreen::HitAt(ScreenPoint at) const {
  // The full-screen ad hides the banners from the pointer, so they are not searched while it is
  // shown.
  if (shownId_) return {CloseButton().Contains(at) ? Target::Close : Target::FullScreen, 0};
  // Where banners overlap, the one added last is drawn last, so it is tried first.
  for (auto banner = banners_.rbegin(); banner != banners_.rend(); ++banner)
    if (BoundsOf(banner->second).Contains(at)) return {Target::Banner, banner->first};
  return {};
}

void AdScreen::RunInput() {
  const Pointer& pointer = engine_.pointer();
  if (pointer.taker() != taker_) {
    // Another taker, or none, holds the pointer; a press remembered from before must not become a
    // tap later.
    pressed_ = {};
    return;
  }
  Pointer::State state = pointer.raw();
  // Noted before the release is looked at, so a press and a release that arrive in the same frame
  // still make a tap.
  if (state.pressed) pressed_ = HitAt(state.position);
  if (!state.released) return;
  Hit began = pressed_;
  // Cleared before a callback runs, as callbacks may change what is on screen.
  pressed_ = {};
  // The banner's id is compared too, so sliding from one banner to another is no tap. Nor is it
  // one when a full-screen ad has come up over the pressed banner meanwhile.
  if (HitAt(state.position) != began) return;  // slid off what it pressed: no tap
  switch (began.target) {
    case Target::Close:
      CloseByPlayer();
      break;
    case Target::FullScreen:
      // The copy outlives shown_, which the callback may reset by removing the ad.
      if (std::function<void()> click = shown_.click) click();
      break;
    case Target::Banner:
      // Erasing the banner from its own callback would destroy the function while it runs, hence
      // the copy here as well.
      if (auto found = banners_.find(began.banner); found != banners_.end())
        if (std::function<void()> click = found->second.click) click();
      break;
    case Target::None:
      break;
  }
}

void AdScreen::Gather(std::vector<FrameModel::UiItem>& items) const {
  const Device& device = engine_.device();
  auto dp = [&device](float points) { return PixelsFromDp(points, device.dpi); };

  for (const auto& [id, banner] : banners_) {
    ScreenRect box = BoundsOf(banner);
    // The frame is at least one pixel wide, so it does not vanish at a low density. It is a full
    // box with a smaller one laid over it: an edge of 5 leaves 950 by 140 of 960 by 150.
    float edge = std::max(1.0f, std::round(dp(1.5f)));
    items.push_back(UiItem::Box(box.left, box.top, box.width, box.height, kFrame));
    items.push_back(UiItem::Box(box.left + edge, box.top + edge, box.width - 2 * edge,
                                box.height - 2 * edge, kBannerFill));
    std::string size = fmt::format("{}x{}", banner.size.width, banner.size.height);
    float inner = box.width - 2 * edge;
    // The limit is in dp, not pixels. A 300x250 banner at three pixels per dp is 750 high, so a
    // line is 150; the text fills the second to fourth fifths, and the title's size is min(60,
    // 105) = 60.
    if (banner.size.height >= 150) {  // a rectangle: room for a line each
      float line = box.height / 5;
      items.push_back(Label(NetworkTitle(banner.network), box.left, box.top + line, box.width, line,
                            std::min(dp(20), line * 0.7f), kInk, true));
      items.push_back(Label(std::string(FormatTitle(banner.format)) + " " + size, box.left,
                            box.top + 2 * line, box.width, line, std::min(dp(16), line * 0.6f),
                            kInk));
      items.push_back(Label(banner.unit, box.left + edge, box.top + 3 * line, inner, line,
                            std::min(dp(12), line * 0.5f), kMuted));
    } else {
      items.push_back(Label(
          std::string(NetworkTitle(banner.network)) + " " + FormatTitle(banner.format) + " " + size,
          box.left + edge, box.top, inner, box.height, std::min(dp(14), box.height * 0.45f), kInk,
          true));
    }
  }

  if (!shownId_) return;
  const FullScreenAd& ad = shown_;
  float width = float(device.screenWidth), height = float(device.screenHeight);
  items.push_back(UiItem::Box(0, 0, width, height, kBackdrop));
  // The card keeps 16 dp free on each side of a narrow screen: at 1080 pixels and three per dp,
  // min(984, 1080) gives 984 and a left of 48.
  float cardWidth = std::min(width - dp(32), dp(360)), cardHeight = dp(240);
  float left = (width - cardWidth) / 2, top = (height - cardHeight) / 2;
  items.push_back(UiItem::Box(left, top, cardWidth, cardHeight, kCard, dp(20)));
  float line = dp(36);
  // Rows have fixed places, so a missing ad unit leaves row 3 blank and moves nothing. Row 4 runs
  // from 160 to 196 dp, inside the card's 240.
  auto row = [&](int index) { return top + dp(16) + float(index) * line; };
  items.push_back(Label("Sandbox ad", left, row(0), cardWidth, line, dp(14), kMuted));
  items.push_back(
      Label(NetworkTitle(ad.network), left, row(1), cardWidth, line, dp(28), kInk, true));
  items.push_back(Label(FormatTitle(ad.format), left, row(2), cardWidth, line, dp(20), kInk));
  if (!ad.unit.empty())
    items.push_back(Label(ad.unit, left + dp(8), row(3), cardWidth - dp(16), line, dp(13), kMuted));
  double now = engine_.time().realTime;
  std::string status = "Close the ad to go back";
  Color statusColor = kAccent;
  // A reward takes precedence over the closing time when both are set. The countdown reaching its
  // end does not earn it here: the text changes once MarkRewardEarned has set the flag.
  if (ad.rewardAt && ad.rewardEarned) {
    status = "Reward earned: " + ad.reward;
    statusColor = kEarned;
  } else if (ad.rewardAt) {
    status = "Reward in " + SecondsLeft(*ad.rewardAt - now);
  } else if (ad.closesAt) {
    status = "Closes in " + SecondsLeft(*ad.closesAt - now);
  }
  items.push_back(Label(status, left, row(4), cardWidth, line, dp(18), statusColor, true));

  ScreenRect close = CloseButton();
  // A corner radius of half the side makes the button round. It is added last so that it lies
  // above the backdrop and the card.
  items.push_back(
      UiItem::Box(close.left, close.top, close.width, close.height, kCard, close.width / 2));
  items.push_back(
      Label("\u00d7", close.left, close.top, close.width, close.height, dp(26), kInk, true));
}

}  // namespace mt
