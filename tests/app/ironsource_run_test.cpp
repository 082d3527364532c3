// Whole headless games with the ironSource adapter in the first scene: the app key, built in or
// brought by the remote ad-id file, reaches the SDK and never the log, the trace or standard
// error; the SDK starts once the ad-id file's download is over; a device short of memory never
// starts it.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <string>

#include "config/deployment.h"
#include "tests/app/headless_run.h"
#include "tests/support/http_server.h"

namespace mt::testing {
namespace {

namespace fs = std::filesystem;

const fs::path kWholeGame = fs::path(MIROTALE_SOURCE_DIR) / "tests/app/golden/whole_game.script";

class IronSourceRun : public HeadlessGame {
 protected:
  // Everything the run wrote: its trace, its standard error and its log file.
  std::string Written(const HeadlessRun& run) {
    std::string all = run.errors + Read(folder / "log.txt");
    for (const auto& event : run.trace) all += event.dump() + "\n";
    return all;
  }
  HeadlessRun PlayWithLog(const std::string& script) {
    return Play(script, "--log '" + (folder / "log.txt").string() + "'");
  }
  // The ironSource SDK's start in the trace, or nullptr.
  static const nlohmann::json* Start(const HeadlessRun& run) {
    for (const auto& event : run.trace)
      if (event["kind"] == "sdk" && event["net"] == "ironsource" && event["dir"] == "call" &&
          event["op"] == "init")
        return &event;
    return nullptr;
  }
};

TEST_F(IronSourceRun, TheBuiltInAppKeyReachesTheSdkAndNothingElse) {
  const std::string key = config::CurrentDeployment().ids.IronSourceAppKey;
  ASSERT_FALSE(key.empty());
  HeadlessRun run = PlayWithLog(Read(kWholeGame));
  ASSERT_EQ(run.exitCode, 0) << run.errors;
  const nlohmann::json* start = Start(run);
  ASSERT_NE(start, nullptr);
  EXPECT_EQ((*start)["length"], key.size());
  // The run showed ironSource's ads, so every path that logs its events ran.
  EXPECT_FALSE(run.Where("ad", "call", "IronSourceAdsManager.ShowRewarded").empty());
  EXPECT_FALSE(run.Where("ad", "call", "IronSourceAdsManager.ShowInterstitial").empty());
  EXPECT_EQ(Written(run).find(key), std::string::npos);
}

TEST_F(IronSourceRun, AKeyFromTheAdIdFileIsTheOneUsedOnceTheFileIsInAndIsNeverWrittenOut) {
  const std::string remoteKey = "5e0b9d27c4a1";
  TestHttpServer server;
  server.Delay("/ad_ids.json", 0.5, R"({"Android":[{"IronSourceAppKey":")" + remoteKey + R"("}]})");
  adIdsLink = server.Url("/ad_ids.json");
  HeadlessRun run = PlayWithLog(
      "until trace sdk \"\\\"op\\\":\\\"init\\\",\\\"status\\\":\\\"ok\\\"\" 10\nwait-real 2\n"
      "quit\n");
  ASSERT_EQ(run.exitCode, 0) << run.errors;
  const nlohmann::json* start = Start(run);
  ASSERT_NE(start, nullptr);
  EXPECT_EQ((*start)["length"], remoteKey.size());
  const nlohmann::json* downloaded = nullptr;
  for (const auto& event : run.trace)
    if (event["kind"] == "http" && event["event"] == "done" && event["url"] == adIdsLink)
      downloaded = &event;
  ASSERT_NE(downloaded, nullptr);
  EXPECT_EQ((*downloaded)["result"], "success");
  EXPECT_GE((*start)["frame"].get<int>(), (*downloaded)["frame"].get<int>())
      << "the SDK waited for the file";
  EXPECT_GE((*start)["rt"].get<double>(), 0.45);
  std::string written = Written(run);
  EXPECT_EQ(written.find(remoteKey), std::string::npos);
  EXPECT_EQ(written.find(config::CurrentDeployment().ids.IronSourceAppKey), std::string::npos);
}

TEST_F(IronSourceRun, OnADeviceBelowTheMemoryRequirementTheSdkIsNeitherStartedNorAskedForAds) {
  // Free coins, a level and its Skip, and a pause: every ad moment of a short game.
  HeadlessRun run = Play(
      "until scene MainMenu 20\nclick MainMenu/FreeCoins\nwait-real 1\nclick MainMenu/Play\n"
      "until scene LevelSelection 20\nclick LevelSelection/List/Content/Level0\n"
      "until scene GamePlay 20\nwait-real 1\nclick Canvas/TopBar/Skip\nwait-real 2\npause\n"
      "resume\nwait-real 1\nquit\n",
      "--memory 1024");
  ASSERT_EQ(run.exitCode, 0) << run.errors;
  Strings calls;
  for (const auto& event : run.Where("sdk", "net", "ironsource"))
    // The facade still hides banners, and pauses are still passed on.
    if (event["dir"] == "call" && event["op"] != "banner-remove" && event["op"] != "app-pause")
      calls.push_back(event["op"].get<std::string>());
  EXPECT_TRUE(calls.empty()) << calls.front();
  Strings lines = run.Values("log", "text");
  EXPECT_NE(std::find(lines.begin(), lines.end(),
                      "IronSourceAdsManager: this device is below the memory requirement; the SDK "
                      "is not started"),
            lines.end());
}

}  // namespace
}  // namespace mt::testing
