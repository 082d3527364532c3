// The behaviour the three ad SDK sandboxes share, run over each network: the defaults without
// any plan, every planned outcome of initialisations, loads and shows, latency counted on the
// engine's clock, and delivery on the main thread in a later frame than the call.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "platform/trace/trace.h"
#include "tests/platform/ads/ad_harness.h"

namespace mt {
namespace {

using test::SandboxEngine;
using Journal = std::vector<std::string>;

// Runs scripts of starts, loads and shows through the harnesses and compares the journals, frame
// stamps included. At 60 frames a second the default latency of 0.2 s is 12 frames, so a start
// before the first frame answers at 12 and a load made then answers at 24. A show opens one frame
// after the call; an unheld ad closes after its seconds counted from the opening, and a reward is
// earned one second after the call. Plans are queued before the call they are meant for.
constexpr AdNetwork kNetworks[] = {AdNetwork::AdMob, AdNetwork::Max, AdNetwork::IronSource};

// Becomes part of the test's name, for which GoogleTest accepts letters, digits and underscores
// and needs a different value per parameter.
std::string NetworkCaseName(const ::testing::TestParamInfo<AdNetwork>& info) {
  return NetworkName(info.param);
}

class EachNetwork : public ::testing::TestWithParam<AdNetwork> {
 protected:
  // `game` and `plans` are initialised from `run`, so it has to be declared first.
  SandboxEngine run;
  std::unique_ptr<test::AdHarness> game = run.Harness(GetParam());
  AdNetworkSandbox& plans = run.Plans(GetParam());

  // Starts the SDK before the first frame; it has started at frame 12 (0.2 s at 1/60 s).
  void Started() {
    game->Start();
    run.UntilFrame(12);
    ASSERT_EQ(game->journal, Journal{"12 init ok"});
    // Cleared so that the expected journals start with the test's own loads and shows.
    game->journal.clear();
  }
  // Loads the format and lets the load complete (latency 0.2 s: 12 frames).
  void Loaded(AdFormat format) {
    game->Load(format);
    run.Frames(12);
  }
};

TEST_P(EachNetwork, WithoutAPlanStartsLoadsShowsAndRewardsOnTheEngineClock) {
  game->Start();
  // Frame 11 is at about 0.183 s, one frame short of the latency.
  run.UntilFrame(11);
  EXPECT_TRUE(game->journal.empty()) << "the start came before its 0.2 s";
  run.UntilFrame(12);
  game->Load(AdFormat::Interstitial);  // after frame 12, at 0.2 s: done at 0.4 s
  game->Load(AdFormat::Rewarded);
  run.UntilFrame(24);
  EXPECT_TRUE(game->Ready(AdFormat::Rewarded));
  game->Show(AdFormat::Rewarded);  // opens in the next frame, earns at 1 s, closes then
  // Shown after frame 24, the ad earns at 24 + 60 = 84 and, opened at 25, closes at 25 + 60 = 85.
  // The frames up to 90 leave room for a stray second event to be noticed.
  run.UntilFrame(90);
  EXPECT_FALSE(game->Ready(AdFormat::Rewarded)) << "a shown ad is used up";
  EXPECT_EQ(game->journal,
            (Journal{"12 init ok", "24 loaded interstitial", "24 loaded rewarded",
                     "25 opened rewarded", "84 reward rewarded 1", "85 closed rewarded"}));
  EXPECT_EQ(run.screen().shown(), nullptr);
}

// A sandbox that posts its answers from a thread of its own reaches the game only through the
// engine's main-thread queue: every event on the main thread, in the same frames as without the
// thread.
TEST_P(EachNetwork, AnswersPostedFromItsOwnThreadReachTheGameOnTheMainThreadInTheSameFrames) {
  // A second engine beside the fixture's, differing in the answer thread alone; both go through
  // the same script.
  SandboxEngine threaded({.answerThread = true});
  auto threadedGame = threaded.Harness(GetParam());
  std::thread::id poster = threaded.Plans(GetParam()).answerThreadId();
  EXPECT_NE(poster, std::thread::id());
  EXPECT_NE(poster, std::this_thread::get_id());
  for (auto* each : {&run, &threaded}) {
    auto& player = each == &run ? game : threadedGame;
    player->Start();
    each->UntilFrame(12);
    player->Load(AdFormat::Rewarded);
    each->UntilFrame(24);
    player->Show(AdFormat::Rewarded);
    each->UntilFrame(90);
  }
  EXPECT_EQ(threadedGame->journal, game->journal);
  // Start, load, opening, reward and close. The count keeps two empty journals from passing as
  // equal.
  EXPECT_EQ(threadedGame->journal.size(), 5u);
  EXPECT_EQ(threadedGame->threads, std::set<std::thread::id>{std::this_thread::get_id()});
}

TEST_P(EachNetwork, AShownInterstitialWaitsForTheCloseAndAHeldOneForThePlayer) {
  Started();
  Loaded(AdFormat::Interstitial);
  plans.PlanShow(AdFormat::Interstitial, {.closeHold = true});
  game->Show(AdFormat::Interstitial);
  // Ten seconds, far beyond the one second after which an unheld ad closes. From frame 24 this
  // leads to frame 624, so the player's close is heard at 625.
  run.Frames(600);
  ASSERT_NE(run.screen().shown(), nullptr);
  EXPECT_EQ(run.screen().shown()->network, GetParam());
  EXPECT_TRUE(run.screen().CloseByPlayer());
  run.Frames(1);
  EXPECT_EQ(game->journal, (Journal{"24 loaded interstitial", "25 opened interstitial",
                                    "625 closed interstitial"}));
  EXPECT_FALSE(run.screen().CloseByPlayer()) << "nothing is left to close";
}

// One row is a queue of plans and the results expected from successive loads.
struct FillCase {
  const char* name;
  std::vector<FillPlan> plans;
  Journal outcomes;  // of loads one after another, each once the one before is over
};

// Where the list runs past the plans, the last "loaded" shows the default returning. In
// TimesInOrder the first plan serves two loads, the second serves the third load, and the fourth
// has no plan left. A plan marked always is not used up and lasts until another is queued.
const FillCase kFillCases[] = {
    {"Fill", {{.outcome = FillOutcome::Fill}}, {"loaded", "loaded"}},
    {"NoFillOnce", {{.outcome = FillOutcome::NoFill}}, {"no-fill", "loaded"}},
    {"ErrorWithItsMessage",
     {{.outcome = FillOutcome::Error, .message = "Network timeout"}},
     {"load-failed Network timeout", "loaded"}},
    {"TimesInOrder",
     {{.outcome = FillOutcome::NoFill, .times = 2},
      {.outcome = FillOutcome::Error, .message = "Bad unit"}},
     {"no-fill", "no-fill", "load-failed Bad unit", "loaded"}},
    {"Always",
     {{.outcome = FillOutcome::NoFill, .always = true}},
     {"no-fill", "no-fill", "no-fill", "no-fill"}},
    {"APlanAfterAlwaysReplacesIt",
     {{.outcome = FillOutcome::NoFill, .always = true}, {.outcome = FillOutcome::Fill}},
     {"loaded", "loaded"}},
};

class Fills : public ::testing::TestWithParam<std::tuple<AdNetwork, FillCase>> {};

TEST_P(Fills, EachLoadGetsThePlannedOutcomeInOrder) {
  auto [network, fill] = GetParam();
  SandboxEngine run;
  auto game = run.Harness(network);
  game->Start();
  run.Frames(12);
  for (const FillPlan& plan : fill.plans) run.Plans(network).PlanFill(AdFormat::Interstitial, plan);
  Journal seen;
  for (size_t i = 0; i < fill.outcomes.size(); ++i) {
    game->journal.clear();
    game->Load(AdFormat::Interstitial);
    run.Frames(12);
    ASSERT_EQ(game->journal.size(), 1u) << "load " << i;
    // Leaves the outcome without frame and format, as the frame differs from load to load: "24
    // no-fill interstitial" becomes "no-fill", and "24 load-failed interstitial Bad unit" becomes
    // "load-failed Bad unit".
    std::string entry = game->journal[0].substr(game->journal[0].find(' ') + 1);
    entry.erase(entry.find(" interstitial"), std::string(" interstitial").size());
    seen.push_back(entry);
    if (game->Ready(AdFormat::Interstitial)) {  // shown and closed, so that the next load counts
      // With zero seconds the ad opens and closes within the two frames run below, so the screen
      // is free again before the next load.
      run.Plans(network).PlanShow(AdFormat::Interstitial, {.closeSeconds = 0});
      game->Show(AdFormat::Interstitial);
      run.Frames(2);
      ASSERT_FALSE(run.screen().shown());
    }
  }
  EXPECT_EQ(seen, fill.outcomes);
}

INSTANTIATE_TEST_SUITE_P(Plans, Fills,
                         ::testing::Combine(::testing::ValuesIn(kNetworks),
                                            ::testing::ValuesIn(kFillCases)),
                         [](const auto& test) {
                           // Joins the network's name and the row's name, which keeps the
                           // combinations distinct.
                           return std::string(NetworkName(std::get<0>(test.param))) + "_" +
                                  std::get<1>(test.param).name;
                         });

// One row is a plan for a single show and the journal it must produce, the same for the three
// networks.
struct ShowCase {
  const char* name;
  AdFormat format;
  ShowPlan plan;
  Journal journal;         // after the load at frame 24, the show after frame 24
  int playerClosesAt = 0;  // the frame after which the player closes it; 0: never
};

const ShowCase kShowCases[] = {
    {"Fails",
     AdFormat::Interstitial,
     {.fails = true, .message = "Ad expired"},
     {"25 show-failed interstitial Ad expired"}},
    {"Click",
     AdFormat::Interstitial,
     {.click = true},
     {"25 opened interstitial", "25 click interstitial", "85 closed interstitial"}},
    {"CloseSecondsOnAnInterstitial",
     AdFormat::Interstitial,
     {.closeSeconds = 2.5},
     {"25 opened interstitial", "175 closed interstitial"}},
    {"RewardAmount",
     AdFormat::Rewarded,
     {.reward = 5},
     {"25 opened rewarded", "84 reward rewarded 5", "85 closed rewarded"}},
    {"ClosedBeforeItsRewardEarnsNothing",
     AdFormat::Rewarded,
     {.closeSeconds = 0.5},
     {"25 opened rewarded", "55 closed rewarded"}},
    {"AHeldRewardedEarnsAtItsCountdownAndClosesWhenThePlayerCloses",
     AdFormat::Rewarded,
     {.closeHold = true},
     {"25 opened rewarded", "84 reward rewarded 1", "301 closed rewarded"},
     300},
    {"ThePlayerClosingBeforeTheCountdownForfeitsTheReward",
     AdFormat::Rewarded,
     {.closeHold = true},
     {"25 opened rewarded", "55 closed rewarded"},
     54},
    // The reward after the close, as the networks allow: late by the planned seconds, or in
    // the close's own frame; a close before the countdown still earns nothing.
    {"RewardAfterTheCloseComesLate",
     AdFormat::Rewarded,
     {.rewardAfterClose = 0.5},
     {"25 opened rewarded", "85 closed rewarded", "114 reward rewarded 1"}},
    {"RewardAfterTheCloseInTheClosesFrame",
     AdFormat::Rewarded,
     {.rewardAfterClose = 0},
     {"25 opened rewarded", "85 closed rewarded", "85 reward rewarded 1"}},
    {"AHeldRewardedClosedByThePlayerRewardsAfterTheClose",
     AdFormat::Rewarded,
     {.closeHold = true, .rewardAfterClose = 1},
     {"25 opened rewarded", "301 closed rewarded", "360 reward rewarded 1"},
     300},
    {"ClosedBeforeTheCountdownEarnsNothingAfterTheCloseEither",
     AdFormat::Rewarded,
     {.closeHold = true, .rewardAfterClose = 0.2},
     {"25 opened rewarded", "55 closed rewarded"},
     54},
};

class Shows : public ::testing::TestWithParam<std::tuple<AdNetwork, ShowCase>> {};

TEST_P(Shows, EachShowFollowsItsPlan) {
  auto [network, show] = GetParam();
  SandboxEngine run;
  auto game = run.Harness(network);
  game->Start();
  run.Frames(12);
  game->Load(show.format);
  run.Frames(12);
  game->journal.clear();
  // Planned after the load has finished: the plan is taken up by the show, not by the load.
  run.Plans(network).PlanShow(show.format, show.plan);
  game->Show(show.format);
  if (show.playerClosesAt) {
    run.UntilFrame(show.playerClosesAt);
    EXPECT_TRUE(run.screen().CloseByPlayer());
  }
  // Well past the latest event in the table, at frame 301, so an extra event would be caught.
  run.UntilFrame(400);
  EXPECT_EQ(game->journal, show.journal);
  EXPECT_EQ(run.screen().shown(), nullptr);
  EXPECT_FALSE(game->Ready(show.format)) << "a shown ad, or one that failed to show, is used up";
}

INSTANTIATE_TEST_SUITE_P(Plans, Shows,
                         ::testing::Combine(::testing::ValuesIn(kNetworks),
                                            ::testing::ValuesIn(kShowCases)),
                         [](const auto& test) {
                           return std::string(NetworkName(std::get<0>(test.param))) + "_" +
                                  std::get<1>(test.param).name;
                         });

// A loaded ad expires on the engine's clock: it still reads ready, its show fails and uses it
// up, and only a new load brings one back. Without a setting an ad lasts an hour (AdMob's
// app-open ad four hours).
TEST_P(EachNetwork, ALoadedAdExpiresAndItsShowFailsUntilANewLoad) {
  EXPECT_EQ(plans.expiry(AdFormat::Interstitial), 3600);
  EXPECT_EQ(plans.expiry(AdFormat::AppOpen), GetParam() == AdNetwork::AdMob ? 4 * 3600 : 3600);
  plans.SetExpiry(AdFormat::Interstitial, 2);
  Started();
  Loaded(AdFormat::Interstitial);  // at frame 24
  run.UntilFrame(24 + 119);
  game->Show(AdFormat::Interstitial);  // a frame short of its two seconds: it shows
  run.Frames(61);
  run.UntilFrame(24 + 240);
  game->Load(AdFormat::Interstitial);  // loaded at frame 276
  run.UntilFrame(276 + 121);
  ASSERT_TRUE(game->Ready(AdFormat::Interstitial)) << "an expired ad still reads ready";
  game->Show(AdFormat::Interstitial);
  run.Frames(2);
  EXPECT_FALSE(game->Ready(AdFormat::Interstitial)) << "the failed show used it up";
  game->Load(AdFormat::Interstitial);
  run.Frames(12);
  game->Show(AdFormat::Interstitial);
  run.Frames(2);
  EXPECT_EQ(game->journal,
            (Journal{"24 loaded interstitial", "144 opened interstitial", "204 closed interstitial",
                     "276 loaded interstitial", "398 show-failed interstitial The ad has expired.",
                     "411 loaded interstitial", "412 opened interstitial"}));
}

// The first start fails at frame 12. The second, made after frame 20, stays silent through frame
// 620 and does not block the third, which succeeds 12 frames later at 632.
TEST_P(EachNetwork, InitialisationsFollowTheirPlansInOrder) {
  plans.PlanInit(InitOutcome::Fail);
  plans.PlanInit(InitOutcome::Hold);
  game->Start();
  run.Frames(20);
  game->Start();  // held: never completes
  run.Frames(600);
  game->Start();  // no plan left: succeeds
  run.Frames(12);
  EXPECT_EQ(game->journal, (Journal{"12 init fail", "632 init ok"}));
}

TEST_P(EachNetwork, AShowWhileAnyFullScreenAdIsUpFails) {
  Started();
  // An ad of another network is on screen, held open.
  AdNetwork other = GetParam() == AdNetwork::AdMob ? AdNetwork::Max : AdNetwork::AdMob;
  auto otherGame = run.Harness(other);
  otherGame->Start();
  run.Frames(12);
  otherGame->Load(AdFormat::Interstitial);
  // Both loads were made after frame 24 on the same engine, so these 12 frames complete both at
  // 36. The other ad opens at 37, and the refused show is reported at 38.
  Loaded(AdFormat::Interstitial);
  run.Plans(other).PlanShow(AdFormat::Interstitial, {.closeHold = true});
  otherGame->Show(AdFormat::Interstitial);
  run.Frames(1);
  game->Show(AdFormat::Interstitial);
  run.Frames(1);
  ASSERT_EQ(game->journal.size(), 2u);
  EXPECT_EQ(game->journal[1], "38 show-failed interstitial " + std::string(kAnotherAdShown));
  // The refused show must leave the first ad on the screen.
  ASSERT_NE(run.screen().shown(), nullptr);
  EXPECT_EQ(run.screen().shown()->network, other);
}

TEST_P(EachNetwork, LatencyIsCountedInRealSecondsOfTheEnginesClock) {
  Started();
  plans.SetLatency(1.5);
  run.engine->SetTimeScale(0.0001);  // game time nearly stops; real time does not
  game->Load(AdFormat::Interstitial);
  // The load is made after frame 12 and 1.5 s is 90 frames, so it is due at 102; 89 frames stop
  // one short. Counted in game time, almost nothing would have passed.
  run.Frames(89);
  EXPECT_TRUE(game->journal.empty());
  run.Frames(1);
  EXPECT_EQ(game->journal, Journal{"102 loaded interstitial"});
}

TEST_P(EachNetwork, AFixedStepOfATenthCountsTheSameSeconds) {
  // Uses an engine of its own, because the fixture's runs at 1/60 s. With a tenth of a second per
  // frame, a latency counted in a fixed number of frames would miss the expected stamps.
  SandboxEngine coarse({}, 0.1);
  auto slow = coarse.Harness(GetParam());
  slow->Start();  // 0.2 s: frame 2
  coarse.Frames(2);
  coarse.Plans(GetParam()).SetLatency(0.5);
  slow->Load(AdFormat::Interstitial);  // at 0.2 s: done at 0.7 s, frame 7
  coarse.Frames(10);
  EXPECT_EQ(slow->journal, (Journal{"2 init ok", "7 loaded interstitial"}));
}

TEST_P(EachNetwork, NothingComesInsideTheCallEvenWithoutLatency) {
  Started();
  plans.SetLatency(0);
  game->Load(AdFormat::Interstitial);
  EXPECT_TRUE(game->journal.empty());
  run.Frames(1);
  // Zero latency still means the frame after the call: loaded after frame 12, heard at 13.
  EXPECT_EQ(game->journal, Journal{"13 loaded interstitial"});
}

// A listener that loads again at every failure, with no latency, gets one failure a frame: the
// frame always ends.
TEST(AdSandbox, AReloadAtEveryFailureWaitsForTheNextFrame) {
  SandboxEngine run;
  AdMobBackend& sdk = *run.engine->backends().Get<AdMobBackend>();
  run.Plans(AdNetwork::AdMob).SetLatency(0);
  run.Plans(AdNetwork::AdMob)
      .PlanFill(AdFormat::Interstitial, {.outcome = FillOutcome::NoFill, .always = true});
  int failures = 0;
  // A std::function held by reference lets the callback start the next load through the same
  // variable, which therefore has to live as long as frames are run.
  std::function<void()> load = [&] {
    sdk.LoadFullScreen(AdFormat::Interstitial, "unit", [&](const AdMobLoadResult&) {
      ++failures;
      load();
    });
  };
  load();
  run.Frames(10);
  EXPECT_EQ(failures, 10);
}

// The same script of calls gives the same trace, stamps included.
TEST(AdSandbox, ARunIsExactlyRepeatable) {
  // Builds the trace, engine and harnesses afresh, so nothing carries over from one run to the
  // next.
  auto play = [] {
    TraceMemory trace;
    Trace::AddSink(&trace);
    {
      // The inner block destroys the engine while the sink is still attached, so whatever is
      // traced during its shutdown is part of the comparison too.
      SandboxEngine run;
      // 0.35 s is 21 frames, which fits into the 30 frames run after the loads.
      run.Plans(AdNetwork::Max).SetLatency(0.35);
      run.Plans(AdNetwork::Max).PlanShow(AdFormat::Rewarded, {.click = true, .reward = 3});
      std::vector<std::unique_ptr<test::AdHarness>> games;
      for (AdNetwork network : kNetworks) games.push_back(run.Harness(network));
      for (auto& game : games) game->Start();
      run.Frames(30);
      for (auto& game : games) game->Load(AdFormat::Rewarded);
      run.Frames(30);
      // Index 1 is Max in kNetworks, the network whose show was planned above.
      games[1]->Show(AdFormat::Rewarded);
      run.Frames(120);
    }
    Trace::RemoveSink(&trace);
    std::vector<std::string> lines;
    for (const auto& event : trace.events) lines.push_back(event.dump());
    return lines;
  };
  std::vector<std::string> first = play();
  // Requires more than 20 SDK events, so that two nearly empty traces cannot pass as a repeatable
  // run.
  EXPECT_GT(std::count_if(first.begin(), first.end(),
                          [](const std::string& line) {
                            return line.find("\"kind\":\"sdk\"") != std::string::npos;
                          }),
            20);
  EXPECT_EQ(play(), first);
}

// Runs the EachNetwork tests once per entry of kNetworks; a network added to that array is covered
// by them without further change.
INSTANTIATE_TEST_SUITE_P(Sandboxes, EachNetwork, ::testing::ValuesIn(kNetworks), NetworkCaseName);

}  // namespace
}  // namespace mt
