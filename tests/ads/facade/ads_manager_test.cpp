// The game-side ad calls: quiet without an ad kit, analytics through the first component,
// and the random draws.
#include <gtest/gtest.h>

#include "ads/facade/ads_manager.h"
#include "platform/engine/engine.h"
#include "platform/trace/trace.h"
#include "services/analytics/tw_analytics.h"

namespace mt {
namespace {

// The sink is registered by address, so TearDown takes it out again before the trace member is
// destroyed.
class GameSideCalls : public ::testing::Test {
 protected:
  Engine engine;
  TraceMemory trace;
  void SetUp() override { Trace::AddSink(&trace); }
  void TearDown() override { Trace::RemoveSink(&trace); }

  // An empty call matches all events of the kind; otherwise both fields must agree.
  int Count(const std::string& kind, const std::string& call = "") {
    int count = 0;
    for (const auto& event : trace.events)
      count += event["kind"] == kind && (call.empty() || event["call"] == call);
    return count;
  }
};

TEST_F(GameSideCalls, WithoutAFacadeRequestsReturnQuietlyAndNoRewardIsPaid) {
  bool rewarded = false;
  AdsManager::Interstitial_Ad();
  AdsManager::Rewarded_Ad([&] { rewarded = true; });
  AdsManager::Rate_Us();
  AdsManager::MoreGames();
  AdsManager::ShowNativeRating(false);
  EXPECT_FALSE(rewarded);
  EXPECT_EQ(Count("log"), 0);  // no log line for a missing ad kit
  ASSERT_EQ(Count("ad"), 5);
  // This runs over the whole trace, so an event of another kind without a false delivered field
  // would fail here too.
  for (const auto& event : trace.events) EXPECT_EQ(event["delivered"], false);
  EXPECT_EQ(Count("ad", "AddsCalling.ShowAds"), 1);
  EXPECT_EQ(Count("ad", "AddsCalling.ShowRewardedAds"), 1);
}

TEST_F(GameSideCalls, AnalyticsGoesToTheRegisteredComponentOrNowhere) {
  AdsManager::Analytics("Main_Menu");
  EXPECT_EQ(Count("screen"), 0);
  engine.CreateObject("Analytics").Add<TWAnalytics>();
  AdsManager::Analytics("Go Home");
  ASSERT_EQ(Count("screen"), 1);
  // The space arrives as an underscore. Reading the front event works because the earlier call,
  // made with no component, left nothing in the trace.
  EXPECT_EQ(trace.events.front()["name"], "Go_Home");
}

TEST_F(GameSideCalls, NativeRatingWithProbabilityReachesTheFacadeAboutHalfTheTime) {
  for (int i = 0; i < 1000; ++i) AdsManager::ShowNativeRating(true);
  int reached = Count("ad", "AddsCalling.ShowNativeRating");
  // A fair draw gives a mean of 500 in 1000 with a standard deviation near 16, so the limits lie
  // about five deviations away and chance failures are very rare.
  EXPECT_GT(reached, 420);
  EXPECT_LT(reached, 580);
}

TEST_F(GameSideCalls, ProbabilityCheckAtTheEdges) {
  struct Case {
    float val;
    int expectedTrue;  // out of 200 draws; -1: somewhere in between
  };
  // At 0.5 the mean is 100 with a deviation near 7, hence the wide limits of 60 and 140. 1.0001
  // sits just above one, so the result for exactly 1 is not pinned down.
  for (Case c : {Case{-1, 0}, Case{0, 0}, Case{0.5f, -1}, Case{1.0001f, 200}, Case{7, 200}}) {
    int trues = 0;
    for (int i = 0; i < 200; ++i) trues += AdsManager::ProbabilityCheck(c.val);
    if (c.expectedTrue >= 0)
      EXPECT_EQ(trues, c.expectedTrue) << c.val;
    else
      EXPECT_TRUE(trues > 60 && trues < 140) << trues;
  }
}

}  // namespace
}  // namespace mt
