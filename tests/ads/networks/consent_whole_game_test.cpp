// Whole games, headless, for a player who refuses consent and one who gives it later: MAX and
// ironSource are told the answer before they start and again when it changes, a refused answer
// gets only non-personalised loads from them, and AdMob makes no request at all without consent.
#include <gtest/gtest.h>

#include <string>

#include "tests/app/headless_run.h"

namespace mt::testing {
namespace {

// Both mediated networks start (MAX with a key, after 3 s; ironSource 2 s in), AdMob gets a
// chance (the first ad request starts it behind consent), and free coins make a rewarded ad of
// MAX (ironSource never has one) whose close reloads MAX; ironSource keeps asking for its own.
constexpr const char* kStart = R"(consent can-request no
ad-fill ironsource rewarded no-fill always
until scene MainMenu 20
pref Show_Ads 1
pref Miss_Second_Ad 1
until trace sdk "\"net\":\"max\",\"op\":\"loaded\"" 20
)";
constexpr const char* kFreeCoins = R"(wait-real 0.5
click MainMenu/FreeCoins
until trace sdk "\"op\":\"reward\"" 10
wait-real 3
)";

class ConsentInAWholeGame : public HeadlessGame {
 protected:
  void SetUp() override {
    HeadlessGame::SetUp();
    environment += "MIROTALE_APPLOVIN_SDK_KEY='" + std::string(86, 'k') + "' ";
  }
  // The signals a network was told, in order: "has-consent false", "do-not-sell true"...
  static Strings Signals(const HeadlessRun& run, const std::string& net) {
    Strings told;
    for (const auto& event : run.Where("sdk", "net", net)) {
      std::string op = event.value("op", "");
      if (op == "has-consent" || op == "do-not-sell" || op == "age-restricted")
        told.push_back(op + " " + event["value"].dump());
    }
    return told;
  }
  // The network's load calls after its start, each "FORMAT personalised|not".
  static Strings LoadsAfterStart(const HeadlessRun& run, const std::string& net) {
    Strings loads;
    bool started = false;
    for (const auto& event : run.Where("sdk", "net", net)) {
      if (event.value("dir", "") == "event" && event.value("op", "") == "init") started = true;
      if (started && event.value("dir", "") == "call" && event.value("op", "") == "load")
        loads.push_back(event.value("format", "") + " " +
                        (event.value("personalised", false) ? "personalised" : "not"));
    }
    return loads;
  }
};

const Strings kRefused = {"has-consent false", "do-not-sell true", "age-restricted false"};
const Strings kGiven = {"has-consent true", "do-not-sell false", "age-restricted false"};

TEST_F(ConsentInAWholeGame, ARefusingPlayerGetsNoPersonalisedRequestFromAnyNetwork) {
  HeadlessRun run = Play(std::string(kStart) + kFreeCoins + "quit\n");
  ASSERT_EQ(run.exitCode, 0) << run.errors;
  for (const char* net : {"max", "ironsource"}) {
    SCOPED_TRACE(net);
    EXPECT_EQ(Signals(run, net), kRefused);
    Strings loads = LoadsAfterStart(run, net);
    ASSERT_FALSE(loads.empty());
    for (const std::string& load : loads) EXPECT_EQ(load.substr(load.find(' ') + 1), "not");
  }
  // Told before the start: the first signal comes before the network's init call.
  for (const char* net : {"max", "ironsource"}) {
    bool toldFirst = false;
    for (const auto& event : run.Where("sdk", "net", net)) {
      if (event.value("op", "") == "has-consent") toldFirst = true;
      if (event.value("op", "") == "init" && event.value("dir", "") == "call") {
        EXPECT_TRUE(toldFirst) << net << " started before it was told the answer";
        break;
      }
    }
  }
  size_t admobLoads = 0;
  for (const auto& event : run.Where("sdk", "net", "admob"))
    admobLoads += event.value("dir", "") == "call" && event.value("op", "") == "load";
  EXPECT_EQ(admobLoads, 0u) << "AdMob made a request without consent";
}

TEST_F(ConsentInAWholeGame, ConsentGivenLaterReachesTheNetworksBeforeTheirNextLoads) {
  HeadlessRun run = Play(std::string(kStart) + "consent can-request yes\nwait-real 0.5\n" +
                         kFreeCoins + "quit\n");
  ASSERT_EQ(run.exitCode, 0) << run.errors;
  Strings both = kRefused;
  both.insert(both.end(), kGiven.begin(), kGiven.end());
  for (const char* net : {"max", "ironsource"}) {
    SCOPED_TRACE(net);
    EXPECT_EQ(Signals(run, net), both);
    Strings loads = LoadsAfterStart(run, net);
    ASSERT_FALSE(loads.empty());
    EXPECT_EQ(loads.back().substr(loads.back().find(' ') + 1), "personalised")
        << "the loads after the answer changed ask for personalised ads";
  }
}

}  // namespace
}  // namespace mt::testing
