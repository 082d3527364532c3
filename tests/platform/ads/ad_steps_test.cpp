// The script steps of the ad SDK sandboxes: each well-formed line becomes its plan, each
// malformed one an error that names what is wrong, and running the plans shapes what the
// sandboxes do.
#include <gtest/gtest.h>

#include "platform/ads/ad_steps.h"
#include "platform/script/core_steps.h"
#include "platform/script/script_runner.h"
#include "tests/platform/ads/ad_harness.h"

namespace mt {
namespace {

using Words = std::vector<std::string>;
using Kind = AdSandboxStep::Kind;

// Unwraps the parser's variant for the tests that expect a good line. A parse error is recorded as
// a non-fatal failure with its text, and a default step comes back, so the caller's checks go on
// instead of std::get throwing.
AdSandboxStep Parsed(const Words& words) {
  auto parsed = ParseAdSandboxStep(words);
  if (auto* error = std::get_if<std::string>(&parsed)) {
    ADD_FAILURE() << *error;
    return {};
  }
  return std::get<AdSandboxStep>(parsed);
}

TEST(AdSteps, InitAndLatency) {
  AdSandboxStep init = Parsed({"sdk-init", "ironsource", "hold"});
  EXPECT_EQ(init.kind, Kind::Init);
  EXPECT_EQ(init.network, AdNetwork::IronSource);
  EXPECT_EQ(init.init, InitOutcome::Hold);
  EXPECT_EQ(Parsed({"sdk-init", "max", "fail"}).init, InitOutcome::Fail);
  AdSandboxStep latency = Parsed({"ad-latency", "admob", "2.5"});
  EXPECT_EQ(latency.kind, Kind::Latency);
  EXPECT_DOUBLE_EQ(latency.seconds, 2.5);
  EXPECT_EQ(Parsed({"ad-close"}).kind, Kind::Close);
}

// The words arrive already split, so a message with a space, such as "Bad unit", is one element
// here. A plan counts once unless `times N` or `always` follows, which the last check pins with
// times 1.
TEST(AdSteps, Fills) {
  AdSandboxStep error =
      Parsed({"ad-fill", "max", "interstitial", "error", "Bad unit", "times", "3"});
  EXPECT_EQ(error.kind, Kind::Fill);
  EXPECT_EQ(error.network, AdNetwork::Max);
  EXPECT_EQ(error.format, AdFormat::Interstitial);
  EXPECT_EQ(error.fill.outcome, FillOutcome::Error);
  EXPECT_EQ(error.fill.message, "Bad unit");
  EXPECT_EQ(error.fill.times, 3);
  AdSandboxStep always = Parsed({"ad-fill", "admob", "native", "no-fill", "always"});
  EXPECT_EQ(always.format, AdFormat::Native);
  EXPECT_EQ(always.fill.outcome, FillOutcome::NoFill);
  EXPECT_TRUE(always.fill.always);
  EXPECT_EQ(Parsed({"ad-fill", "ironsource", "banner", "fill"}).fill.times, 1);
}

TEST(AdSteps, Shows) {
  // The options after `ok` are keywords, some with values of their own: `close hold`, `reward
  // 2.5`, a bare `click`, and `paid` with an amount and a currency. 5000000000123 does not fit in
  // 32 bits, so a narrower amount would fail here.
  AdSandboxStep show = Parsed({"ad-show", "admob", "rewarded-interstitial", "ok", "close", "hold",
                               "reward", "2.5", "click", "paid", "5000000000123", "EUR"});
  EXPECT_EQ(show.kind, Kind::Show);
  EXPECT_EQ(show.format, AdFormat::RewardedInterstitial);
  EXPECT_FALSE(show.show.fails);
  EXPECT_TRUE(show.show.click);
  EXPECT_TRUE(show.show.closeHold);
  EXPECT_EQ(show.show.reward, 2.5);
  ASSERT_TRUE(show.show.paid);
  EXPECT_EQ(show.show.paid->micros, 5'000'000'000'123);
  EXPECT_EQ(show.show.paid->currency, "EUR");
  AdSandboxStep fail = Parsed({"ad-show", "ironsource", "interstitial", "fail", "Expired"});
  EXPECT_TRUE(fail.show.fails);
  EXPECT_EQ(fail.show.message, "Expired");
  EXPECT_EQ(Parsed({"ad-show", "max", "app-open", "ok", "close", "0.5"}).show.closeSeconds, 0.5);
  EXPECT_EQ(Parsed({"ad-show", "max", "rewarded", "ok", "reward-after-close", "1.5", "click"})
                .show.rewardAfterClose,
            1.5);
  // The delay after `reward-after-close` may be left out. The next word here is `reward`, which is
  // not a number, so it has to be read as the next option and the delay becomes 0.
  AdSandboxStep inTheClosesFrame =
      Parsed({"ad-show", "admob", "rewarded", "ok", "reward-after-close", "reward", "3"});
  EXPECT_EQ(inTheClosesFrame.show.rewardAfterClose, 0.0);
  EXPECT_EQ(inTheClosesFrame.show.reward, 3);
  // No delay at all differs from a delay of 0: the field is empty when the option was not given,
  // and holds 0.0 when it was given without seconds.
  EXPECT_FALSE(Parsed({"ad-show", "admob", "rewarded", "ok"}).show.rewardAfterClose);
}

TEST(AdSteps, ExpiriesAndBannerRefresh) {
  AdSandboxStep expire = Parsed({"ad-expire", "ironsource", "rewarded", "90"});
  EXPECT_EQ(expire.kind, Kind::Expire);
  EXPECT_EQ(expire.network, AdNetwork::IronSource);
  EXPECT_EQ(expire.format, AdFormat::Rewarded);
  EXPECT_EQ(expire.seconds, 90);
  AdSandboxStep refresh = Parsed({"banner-refresh", "admob", "30"});
  EXPECT_EQ(refresh.kind, Kind::Refresh);
  EXPECT_EQ(refresh.seconds, 30);
  // The two parsed steps are now run against a real engine. A nullopt result means the step was
  // carried out; a string would be the reason it was not.
  test::SandboxEngine run;
  EXPECT_EQ(RunAdSandboxStep(expire, *run.engine), std::nullopt);
  EXPECT_EQ(RunAdSandboxStep(refresh, *run.engine), std::nullopt);
  EXPECT_EQ(run.Plans(AdNetwork::IronSource).expiry(AdFormat::Rewarded), 90);
  // The expiry is kept per format: setting 90 seconds for rewarded ads leaves the interstitial at
  // its default of 3600.
  EXPECT_EQ(run.Plans(AdNetwork::IronSource).expiry(AdFormat::Interstitial), 3600);
  EXPECT_EQ(run.Plans(AdNetwork::AdMob).bannerRefresh(), 30);
}

// One bad line, split into words, with the text its error has to contain. Only a part is compared,
// so the rest of the message can be reworded without touching the table.
struct Malformed {
  Words words;
  const char* says;  // a part of the error
};

class AdStepErrors : public ::testing::TestWithParam<Malformed> {};

// The first check is an ASSERT because the next one takes the string out of the variant, which
// would throw if the line had parsed after all.
TEST_P(AdStepErrors, AMalformedLineSaysWhatIsWrong) {
  auto parsed = ParseAdSandboxStep(GetParam().words);
  ASSERT_TRUE(std::holds_alternative<std::string>(parsed));
  EXPECT_NE(std::get<std::string>(parsed).find(GetParam().says), std::string::npos)
      << std::get<std::string>(parsed);
}

// The cases cover missing words, unknown words, values out of range and options that do not suit
// the format or network. Some differ by little: `times 0` is a bad count and asks for 1 or more,
// while `times` with nothing after it is a bad ending and gets the "only 'times N'" text.
INSTANTIATE_TEST_SUITE_P(
    Lines, AdStepErrors,
    ::testing::Values(
        Malformed{{"sdk-init"}, "needs a network"},
        Malformed{{"sdk-init", "nowhere", "ok"}, "not 'nowhere'"},
        Malformed{{"sdk-init", "admob", "maybe"}, "ok, fail or hold"},
        Malformed{{"sdk-init", "admob", "ok", "now"}, "ok, fail or hold"},
        Malformed{{"ad-latency", "max", "-1"}, "seconds of 0 or more"},
        Malformed{{"ad-latency", "max"}, "seconds of 0 or more"},
        Malformed{{"ad-fill", "admob", "video", "fill"}, "not 'video'"},
        Malformed{{"ad-fill", "max", "banner", "fill"}, "max has no banner format"},
        Malformed{{"ad-fill", "ironsource", "app-open", "fill"}, "no app-open format"},
        Malformed{{"ad-fill", "admob", "interstitial"}, "needs an outcome"},
        Malformed{{"ad-fill", "admob", "interstitial", "error"}, "needs its message"},
        Malformed{{"ad-fill", "admob", "interstitial", "filled"}, "not an outcome"},
        Malformed{{"ad-fill", "admob", "interstitial", "fill", "times", "0"}, "1 or more"},
        Malformed{{"ad-fill", "admob", "interstitial", "fill", "times"}, "only 'times N'"},
        Malformed{{"ad-fill", "admob", "interstitial", "fill", "always", "x"}, "only 'times N'"},
        Malformed{{"ad-show", "admob", "banner", "ok"}, "full-screen format"},
        Malformed{{"ad-show", "admob", "interstitial"}, "needs an outcome"},
        Malformed{{"ad-show", "admob", "interstitial", "fail"}, "needs its message"},
        Malformed{{"ad-show", "admob", "interstitial", "ok", "reward", "5"}, "rewarded format"},
        Malformed{{"ad-show", "admob", "rewarded", "ok", "reward"}, "an amount"},
        Malformed{{"ad-show", "admob", "rewarded", "ok", "close", "soon"}, "or 'hold'"},
        Malformed{{"ad-show", "admob", "rewarded", "ok", "click", "click"}, "twice"},
        Malformed{{"ad-show", "admob", "rewarded", "ok", "paid", "1.5"}, "whole number"},
        Malformed{{"ad-show", "admob", "rewarded", "ok", "skip"}, "not an option"},
        Malformed{{"ad-show", "admob", "rewarded", "fail", "x", "click"}, "takes no options"},
        Malformed{{"ad-show", "admob", "interstitial", "ok", "reward-after-close"},
                  "rewarded format"},
        Malformed{{"ad-show", "admob", "rewarded", "fail", "x", "reward-after-close"},
                  "takes no options"},
        Malformed{{"ad-expire", "admob", "banner", "10"}, "full-screen format"},
        Malformed{{"ad-expire", "max", "rewarded"}, "seconds of 0 or more"},
        Malformed{{"ad-expire", "max", "rewarded", "-5"}, "seconds of 0 or more"},
        Malformed{{"banner-refresh", "max", "30"}, "no banners"},
        Malformed{{"banner-refresh", "admob", "soon"}, "seconds of 0 or more"},
        Malformed{{"ad-close", "now"}, "no arguments"}));

TEST(AdSteps, RunningThePlansShapesWhatTheSandboxesDo) {
  test::SandboxEngine run;
  auto game = run.Harness(AdNetwork::Max);
  // Everything is planned before the game makes its first call. The failing init and the failing
  // fill are each used up by one call, so the second Start and the second Load below succeed.
  for (const Words& line : {Words{"sdk-init", "max", "fail"}, Words{"ad-latency", "max", "0.5"},
                            Words{"ad-fill", "max", "rewarded", "error", "Bad unit"},
                            Words{"ad-show", "max", "rewarded", "ok", "close", "hold"}})
    EXPECT_EQ(RunAdSandboxStep(Parsed(line), *run.engine), std::nullopt);
  // At 60 frames a second the 0.5 s latency is 30 frames. The starts are answered at frames 30 and
  // 60, the loads at 90 and 120, each call being made only after the one before it has been
  // answered.
  game->Start();
  run.Frames(30);
  game->Start();
  run.Frames(30);
  game->Load(AdFormat::Rewarded);
  run.Frames(30);
  game->Load(AdFormat::Rewarded);
  run.Frames(30);
  // Shown after frame 120, the ad opens in 121 and pays its reward at 180, one second after the
  // show. `close hold` then keeps it open through frame 420, far longer than it needs for the
  // reward.
  game->Show(AdFormat::Rewarded);
  run.Frames(300);
  // The step asks for the close and the next frame carries it out, which is why the journal has
  // the close at 421.
  EXPECT_EQ(RunAdSandboxStep(Parsed({"ad-close"}), *run.engine), std::nullopt);
  run.Frames(1);
  EXPECT_EQ(game->journal, (std::vector<std::string>{
                               "30 init fail", "60 init ok", "90 load-failed rewarded Bad unit",
                               "120 loaded rewarded", "121 opened rewarded",
                               "180 reward rewarded 1", "421 closed rewarded"}));
  // The ad is gone by now, so the same step returns an error text instead of nullopt.
  EXPECT_EQ(RunAdSandboxStep(Parsed({"ad-close"}), *run.engine), "no full-screen ad is shown");
}

// The core steps are added as well because one script below uses `wait`, which is not an ad step.
ScriptLanguage AdLanguage() {
  ScriptLanguage language;
  AddCoreScriptSteps(language);
  AddAdSandboxSteps(language);
  return language;
}

// The first script has a comma inside a quoted message and a comment at the end of a line, and
// still gives four steps for its four lines. In the second the bad line comes after a good one, so
// the error must carry the real line number and not just the first.
TEST(AdSteps, TheLanguageTakesThemWithQuotedMessagesAndNamesAMalformedLine) {
  ScriptLanguage language = AdLanguage();
  ParsedScript good = language.Parse(
      "sdk-init admob hold\n"
      "ad-fill admob interstitial error \"No fill, try later\" times 2  # two failures\n"
      "ad-show max rewarded ok reward 5 close hold\n"
      "ad-close\n");
  ASSERT_FALSE(good.error) << *good.error;
  EXPECT_EQ(good.steps.size(), 4u);
  ParsedScript bad = language.Parse("wait 1\nad-fill max banner fill\n");
  ASSERT_TRUE(bad.error);
  EXPECT_NE(bad.error->find("line 2"), std::string::npos) << *bad.error;
  EXPECT_NE(bad.error->find("max has no banner format"), std::string::npos) << *bad.error;
}

TEST(AdSteps, AScriptPlansTheRunsSandboxesAndFailsWhereThereAreNone) {
  ScriptLanguage language = AdLanguage();
  {
    test::SandboxEngine run;
    auto game = run.Harness(AdNetwork::AdMob);
    // One BeforeFrame is enough to run the only step and finish the script. No frame of the engine
    // has passed yet, so the plan is in place before the load, whose failure then arrives at frame
    // 12.
    ScriptRunner runner(*run.engine,
                        language.Parse("ad-fill admob interstitial error \"Bad unit\"\n").steps);
    runner.BeforeFrame();
    EXPECT_EQ(runner.state(), ScriptRunner::State::Finished);
    game->Load(AdFormat::Interstitial);
    run.Frames(12);
    EXPECT_EQ(game->journal, std::vector<std::string>{"12 load-failed interstitial Bad unit"});
  }
  // Parsing needs no engine, so this line is accepted, and the missing sandbox shows only when the
  // runner carries out the step. The runner then stops as Failed and its reason names the network.
  Engine bare;  // no sandboxes installed
  ScriptRunner runner(bare, language.Parse("ad-latency ironsource 1\n").steps);
  runner.BeforeFrame();
  EXPECT_EQ(runner.state(), ScriptRunner::State::Failed);
  EXPECT_NE(runner.failure().find("no ironSource sandbox"), std::string::npos) << runner.failure();
}

}  // namespace
}  // namespace mt
