// The AppLovin MAX sandbox's own surface: the SDK key stays out of the log and the trace, a
// start without one fails, loads wait for the start, a unit loads once at a time, listeners
// hear their format only until removed, and the revenue and reward it reports.
#include <gtest/gtest.h>

#include "platform/trace/trace.h"
#include "tests/platform/ads/ad_harness.h"

namespace mt {
namespace {

using test::SandboxEngine;
using Journal = std::vector<std::string>;

// Fixture around one engine and its MAX sandbox. `run` must stay above `sdk`, which refers into
// it, and the trace is registered by address, so TearDown has to take it out before it is
// destroyed.
class MaxTest : public ::testing::Test {
 protected:
  void SetUp() override { Trace::AddSink(&trace); }
  void TearDown() override { Trace::RemoveSink(&trace); }
  // One dumped event per line, so that a test can search all fields of all events at once.
  std::string WholeTrace() {
    std::string all;
    for (const auto& event : trace.events) all += event.dump() + "\n";
    return all;
  }
  // Takes 12 frames, which the frame numbers in later journals include.
  void Started() {
    sdk.SetKey("abc");
    sdk.Start();
    run.Frames(12);
    ASSERT_TRUE(sdk.started());
  }
  TraceMemory trace;
  SandboxEngine run;
  MaxSandbox& sdk = *run.ads.max;
};

TEST_F(MaxTest, TheKeyIsNeverWrittenOutAndAStartWithoutOneFails) {
  const std::string key = "Secret-SDK-Key-0123456789-abcdefghij";
  std::vector<bool> starts;
  // Hears both attempts: the start without a key reports false, the one after SetKey reports true.
  sdk.AddStartListener([&](const MaxStartInfo& info) { starts.push_back(info.started); });
  sdk.Start();  // no key yet
  run.Frames(12);
  sdk.SetKey(key);
  sdk.OpenDebugger();
  sdk.Start();
  run.Frames(12);
  EXPECT_EQ(starts, (std::vector<bool>{false, true}));
  std::string all = WholeTrace();
  EXPECT_EQ(all.find(key), std::string::npos);
  // A second search for the beginning of the key, which would also find one written out in part.
  EXPECT_EQ(all.find("Secret"), std::string::npos);
  EXPECT_NE(all.find("\"key\":\"set\""), std::string::npos);
  EXPECT_NE(all.find("\"length\":" + std::to_string(key.size())), std::string::npos);
  EXPECT_NE(all.find("without an SDK key"), std::string::npos) << "the failed start is logged";
}

TEST_F(MaxTest, ALoadBeforeTheStartFails) {
  test::MaxHarness game(*run.engine, sdk);
  game.Load(AdFormat::Interstitial);
  run.Frames(12);
  ASSERT_EQ(game.journal.size(), 1u);
  // rfind from position 0 tests for a prefix, which leaves the wording of the message open. The
  // error code is then checked in the trace.
  EXPECT_EQ(game.journal[0].rfind("12 load-failed interstitial ", 0), 0u) << game.journal[0];
  bool notStarted = false;
  for (const auto& event : trace.events)
    notStarted = notStarted || (event["kind"] == "sdk" && event["op"] == "load-failed" &&
                                event["code"] == kMaxNotStarted);
  EXPECT_TRUE(notStarted);
}

// Three loads give one journal line, at frame 24, because the second comes while the unit is
// loading and the third when it is loaded. Of the two shows, the first takes the ad and the second
// fails at frame 37.
TEST_F(MaxTest, AUnitLoadsOnceAtATimeAndShowsOnce) {
  Started();
  test::MaxHarness game(*run.engine, sdk);
  game.Load(AdFormat::Rewarded);
  game.Load(AdFormat::Rewarded);  // loading: ignored
  run.Frames(12);
  game.Load(AdFormat::Rewarded);  // loaded: ignored
  run.Frames(12);
  EXPECT_EQ(game.journal, Journal{"24 loaded rewarded"});
  game.Show(AdFormat::Rewarded);
  game.Show(AdFormat::Rewarded);  // a show while it is on screen: nothing left to show
  run.Frames(1);
  EXPECT_EQ(game.journal.back(), "37 show-failed rewarded No ad is loaded for this ad unit");
  EXPECT_FALSE(game.Ready(AdFormat::Rewarded));
}

TEST_F(MaxTest, ListenersHearTheirFormatUntilRemoved) {
  Started();
  Journal seen;
  // The returned number is what removes this listener later; the app open listener's is not
  // needed.
  int interstitial = sdk.AddListener(
      AdFormat::Interstitial,
      {.loaded = [&](const std::string& unit, const MaxAdInfo&) { seen.push_back("i " + unit); }});
  sdk.AddListener(AdFormat::AppOpen, {.loaded = [&](const std::string& unit, const MaxAdInfo&) {
                    seen.push_back("a " + unit);
                  }});
  sdk.Load(AdFormat::Interstitial, "one");
  sdk.Load(AdFormat::AppOpen, "two");
  run.Frames(12);
  sdk.RemoveListener(interstitial);
  // With its listener gone the load is heard by nobody, yet it still completes: the unit is ready,
  // unlike "four", which was not loaded.
  sdk.Load(AdFormat::Interstitial, "three");
  run.Frames(12);
  EXPECT_EQ(seen, (Journal{"i one", "a two"}));
  EXPECT_TRUE(sdk.IsReady(AdFormat::Interstitial, "three"));
  EXPECT_FALSE(sdk.IsReady(AdFormat::Interstitial, "four"));
}

TEST_F(MaxTest, RevenueIsThePaidValueAndARewardIsAWholeAmount) {
  Started();
  test::MaxHarness game(*run.engine, sdk);
  game.Load(AdFormat::Rewarded);
  run.Frames(12);
  // Planned before the show that uses it. The paid value is in millionths, so 25000 is reported as
  // 0.025, and the reward of 2.6 is rounded to 3.
  sdk.plans().PlanShow(AdFormat::Rewarded, {.reward = 2.6, .paid = AdPaid{"USD", 25000}});
  game.Show(AdFormat::Rewarded);
  // Runs to frame 114, well past the close at frame 85. The ad opened at 25, and its reward comes
  // one frame before it closes.
  run.Frames(90);
  EXPECT_EQ(game.extra, Journal{"25 paid rewarded 0.025"});
  EXPECT_EQ(game.journal, (Journal{"24 loaded rewarded", "25 opened rewarded",
                                   "84 reward rewarded 3", "85 closed rewarded"}));
}

}  // namespace
}  // namespace mt
