// Ten simulated minutes of the whole game headless while the three networks' ads cycle through
// fills, empty fills, load errors, failed shows, clicks and latencies: the game never stops, every
// ad the game asked a network to show opens or fails and every opened one closes, and the trace
// holds no error.
#include <gtest/gtest.h>

#include <map>
#include <string>

#include "tests/app/headless_run.h"
#include "tests/support/http_server.h"

namespace mt {
namespace {

// What the networks do in one round, in turn: each round plans the next loads and shows of
// every network and format.
struct Plan {
  const char* fill;  // fill, no-fill, error "..."
  const char* show;  // ok, fail "..."
};
const Plan kPlans[] = {
    {"fill", "ok"},
    {"no-fill", "ok"},
    {"error \"Network error\"", "ok"},
    {"fill", "fail \"Ad was not ready\""},
    {"fill", "ok click"},
    {"no-fill", "fail \"Another ad is showing\""},
};
const char* const kNetworks[] = {"admob", "max", "ironsource"};
const char* const kFormats[] = {"interstitial", "rewarded", "app-open"};

// A round: the plans, then the main menu's free coins, a level skipped (a rewarded ad) and the
// next one finished by Skip from the pause panel, home, a trip to the background and back (an
// app-open ad), and the ad test panel's interstitial.
std::string Round(int round) {
  std::string script = "# round " + std::to_string(round) + "\n";
  for (int n = 0; n < 3; ++n)
    for (int f = 0; f < 3; ++f) {
      std::string net = kNetworks[n], format = kFormats[f];
      if (net == "ironsource" && format == "app-open") format = "banner";
      const Plan& plan = kPlans[(round + n + f) % std::size(kPlans)];
      script += "ad-fill " + net + " " + format + " " + plan.fill + " times 2\n";
      if (format != "banner") script += "ad-show " + net + " " + format + " " + plan.show + "\n";
    }
  script += "ad-latency " + std::string(kNetworks[round % 3]) + " " +
            std::to_string(0.1 + 0.3 * (round % 4)) + "\n";
  script +=
      "until scene MainMenu 30\n"
      "frames 1\n"
      "click MainMenu/FreeCoins\n"
      "wait-real 2.5\n"
      "click MainMenu/Play\n"
      "until scene LevelSelection 30\n"
      "frames 1\n"
      "click LevelSelection/List/Content/Level0\n"
      "until scene GamePlay 30\n"
      "frames 2\n"
      "click Canvas/TopBar/Skip\n"
      "until active Canvas/CompletePanel 30\n"
      "wait-real 2.5\n"
      "click Canvas/CompletePanel/Next\n"
      "until scene GamePlay 30\n"
      "frames 2\n"
      "click Canvas/TopBar/Pause\n"
      "wait-real 0.5\n"
      "click Canvas/PausePanel/Card/Resume\n"
      "click Canvas/TopBar/Skip\n"
      "until active Canvas/CompletePanel 30\n"
      "wait-real 2.5\n"
      "click Canvas/CompletePanel/Home\n"
      "until scene MainMenu 30\n"
      "frames 1\n"
      "pause\n"
      "wait-real 0.5\n"
      "resume\n"
      "wait-real 2.5\n"
      "focus-lost\n"
      "focus-gained\n";
  if (round % 3 == 0)
    script +=
        "click MainMenu/SettingsButton\n"
        "click MainMenu/Settings/Card/AdTests\n"
        "until scene AdsTest 30\n"
        "frames 1\n"
        "click AdsTest/Buttons/Content/ShowInterstitial\n"
        "wait-real 2.5\n"
        "click AdsTest/Buttons/Content/Admob_ShowRewarded\n"
        "click AdsTest/Back\n";
  return script;
}

// The ad kit's downloads answered by a loopback server, as a network would: the ad-id file
// puts MAX first, and the region look-ups place the player outside the region.
class AdCycle : public testing::HeadlessGame {
 protected:
  void SetUp() override {
    HeadlessGame::SetUp();
    adIdsLink = server.Url("/ad_ids.json");
    ipLookupUrl = server.Url("/ip");
    geoLookupUrl = server.Url("/geo/");
    server.Serve("/ad_ids.json", R"({"Android":[{"ad_provider":"MAX"}]})");
    server.Serve("/ip", "203.0.113.7", 200, "text/plain");
    server.Serve("/geo/203.0.113.7/json/", R"({"country_name":"Germany"})");
    environment = "MIROTALE_APPLOVIN_SDK_KEY='sandbox-sdk-key'";  // MAX starts only with a key
    environment += " MIROTALE_DEVELOPER_TOOLS='1'";  // the ad test panel, every third round
  }

  testing::TestHttpServer server;
};

TEST_F(AdCycle, TenMinutesOfPlayWithEveryNetworksAdsFillingAndFailing) {
  // Every start succeeds (a start that fails is not retried by every adapter, which would
  // leave that network out of the rest of the run); loads and shows fail in their turn.
  std::string script = "sdk-init admob ok\nsdk-init max ok\nsdk-init ironsource ok\n";
  for (int round = 0; round < 55; ++round) script += Round(round);
  script += "wait-real 1\nquit\n";
  testing::HeadlessRun run = Play(script);
  ASSERT_EQ(run.exitCode, 0) << run.errors;
  ASSERT_FALSE(run.trace.empty());
  EXPECT_GE(run.trace.back()["rt"].get<double>(), 600) << "ten simulated minutes at least";

  // No error anywhere in the run.
  for (const auto& event : run.trace) {
    EXPECT_NE(event["kind"], "script-failed") << event.dump();
    if (event["kind"] == "log") {
      EXPECT_NE(event["level"], "error") << event.dump();
    }
  }

  // Every show the game asked of a network ended: it opened (and then closed) or it failed.
  std::map<std::string, int> showing;  // net/format -> shows not yet answered
  int shows = 0, opened = 0, failed = 0;
  for (const auto& event : run.trace) {
    if (event["kind"] != "sdk" || !event.contains("format")) continue;
    std::string key = event["net"].get<std::string>() + "/" + event["format"].get<std::string>();
    std::string op = event.value("op", "");
    if (event["dir"] == "call" && op == "show") {
      ++shows;
      ++showing[key];
    } else if (event["dir"] == "event" && op == "show-failed") {
      ++failed;
      --showing[key];
    } else if (event["dir"] == "event" && op == "closed") {
      ++opened;
      --showing[key];
    }
  }
  for (const auto& [key, open] : showing) EXPECT_EQ(open, 0) << key << " left unanswered";
  // The game's own ad moments: each rewarded Skip reached the completion panel (the script
  // waited for it), each request reached the facade.
  int requests = int(run.Where("ad", "from", "AdsManager").size());
  EXPECT_GT(requests, 100);
  RecordProperty("shows", shows);
  RecordProperty("opened", opened);
  RecordProperty("failed", failed);
  RecordProperty("requests", requests);
  std::printf("ad moments %d; network shows %d: %d opened and closed, %d failed; %.0f s\n",
              requests, shows, opened, failed, run.trace.back()["rt"].get<double>());
}

}  // namespace
}  // namespace mt
