/*
 * Lays out a test panel from a table: each entry becomes a button in a two-column scrolling grid,
 * bound by its handler's name to the root object, where the panel's component sits. That component
 * is also handed the status text and the parts of a hidden identifier list, so a press can reach
 * them through handles. The root and its component must exist before the buttons are bound, and
 * the loading overlay is made last. Back goes through that overlay's component to reach the main
 * menu.
 */
#include "app/scenes/ads_test_scene.h"

#include "ads/facade/banner_controllers.h"
#include "ads/tools/tw_ads_test.h"
#include "ads/ui/fit_in_parent.h"
#include "ads/ui/tw_ads_safe_area.h"
#include "frame/flow/loading.h"
#include "frame/scenes.h"
#include "frame/ui/modal_card.h"
#include "frame/ui/scene_parts.h"
#include "frame/ui/style.h"
#include "platform/ui/grid_layout.h"
#include "platform/ui/scroll_view.h"

namespace mt {

using namespace scenes;

namespace {

// One row of the panel. The handler is matched by its text when the button is bound, so a misspelt
// one is not caught by the compiler.
struct PanelButton {
  // Kept apart from the handler because two buttons can share one: both consent buttons call
  // Admob_ShowGDPRForm, with the arguments 0 and 1, and only their names tell them apart in the
  // scene's paths.
  const char* name;   // the object's name
  const char* label;  // what it shows
  const char* handler;
  OperationArgument argument{};
};

// In the panel's order: the facade and the in-house units, then each network.
const PanelButton kButtons[] = {
    {"ShowBanner", "Banner", "ShowBanner"},
    {"HideBanner", "Hide banner", "HideBanner"},
    {"Banner Type", "Banner Type", "Toggle_Banner_Type"},
    {"ShowInterstitial", "Interstitial", "ShowInterstitial"},
    {"ShowRewarded", "Rewarded", "ShowRewarded"},
    {"ReteUs", "Rate us", "ReteUs"},
    {"NativeRating", "Native rating", "NativeRating"},
    {"MoreGames", "More games", "MoreGames"},
    {"ShowNative", "Native", "ShowNative"},
    {"NativeAdsController", "Native Ads Controller :<color=\"red\"> Disabled </color>",
     "NativeAdsController"},
    {"HideNative", "Hide native", "HideNative"},
    {"ShowAppOpen", "App open", "ShowAppOpen"},
    {"ShowInhouseAd", "In-house ad", "ShowInhouseAd"},
    {"ShowInhouseBanner", "In-house banner", "ShowInhouseBanner"},
    {"ShowInhouseAppOpen", "In-house app open", "ShowInhouseAppOpen"},
    {"ShowInhouseNative", "In-house native", "ShowInhouseNative"},
    {"HideInhouse", "Hide in-house", "HideInhouse"},
    {"Show_AddIds", "Ad identifiers", "Show_AddIds"},
    {"AppLovin_ShowBanner", "MAX banner", "AppLovin_ShowBanner"},
    {"AppLovin_HideBanner", "MAX hide banner", "AppLovin_HideBanner"},
    {"AppLovin_HideNative", "MAX hide native", "AppLovin_HideNative"},
    {"AppLovin_LoadAds", "MAX load", "AppLovin_LoadAds"},
    {"AppLovin_ShowInterstitial", "MAX interstitial", "AppLovin_ShowInterstitial"},
    {"AppLovin_ShowRewarded", "MAX rewarded", "AppLovin_ShowRewarded"},
    {"AppLovin_ShowNative", "MAX native", "AppLovin_ShowNative"},
    {"AppLovin_ShowAppOpen", "MAX app open", "AppLovin_ShowAppOpen"},
    {"ApplovinOpenDebugger", "MAX debugger", "ApplovinOpenDebugger"},
    {"IS_ShowBanner", "ironSource banner", "IS_ShowBanner"},
    {"IS_HideBanner", "ironSource hide banner", "IS_HideBanner"},
    {"IS_LoadAds", "ironSource load", "IS_LoadAds"},
    {"IS_ShowInterstitial", "ironSource interstitial", "IS_ShowInterstitial"},
    {"IS_ShowRewarded", "ironSource rewarded", "IS_ShowRewarded"},
    {"Admob_ShowBanner", "AdMob banner", "Admob_ShowBanner"},
    {"Admob_HideBanner", "AdMob hide banner", "Admob_HideBanner"},
    {"Admob_loadAds", "AdMob load", "Admob_loadAds"},
    {"Admob_ShowInterstitial", "AdMob interstitial", "Admob_ShowInterstitial"},
    {"Admob_ShowRewarded", "AdMob rewarded", "Admob_ShowRewarded"},
    {"Admob_ShowRewardedInterstitial", "AdMob rewarded interstitial",
     "Admob_ShowRewardedInterstitial"},
    {"Admob_ShowNative", "AdMob native", "Admob_ShowNative"},
    {"Admob_HideNative", "AdMob hide native", "Admob_HideNative"},
    {"Admob_ShowAppOpen", "AdMob app open", "Admob_ShowAppOpen"},
    {"Admob_ShowGDPRForm", "Consent form", "Admob_ShowGDPRForm", 0},
    {"Admob_ShowGDPRForm_Debug", "Consent form (debug)", "Admob_ShowGDPRForm", 1},
    {"Admob_ResetGDPRForm", "Reset consent form", "Admob_ResetGDPRForm"},
};

// The identifier list: a panel over the whole screen with a scrolling card of lines.
void BuildIdentifierList(Engine& engine, const Layout& dp, SceneObject& root, TWAdsTest& test) {
  // The card gets no size here because the stretched anchors below take its size from the scrim.
  ModalCard modal = MakeModalCard(engine, "AddIds", root, {});
  SceneObject& panel = modal.scrim;
  SceneObject& card = modal.card;
  float margin = dp.Dp(style::kSpaceM);
  // The card nearly fills the screen, whatever its shape.
  UiRect& cardRect = *card.Get<UiRect>();
  cardRect.stretch = true;
  cardRect.anchorMin = {0.03f, 0.04f};
  cardRect.anchorMax = {0.97f, 0.96f};

  SceneObject& list = UiObject(engine, "List", &card, {0.5f, 0.5f}, {0, -dp.Dp(30)}, {});
  UiRect& listRect = *list.Get<UiRect>();
  // The list ends at 0.9 of the card's height, which leaves the lowest tenth for Close, hung from
  // the card's bottom edge.
  listRect.stretch = true;
  listRect.anchorMin = {0, 0.02f};
  listRect.anchorMax = {1, 0.9f};
  ScrollView& scroll = list.Add<ScrollView>();
  scroll.horizontal = false;
  scroll.padding = margin;
  // Slightly narrower than the card, whose anchors span 0.94 of its parent: with both measured on
  // a width of 1000 pixels, the lines take 900 inside a card of 940.
  float width = dp.Screen().x * 0.9f;
  SceneObject& content = UiObject(engine, "Content", &list, {0.5f, 0}, {}, {width, 0});
  scroll.content = content.handle();

  // One line, copied into the content for each identifier.
  SceneObject& line = UiObject(engine, "Line", &panel, {0.5f, 0}, {}, {width, 100});
  // The template hangs from the panel and not from the content, so the scrolled content holds no
  // blank line of its own. It stays inactive, so a copy has to be switched on to be seen.
  Text& text = line.Add<Text>();
  text.fontSize = dp.Dp(style::kTextSmall);
  text.color = style::kText;
  line.SetActive(false);

  Button& close =
      MakeButton(engine, "Close", card, "Close", PrimaryLook(), {0.5f, 1},
                 {0, -margin - dp.Dp(style::kButtonHeight) / 2}, dp.Dp(200, style::kButtonHeight));
  // The listener holds a handle and looks the panel up at each press, so a press does nothing once
  // the panel is gone. Closing only hides the panel, which keeps the handles given to the test
  // component below usable.
  close.onClick.AddListener([shown = panel.handle()] {
    if (SceneObject* object = shown.get()) object->SetActive(false);
  });
  panel.SetActive(false);
  test.AddIdsPanel = panel.handle();
  test.IdsScrollview = list.handle();
  test.TextTemplate = line.handle();
}

}  // namespace

void BuildAdsTestScene(Engine& engine) {
  Layout dp(engine);
  SceneObject& root = ScreenRoot(engine, scene::kAdsTest.name);
  root.Add<TwAds::TwAdsSafeArea>().MakeRoomForAds = true;  // clear of notches and ads
  // Added to the root because the buttons name the root as their target when they are bound below.
  TWAdsTest& test = root.Add<TWAdsTest>();
  root.Add<TWAdsMenuItem>();

  float margin = dp.Dp(style::kSpaceM);
  float topBar = dp.Dp(style::kTopBar);
  Label(engine, "Title", root, "Ad tests", style::kTextTitle, style::kText, {0.5f, 0},
        {0, topBar / 2 + margin}, {dp.Screen().x, topBar})
      .bold = true;
  Vec2 small = dp.Dp(100, style::kTouchTarget);
  MakeButton(engine, "Back", root, "Back", SurfaceLook(), {0, 0},
             {small.x / 2 + margin, topBar / 2 + margin}, small)
      .onClick.AddListener([] {
        if (Loading* loading = Loading::Instance()) loading->LoadScene(scene::kMainMenu.name);
      });
  Text& status =
      Label(engine, "JsonStatus", root, "Json is loading…", style::kTextBody, style::kTextMuted,
            {0.5f, 0}, {0, topBar + margin + dp.Dp(20)}, {dp.Screen().x, dp.Dp(32)});
  status.bold = true;
  test.JsonStatusText = status.handle<Text>();

  // The buttons, two across, in a list that scrolls up and down.
  float listTop = topBar + 2 * margin + dp.Dp(40);
  // What the safe area leaves under the title and the status line, less a margin at the bottom.
  // This is the starting size only; the span set below keeps the list's height in step with the
  // root.
  float listHeight = float(SafeAreaOf(engine.device()).height) - listTop - margin;
  Vec2 listSize{dp.Screen().x, listHeight};
  // The offset places the list's centre, so half its height is added to put its upper edge at
  // listTop.
  SceneObject& list =
      UiObject(engine, "Buttons", &root, {0.5f, 0}, {0, listTop + listSize.y / 2}, listSize);
  // The list follows the root as it makes room for ads.
  TwAds::FitInParent::SpanHeight(list, listTop, margin);
  ScrollView& scroll = list.Add<ScrollView>();
  scroll.horizontal = false;
  scroll.padding = margin;
  SceneObject& content = UiObject(engine, "Content", &list, {0.5f, 0.5f}, {}, listSize);
  GridLayout& grid = content.Add<GridLayout>();
  float gap = dp.Dp(style::kSpaceS);
  // Two cells and the gap between them leave two more gaps for the sides: with a width of 1080 and
  // a gap of 24, a cell is (1080 - 72) / 2 = 504 wide, and the row takes 1032.
  Vec2 cell{(listSize.x - 3 * gap) / 2, dp.Dp(style::kTouchTarget)};
  grid.cellSize = cell;
  grid.spacing = {gap, gap};
  grid.columns = 2;
  scroll.content = content.handle();
  ButtonLook look = SurfaceLook();
  look.fontSizeDp = style::kTextSmall;
  for (const PanelButton& entry : kButtons) {
    Button& button =
        MakeButton(engine, entry.name, content, entry.label, look, {0.5f, 0.5f}, {}, cell);
    // Entries that give no argument pass the default one.
    Bind(button, root, entry.handler, entry.argument);
    // The string_view makes this a comparison of text; two plain char pointers would be compared
    // by address. Only this button carries the controller, switched off to agree with the
    // "Disabled" in its label.
    if (std::string_view(entry.handler) == "NativeAdsController")
      button.object().Add<NativeAdsController>().SetEnabled(false);  // off until pressed
  }

  BuildIdentifierList(engine, dp, root, test);
  // Back looks for the Loading instance when it is pressed and does nothing if there is none.
  MakeLoading(engine);
}

}  // namespace mt
