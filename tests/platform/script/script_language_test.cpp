// Steps and conditions registered from outside platform/script run beside the core ones, and
// what the language refuses it reports whole, control characters written out.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <limits>
#include <sstream>
#include <variant>

#include "platform/engine/engine.h"
#include "platform/script/core_steps.h"
#include "platform/script/script_runner.h"

namespace mt {
namespace {

// docs/engine.md shows this function as the example of a folder's own steps: keep them alike.
//
// give-coins N: adds N to the stored coins, up to the largest value the store holds.
struct GiveCoins {
  int32_t coins = 0;
  StepProgress Start(ScriptRunner& run) const {
    PreferenceStore& prefs = run.engine().prefs();
    int64_t total = int64_t(prefs.GetInt("Coins")) + coins;
    prefs.SetInt("Coins", int32_t(std::clamp<int64_t>(total, INT32_MIN, INT32_MAX)));
    return StepProgress::Done;
  }
};

std::variant<GiveCoins, std::string> ParseGiveCoins(const ScriptWords& words) {
  if (auto error = words.NeedArguments(1)) return *error;
  std::optional<int32_t> coins = ParseInt32(words[1]);
  if (!coins) return "'" + words[1] + "' is not a 32-bit integer";
  return GiveCoins{*coins};
}

// coins-at-least N: holds while there are N or more.
struct CoinsAtLeast {
  int32_t coins = 0;
  bool Holds(ScriptRunner& run) const { return run.engine().prefs().GetInt("Coins") >= coins; }
};

std::variant<CoinsAtLeast, std::string> ParseCoinsAtLeast(const ScriptWords& words) {
  if (auto error = words.NeedValues(1)) return *error;
  std::optional<int32_t> coins = ParseInt32(words[1]);
  if (!coins) return "'" + words[1] + "' is not a 32-bit integer";
  return CoinsAtLeast{*coins};
}

void AddCoinSteps(ScriptLanguage& language) {
  AddScriptStep(language, "give-coins", &ParseGiveCoins);
  AddScriptCondition(language, "coins-at-least", &ParseCoinsAtLeast);
}

class OwnSteps : public ::testing::Test {
 protected:
  OwnSteps() {
    AddCoreScriptSteps(language);
    AddCoinSteps(language);
  }

  // Runs the script to its end (at most 10 s of frames); its failure text, empty when it passed.
  std::string Run(const std::string& script) {
    ParsedScript parsed = language.Parse(script);
    if (parsed.error) return *parsed.error;
    ScriptRunner runner(engine, std::move(parsed.steps));
    for (int frame = 0; frame < 600 && runner.state() == ScriptRunner::State::Running; ++frame) {
      runner.BeforeFrame();
      engine.Frame();
    }
    EXPECT_NE(runner.state(), ScriptRunner::State::Running) << script;
    return runner.failure();
  }

  ScriptLanguage language;
  Engine engine;
};

TEST_F(OwnSteps, RunBesideTheCoreStepsAndInsideTheirConditions) {
  EXPECT_EQ(Run("pref Coins 2147483600\n"
                "give-coins 5\n"
                "expect pref Coins 2147483605\n"
                "give-coins 100             # stops at the largest stored value\n"
                "expect coins-at-least 2147483647\n"
                "pref Coins 0\n"
                "expect not coins-at-least 1\n"
                "quit\n"),
            "");
  // A condition of another folder in a core step that waits: it holds once a delayed write lands.
  double start = engine.time().gameTime;
  engine.AddPhaseHook(FramePhase::Tweens, [this, start] {
    if (engine.time().gameTime - start >= 0.5) engine.prefs().SetInt("Coins", 40);
  });
  EXPECT_EQ(Run("until coins-at-least 40 2\nexpect not coins-at-least 41\n"), "");
  EXPECT_EQ(Run("until coins-at-least 41 0.5\n"),
            "line 1 (until coins-at-least 41 0.5): the condition did not hold within 0.500000 s");
}

std::string ReadSource(const char* path) {
  std::ifstream in(std::filesystem::path(MIROTALE_SOURCE_DIR) / path);
  std::stringstream text;
  text << in.rdbuf();
  return text.str();
}

TEST(OwnStepsExample, IsTheCodeOfThisTest) {
  std::string doc = ReadSource("docs/engine.md");
  size_t section = doc.find("## Adding a script step from your own folder");
  size_t from = doc.find("// give-coins N", section);
  size_t to = doc.find("\n}\n", doc.find("void AddCoinSteps", from));
  ASSERT_TRUE(section != std::string::npos && from != std::string::npos && to != std::string::npos);
  std::string example = doc.substr(from, to + 3 - from);
  EXPECT_NE(ReadSource("tests/platform/script/script_language_test.cpp").find(example),
            std::string::npos)
      << example;
}

TEST_F(OwnSteps, AreCheckedWithTheWholeFileBeforeAnythingRuns) {
  struct Case {
    const char* script;
    const char* error;
  } cases[] = {
      {"give-coins 5\ngive-coins many", "line 2: 'many' is not a 32-bit integer"},
      {"give-coins", "line 1: 'give-coins' takes 1 argument"},
      {"expect coins-at-least", "line 1: condition 'coins-at-least' takes 1 value"},
      {"until not coins-at-least x 3", "line 1: 'x' is not a 32-bit integer"},
      {"wait 1\nexpect coin-at-least 3", "line 2: unknown condition 'coin-at-least'"},
  };
  for (const Case& c : cases) {
    ParsedScript parsed = language.Parse(c.script);
    EXPECT_EQ(parsed.error.value_or("parsed"), c.error) << c.script;
    EXPECT_TRUE(parsed.steps.empty());
  }
  // A language without the folder's steps does not know them.
  EXPECT_EQ(ParseScript("give-coins 5").error.value_or("parsed"),
            "line 1: unknown step 'give-coins'");
}

TEST_F(OwnSteps, AWaitingStepIsAskedAtOnceThenBeforeEveryFrame) {
  // wait-coins N: holds the script until the stored coins reach N.
  std::vector<int64_t> asked;  // the frame of each question
  struct WaitCoins {
    int32_t coins = 0;
    std::vector<int64_t>* asked = nullptr;
    StepProgress Start(ScriptRunner&) const { return StepProgress::Waiting; }
    StepProgress Check(ScriptRunner& run) const {
      asked->push_back(run.engine().time().frame);
      return run.engine().prefs().GetInt("Coins") >= coins ? StepProgress::Done
                                                           : StepProgress::Waiting;
    }
  };
  AddScriptStep(language, "wait-coins",
                [&asked](const ScriptWords& words) -> std::variant<WaitCoins, std::string> {
                  return WaitCoins{ParseInt32(words[1]).value_or(0), &asked};
                });
  engine.prefs().SetInt("Coins", 3);
  ParsedScript parsed = language.Parse("wait-coins 3\nwait-coins 5\npref Done 1\n");
  ASSERT_FALSE(parsed.error) << *parsed.error;
  ScriptRunner runner(engine, std::move(parsed.steps));
  for (int frame = 0; frame < 3; ++frame) {
    runner.BeforeFrame();
    engine.Frame();
  }
  EXPECT_EQ(asked, (std::vector<int64_t>{0, 0, 1, 2}));
  engine.prefs().SetInt("Coins", 5);
  runner.BeforeFrame();  // the wait ends, and the step after it runs in the same pause
  EXPECT_EQ(asked.back(), 3);
  EXPECT_EQ(engine.prefs().GetInt("Done"), 1);
  EXPECT_EQ(runner.state(), ScriptRunner::State::Finished);
}

TEST(ScriptLanguageKinds, RefusesUnusableAndTakenNamesAndKeepsTheFirstKind) {
  ScriptLanguage language;
  AddCoreScriptSteps(language);
  struct Ignored {
    StepProgress Start(ScriptRunner&) const { return StepProgress::Done; }
  };
  auto ignored = [](const ScriptWords&) -> std::variant<Ignored, std::string> { return Ignored{}; };
  for (const char* name : {"wait", "", "two words", "#hash", "\"quoted\"", "tab\there"})
    EXPECT_FALSE(AddScriptStep(language, name, ignored)) << name;
  struct Never {
    bool Holds(ScriptRunner&) const { return false; }
  };
  auto never = [](const ScriptWords&) -> std::variant<Never, std::string> { return Never{}; };
  EXPECT_FALSE(AddScriptCondition(language, "scene", never));
  EXPECT_FALSE(AddScriptCondition(language, "not", never));
  // The core `wait` is still the one that parses.
  EXPECT_EQ(language.Parse("wait soon").error.value_or("parsed"),
            "line 1: 'soon' is not a number of 0 or more");
  // A parse function that gives no action refuses its line instead of leaving a hole.
  EXPECT_TRUE(language.AddStep(
      "hollow", [](const ScriptWords&, ScriptStep&) -> ScriptError { return std::nullopt; }));
  EXPECT_EQ(language.Parse("hollow").error.value_or("parsed"),
            "line 1: step 'hollow' gave nothing to run");
}

// Control characters in a line reach the messages written out, so nothing cuts them short.
struct ShownLine {
  std::string script;
  std::string error;  // the whole message
};

void PrintTo(const ShownLine& line, std::ostream* out) {
  *out << ShowControls(line.script);
}

class ScriptControls : public ::testing::TestWithParam<ShownLine> {};

TEST_P(ScriptControls, AreWrittenOutInTheWholeMessage) {
  ParsedScript parsed = ParseScript(GetParam().script);
  EXPECT_EQ(parsed.error.value_or("parsed"), GetParam().error);
}

using namespace std::string_literals;

INSTANTIATE_TEST_SUITE_P(
    Cases, ScriptControls,
    ::testing::Values(
        ShownLine{"wait 1\njump\0ahead 3"s, "line 2: unknown step 'jump\\0ahead'"},
        ShownLine{"wait 1\x1b[2J"s, "line 1: '1\\x1b[2J' is not a number of 0 or more"},
        ShownLine{"expect sc\x7f"
                  "ene Menu"s,
                  "line 1: unknown condition 'sc\\x7fene'"},
        ShownLine{"pref \"Co\0ins\" \"\r\0\""s, "line 1: '\\x0d\\0' is not a 32-bit integer"},
        ShownLine{"wait \"1\t2\""s, "line 1: '1\t2' is not a number of 0 or more"},
        ShownLine{"caf\xc3\xa9\x01 now"s, "line 1: unknown step 'caf\xc3\xa9\\x01'"}));

TEST(ScriptControlsRun, AFailedStepShowsItsWholeLine) {
  Engine engine;
  ParsedScript parsed = ParseScript("click \"Menu/\0Gone\x1b\" # comment"s);
  ASSERT_FALSE(parsed.error) << *parsed.error;
  ScriptRunner runner(engine, std::move(parsed.steps));
  runner.BeforeFrame();
  EXPECT_EQ(runner.failure(),
            "line 1 (click \"Menu/\\0Gone\\x1b\"): no object at 'Menu/\\0Gone\\x1b'");
}

TEST(ShowControls, WritesOutControlBytesOnly) {
  EXPECT_EQ(ShowControls(""), "");
  EXPECT_EQ(ShowControls("a\0b\x1f\x7f\t\xc3\xa9!"s), "a\\0b\\x1f\\x7f\t\xc3\xa9!");
}

}  // namespace
}  // namespace mt
