// Headless runs whose ad kit downloads from a loopback server in the test: the run's clock
// follows the wall clock while a transfer is in flight, so the same script does the same thing
// on every run, and a slow reply arrives as late on the run's clock as it took.
#include <gtest/gtest.h>

#include <filesystem>
#include <map>
#include <regex>
#include <set>

#include "tests/app/headless_run.h"
#include "tests/support/http_server.h"

namespace mt::testing {
namespace {

namespace fs = std::filesystem;

class NetworkedRun : public HeadlessGame {
 protected:
  void SetUp() override {
    HeadlessGame::SetUp();
    adIdsLink = server.Url("/ad_ids.json");
    ipLookupUrl = server.Url("/ip");
    geoLookupUrl = server.Url("/geo/");
    server.Serve("/ip", "203.0.113.7", 200, "text/plain");
    server.Serve("/geo/203.0.113.7/json/", R"({"country_name":"Germany"})");
  }
  // A run on a data folder of its own, as on a freshly installed game.
  HeadlessRun PlayAfresh(const std::string& script) {
    fs::remove_all(folder / "data");
    fs::create_directories(folder / "data");
    return Play(script);
  }
  // The first http event of its `which` (request or done) whose link contains `urlPart`.
  static const nlohmann::json* Http(const HeadlessRun& run, const std::string& which,
                                    const std::string& urlPart) {
    for (const auto& event : run.trace)
      if (event["kind"] == "http" && event["event"] == which &&
          event["url"].get<std::string>().find(urlPart) != std::string::npos)
        return &event;
    return nullptr;
  }

  TestHttpServer server;
};

const char* const kAdIds = R"({"Android":[{"ad_provider":"MAX","Ads_Percentage":"50"}]})";

// What must repeat from run to run: each frame's events, without the real time, in an order of
// their own (transfers that end in the same frame may be reported in either order), and with
// libcurl's connect time ("after 0 ms") left out of its error text.
std::map<int, std::multiset<std::string>> Repeatable(const Events& events) {
  static const std::regex kElapsed(R"( after [0-9]+ ms)");
  std::map<int, std::multiset<std::string>> frames;
  for (auto event : events) {
    event.erase("rt");
    if (event.contains("error") && event["error"].is_string())
      event["error"] = std::regex_replace(event["error"].get<std::string>(), kElapsed, "");
    frames[event.value("frame", -1)].insert(event.dump());
  }
  return frames;
}

TEST_F(NetworkedRun, TheSameScriptGivesTheSameTraceOnEveryRun) {
  server.Serve("/ad_ids.json", kAdIds);
  const std::string script = "until scene MainMenu 5\nwait-real 3\nquit\n";
  HeadlessRun first = PlayAfresh(script);
  ASSERT_EQ(first.exitCode, 0) << first.errors;
  // The ad-id file and both region look-ups came over the network.
  int successes = 0;
  for (const auto& event : first.trace)
    successes +=
        event["kind"] == "http" && event["event"] == "done" && event["result"] == "success";
  EXPECT_EQ(successes, 3) << first.errors;
  auto expected = Repeatable(first.trace);
  for (int run = 2; run <= 3; ++run) {
    HeadlessRun again = PlayAfresh(script);
    ASSERT_EQ(again.exitCode, 0) << again.errors;
    auto played = Repeatable(again.trace);
    for (const auto& [frame, events] : expected)
      ASSERT_EQ(played[frame], events) << "frame " << frame << " of run " << run << " differs";
    EXPECT_EQ(played.size(), expected.size()) << "frames in run " << run;
  }
}

TEST_F(NetworkedRun, AReplyThatTakesHalfASecondArrivesHalfASecondLaterOnTheRunsClock) {
  server.Delay("/ad_ids.json", 0.5, kAdIds);
  // Until the download is over with status 200 (an outcome's fields are written in name order).
  HeadlessRun run = PlayAfresh("until trace http \"\\\"status\\\":200,\\\"url\\\":\\\"" +
                               adIdsLink + "\\\"\" 10\nquit\n");
  ASSERT_EQ(run.exitCode, 0) << run.errors;
  const nlohmann::json* asked = Http(run, "request", "/ad_ids.json");
  const nlohmann::json* answered = Http(run, "done", "/ad_ids.json");
  ASSERT_TRUE(asked && answered);
  EXPECT_EQ((*answered)["result"], "success");
  double seconds = (*answered)["rt"].get<double>() - (*asked)["rt"].get<double>();
  RecordProperty("run_clock_seconds", std::to_string(seconds));
  EXPECT_GE(seconds, 0.45);
  EXPECT_LE(seconds, 0.75);
}

// The demo's tour with the sample promotions of assets/promo served: the in-house units load
// them, the level list shows its slot with the first app, and the player's installed app is
// left out; quitting deletes the pictures the run downloaded.
TEST_F(NetworkedRun, TheDemoTourShowsTheSamplePromotions) {
  const fs::path promo = fs::path(MIROTALE_SOURCE_DIR) / "assets/promo";
  std::string descriptor = Read(promo / "more_apps.json");
  const std::string host = "https://share.mirotale-files.net";
  for (size_t at; (at = descriptor.find(host)) != std::string::npos;)
    descriptor.replace(at, host.size(), server.Url(""));
  server.Serve("/promo/more_apps.json", descriptor);
  for (const auto& entry : fs::directory_iterator(promo))
    if (entry.path().extension() == ".png")
      server.Serve("/promo/" + entry.path().filename().string(), Read(entry.path()), 200,
                   "image/png");
  promoLink = server.Url("/promo/more_apps.json");
  HeadlessRun run = PlayAfresh("installed com.mirotale.starpainter\n" +
                               Read(fs::path(MIROTALE_SOURCE_DIR) / "assets/demo/tour.script"));
  ASSERT_EQ(run.exitCode, 0) << run.errors;
  Strings shown;
  for (const auto& event : run.Where("inhouse", "op", "show"))
    if (event["unit"] == "LevelAd") shown.push_back(event["app"]);
  ASSERT_FALSE(shown.empty()) << "the level list's slot showed an app";
  EXPECT_EQ(shown.front(), "com.mirotale.tinyfarm");
  for (const auto& event : run.Where("inhouse", "op", "show"))
    EXPECT_NE(event["app"], "com.mirotale.starpainter") << "an installed app is never shown";
  EXPECT_EQ(run.Where("inhouse", "op", "deleted").size(),
            run.Where("inhouse", "op", "cached").size());
  EXPECT_FALSE(fs::exists(folder / "data" / "LevelAdImagecom.mirotale.tinyfarm.png"));
}

}  // namespace
}  // namespace mt::testing
