/*
 * Checks how Adds turns remote text settings into its fields, how it classes the device's memory
 * and orientation, that one instance survives, and what its start-up does to stored counters, the
 * log and the first ad requests. The table-driven tests call the setters straight after MakeAdds
 * with no frame run, so start-up has not happened and the log is still on. The later tests run
 * frames on purpose: the first one triggers start-up, and further ones move game time on to the
 * timed ad requests. Results are read from the fields, the preference store and the captured trace
 * and log.
 */
#include "ads/config/adds.h"

#include <gtest/gtest.h>

#include "ads/facade/ads_manager.h"
#include "frame/pref_keys.h"
#include "services/analytics/tw_analytics.h"
#include "tests/ads/config/ad_config_fixture.h"

namespace mt {
namespace {

using testing::AdConfigTest;
using Pref = Adds::AdPrefKey;

// --- Network words ------------------------------------------------------------------------

struct WordCase {
  std::optional<std::string> word;
  Pref expected;  // starting from Max, so that IronSource shows a change
  // True only for a non-empty word that is not recognised; an empty or absent word is ignored
  // silently.
  bool logged;
};

class NetworkWords : public AdConfigTest, public ::testing::WithParamInterface<WordCase> {};

// No frame runs before the setter, because start-up would switch the log off and the captured sink
// would miss the error line.
TEST_P(NetworkWords, SetPreferenceAcceptsFourWordsInAnyCase) {
  Adds& adds = MakeAdds();
  adds.PrefKey = Pref::Max;
  adds.SetPreference(GetParam().word);
  EXPECT_EQ(adds.PrefKey, GetParam().expected);
  EXPECT_EQ(log.Has("error: NO AD PREF KEY FOUND"), GetParam().logged);
  // The count also rules out a second line or a differently worded one, so accepted and empty
  // words must log nothing at all.
  EXPECT_EQ(log.lines.size(), GetParam().logged ? 1u : 0u);
}

TEST_P(NetworkWords, SetRussiaPreferenceDoesTheSameOnTheRegionalField) {
  Adds& adds = MakeAdds();
  adds.RussiaPrefKey = Pref::Max;
  adds.SetRussiaPreference(GetParam().word);
  EXPECT_EQ(adds.RussiaPrefKey, GetParam().expected);
  // A fresh Adds holds IronSource here, so the rows that set Max would expose a write to the wrong
  // field.
  EXPECT_EQ(adds.PrefKey, Pref::IronSource);  // untouched
  EXPECT_EQ(log.Has("error: NO AD PREF KEY FOUND FOR RUSSIA"), GetParam().logged);
}

// Matching ignores case but not spaces: " max" and "i s" are rejected. A rejected word keeps the
// starting Max, so "admob" and "MAX" end with the same value and differ only in the logged error.
INSTANTIATE_TEST_SUITE_P(
    Words, NetworkWords,
    ::testing::Values(WordCase{"IS", Pref::IronSource, false},
                      WordCase{"ironsource", Pref::IronSource, false},
                      WordCase{"IronSource", Pref::IronSource, false},
                      WordCase{"AppLovin", Pref::Max, false}, WordCase{"MAX", Pref::Max, false},
                      WordCase{"", Pref::Max, false}, WordCase{std::nullopt, Pref::Max, false},
                      WordCase{"admob", Pref::Max, true}, WordCase{" max", Pref::Max, true},
                      WordCase{"i s", Pref::Max, true}));

// --- Switches -------------------------------------------------------------------------------

struct SwitchCase {
  std::optional<std::string> text;
  Adds::Status expected;
};

class Switches : public AdConfigTest, public ::testing::WithParamInterface<SwitchCase> {};

TEST_P(Switches, OnlyYesInAnyCaseSwitchesAFeatureOff) {
  Adds& adds = MakeAdds();
  // Both start at Yes so that "no", an empty text and an absent one have to write No rather than
  // merely leave a default.
  adds.DisableIAP = adds.DisableInhouse = Adds::Status::Yes;
  adds.SetIAPStatus(GetParam().text);
  adds.SetInhouseAdsStatus(GetParam().text);
  EXPECT_EQ(adds.DisableIAP, GetParam().expected);
  EXPECT_EQ(adds.DisableInhouse, GetParam().expected);
  EXPECT_EQ(AdCalls("AddsCalling.HideAllAds"), 0u);  // only SetAdsStatus hides
}

TEST_P(Switches, SetAdsStatusHidesEveryAdWhenAdsGoOff) {
  Adds& adds = MakeAdds();
  adds.SetAdsStatus(GetParam().text);
  EXPECT_EQ(adds.DisableAds, GetParam().expected);
  // The hide request is traced once per switch-off; a text that leaves ads on must not cause one.
  EXPECT_EQ(AdCalls("AddsCalling.HideAllAds"), GetParam().expected == Adds::Status::Yes ? 1u : 0u);
}

// The whole text has to be the word: a leading space, a trailing "!" or another way of saying
// true, such as "1", all count as No.
INSTANTIATE_TEST_SUITE_P(
    Texts, Switches,
    ::testing::Values(SwitchCase{"yes", Adds::Status::Yes}, SwitchCase{"YES", Adds::Status::Yes},
                      SwitchCase{"Yes", Adds::Status::Yes}, SwitchCase{"no", Adds::Status::No},
                      SwitchCase{"", Adds::Status::No}, SwitchCase{std::nullopt, Adds::Status::No},
                      SwitchCase{" yes", Adds::Status::No}, SwitchCase{"yes!", Adds::Status::No},
                      SwitchCase{"true", Adds::Status::No}, SwitchCase{"1", Adds::Status::No}));

// --- Frequency -------------------------------------------------------------------------------

struct PercentCase {
  std::optional<std::string> text;
  Adds::AdsPercentage expected;
};

class Percentages : public AdConfigTest, public ::testing::WithParamInterface<PercentCase> {};

TEST_P(Percentages, OnlyTheExactText50HalvesInterstitials) {
  Adds& adds = MakeAdds();
  // Starts from the opposite of the expected value, so every row needs a real write: "50%" expects
  // P100 and therefore begins at P50.
  adds.Ads = GetParam().expected == Adds::AdsPercentage::P50 ? Adds::AdsPercentage::P100
                                                             : Adds::AdsPercentage::P50;
  adds.SetAdsPercentage(GetParam().text);
  EXPECT_EQ(adds.Ads, GetParam().expected);
}

// The text is compared as it stands, not parsed as a number, so "50.0" and " 50" give P100, as do
// empty and absent texts.
INSTANTIATE_TEST_SUITE_P(Texts, Percentages,
                         ::testing::Values(PercentCase{"50", Adds::AdsPercentage::P50},
                                           PercentCase{"50%", Adds::AdsPercentage::P100},
                                           PercentCase{" 50", Adds::AdsPercentage::P100},
                                           PercentCase{"50.0", Adds::AdsPercentage::P100},
                                           PercentCase{"100", Adds::AdsPercentage::P100},
                                           PercentCase{"", Adds::AdsPercentage::P100},
                                           PercentCase{std::nullopt, Adds::AdsPercentage::P100}));

// --- Memory ------------------------------------------------------------------------------------

struct MemoryCase {
  Adds::Memory memory;
  int deviceMB;
  bool haveMemory;
};

class MemoryClasses : public AdConfigTest, public ::testing::WithParamInterface<MemoryCase> {};

TEST_P(MemoryClasses, ThresholdsAreDecimalMegabytes) {
  // Set before MakeAdds, which runs the creation step, so the device's figure is in place whenever
  // the class is computed.
  engine.device().systemMemoryMB = GetParam().deviceMB;
  Adds& adds = MakeAdds(GetParam().memory);
  EXPECT_EQ(adds.HaveMemory(), GetParam().haveMemory);
  // The class is computed once: a later change of the device does not move it.
  engine.device().systemMemoryMB = GetParam().haveMemory ? 0 : 100000;
  // The device now reports the other extreme. A 2 GB row that passed at 2500 is asked again at 0
  // and must still say true.
  EXPECT_EQ(adds.HaveMemory(), GetParam().haveMemory);
}

// Each limit is inclusive and lies 500 above the class's thousands: for _2GB, 2500 passes while
// 2499 and 2048 do not. None and the cast value 9 have no limit, so they pass even at 0.
INSTANTIATE_TEST_SUITE_P(Classes, MemoryClasses,
                         ::testing::Values(MemoryCase{Adds::Memory::_2GB, 2500, true},
                                           MemoryCase{Adds::Memory::_2GB, 2499, false},
                                           MemoryCase{Adds::Memory::_2GB, 2048, false},
                                           MemoryCase{Adds::Memory::_1GB, 1500, true},
                                           MemoryCase{Adds::Memory::_1GB, 1499, false},
                                           MemoryCase{Adds::Memory::_3GB, 3499, false},
                                           MemoryCase{Adds::Memory::_3GB, 3500, true},
                                           MemoryCase{Adds::Memory::_4GB, 4499, false},
                                           MemoryCase{Adds::Memory::_4GB, 4500, true},
                                           MemoryCase{Adds::Memory::None, 0, true},
                                           MemoryCase{static_cast<Adds::Memory>(9), 0, true}));

// --- Orientation ----------------------------------------------------------------------------

TEST_F(AdConfigTest, OnlyUprightPortraitIsPortrait) {
  Adds& adds = MakeAdds();
  for (auto [orientation, portrait] : {std::pair{ScreenOrientation::Portrait, true},
                                       std::pair{ScreenOrientation::PortraitUpsideDown, false},
                                       std::pair{ScreenOrientation::LandscapeLeft, false},
                                       std::pair{ScreenOrientation::LandscapeRight, false}}) {
    // The same Adds follows each change, so orientation is read at every call, unlike the memory
    // class, which is kept.
    engine.device().orientation = orientation;
    EXPECT_EQ(adds.IsPortrait(), portrait) << static_cast<int>(orientation);
  }
}

// --- Instance and duplicates ------------------------------------------------------------------

TEST_F(AdConfigTest, ASecondAddsIsDestroyedAndTheFirstKeepsItsValues) {
  Adds& first = MakeAdds();
  first.PrefKey = Pref::Max;
  engine.Frame();  // the first starts: "LessAds" = 0
  // Written after the first start-up reset it to 0, so a second reset by the duplicate would show.
  engine.prefs().SetInt(pref::kLessAds, 1);

  // 1000 is below the 2500 that _2GB needs, which makes the second object's class false.
  engine.device().systemMemoryMB = 1000;
  Adds& second = MakeAdds(Adds::Memory::_2GB, "Adds in a later scene");
  EXPECT_FALSE(second.HaveMemory());  // classified all the same
  // Taken before the frame that destroys the duplicate: the reference `second` must not be used
  // after it, while the handle then compares equal to null.
  Handle<Adds> secondHandle = second.handle<Adds>();
  engine.Frame();

  EXPECT_EQ(Adds::Instance(), &first);
  EXPECT_EQ(secondHandle, nullptr);
  EXPECT_EQ(engine.FindByName("Adds in a later scene"), nullptr);
  EXPECT_EQ(first.PrefKey, Pref::Max);
  // The duplicate ran no start-up of its own: the counter written since stays.
  EXPECT_EQ(engine.prefs().GetInt(pref::kLessAds), 1);
}

TEST_F(AdConfigTest, ADestroyedAddsLeavesNoInstance) {
  Adds& adds = MakeAdds();
  EXPECT_EQ(Adds::Instance(), &adds);
  engine.Destroy(adds.object());
  // The instance is checked only after a frame has followed Destroy, and `adds` must not be
  // touched from here on.
  engine.Frame();
  EXPECT_EQ(Adds::Instance(), nullptr);
  EXPECT_NE(&MakeAdds(), nullptr);
  // The slot is free again, so a newcomer takes it instead of being treated as a duplicate.
  EXPECT_NE(Adds::Instance(), nullptr);
}

// --- Start-up task ----------------------------------------------------------------------------

struct StartCase {
  // Used as the test's name suffix, so googletest needs it unique and without spaces or
  // punctuation.
  const char* name;
  int showAds;
  // Absent means the key is never written, which differs from storing 0.
  std::optional<int> adsEnabled;
  bool marksSeen;
};

class StartUp : public AdConfigTest, public ::testing::WithParamInterface<StartCase> {};

TEST_P(StartUp, NormalisesTheStoredCounters) {
  PreferenceStore& prefs = engine.prefs();
  prefs.SetInt(pref::kShowAds, GetParam().showAds);
  if (GetParam().adsEnabled) prefs.SetInt(pref::kAdsEnabled, *GetParam().adsEnabled);
  // Non-zero beforehand, so the reset to 0 is visible in every row.
  prefs.SetInt(pref::kLessAds, 1);
  MakeAdds();
  engine.Frame();
  // A marked device has its count flattened, 3 becoming 1; otherwise the stored value stays, even
  // -1.
  EXPECT_EQ(prefs.GetInt(pref::kShowAds), GetParam().marksSeen ? 1 : GetParam().showAds);
  EXPECT_EQ(prefs.HasKey(pref::kMissSecondAd), GetParam().marksSeen);
  if (GetParam().marksSeen) {
    EXPECT_EQ(prefs.GetInt(pref::kMissSecondAd), 1);
  }
  EXPECT_EQ(prefs.GetInt(pref::kLessAds), 0);
}

// Marking needs a ShowAds above zero or an AdsEnabled of exactly 1; a 2 there does not count.
INSTANTIATE_TEST_SUITE_P(Counters, StartUp,
                         ::testing::Values(StartCase{"FreshDevice", 0, std::nullopt, false},
                                           StartCase{"EarlierRequest", 3, std::nullopt, true},
                                           StartCase{"AdsEnabled", 0, 1, true},
                                           StartCase{"AdsEnabledOtherValue", 0, 2, false},
                                           StartCase{"NegativeShowAds", -1, std::nullopt, false}),
                         [](const auto& testCase) { return std::string(testCase.param.name); });

TEST_F(AdConfigTest, StartUpKeepsTheScreenOnSurvivesScenesAndAsksForBannerThenAppOpen) {
  // Adds sits under a parent, so outliving the scene requires detaching it first.
  engine.RegisterScene("First", 0, [](Engine& e) {
    e.CreateObject("Holder");
    e.CreateObject("Settings", e.FindByName("Holder")).Add<Adds>();
  });
  engine.RegisterScene("Next", 1, [](Engine& e) { e.CreateObject("Menu"); });
  engine.LoadScene("First");
  engine.Frame();  // builds the scene
  engine.Frame();  // starts it
  ASSERT_NE(Adds::Instance(), nullptr);
  EXPECT_TRUE(engine.device().keepScreenOn);

  engine.LoadScene("Next");
  engine.Frame();
  ASSERT_NE(Adds::Instance(), nullptr);  // moved to the root and kept
  EXPECT_TRUE(Adds::Instance()->object().persistent());

  // The latest preference write so far is start-up's own, so its time serves as zero for the
  // delays below. A later write before this line would shift them.
  double started = trace.OfKind("pref").back()["t"];
  ASSERT_TRUE(testing::RunUntil(engine, [&] { return AdCalls("AddsCalling.ShowAppOpenAd") > 0; }));
  auto ads = trace.OfKind("ad");
  ASSERT_EQ(ads.size(), 2u);
  EXPECT_EQ(ads[0]["call"], "AddsCalling.ShowBanner");
  // The tolerance of 0.05 s is three frames of 1/60 s. The app-open request follows the banner by
  // two more seconds.
  EXPECT_NEAR(ads[0]["t"].get<double>() - started, 7.0, 0.05);
  EXPECT_EQ(ads[1]["call"], "AddsCalling.ShowAppOpenAd");
  EXPECT_NEAR(ads[1]["t"].get<double>() - started, 9.0, 0.05);
  EXPECT_EQ(ads[1]["delivered"], false);  // no facade in this build: the call returns quietly
}

TEST_F(AdConfigTest, StartUpWaitsInGameTime) {
  MakeAdds();
  engine.Frame();
  // Slowed only after the frame that starts the task, so nearly the whole wait runs at half speed.
  engine.SetTimeScale(0.5);
  testing::RunFrames(engine, 60 * 12);  // 12 real seconds are 6 game seconds
  EXPECT_EQ(AdCalls("AddsCalling.ShowBanner"), 0u);
  // Three more real seconds add 1.5 game seconds, making about 7.5: past the banner's 7 but short
  // of the app-open request's 9.
  testing::RunFrames(engine, 60 * 3);
  EXPECT_EQ(AdCalls("AddsCalling.ShowBanner"), 1u);
}

TEST_F(AdConfigTest, TheLogSwitchedOffAtStartUpSuppressesEveryLaterLineButNotTheTrace) {
  // Logged before any start-up, so this is the one line the sink should receive.
  Log::Info("before the start-up");
  Adds& adds = MakeAdds();
  engine.Frame();
  EXPECT_FALSE(Log::IsEnabled());

  adds.SetPreference("admob");  // an error line
  Log::Warning("a warning");
  engine.CreateObject("Analytics").Add<TWAnalytics>();
  AdsManager::Analytics("Activity3Complete");  // an analytics screen name
  adds.SetAdsStatus("yes");                    // an ad call
  // Running on to the app-open request covers the whole start-up sequence, so a log line from any
  // of its steps would appear in the list below.
  ASSERT_TRUE(testing::RunUntil(engine, [&] { return AdCalls("AddsCalling.ShowAppOpenAd") > 0; }));

  EXPECT_EQ(log.lines, std::vector<std::string>{"info: before the start-up"});
  std::vector<std::string> suppressed;
  for (const auto& line : trace.OfKind("log"))
    if (line["suppressed"] == true) suppressed.push_back(line["text"]);
  // Suppressed lines stay in the trace in call order; the "yes" switch adds none.
  EXPECT_EQ(suppressed, (std::vector<std::string>{"NO AD PREF KEY FOUND", "a warning",
                                                  "Activity3Complete"}));
  EXPECT_EQ(trace.OfKind("screen").size(), 1u);
  EXPECT_EQ(AdCalls("AddsCalling.HideAllAds"), 1u);
  // The banner request is still traced although ads were switched off above.
  EXPECT_EQ(AdCalls("AddsCalling.ShowBanner"), 1u);
}

}  // namespace
}  // namespace mt
