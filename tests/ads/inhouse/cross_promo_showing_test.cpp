// Showing a unit: the refresh on real time, the one pending refresh, hiding, the level-list
// kind's fixed entry, the click's store page, the app-open title, the switches that keep a
// unit from showing, and the facade's fallbacks reaching the registry's units.
#include <gtest/gtest.h>

#include "config/deployment.h"
#include "tests/ads/inhouse/promo_fixture.h"

namespace mt {
namespace {

namespace fs = std::filesystem;
using testing::PromoTest;
using testing::RunFrames;
using Strings = std::vector<std::string>;

// The tests advance the engine's clock and judge by the trace, taking Shows() as a baseline and
// comparing later counts with it. Inside these tests the bare name Showing means this class, which
// hides the fixture's helper of the same name, hence the PromoTest::Showing(unit) spelling.
class Showing : public PromoTest {
 protected:
  // A unit of `kind` loaded with these apps, not shown yet.
  CrossPromoController& Loaded(InHouse kind, const Strings& ids) {
    // The server needs the descriptor and pictures before Load runs the frames in which the unit
    // fetches them.
    ServeApps(ids);
    CrossPromoController& unit = MakeUnit({.kind = kind});
    Load(unit);
    // A failed ASSERT inside Load returns only from Load, so this check also reports a unit that
    // ended up without its apps. The order of the ids counts too.
    EXPECT_EQ(Ids(unit.Apps), ids);
    return unit;
  }
  // URLs in trace order, so back() is the page opened last.
  std::vector<std::string> Links() const {
    std::vector<std::string> links;
    for (const auto& event : trace.OfKind("link")) links.push_back(event.value("url", ""));
    return links;
  }
};

TEST_F(Showing, AShownUnitChangesAppEveryFiveRealSecondsAlsoWithTheGameStopped) {
  CrossPromoController& unit = Loaded(InHouse::InhouseAd, {"a", "b", "c"});
  // With game time stopped, only a refresh that counts real time can come due in the waits below.
  engine.SetTimeScale(0);
  unit.ShowAd();
  EXPECT_TRUE(PromoTest::Showing(unit));
  // An ASSERT, since the next line dereferences the bitmap; 40 is the width ServePictures draws.
  ASSERT_NE(unit.PromoImage->bitmap, nullptr);
  EXPECT_EQ(unit.PromoImage->bitmap->width, 40);
  size_t shows = Shows();
  // The waits straddle the five-second mark: nothing at 4.9, one refresh by 5.1, and a second by
  // 10.1.
  RunRealSeconds(4.9);
  EXPECT_EQ(Shows(), shows);
  RunRealSeconds(0.2);
  EXPECT_EQ(Shows(), shows + 1);
  RunRealSeconds(5);
  EXPECT_EQ(Shows(), shows + 2);
}

TEST_F(Showing, OneAppIsShownAgainAndTwoShowsInARowLeaveOneRefresh) {
  CrossPromoController& unit = Loaded(InHouse::TopBanner, {"only"});
  unit.ShowAd();
  RunRealSeconds(2);
  // The first show's refresh would have been due at second 5, three seconds into the 4.9-second
  // wait below, so a leftover one would raise the count there.
  unit.ShowAd();  // stops the first one's refresh
  size_t shows = Shows();
  RunRealSeconds(4.9);
  EXPECT_EQ(Shows(), shows) << "the refresh counts from the second show";
  RunRealSeconds(0.2);
  EXPECT_EQ(Shows(), shows + 1);
  EXPECT_EQ(LastShown(), "only");
}

TEST_F(Showing, HidingStopsTheRefreshAndAShowAfterItStartsAFullPeriod) {
  CrossPromoController& unit = Loaded(InHouse::SmartBanner, {"a", "b"});
  unit.ShowAd();
  RunRealSeconds(3);
  unit.HideInhouseAd();
  EXPECT_FALSE(PromoTest::Showing(unit));
  size_t shows = Shows();
  // Hidden at second 3, the unit is watched until second 9, past the moment its refresh was due.
  RunRealSeconds(6);
  EXPECT_EQ(Shows(), shows) << "no refresh while hidden";
  unit.ShowAd();
  RunRealSeconds(4.9);
  // The one extra show is the ShowAd call itself; the refresh adds the second only after 5.1
  // seconds.
  EXPECT_EQ(Shows(), shows + 1);
  RunRealSeconds(0.2);
  EXPECT_EQ(Shows(), shows + 2);
  EXPECT_EQ(unit.Apps.size(), 2u) << "hiding leaves the list";
}

TEST_F(Showing, AClickOpensTheStorePageOfTheAppOnScreenAndShowsAnotherAtOnce) {
  // The second id carries & and =, which would start a new query parameter if they reached the
  // link unescaped.
  CrossPromoController& unit = Loaded(InHouse::Big, {"com.maker.a", "com.maker.b&x=1"});
  for (int i = 0; i < 10; ++i) {
    unit.ShowAd();
    // Read before the click, because the click shows another app and LastShown would then name
    // that one.
    std::string shown = LastShown();
    size_t shows = Shows();
    ASSERT_TRUE(i % 2 == 0 ? unit.PlayBtn->Click() : unit.OkBtn->Click());
    EXPECT_EQ(Links().back(), config::StoreDetailsLink(config::CurrentDeployment(), shown));
    EXPECT_EQ(Shows(), shows + 1);
    // Each round shows the unit twice, by call and by click, so actions that piled up would be
    // counted here.
    EXPECT_EQ(unit.PlayBtn->onClick.size(), 1u) << "one action per button";
    EXPECT_EQ(unit.OkBtn->onClick.size(), 1u);
  }
  std::vector<std::string> links = Links();
  bool encoded = false;
  for (const std::string& link : links) {
    EXPECT_TRUE(link.find("/store/apps/details?id=com.maker.") != std::string::npos) << link;
    EXPECT_EQ(link.find("&x=1"), std::string::npos) << "an id cannot add a parameter: " << link;
    encoded = encoded || link.ends_with("com.maker.b%26x%3D1");
  }
  // Without this, the loop would also pass if the app with the special characters had never been
  // clicked; & must arrive as %26 and = as %3D.
  EXPECT_TRUE(encoded);
}

TEST_F(Showing, EveryListenerGoesBeforeTheActionButTheScenesBindingsStay) {
  CrossPromoController& unit = Loaded(InHouse::Big, {"a"});
  int foreign = 0;
  unit.PlayBtn->onClick.AddListener([&foreign] { ++foreign; });
  // Unlike the listener above, this is a binding stored by target and method name, and it has to
  // survive the shows.
  unit.OkBtn->onClick.Add({unit.object().handle(), "HideInhouseAd", {}});
  unit.ShowAd();
  // The second show checks that the action is replaced, not added again.
  unit.ShowAd();
  size_t links = Links().size();
  unit.PlayBtn->Click();
  EXPECT_EQ(foreign, 0) << "a listener the unit did not add is gone too";
  EXPECT_EQ(Links().size(), links + 1) << "one store page per click";
  EXPECT_EQ(unit.PlayBtn->onClick.size(), 1u);
  EXPECT_EQ(unit.OkBtn->onClick.size(), 2u) << "the binding and the action";
  // Of the two entries counted above, exactly one is the binding, so the other is the unit's
  // action.
  EXPECT_EQ(unit.OkBtn->onClick.bindings().size(), 1u);
}

TEST_F(Showing, ALevelListUnitShowsItsSlotsEntryAndNeverRefreshes) {
  ServeApps({"a", "b", "c"});
  CrossPromoController& unit = MakeUnit({.kind = InHouse::LevelAd});
  LevelsAdsHandler& slot = unit.object().Add<LevelsAdsHandler>();
  Load(unit);
  // The index counts from zero, so 1 picks "b" from a, b, c.
  slot.InhouseIndex = 1;
  unit.ShowAd();
  EXPECT_EQ(LastShown(), "b");
  size_t shows = Shows();
  // Twelve seconds would hold two refreshes of five seconds each.
  RunRealSeconds(12);
  EXPECT_EQ(Shows(), shows);
  unit.PlayBtn->Click();
  EXPECT_EQ(LastShown(), "b") << "a click shows the same entry again";
  slot.InhouseIndex = 3;
  // Hidden first, because a window left up by the earlier show would hide the fact that index 3 of
  // three apps shows nothing.
  unit.HideInhouseAd();
  unit.ShowAd();
  EXPECT_FALSE(PromoTest::Showing(unit)) << "past the end of the list";
}

TEST_F(Showing, AnAppOpenUnitsTitleIsTheGamesNameNotTheAppsTitle) {
  CrossPromoController& unit = Loaded(InHouse::AppOpen, {"a"});
  CrossPromoController& other = Loaded(InHouse::Big, {"a"});
  unit.ShowAd();
  other.ShowAd();
  auto title = [](const CrossPromoController& shown) {
    // AppName is held as a general component handle; the reference cast throws if it is not a
    // Text.
    return dynamic_cast<const Text&>(*shown.AppName).text;
  };
  EXPECT_EQ(title(unit), config::CurrentDeployment().ids.AppName);
  // ServeApps gives each app the title "An app", so an empty text shows that it was not copied
  // here.
  EXPECT_EQ(title(other), "");
}

TEST_F(Showing, SwitchingInHouseAdsOffLeavesAShownUnitUpAndEndsItsRefreshes) {
  CrossPromoController& unit = Loaded(InHouse::InhouseAd, {"a", "b"});
  unit.ShowAd();
  adds->DisableInhouse = Adds::Status::Yes;
  size_t shows = Shows();
  // Just past the refresh's due time, so it comes due while the switch is off.
  RunRealSeconds(5.1);
  EXPECT_TRUE(PromoTest::Showing(unit));
  EXPECT_EQ(Shows(), shows);
  // Allowing ads again does not revive the refreshes; ten seconds would have shown two.
  adds->DisableInhouse = Adds::Status::No;
  RunRealSeconds(10);
  EXPECT_EQ(Shows(), shows) << "the chain of refreshes has ended";
}

TEST_F(Showing, NothingShowsWithoutTheFacadeWithAdsOffOrWithoutApps) {
  CrossPromoController& unit = Loaded(InHouse::InhouseAd, {"a"});
  // Each case sets one obstacle and then lifts it; the show that follows proves that this obstacle
  // alone was holding the unit back.
  struct Case {
    const char* name;
    std::function<void()> set, reset;
  } cases[] = {
      {"ads switched off", [this] { adds->DisableAds = Adds::Status::Yes; },
       [this] { adds->DisableAds = Adds::Status::No; }},
      {"ads bought", [this] { engine.prefs().SetInt("adspur", 1); },
       [this] { engine.prefs().SetInt("adspur", 0); }},
      {"in-house ads off", [this] { adds->DisableInhouse = Adds::Status::Yes; },
       [this] { adds->DisableInhouse = Adds::Status::No; }},
      {"no apps", [&unit] { unit.Apps.clear(); },
       [&unit] {
         // The id is the loaded app's, so its picture is still available for the show after the
         // reset.
         unit.Apps = {AppItem{"t", "u", "a"}};
       }},
  };
  for (const Case& c : cases) {
    c.set();
    unit.ShowAd();
    EXPECT_FALSE(PromoTest::Showing(unit)) << c.name;
    EXPECT_FALSE(unit.refreshTask.Running()) << c.name;
    c.reset();
    unit.ShowAd();
    EXPECT_TRUE(PromoTest::Showing(unit)) << c.name << ", then allowed";
    // The next case expects a closed window, so this one must not leave it open.
    unit.HideInhouseAd();
  }
  // Kept for last: the ad settings sit on the same object, so neither adds nor facade may be used
  // afterwards.
  engine.Destroy(facade->object());
  engine.Frame();
  unit.ShowAd();
  EXPECT_FALSE(PromoTest::Showing(unit)) << "no facade";
}

// A picture is decoded once, when it arrives, and shown from memory after: its file going or
// being damaged later changes nothing. A picture that was never decoded in this run (a stored
// descriptor's) is read from its file at its show, and one whose file is damaged shows nothing.
TEST_F(Showing, ADecodedPictureShowsWithoutItsFileAndAnUndecodedDamagedOneNever) {
  CrossPromoController& unit = Loaded(InHouse::InhouseAd, {"a"});
  fs::remove(data / "InhouseAdImagea.png");
  unit.ShowAd();
  EXPECT_TRUE(PromoTest::Showing(unit));
  unit.HideInhouseAd();

  unit.Apps.push_back(AppItem{"t", "u", "damaged"});
  // A valid PNG signature followed by junk, so the file looks like a picture but cannot be
  // decoded. The temporary stream closes at the end of the statement, putting the bytes on disk
  // before the show.
  std::ofstream(data / "InhouseAdImagedamaged.png") << "\x89PNG\r\n\x1a\nrest";
  unit.Apps.erase(unit.Apps.begin());  // only the damaged one is left to choose
  unit.ShowAd();
  RunFrames(engine, 3);
  EXPECT_FALSE(PromoTest::Showing(unit));
  EXPECT_FALSE(unit.refreshTask.Running());
}

// --- The registry and the facade -------------------------------------------------------------

TEST_F(Showing, TheFacadesFallbacksShowAndHideTheRegistrysUnits) {
  ServeApps({"a", "b"});
  SceneObject& home = engine.CreateObject("InHouse");
  IH_AdsManager& registry = home.Add<IH_AdsManager>();
  EXPECT_EQ(IH_AdsManager::Instance(), &registry);
  IH_AdsManager& later = engine.CreateObject("Another").Add<IH_AdsManager>();
  EXPECT_EQ(IH_AdsManager::Instance(), &registry) << "the first registry stays";
  (void)later;
  struct Slot {
    InHouse kind;
    // A pointer to member, so one loop can fill differently named registry fields.
    CrossPromoController* IH_AdsManager::*field;
  } slots[] = {{InHouse::Big, &IH_AdsManager::Big},
               {InHouse::Native, &IH_AdsManager::Native},
               {InHouse::TopBanner, &IH_AdsManager::TopBanner},
               {InHouse::SmartBanner, &IH_AdsManager::SmartBanner},
               {InHouse::InhouseAd, &IH_AdsManager::InHouseAd}};
  for (const Slot& slot : slots) {
    CrossPromoController& unit = MakeUnit({.kind = slot.kind, .parent = &home});
    registry.*slot.field = &unit;
    Load(unit);
  }
  facade->InHouseAds();
  EXPECT_TRUE(PromoTest::Showing(*registry.InHouseAd));
  adds->Banner = Adds::BannerType::TopBanner;
  facade->ShowInHouseBanner();
  // Leaves time for a show that does not happen within the call; the hide below is checked without
  // running a frame.
  RunRealSeconds(0.5);
  EXPECT_TRUE(PromoTest::Showing(*registry.TopBanner));
  facade->HideBanner();
  EXPECT_FALSE(PromoTest::Showing(*registry.TopBanner));
  facade->ShowNativeInhouseAd();
  RunRealSeconds(0.5);
  EXPECT_TRUE(PromoTest::Showing(*registry.Native));
  facade->HideNativeBanner();
  EXPECT_FALSE(PromoTest::Showing(*registry.Native));

  // A unit that goes empties its slot, so the facade never reaches a dead one.
  engine.Destroy(registry.InHouseAd->object());
  engine.Frame();
  EXPECT_EQ(registry.InHouseAd, nullptr);
  // No expectation follows: the call only has to return with the slot empty.
  facade->InHouseAds();
}

}  // namespace
}  // namespace mt
