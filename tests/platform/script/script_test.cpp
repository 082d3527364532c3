// The script language: what parses, what is refused with its line number, and conditions.
#include <gtest/gtest.h>

#include "platform/engine/engine.h"
#include "platform/script/core_steps.h"
#include "platform/script/script_runner.h"
#include "platform/ui/button.h"
#include "platform/ui/text.h"

namespace mt {
namespace {

// Checks the script language from text to effect. ParseScript turns text into typed steps, or into
// an error that names the line and leaves no steps. A ScriptRunner built on an engine then answers
// conditions about that engine or plays the steps. The tests that play over time call BeforeFrame
// and then the engine's Frame on each turn, and read the result from the runner's state, the
// pointer or the quit request. Each test makes its own engine, so preferences and objects do not
// carry over from one to another.
TEST(ScriptParse, ReadsEveryStepOfTheLanguage) {
  ParsedScript parsed = ParseScript(
      "# a demo\n"
      "\n"
      "wait 1.5                  # game seconds\n"
      "wait-real 2\n"
      "frames 10\n"
      "until scene GamePlay 20\n"
      "tap 540 1600\n"
      "click MainMenu/Play\n"
      "pref Coins 500\n"
      "pref-float Volume 0.5\n"
      "pause\nresume\nfocus-lost\nfocus-gained\noffline\nonline\n"
      "clock 2027-01-01T09:00\n"
      "clock +3h\n"
      "timescale 0.0001\n"
      "screenshot shots/menu.png\n"
      "expect not text Menu/Title \"Hello # not a comment \\\"x\\\"\"\n"
      "quit");
  // A failed parse leaves no steps, so the test must stop here rather than index an empty list.
  ASSERT_FALSE(parsed.error) << *parsed.error;
  // The comment and blank lines give no step, so the fixed indexes below run from 0 (wait) to 19
  // (quit). A step added in the middle of the script shifts the indexes after it.
  ASSERT_EQ(parsed.steps.size(), 20u);
  // Each line parses to its own step type, with the values it read.
  const auto& steps = parsed.steps;
  using Clock = WaitStep::Clock;
  std::vector<Clock> clocks;
  for (size_t i : {0, 1, 2}) {
    // As gives null for a step of another type, so this must stop the test before the next line
    // reads through the pointer.
    ASSERT_TRUE(steps[i].As<WaitStep>()) << i;
    clocks.push_back(steps[i].As<WaitStep>()->clock);
  }
  EXPECT_EQ(clocks, (std::vector<Clock>{Clock::Game, Clock::Real, Clock::Frames}));
  EXPECT_EQ(steps[0].As<WaitStep>()->amount, 1.5);
  EXPECT_EQ(steps[2].As<WaitStep>()->amount, 10);
  EXPECT_TRUE(steps[4].As<TapStep>() && steps[5].As<ClickStep>() && steps[6].As<PrefStep>() &&
              steps[7].As<PrefFloatStep>() && steps[16].As<TimeScaleStep>() &&
              steps[17].As<ScreenshotStep>() && steps[19].As<QuitStep>());
  // The checks above would also pass if As accepted any type; a tap that is not a click rules that
  // out.
  EXPECT_FALSE(steps[4].As<ClickStep>());
  std::vector<bool> states;
  for (size_t i : {8, 9}) states.push_back(steps[i].As<PauseStep>()->paused);
  for (size_t i : {10, 11}) states.push_back(steps[i].As<FocusStep>()->focused);
  for (size_t i : {12, 13}) states.push_back(steps[i].As<NetworkStep>()->online);
  // In script order: pause, resume, focus-lost, focus-gained, offline, online. Each pair shares a
  // step type and differs in its flag alone.
  EXPECT_EQ(states, (std::vector<bool>{true, false, false, true, false, true}));
  EXPECT_EQ(steps[0].line, 3);
  // The kept source has lost the trailing comment and the spaces before it.
  EXPECT_EQ(steps[0].source, "wait 1.5");
  const UntilStep* until = steps[3].As<UntilStep>();
  ASSERT_TRUE(until);
  // The last word of an until line is its timeout; the words between form the condition.
  EXPECT_EQ(until->timeout, 20);
  ASSERT_TRUE(until->condition.As<SceneCondition>());
  EXPECT_EQ(until->condition.As<SceneCondition>()->scene, "GamePlay");
  EXPECT_EQ(steps[4].As<TapStep>()->at.y, 1600);
  EXPECT_EQ(steps[6].As<PrefStep>()->value, 500);
  EXPECT_TRUE(steps[14].As<ClockStep>()->when);
  EXPECT_EQ(steps[15].As<ClockStep>()->moveSeconds, 3 * 3600);
  // A clock step holds either a date in `when` or a relative move: +3h leaves `when` empty and
  // stores 10800 seconds.
  EXPECT_FALSE(steps[15].As<ClockStep>()->when);
  ASSERT_TRUE(steps[18].As<ExpectStep>());
  const ScriptCondition& text = steps[18].As<ExpectStep>()->condition;
  // The word "not" sets a flag on the condition, which keeps its own type and values.
  EXPECT_TRUE(text.negated);
  ASSERT_TRUE(text.As<TextCondition>());
  // Inside quotes a # is ordinary text, and \" becomes a plain quote.
  EXPECT_EQ(text.As<TextCondition>()->text, "Hello # not a comment \"x\"");
}

struct BadLine {
  const char* script;
  const char* error;  // the start of the message
};

class ScriptRefuses : public ::testing::TestWithParam<BadLine> {};

TEST_P(ScriptRefuses, NamesTheLineAndRunsNothing) {
  ParsedScript parsed = ParseScript(GetParam().script);
  ASSERT_TRUE(parsed.error) << GetParam().script;
  // Searching backwards from position 0 can match only at the start, so this is a prefix test: the
  // result is 0 on a match and npos otherwise.
  EXPECT_EQ(parsed.error->rfind(GetParam().error, 0), 0u) << *parsed.error;
  // The first case has a valid "wait 1" before its bad line, and even that step must not be
  // returned.
  EXPECT_TRUE(parsed.steps.empty());
}

INSTANTIATE_TEST_SUITE_P(
    Cases, ScriptRefuses,
    ::testing::Values(BadLine{"wait 1\njump 3", "line 2: unknown step 'jump'"},
                      BadLine{"wait", "line 1: 'wait' takes 1 argument"},
                      BadLine{"wait -1", "line 1: '-1' is not a number"},
                      BadLine{"wait 1s", "line 1: '1s' is not a number"},
                      BadLine{"frames 2.5", "line 1: '2.5' is not a whole number"},
                      BadLine{"pref Coins 2147483648", "line 1: '2147483648' is not a 32-bit"},
                      BadLine{"pref Coins", "line 1: 'pref' takes 2 arguments"},
                      BadLine{"tap 10", "line 1: 'tap' takes 2 arguments"},
                      BadLine{"pinch 1 2 3 4 5 6 7", "line 1: 'pinch' takes 8 arguments"},
                      BadLine{"pinch 1 2 3 4 5 6 7 -8", "line 1: '-8' is not a number"},
                      BadLine{"pinch 1 2 3 4 5 6 7 8 0", "line 1: '0' is not a whole number of 1"},
                      BadLine{"wheel 10 20", "line 1: 'wheel' takes 3 arguments"},
                      BadLine{"wheel 10 20 many", "line 1: 'many' is not a number of notches"},
                      BadLine{"\n\nuntil scene GamePlay",
                              "line 3: 'until' needs a condition, then"},
                      BadLine{"until scene GamePlay soon", "line 1: 'until' needs a condition"},
                      BadLine{"until 20", "line 1: 'until' needs a condition"},
                      BadLine{"expect colour red", "line 1: unknown condition 'colour'"},
                      BadLine{"expect pref Coins", "line 1: condition 'pref' takes 2 values"},
                      BadLine{"expect not", "line 1: a condition is missing"},
                      BadLine{"expect text A \"open", "line 1: unterminated quoted text"},
                      BadLine{"clock tomorrow", "line 1: 'tomorrow' is not a date"},
                      BadLine{"clock +3y", "line 1: '+3y' is not a clock move"},
                      BadLine{"quit now", "line 1: 'quit' takes 0 arguments"}));

// Conditions evaluated against a small live scene.
class ScriptConditions : public ::testing::Test {
 protected:
  // Must stay declared before the runner, which is built on it: members are constructed in
  // declaration order and destroyed in reverse.
  Engine engine;
  // A runner watches the trace for the `trace` conditions of its script only, from its start:
  // its script holds the ones asked below.
  ScriptRunner runner{engine, ParseScript("expect trace pref \"Coins\"\n"
                                          "expect trace scene \"Menu\"\n"
                                          "expect trace scene \"GamePlay\"\n")
                                  .steps};

  // Wraps the words in an expect step, parses it and hands its condition to the runner, without
  // playing a step. A line that does not parse records a failure and returns false before steps[0]
  // is touched, so a typo cannot pass unnoticed under EXPECT_FALSE.
  bool Holds(const std::string& line) {
    ParsedScript parsed = ParseScript("expect " + line);
    EXPECT_FALSE(parsed.error) << line;
    return !parsed.error && runner.Holds(parsed.steps[0].As<ExpectStep>()->condition);
  }
};

// The fixture's runner exists before the scene loads and the preferences are set, which the trace
// conditions need, since they see events only from the runner's start.
TEST_F(ScriptConditions, ReadTheSceneThePreferencesTheObjectsAndTheTrace) {
  engine.RegisterScene("Menu", 0, [](Engine& e) {
    SceneObject& menu = e.CreateObject("Menu");
    e.CreateObject("Title", &menu).Add<Text>().text = "Pick a level";
    e.CreateObject("Hidden", &menu).SetActive(false);
  });
  engine.LoadScene("Menu");
  engine.Frame();
  engine.prefs().SetInt("Coins", 25);
  engine.prefs().SetFloat("Volume", 0.5f);

  EXPECT_TRUE(Holds("scene Menu"));
  EXPECT_TRUE(Holds("not scene GamePlay"));
  EXPECT_TRUE(Holds("pref Coins 25"));
  EXPECT_TRUE(Holds("pref Volume 0.5"));
  // A key that was never set compares equal to 0.
  EXPECT_TRUE(Holds("pref Absent 0"));
  EXPECT_FALSE(Holds("pref Coins 26"));
  EXPECT_TRUE(Holds("active Menu/Title"));
  EXPECT_FALSE(Holds("active Menu/Hidden"));
  // A path to no object makes the condition false; it is not an error.
  EXPECT_FALSE(Holds("active Menu/Nothing"));
  EXPECT_TRUE(Holds("text Menu/Title \"Pick a level\""));
  // The whole text must match; a prefix is not enough.
  EXPECT_FALSE(Holds("text Menu/Title \"Pick\""));
  EXPECT_TRUE(Holds("trace pref \"Coins\""));
  EXPECT_TRUE(Holds("trace scene \"Menu\""));
  // This condition is in the runner's own script, so it is false because the scene was not loaded,
  // not because it went unwatched.
  EXPECT_FALSE(Holds("trace scene \"GamePlay\""));
}

TEST(ScriptRun, ClickFailsOnAMissingOrInactiveObjectAndNamesTheLine) {
  for (const char* target : {"Menu/Nothing", "Menu/Off"}) {
    Engine engine;
    SceneObject& menu = engine.CreateObject("Menu");
    SceneObject& off = engine.CreateObject("Off", &menu);
    // With a button present, being inactive is what makes the click on Menu/Off fail.
    off.Add<Button>();
    off.SetActive(false);
    ParsedScript parsed = ParseScript(std::string("wait 0.1\nclick ") + target + "\nquit");
    ScriptRunner runner(engine, parsed.steps);
    // The wait needs several frames to pass; the limit of 30 ends the loop if the runner never
    // leaves Running.
    for (int i = 0; i < 30 && runner.state() == ScriptRunner::State::Running; ++i) {
      runner.BeforeFrame();
      engine.Frame();
    }
    EXPECT_EQ(runner.state(), ScriptRunner::State::Failed);
    EXPECT_EQ(runner.failure().rfind("line 2 (click", 0), 0u) << runner.failure();
    EXPECT_FALSE(engine.quitRequested());
  }
}

TEST(ScriptRun, PrefStepsFailOnAKeyThatIsNotUtf8AndStoreNothing) {
  // The byte ff cannot occur in UTF-8, and c0 af is an overlong form, which UTF-8 forbids.
  for (const char* step : {"pref \"Coins\xff\" 5", "pref-float \"\xc0\xaf\" 0.5"}) {
    Engine engine;
    ParsedScript parsed = ParseScript(std::string("pref Before 1\n") + step + "\nquit");
    // Parsing accepts these bytes; the key is refused when the step runs.
    ASSERT_FALSE(parsed.error) << *parsed.error;
    ScriptRunner runner(engine, parsed.steps);
    // One call plays the first pref and goes on to the failing step, so no engine frame is needed.
    runner.BeforeFrame();
    EXPECT_EQ(runner.state(), ScriptRunner::State::Failed) << step;
    EXPECT_EQ(runner.failure().rfind("line 2 (", 0), 0u) << runner.failure();
    EXPECT_NE(runner.failure().find("not valid UTF-8"), std::string::npos) << runner.failure();
    EXPECT_EQ(engine.prefs().size(), 1u);  // only the step before it
    EXPECT_FALSE(engine.quitRequested());
  }
}

TEST(ScriptRun, TapPressesInOneFrameAndReleasesInTheNext) {
  Engine engine;
  ParsedScript parsed = ParseScript("tap 100 200\nquit");
  ScriptRunner runner(engine, parsed.steps);
  std::vector<std::string> seen;
  for (int i = 0; i < 4; ++i) {
    runner.BeforeFrame();
    engine.Frame();
    const Pointer& pointer = engine.pointer();
    // Joins the flags that are set into one word, so a frame with both a press and a hold reads
    // "downheld".
    seen.push_back(std::string(pointer.pressedThisFrame() ? "down" : "") +
                   (pointer.releasedThisFrame() ? "up" : "") + (pointer.held() ? "held" : ""));
  }
  EXPECT_EQ(seen, (std::vector<std::string>{"downheld", "up", "", ""}));
  // The position stays where the tap was after the release.
  EXPECT_EQ(engine.pointer().position().x, 100);
  EXPECT_EQ(engine.pointer().position().y, 200);
}

// Two fingers down together, moved in even steps, lifted together; the first is the pointer.
TEST(ScriptRun, PinchMovesTwoFingersFromTheirStartsToTheirEnds) {
  Engine engine;
  // The numbers are the first finger's start, the second's start, the first's end, the second's
  // end, and then the count of moves.
  ParsedScript parsed = ParseScript("pinch 100 500 300 500 0 400 400 600 2\nquit");
  ASSERT_FALSE(parsed.error) << *parsed.error;
  ScriptRunner runner(engine, parsed.steps);
  std::vector<std::string> seen;
  for (int i = 0; i < 5; ++i) {
    runner.BeforeFrame();
    engine.Frame();
    const Pointer& pointer = engine.pointer();
    std::string frame = pointer.pressedThisFrame()    ? "down"
                        : pointer.releasedThisFrame() ? "up"
                                                      : "";
    for (const Pointer::Touch& touch : pointer.touches())
      frame +=
          " " + std::to_string(int(touch.position.x)) + "," + std::to_string(int(touch.position.y));
    seen.push_back(frame);
  }
  // With two moves, the first finger goes from 100,500 through the midpoint 50,450 to 0,400. The
  // lift takes a frame of its own, in which no touches remain. Frames without a press or release
  // begin with the space put before each touch.
  EXPECT_EQ(seen, (std::vector<std::string>{"down 100,500 300,500", " 50,450 350,550",
                                            " 0,400 400,600", "up", ""}));
  EXPECT_TRUE(engine.quitRequested());
}

TEST(ScriptRun, WheelTurnsAtThePointInTheNextFrame) {
  Engine engine;
  ScriptRunner runner(engine, ParseScript("wheel 30 40 -2.5\nquit").steps);
  runner.BeforeFrame();
  engine.Frame();
  EXPECT_FLOAT_EQ(engine.pointer().wheel(), -2.5f);
  EXPECT_EQ(engine.pointer().position().x, 30);
  EXPECT_EQ(engine.pointer().position().y, 40);
  runner.BeforeFrame();
  engine.Frame();
  // The turn lasts one frame; without a new wheel step it reads 0 again.
  EXPECT_FLOAT_EQ(engine.pointer().wheel(), 0);
  EXPECT_TRUE(engine.quitRequested());
}

}  // namespace
}  // namespace mt
