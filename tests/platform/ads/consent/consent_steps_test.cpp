// The consent script steps: each well-formed line becomes its outcome, each malformed one an
// error naming what is wrong, and running them shapes what the consent sandbox answers.
#include <gtest/gtest.h>

#include "platform/ads/consent/consent_sandbox.h"
#include "platform/ads/consent/consent_steps.h"
#include "platform/engine/engine.h"
#include "tests/support/capture.h"

namespace mt {
namespace {

using Words = std::vector<std::string>;
using Kind = ConsentStep::Kind;

// Compares all three fields of the parsed step, so a field that a line does not use must keep its
// default: no error, and canRequest false.
TEST(ConsentSteps, WellFormedLines) {
  struct Case {
    Words words;
    Kind kind;
    // No value stands for success, both for an update that is ok and for a dismissed form.
    std::optional<std::string> error;
    bool canRequest;
  } cases[] = {
      {{"consent", "update", "ok"}, Kind::Update, std::nullopt, false},
      {{"consent", "update", "error", "No network"}, Kind::Update, "No network", false},
      {{"consent", "can-request", "yes"}, Kind::CanRequest, std::nullopt, true},
      {{"consent", "can-request", "no"}, Kind::CanRequest, std::nullopt, false},
      {{"consent", "form", "dismissed"}, Kind::Form, std::nullopt, false},
      {{"consent", "form", "error", "Form unavailable"}, Kind::Form, "Form unavailable", false},
      {{"consent", "reset"}, Kind::Reset, std::nullopt, false},
  };
  for (const Case& c : cases) {
    auto parsed = ParseConsentStep(c.words);
    // The streamed message is evaluated only on failure, when the variant holds the error text.
    // With a step in it, std::get would throw.
    ASSERT_TRUE(std::holds_alternative<ConsentStep>(parsed)) << std::get<std::string>(parsed);
    const ConsentStep& step = std::get<ConsentStep>(parsed);
    EXPECT_EQ(step.kind, c.kind);
    EXPECT_EQ(step.error, c.error);
    EXPECT_EQ(step.canRequest, c.canRequest);
  }
}

// Looks for a fragment of each message, so the rest of the wording may change. A missing error
// text gets the general complaint, an empty one its own.
TEST(ConsentSteps, MalformedLinesSayWhatIsWrong) {
  struct Case {
    Words words;
    const char* mentions;
  } cases[] = {
      {{"consent"}, "needs update"},
      {{"consent", "refresh"}, "not 'refresh'"},
      {{"consent", "update"}, "ok or error"},
      {{"consent", "update", "error"}, "ok or error"},
      {{"consent", "update", "error", ""}, "not empty"},
      {{"consent", "update", "ok", "extra"}, "ok or error"},
      {{"consent", "form", "ok"}, "dismissed or error"},
      {{"consent", "can-request", "maybe"}, "yes or no"},
      {{"consent", "can-request"}, "yes or no"},
      {{"consent", "reset", "now"}, "nothing more"},
  };
  for (const Case& c : cases) {
    auto parsed = ParseConsentStep(c.words);
    ASSERT_TRUE(std::holds_alternative<std::string>(parsed)) << c.mentions;
    EXPECT_NE(std::get<std::string>(parsed).find(c.mentions), std::string::npos)
        << std::get<std::string>(parsed);
  }
}

TEST(ConsentSteps, RunningThemShapesTheSandbox) {
  // An engine with no consent backend: running a step returns an error text instead of failing
  // hard.
  Engine bare;
  EXPECT_EQ(RunConsentStep({}, bare), "this run has no consent sandbox");

  auto sandbox = std::make_shared<ConsentSandbox>();
  EngineSettings settings;
  settings.backends.Set<ConsentBackend>(sandbox);
  Engine engine(std::move(settings));
  // ASSERT_TRUE needs a function returning void, and when it fails it leaves this lambda, not the
  // test.
  auto run = [&](const Words& words) {
    auto parsed = ParseConsentStep(words);
    ASSERT_TRUE(std::holds_alternative<ConsentStep>(parsed));
    EXPECT_EQ(RunConsentStep(std::get<ConsentStep>(parsed), engine), std::nullopt);
  };
  // Takes effect at once, with no frame run in between.
  run({"consent", "can-request", "no"});
  EXPECT_FALSE(sandbox->canRequest());
  // Sets only what the next update will answer; the call below picks it up.
  run({"consent", "update", "error", "No network"});
  std::optional<std::string> answer;
  sandbox->Update({}, [&](std::optional<std::string> error) { answer = error; });
  // 20 frames are 0.333 s, past the 0.2 s an answer takes.
  testing::RunFrames(engine, 20);
  EXPECT_EQ(answer, "No network");
  // Also undoes the answer pinned by the first step.
  run({"consent", "reset"});
  EXPECT_EQ(sandbox->status(), ConsentStatus::Unknown);
}

}  // namespace
}  // namespace mt
