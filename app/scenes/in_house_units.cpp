#include "app/scenes/in_house_units.h"

#include <algorithm>

#include "ads/inhouse/ih_ads_manager.h"
#include "ads/inhouse/screen_orientation_handler.h"
#include "ads/ui/fit_in_parent.h"
#include "ads/ui/tw_ads_safe_area.h"
#include "config/deployment.h"
#include "frame/ui/modal_card.h"
#include "frame/ui/scene_parts.h"
#include "frame/ui/style.h"
#include "platform/ui/screen_covers.h"
#include "platform/ui/ui.h"
#include "platform/ui/ui_layer.h"

namespace mt {

using namespace scenes;

namespace {

// In-house windows draw over every scene's interface, and under the SDK stand-ins' overlay.
constexpr int kInHouseLayer = 100;

// Carries a unit and its window from Unit to a layout function during the build. Unit sets both
// pointers, and the layouts use them without a check.
struct UnitParts {
  CrossPromoController* unit = nullptr;
  SceneObject* window = nullptr;
};

// A rectangle that spans its parent, so that it follows the safe area and a turn of the device.
SceneObject& Spanning(Engine& engine, const char* name, SceneObject& parent) {
  SceneObject& object = UiObject(engine, name, &parent, {0.5f, 0.5f}, {}, {});
  object.Get<UiRect>()->stretch = true;
  return object;
}

// Keeps a window's part whole inside the safe area: scaled down when larger, never clipped.
void KeepInside(Engine& engine, SceneObject& object, bool fillWidth = false) {
  TwAds::FitInParent& fit = object.Add<TwAds::FitInParent>();
  fit.Margin = fillWidth ? 0 : Layout(engine).Dp(style::kSpaceS);
  fit.FillWidth = fillWidth;
}

// A unit on its own object spanning `parent`, with its (hidden) window.
UnitParts Unit(Engine& engine, SceneObject& parent, const char* name, InHouse kind) {
  SceneObject& object = Spanning(engine, name, parent);
  CrossPromoController& unit = object.Add<CrossPromoController>();
  unit.inHouse = kind;
  unit.DescriptorUrl = config::CurrentDeployment().promoDescriptorLink;
  unit.GAString = name;
  SceneObject& window = Spanning(engine, "Window", object);
  unit.PromoWindow = window.handle();
  return {&unit, &window};
}

// Fills the unit's PromoImage and PlayBtn, so call it once per unit: a second call would point
// both handles at the newer picture. Image and button share one object, which makes the whole
// picture pressable.
Image& Picture(Engine& engine, CrossPromoController& unit, SceneObject& parent, Vec2 anchor,
               Vec2 offset, Vec2 size) {
  SceneObject& object = UiObject(engine, "Picture", &parent, anchor, offset, size);
  Image& image = object.Add<Image>();
  unit.PromoImage = image.handle<Image>();
  unit.PlayBtn = object.Add<Button>().handle<Button>();  // the picture itself leads to the store
  return image;
}

// A full-screen promotion: a scrim that takes every press, a card with the picture, a button to
// the store page and a close button. With a title, the card shows the game's name over it.
void FullScreen(Engine& engine, UnitParts parts, bool withTitle) {
  Layout dp(engine);
  // The card: a top row (the title, when there is one, and the close button), the picture and
  // the button to the store page.
  Vec2 cardSize = dp.Dp(320, 408);
  SceneObject& card = MakeModalCardOn(engine, *parts.window, cardSize).card;
  KeepInside(engine, card);  // a card taller than the screen is scaled to fit
  float row = dp.Dp(style::kTouchTarget + 2 * style::kSpaceS);
  if (withTitle) {
    Text& title = Label(engine, "AppName", card, "", style::kTextTitle, style::kText, {0.5f, 0},
                        {0, row / 2}, {cardSize.x - 2 * row, row});
    title.bold = true;
    parts.unit->AppName = title.handle();
  }
  Vec2 picture = dp.Dp(240, 240);
  Picture(engine, *parts.unit, card, {0.5f, 0}, {0, row + picture.y / 2}, picture);
  Vec2 button = dp.Dp(240, style::kButtonHeight);
  Button& play = MakeButton(engine, "Play", card, "Play now", PrimaryLook(), {0.5f, 1},
                            {0, -dp.Dp(style::kSpaceL) - button.y / 2}, button);
  parts.unit->OkBtn = play.handle<Button>();
  Vec2 close = dp.Dp(style::kTouchTarget, style::kTouchTarget);
  Bind(MakeButton(engine, "Close", card, "X", QuietLook(), {1, 0},
                  {-close.x / 2 - dp.Dp(style::kSpaceS), close.y / 2 + dp.Dp(style::kSpaceS)},
                  close),
       parts.unit->object(), "HideInhouseAd");
}

// A strip across the top of the screen: the picture, a line and a button.
void Banner(Engine& engine, UnitParts parts) {
  Layout dp(engine);
  float height = dp.Dp(64);
  SceneObject& strip =
      UiObject(engine, "Strip", parts.window, {0.5f, 0}, {0, height / 2}, {dp.Screen().x, height});
  strip.Add<Image>().color = style::kSurface;
  KeepInside(engine, strip, true);
  strip.Add<CoversScreen>();  // the scenes make room for it
  float side = height - dp.Dp(style::kSpaceS);
  Picture(engine, *parts.unit, strip, {0, 0.5f}, {dp.Dp(style::kSpaceS) + side / 2, 0},
          {side, side});
  Label(engine, "Line", strip, "More games from Mirotale", style::kTextBody, style::kText,
        {0.5f, 0.5f}, {0, 0}, {dp.Screen().x * 0.5f, height});
  Vec2 button = dp.Dp(88, style::kTouchTarget);
  parts.unit->OkBtn = MakeButton(engine, "Play", strip, "Play", PrimaryLook(), {1, 0.5f},
                                 {-button.x / 2 - dp.Dp(style::kSpaceS), 0}, button)
                          .handle<Button>();
}

// A rectangle near the bottom, placed for the orientation by its containers.
void NativeBox(Engine& engine, UnitParts parts) {
  Layout dp(engine);
  Vec2 portrait = dp.Dp(300, 250), landscape = dp.Dp(480, 160);
  SceneObject& upright = UiObject(engine, "PortraitBox", parts.window, {0.5f, 1},
                                  {0, -portrait.y / 2 - dp.Dp(style::kSpaceXl)}, portrait);
  upright.Add<Image>().color = style::kScrim;
  KeepInside(engine, upright);
  SceneObject& wide = UiObject(engine, "LandscapeBox", parts.window, {0.5f, 1},
                               {0, -landscape.y / 2 - dp.Dp(style::kSpaceM)}, landscape);
  wide.Add<Image>().color = style::kScrim;
  KeepInside(engine, wide);
  SceneObject& box = UiObject(engine, "Box", &upright, {0.5f, 0.5f}, {}, portrait);
  Image& face = box.Add<Image>();
  face.color = style::kSurface;
  face.cornerRadius = dp.Dp(style::kSpaceS);
  box.Add<CoversScreen>();  // in the container of the orientation: the scenes make room for it
  ScreenOrientation_Handler& layout = box.Add<ScreenOrientation_Handler>();
  layout.m_Inhouse = ScreenOrientation_Handler::InHouseType::Native;
  layout.Potrait_Container = upright.handle();
  layout.Landscape_Container = wide.handle();
  float side = portrait.y - dp.Dp(2 * style::kSpaceM + style::kButtonHeight);
  Picture(engine, *parts.unit, box, {0.5f, 0}, {0, dp.Dp(style::kSpaceS) + side / 2}, {side, side});
  Vec2 button = dp.Dp(200, style::kButtonHeight);
  parts.unit->OkBtn = MakeButton(engine, "Play", box, "Play now", PrimaryLook(), {0.5f, 1},
                                 {0, -dp.Dp(style::kSpaceS) - button.y / 2}, button)
                          .handle<Button>();
}

}  // namespace

void BuildInHouseUnits(Engine& engine) {
  Layout dp(engine);
  SceneObject& root = UiObject(engine, "InHouse", nullptr, {0.5f, 0.5f}, {}, dp.Screen());
  root.Add<UiLayer>().order = kInHouseLayer;
  // The windows fit the safe area like every other panel.
  root.Add<TwAds::TwAdsSafeArea>();
  engine.MarkPersistent(root);
  IH_AdsManager& registry = root.Add<IH_AdsManager>();

  UnitParts interstitial = Unit(engine, root, "InHouseAd", InHouse::InhouseAd);
  FullScreen(engine, interstitial, false);
  registry.InHouseAd = interstitial.unit;
  UnitParts big = Unit(engine, root, "Big", InHouse::AppOpen);
  FullScreen(engine, big, true);
  registry.Big = big.unit;
  UnitParts top = Unit(engine, root, "TopBanner", InHouse::TopBanner);
  Banner(engine, top);
  registry.TopBanner = top.unit;
  UnitParts smart = Unit(engine, root, "SmartBanner", InHouse::SmartBanner);
  Banner(engine, smart);
  registry.SmartBanner = smart.unit;
  UnitParts native = Unit(engine, root, "Native", InHouse::Native);
  NativeBox(engine, native);
  registry.Native = native.unit;
}

namespace {

// Keeps a level-list slot's cell while the slot is out of the list and its unit may still show
// (it is loading); gone for good once the slot is back in, has gone, or has nothing to show.
class ReservedPlace : public Component {
 public:
  Handle<SceneObject> slot;

 protected:
  void OnFrame() override {
    SceneObject* held = slot.get();
    const CrossPromoController* unit = held ? held->Get<CrossPromoController>() : nullptr;
    bool waiting =
        unit && !held->destroyQueued() && held->parent() != object().parent() && unit->Loading();
    if (!waiting) object().SetActive(false);
  }
};

}  // namespace

SceneObject& MakeLevelListSlot(Engine& engine, SceneObject& content, Vec2 cell, float corner) {
  Layout dp(engine);
  SceneObject& place = UiObject(engine, "AdSlotPlace", &content, {0.5f, 0.5f}, {}, cell);
  SceneObject& slot = UiObject(engine, "AdSlot", &content, {0.5f, 0.5f}, {}, cell);
  place.Add<ReservedPlace>().slot = slot.handle();
  CrossPromoController& unit = slot.Add<CrossPromoController>();
  unit.inHouse = InHouse::LevelAd;
  unit.ShowAdOnStart = true;
  unit.GAString = "Scroll";
  unit.DescriptorUrl = config::CurrentDeployment().promoDescriptorLink;
  slot.Add<LevelsAdsHandler>();
  SceneObject& window = UiObject(engine, "Window", &slot, {0.5f, 0.5f}, {}, cell);
  unit.PromoWindow = window.handle();
  Image& face = window.Add<Image>();
  face.color = style::kSurface;
  face.cornerRadius = corner;
  float side = std::min(cell.x, cell.y) - dp.Dp(style::kSpaceS);
  Picture(engine, unit, window, {0.5f, 0.5f}, {}, {side, side});
  Vec2 badge = dp.Dp(32, 20);
  SceneObject& mark = UiObject(engine, "Badge", &window, {0, 0},
                               {badge.x / 2 + dp.Dp(4), badge.y / 2 + dp.Dp(4)}, badge);
  Image& markFace = mark.Add<Image>();
  markFace.color = style::kCoin;
  markFace.cornerRadius = badge.y / 2;
  markFace.catchesPointer = false;
  Label(engine, "Ad", mark, "Ad", style::kTextSmall, style::kText, {0.5f, 0.5f}, {}, badge);
  return slot;
}

}  // namespace mt
