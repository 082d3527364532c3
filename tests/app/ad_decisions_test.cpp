// The ad facade's decisions in the whole game, over the three real adapters and their SDK
// sandboxes: each row sets up a device (stored counters and switches, its country, its memory),
// the remote ad-id file (network order, skip count, half frequency, ads switched off) and what
// each network has ready, then presses the main menu's Play (an interstitial request) or its
// free coins (a rewarded request), and reads from the trace what followed: which adapter was
// asked to show and which SDK showed, what was reloaded, the counters written, the in-house
// fallback and who reported a reward.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tests/app/headless_run.h"
#include "tests/support/http_server.h"

namespace mt::testing {
namespace {

enum class Moment { Play, FreeCoins };

struct Row {
  const char* name;
  std::string adIds;    // the remote file's one element, members only
  const char* country;  // what the region look-up answers
  std::string device;   // script steps before the game starts: stored values, SDK outcomes
  int memoryMB;
  Moment moment;
  Strings decisions;  // from the first press on
  int presses = 1;    // Play pressed this often, back to the menu in between
};

void PrintTo(const Row& row, std::ostream* out) {
  *out << row.name;
}

// The steps that make a network's format come back empty at every load.
std::string Empty(const std::string& network, const std::string& format) {
  return "ad-fill " + network + " " + format + " no-fill always\n";
}
std::string EmptyInterstitials(const std::string& network) {
  return Empty(network, "interstitial");
}
std::string EmptyRewarded(const std::string& network) {
  return Empty(network, "rewarded") +
         (network == "admob" ? Empty(network, "rewarded-interstitial") : "");
}
// Past both skipped early requests, at the full frequency.
const std::string kPastTheSkips = "pref Show_Ads 1\npref Miss_Second_Ad 1\n";

class AdDecisions : public HeadlessGame, public ::testing::WithParamInterface<Row> {
 protected:
  void SetUp() override {
    HeadlessGame::SetUp();
    adIdsLink = server.Url("/ad_ids.json");
    ipLookupUrl = server.Url("/ip");
    geoLookupUrl = server.Url("/geo/");
    // MAX starts only with an SDK key.
    environment = "MIROTALE_APPLOVIN_SDK_KEY='decision-table-key'";
  }

  // What followed the press of the moment's button, in the order it happened.
  static Strings Decisions(const HeadlessRun& run, const std::string& button) {
    Strings seen;
    bool pressed = false;
    for (const auto& event : run.trace) {
      std::string kind = event.value("kind", "");
      if (kind == "click" && event.value("path", "") == button) pressed = true;
      if (!pressed) continue;
      std::string call = event.value("call", "");
      std::string from = event.value("from", "");
      if (kind == "ad" && call == "AddsCalling.ClaimReward") {
        if (from != "AddsCalling") seen.push_back("claimed by " + from);
      } else if (kind == "ad" && from == "AddsCalling") {
        for (const char* ending :
             {".ShowInterstitial", ".ShowSecondInterstitial", ".ShowRewardedInterstitial",
              ".ShowRewardedAd", ".ShowRewarded", ".LoadAds", ".Initialize"})
          if (call.ends_with(ending)) seen.push_back(call);
        if (call == "IH_AdsManager.InHouseAd.ShowAd") seen.push_back(call);
      } else if (kind == "pref") {
        std::string key = event.value("key", "");
        if (key == "Show_Ads" || key == "Miss_Second_Ad" || key == "LessAds")
          seen.push_back("pref " + key + " " + event["value"].dump());
      } else if (kind == "screen" && event.value("name", "") == "Inhouse_Ad_Shown") {
        seen.push_back("screen Inhouse_Ad_Shown");
      } else if (kind == "sdk" && event.value("dir", "") == "call" &&
                 event.value("op", "") == "show") {
        seen.push_back(event.value("net", "") + " shows " + event.value("format", ""));
      }
    }
    return seen;
  }

  // The row's run and what followed the press. Strict: every rewarded ad reports its reward
  // half a second after its close, as the networks allow, and the run waits for it.
  void FollowTheRow(bool strict);

  TestHttpServer server;
};

// What makes each rewarded show of every network report its reward after its close.
std::string RewardsAfterTheClose() {
  std::string steps;
  for (const char* show :
       {"admob rewarded", "admob rewarded-interstitial", "max rewarded", "ironsource rewarded"})
    steps += std::string("ad-show ") + show + " ok reward-after-close 0.5\n";
  return steps;
}

void AdDecisions::FollowTheRow(bool strict) {
  const Row& row = GetParam();
  server.Serve("/ad_ids.json", R"({"Android":[{)" + row.adIds + "}]}");
  server.Serve("/ip", "203.0.113.7", 200, "text/plain");
  server.Serve("/geo/203.0.113.7/json/",
               std::string(R"({"country_name":")") + row.country + R"("})");
  std::string button = row.moment == Moment::Play ? "MainMenu/Play" : "MainMenu/FreeCoins";
  // Every network has started and loaded what it can four seconds into the menu; a shown ad
  // closes (and its reward is reported) after a real second, and its network has loaded the
  // next one a second later.
  std::string script = (strict ? RewardsAfterTheClose() : "") + row.device +
                       "until scene MainMenu 20\nwait-real 4\n";
  for (int press = 1; press < row.presses; ++press)
    script += "click " + button +
              "\nuntil scene LevelSelection 20\nclick LevelSelection/Back\nuntil scene MainMenu "
              "20\nwait-real 2.5\n";
  script += "click " + button + (strict ? "\nwait-real 2.1\nquit\n" : "\nwait-real 1.5\nquit\n");
  HeadlessRun run = Play(script, "--memory " + std::to_string(row.memoryMB));
  ASSERT_EQ(run.exitCode, 0) << run.errors;
  EXPECT_EQ(Decisions(run, button), row.decisions);
}

TEST_P(AdDecisions, FollowTheTable) {
  FollowTheRow(false);
}

// The same decisions when the rewards come after the close (loaded ads expire all along, an
// hour after their load).
TEST_P(AdDecisions, FollowTheTableWithTheRewardAfterTheClose) {
  FollowTheRow(true);
}

constexpr int kEnough = 4096;  // the ad settings' low-memory threshold is 2,500 MB
constexpr int kLow = 1024;
const char* const kMax = R"("ad_provider":"MAX","ad_miss_count":"1")";
const char* const kIronSource = R"("ad_provider":"IronSource","ad_miss_count":"1")";
const char* const kRegionMax = R"("ad_provider_Russia":"MAX","ad_miss_count":"1")";

const Strings kIronSourceInterstitial = {"IronSourceAdsManager.ShowInterstitial",
                                         "ironsource shows interstitial"};
const Strings kMaxInterstitial = {"AppLovinAdsManager.ShowInterstitial", "max shows interstitial"};
const Strings kAdmobInterstitial = {"AdmobAdsManager.ShowInterstitial", "admob shows interstitial"};
// The start-up's app-open ad, nine seconds into the run: a run of three presses lasts that long,
// and the networks' reloads after the first press have opened the gate again.
const char* const kStartUpAppOpen = "admob shows app-open";
const Strings kInHouse = {"screen Inhouse_Ad_Shown", "IH_AdsManager.InHouseAd.ShowAd"};

Strings Then(Strings first, const Strings& second) {
  first.insert(first.end(), second.begin(), second.end());
  return first;
}

INSTANTIATE_TEST_SUITE_P(
    Interstitials, AdDecisions,
    ::testing::Values(
        // The skip counters.
        Row{"FirstRequestOnADeviceStartsAdmobAndShowsNothing",
            kIronSource,
            "Germany",
            "",
            kEnough,
            Moment::Play,
            {"pref Show_Ads 1", "pref Miss_Second_Ad 1", "AdmobAdsManager.Initialize"}},
        Row{"MissCountZeroSkipsTheSecondRequestToo", R"("ad_miss_count":"0")", "Germany", "",
            kEnough, Moment::Play,
            Then({"pref Show_Ads 1", "AdmobAdsManager.Initialize", "pref Miss_Second_Ad 1",
                  kStartUpAppOpen},
                 kIronSourceInterstitial),
            3},
        Row{"MissCountOneShowsTheSecondRequest", kIronSource, "Germany", "", kEnough, Moment::Play,
            Then({"pref Show_Ads 1", "pref Miss_Second_Ad 1", "AdmobAdsManager.Initialize"},
                 kIronSourceInterstitial),
            2},
        // A stored first request is taken as past both skips at every start.
        Row{"AStoredFirstRequestSkipsNoMore", R"("ad_miss_count":"0")", "Germany",
            "pref Show_Ads 1\n", kEnough, Moment::Play, kIronSourceInterstitial},
        // Half frequency alternates, and each run's start tries to show again.
        Row{"HalfFrequencyAlternates", R"("ad_miss_count":"1","Ads_Percentage":"50")", "Germany",
            kPastTheSkips + "pref LessAds 1\n", kEnough, Moment::Play,
            Then(Then(kIronSourceInterstitial,
                      {"pref LessAds 1", "pref LessAds 0", kStartUpAppOpen}),
                 Then(kIronSourceInterstitial, {"pref LessAds 1"})),
            3},
        // Ads switched off: nothing at all.
        Row{"SubscriptionShowsNothing",
            kIronSource,
            "Germany",
            kPastTheSkips + "pref SubscriptionOffer 1\n",
            kEnough,
            Moment::Play,
            {}},
        Row{"PurchasedNoAdsShowsNothing",
            kIronSource,
            "Germany",
            kPastTheSkips + "pref adspur 1\n",
            kEnough,
            Moment::Play,
            {}},
        Row{"AdsSwitchedOffByTheRemoteFileShowNothing",
            R"("ad_miss_count":"1","Disable_Ads":"yes")",
            "Germany",
            kPastTheSkips,
            kEnough,
            Moment::Play,
            {}},
        // The network order and the fall-through.
        Row{"IronSourceFirst", kIronSource, "Germany", kPastTheSkips, kEnough, Moment::Play,
            kIronSourceInterstitial},
        Row{"MaxFirst", kMax, "Germany", kPastTheSkips, kEnough, Moment::Play, kMaxInterstitial},
        Row{"MaxEmptyIronSourceSecond", kMax, "Germany", kPastTheSkips + EmptyInterstitials("max"),
            kEnough, Moment::Play, kIronSourceInterstitial},
        Row{"BothMediatedEmptyAdmobShows", kMax, "Germany",
            kPastTheSkips + EmptyInterstitials("max") + EmptyInterstitials("ironsource"), kEnough,
            Moment::Play, kAdmobInterstitial},
        Row{"NothingReadyReloadsEveryNetworkAndFallsBackInHouse", kMax, "Germany",
            kPastTheSkips + EmptyInterstitials("max") + EmptyInterstitials("ironsource") +
                EmptyInterstitials("admob"),
            kEnough, Moment::Play,
            Then({"IronSourceAdsManager.LoadAds", "AppLovinAdsManager.LoadAds",
                  "AdmobAdsManager.LoadAds"},
                 kInHouse)},
        // Inside the region: AdMob takes no part, whatever the memory.
        Row{"RegionUsesItsOwnOrder", kRegionMax, "Russia", kPastTheSkips, kEnough, Moment::Play,
            kMaxInterstitial},
        Row{"RegionNothingMediatedReloadsWithoutAdmob", kIronSource, "Russia",
            kPastTheSkips + EmptyInterstitials("max") + EmptyInterstitials("ironsource"), kEnough,
            Moment::Play,
            Then({"IronSourceAdsManager.LoadAds", "AppLovinAdsManager.LoadAds"}, kInHouse)},
        // A low-memory device: AdMob's static units alone (the mediated adapters never start).
        Row{"LowMemoryAsksAdmobAlone", kIronSource, "Germany", kPastTheSkips, kLow, Moment::Play,
            kAdmobInterstitial},
        Row{"LowMemoryNothingReadyReloadsAdmobAndFallsBackInHouse", kIronSource, "Germany",
            kPastTheSkips + EmptyInterstitials("admob"), kLow, Moment::Play,
            Then({"AdmobAdsManager.LoadAds"}, kInHouse)}),
    [](const auto& test) { return std::string(test.param.name); });

INSTANTIATE_TEST_SUITE_P(
    Rewarded, AdDecisions,
    ::testing::Values(
        Row{"IronSourceShowsAndReportsTheReward",
            kIronSource,
            "Germany",
            "",
            kEnough,
            Moment::FreeCoins,
            {"IronSourceAdsManager.ShowRewarded", "ironsource shows rewarded",
             "claimed by IronSourceAdsManager"}},
        Row{"OfferedEvenWithASubscription",
            kMax,
            "Germany",
            "pref SubscriptionOffer 1\n",
            kEnough,
            Moment::FreeCoins,
            {"AppLovinAdsManager.ShowRewarded", "max shows rewarded",
             "claimed by AppLovinAdsManager"}},
        Row{"BothMediatedEmptyAdmobsRewardedInterstitialFirst",
            kMax,
            "Germany",
            EmptyRewarded("max") + EmptyRewarded("ironsource"),
            kEnough,
            Moment::FreeCoins,
            {"AdmobAdsManager.ShowRewardedInterstitial", "admob shows rewarded-interstitial",
             "claimed by AdmobAdsManager"}},
        Row{"NothingReadyReloadsEverythingAndFallsBackInHouse", kMax, "Germany",
            EmptyRewarded("max") + EmptyRewarded("ironsource") + EmptyRewarded("admob"), kEnough,
            Moment::FreeCoins,
            Then({"IronSourceAdsManager.LoadAds", "AppLovinAdsManager.LoadAds",
                  "AdmobAdsManager.LoadAds"},
                 kInHouse)},
        Row{"RegionNothingReadyReloadsWithoutAdmob", kIronSource, "Russia",
            EmptyRewarded("max") + EmptyRewarded("ironsource"), kEnough, Moment::FreeCoins,
            Then({"IronSourceAdsManager.LoadAds", "AppLovinAdsManager.LoadAds"}, kInHouse)},
        // No rewarded formats on a low-memory device: AdMob is asked to reload, and the
        // in-house unit shows.
        Row{"LowMemoryHasNoRewardedFormats", kIronSource, "Germany", "", kLow, Moment::FreeCoins,
            Then({"AdmobAdsManager.LoadAds"}, kInHouse)}),
    [](const auto& test) { return std::string(test.param.name); });

}  // namespace
}  // namespace mt::testing
