// Headless runs of the real executable, driven by scripts and checked on the trace.
#include <gtest/gtest.h>

#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <set>
#include <sstream>

#include "app/driver.h"
#include "tests/app/headless_run.h"

namespace mt::testing {
namespace {

namespace fs = std::filesystem;
using Headless = HeadlessGame;
using RunResult = HeadlessRun;

// The script walks the real scene order, title card to menu to level list, and the trace read
// after the process ends is then checked for scenes, clicks and stamps.
TEST_F(Headless, ScriptReachesTheMenuClicksAndQuits) {
  RunResult run = Play(
      "until scene MainMenu 5\n"
      "expect text MainMenu/Title \"Mirotale\"\n"
      "click MainMenu/Play\n"
      "until scene LevelSelection 5\n"
      "quit\n");
  EXPECT_EQ(run.exitCode, 0) << run.errors;
  // The names come in trace order, so this pins the order of the scenes and also fails if one
  // loads twice.
  EXPECT_EQ(run.Values("scene", "name"),
            (std::vector<std::string>{"Splash", "MainMenu", "LevelSelection"}));
  EXPECT_EQ(run.Values("click", "path"), std::vector<std::string>{"MainMenu/Play"});
  // Every event carries the stamp; frames never go backwards.
  long long lastFrame = 0;
  // Several events may fall in one frame, so equal frame numbers pass and only a step back fails.
  for (const auto& event : run.trace) {
    // The check must stop the test: reading a missing key of a const JSON object, as the next
    // lines do, is undefined.
    ASSERT_TRUE(event.contains("frame") && event.contains("t") && event.contains("rt"));
    EXPECT_GE(event["frame"].get<long long>(), lastFrame);
    lastFrame = event["frame"];
  }
  // The title card leaves after 1.5 s of game time.
  for (const auto& event : run.trace)
    if (event["kind"] == "scene" && event["name"] == "MainMenu") {
      EXPECT_NEAR(event["t"].get<double>(), 1.5, 0.05);
    }
}

// `--pictures` points the game at a folder of SVG files without a level list: each picture is a
// level, and the gameplay scene plays it.
TEST_F(Headless, PlaysAFolderOfPicturesGivenOnTheCommandLine) {
  fs::path pictures = folder / "pictures";
  fs::create_directories(pictures);
  fs::path levels = fs::path(MIROTALE_SOURCE_DIR) / "assets/levels";
  // The files are copied in the reverse of their name order. The script counts the levels and
  // opens the first, but does not check which picture became which level.
  fs::copy_file(levels / "fish.svg", pictures / "b_fish.svg");
  fs::copy_file(levels / "house.svg", pictures / "a_house.svg");
  // Two pictures give Level0 and Level1, so an active Level2 would mean that levels came from
  // somewhere other than this folder. The path is quoted because the arguments are read as shell
  // words.
  RunResult run = Play(
      "until scene MainMenu 5\n"
      "click MainMenu/Play\n"
      "until scene LevelSelection 5\n"
      "frames 2\n"
      "expect active LevelSelection/List/Content/Level1\n"
      "expect not active LevelSelection/List/Content/Level2\n"
      "click LevelSelection/List/Content/Level0\n"
      "until scene GamePlay 5\n"
      "frames 2\n"
      "expect active ActivityManager/Activity0/Picture\n"
      "quit\n",
      "--pictures '" + pictures.string() + "'");
  EXPECT_EQ(run.exitCode, 0) << run.errors;
}

// Exit code 1 stands for a script that was accepted and then failed while running; a script or
// argument refused beforehand gives 2.
TEST_F(Headless, FailingStepExitsNonZeroAndNamesItsLine) {
  RunResult run = Play("until scene MainMenu 5\nexpect scene GamePlay\nquit\n");
  EXPECT_EQ(run.exitCode, 1);
  EXPECT_NE(run.errors.find("line 2 (expect scene GamePlay)"), std::string::npos) << run.errors;
  // Values() turns a field that is not text into its JSON form, so a line number is compared as
  // the text "2".
  EXPECT_EQ(run.Values("script-failed", "line"), std::vector<std::string>{"2"});
}

TEST_F(Headless, UntilGivesUpAfterItsTimeoutInRealSeconds) {
  RunResult run = Play("until scene Nowhere 0.5\n");
  EXPECT_EQ(run.exitCode, 1);
  // End() gives the run's closing event, so the test stops here if the trace holds none.
  ASSERT_FALSE(run.trace.empty());
  double lastRealTime = run.End()["rt"];
  EXPECT_GT(lastRealTime, 0.5);
  // The upper bound leaves a tenth of a second for noticing the timeout and closing the run.
  EXPECT_LT(lastRealTime, 0.6);
}

TEST_F(Headless, MalformedScriptStopsBeforeAnythingRuns) {
  RunResult run = Play("wait 1\npref Coins lots\nquit\n");
  EXPECT_EQ(run.exitCode, 2);
  EXPECT_NE(run.errors.find("line 2"), std::string::npos) << run.errors;
  EXPECT_TRUE(run.Values("scene", "name").empty());
  EXPECT_FALSE(fs::exists(folder / "data" / "preferences.txt"));
}

// The ad sandboxes' steps are part of the run's language: they plan the run's sandboxes, and
// ad-close fails the run when no full-screen ad is shown.
TEST_F(Headless, TheAdSandboxStepsArePartOfTheLanguage) {
  RunResult planned = Play(
      "ad-latency admob 0.5\n"
      "ad-fill admob interstitial error \"Timeout\" times 2\n"
      "ad-show max rewarded ok reward 3 close hold\n"
      "sdk-init ironsource hold\n"
      "until scene MainMenu 5\n"
      "ad-close\n");
  EXPECT_EQ(planned.exitCode, 1);
  EXPECT_NE(planned.errors.find("line 6 (ad-close): no full-screen ad is shown"), std::string::npos)
      << planned.errors;
  // A banner is not a full-screen format, so this line is refused while parsing and the wait
  // before it never starts.
  RunResult malformed = Play("wait 1\nad-show admob banner ok\n");
  EXPECT_EQ(malformed.exitCode, 2);
  EXPECT_NE(malformed.errors.find("line 2: 'ad-show' is for a full-screen format"),
            std::string::npos)
      << malformed.errors;
}

TEST_F(Headless, ControlCharactersOfAScriptAreWrittenOutInItsMessages) {
  using namespace std::string_literals;
  // The s suffix makes a std::string of the literal's full length; as a plain C string the script
  // would end at the zero byte. The octal escape stops by itself, since 'a' is no octal digit.
  RunResult malformed = Play("wait 1\njump\0ahead now\nquit\n"s);
  EXPECT_EQ(malformed.exitCode, 2);
  EXPECT_NE(malformed.errors.find("line 2: unknown step 'jump\\0ahead'\n"), std::string::npos)
      << malformed.errors;
  // The hex escape ends before 'M' only because 'M' is no hex digit. A name starting with A to F
  // would be swallowed into the escape and would need a split literal.
  RunResult failed = Play("click \"Main\x1bMenu/Play\"\n"s);
  EXPECT_EQ(failed.exitCode, 1);
  EXPECT_NE(failed.errors.find("at line 1 (click \"Main\\x1bMenu/Play\"): no object at "
                               "'Main\\x1bMenu/Play'\n"),
            std::string::npos)
      << failed.errors;
  // The escaped form being present is not enough: the raw byte must not appear anywhere else in
  // the output either.
  EXPECT_EQ(failed.errors.find('\x1b'), std::string::npos);
}

TEST_F(Headless, PreferencesSurviveARestart) {
  RunResult first = Play("pref Coins 77\npref-float Volume 0.25\nframes 1\nquit\n");
  ASSERT_EQ(first.exitCode, 0) << first.errors;
  // The script's two writes, then the ad settings' start-up counter.
  EXPECT_EQ(first.Values("pref", "key"), (std::vector<std::string>{"Coins", "Volume", "LessAds"}));
  // Both runs share the test's data folder, so these values can only come from what the first run
  // saved.
  RunResult second = Play("expect pref Coins 77\nexpect pref Volume 0.25\nquit\n");
  EXPECT_EQ(second.exitCode, 0) << second.errors;
}

// The sandboxes' steps reach the sandboxes of the real run: the consent answer is kept in the
// data folder for the next run, installed packages and early dialog answers take effect, and a
// malformed line stops the script before it runs.
TEST_F(Headless, SandboxStepsDriveTheRunsSandboxes) {
  RunResult first = Play(
      "installed com.maker.puzzle com.maker.cards\n"
      "consent can-request no\n"
      "dialog-answer ok\n"
      "quit\n");
  ASSERT_EQ(first.exitCode, 0) << first.errors;
  // The packages were given as puzzle, then cards, but the event lists them sorted. The field is
  // an array, so Values() yields it as JSON text.
  EXPECT_EQ(first.Values("android", "packages"),
            Strings{R"(["com.maker.cards","com.maker.puzzle"])"});
  nlohmann::json stored = nlohmann::json::parse(Read(folder / "data/consent.json"));
  EXPECT_EQ(stored["can_request"], false);
  EXPECT_EQ(stored["pinned_can_request"], false);

  // The valid first line does not soften the result: one bad answer word refuses the whole script
  // with code 2.
  RunResult refused = Play("frames 1\nconsent can-request maybe\nquit\n");
  EXPECT_EQ(refused.exitCode, 2);
  EXPECT_NE(refused.errors.find("line 2"), std::string::npos) << refused.errors;
  RunResult alsoRefused = Play("dialog-answer cancel\n");
  EXPECT_EQ(alsoRefused.exitCode, 2);
}

// A data folder that cannot be written would save nothing: the run is refused before it
// starts, with one line that names the folder.
TEST_F(Headless, ADataFolderThatCannotBeWrittenIsRefusedAtStart) {
  fs::path readOnly = folder / "read-only";
  fs::create_directories(readOnly);
  // This replaces the folder's permissions, leaving the owner without the right to write.
  fs::permissions(readOnly, fs::perms::owner_read | fs::perms::owner_exec);
  bool root = ::geteuid() == 0;
  // Three different obstacles: a place where no folder can be made, a path that is not a folder,
  // and a folder without write permission.
  for (std::string dataDir :
       {std::string("/proc/nonexist/x"), std::string("/dev/null"), readOnly.string()}) {
    if (root && dataDir == readOnly.string()) continue;  // root writes anywhere
    // Run() adds no data folder of its own, so the one named here is the one tried.
    RunResult run = Run("frames 5\nquit\n", "--data-dir '" + dataDir + "'");
    EXPECT_EQ(run.exitCode, 2) << dataDir << ": " << run.errors;
    EXPECT_NE(run.errors.find("mirotale: the data folder '" + dataDir + "'"), std::string::npos)
        << run.errors;
    EXPECT_EQ(std::count(run.errors.begin(), run.errors.end(), '\n'), 1) << run.errors;
  }
  // Removing anything inside a folder needs write permission on it, so the rights are restored.
  // The loop uses only EXPECT checks, so a mismatch there still reaches this line.
  fs::permissions(readOnly, fs::perms::owner_all);
}

TEST_F(Headless, SecondsBoundTheRunAndTheSeedIsRecorded) {
  // The empty script has nothing left to finish, so the time limit ends the run with code 0.
  RunResult run = Play("", "--seconds 2 --seed 9 --screen 720x1280@320 --memory 1024");
  EXPECT_EQ(run.exitCode, 0) << run.errors;
  ASSERT_FALSE(run.trace.empty());
  // JSON numbers compare by value, so 320 and 320.0 would both match.
  EXPECT_EQ(run.trace.front()["screen"], nlohmann::json::parse("[720,1280,320.0]"));
  EXPECT_EQ(run.trace.front()["memory"], 1024);
  EXPECT_NEAR(run.End()["rt"].get<double>(), 2.0, 0.02);
}

// The names in the first column of the table under `header` in docs/headless.md: the first
// word of each `quoted` item, which names the kind.
std::set<std::string> DocumentedKinds(const std::string& header) {
  std::ifstream in(fs::path(MIROTALE_SOURCE_DIR) / "docs/headless.md");
  std::set<std::string> names;
  bool inTable = false;
  for (std::string line; std::getline(in, line);) {
    // Searching backwards from position 0 can match only at the start, so this asks whether the
    // line begins with the header.
    if (line.rfind(header, 0) == 0) {
      inTable = true;
    } else if (inTable && line.rfind("|---", 0) != 0) {
      // The first line that is not a table row ends the table, so later tables are not read.
      if (line.rfind("| ", 0) != 0) break;
      // Takes the first cell: in "| `wait` | script |" the separator is found at 8, so 6
      // characters from position 2 give "`wait`".
      std::string first = line.substr(2, line.find(" | ") - 2);
      // The inner search finds the closing backtick and the outer one the next opening backtick.
      // In "`a x`, `b`" open goes from 0, past the closing one at 4, to 7.
      for (size_t open = first.find('`'); open != std::string::npos;
           open = first.find('`', first.find('`', open + 1) + 1)) {
        std::string item = first.substr(open + 1, first.find('`', open + 1) - open - 1);
        // Cuts "a x" down to "a"; an item without a space is kept whole, because substr accepts
        // npos as the length.
        names.insert(item.substr(0, item.find(' ')));
      }
    }
  }
  return names;
}

// Comparing sets works both ways: a step missing from the document fails, and so does a documented
// name the language no longer has. No process is started, so the plain TEST form is enough.
TEST(HeadlessDocs, ListEveryStepAndConditionOfTheLanguageWithItsFolder) {
  ScriptLanguage language = MakeScriptLanguage();
  std::vector<std::string> steps = language.StepNames();
  std::vector<std::string> conditions = language.ConditionNames();
  EXPECT_EQ(DocumentedKinds("| step | folder |"),
            std::set<std::string>(steps.begin(), steps.end()));
  EXPECT_EQ(DocumentedKinds("| condition | folder |"),
            std::set<std::string>(conditions.begin(), conditions.end()));
}

// The name becomes part of the test's name, so it may hold only letters, digits and underscores.
struct SecondsCase {
  const char* name;
  const char* script;
  int exitCode;
  const char* failedLine;  // the line script-failed names; nullptr: no such event
};

class HeadlessSeconds : public Headless, public ::testing::WithParamInterface<SecondsCase> {};

// --seconds 1 against scripts that end before it, right at it, and after it.
TEST_P(HeadlessSeconds, AScriptCutShortByTheTimeLimitFailsTheRun) {
  RunResult run = Play(GetParam().script, "--seconds 1");
  EXPECT_EQ(run.exitCode, GetParam().exitCode) << run.errors;
  if (GetParam().failedLine) {
    EXPECT_EQ(run.Values("script-failed", "line"), Strings{GetParam().failedLine});
    EXPECT_NE(run.errors.find("the script had not finished"), std::string::npos) << run.errors;
    // Guards the [0] below, which would read past the end of an empty list.
    ASSERT_FALSE(run.Values("script-failed", "why").empty());
    EXPECT_NE(run.Values("script-failed", "why")[0].find("--seconds"), std::string::npos);
  } else {
    EXPECT_TRUE(run.Values("script-failed", "line").empty());
  }
  EXPECT_EQ(run.End()["exit"], GetParam().exitCode);
  // This holds for the scripts that finish early too: without a quit step the run goes on until
  // the limit.
  EXPECT_NEAR(run.End()["rt"].get<double>(), 1.0, 0.02);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, HeadlessSeconds,
    ::testing::Values(SecondsCase{"EndsBefore", "wait-real 0.5\n", 0, nullptr},
                      SecondsCase{"EndsRightAtTheLimit", "wait-real 1\npref Coins 3\n", 0, nullptr},
                      SecondsCase{"WaitsPastTheLimit", "frames 2\nwait-real 5\nquit\n", 1, "2"},
                      SecondsCase{"UntilPastTheLimit", "until scene Nowhere 30\n", 1, "1"}),
    [](const auto& test) { return std::string(test.param.name); });

// The message is searched for as a part of standard error, so a case may give just the option's
// name or the full wording.
struct BadArguments {
  const char* arguments;
  const char* message;
};

class HeadlessRefuses : public Headless, public ::testing::WithParamInterface<BadArguments> {};

// Each case runs with its own arguments alone, so that it may name any option.
TEST_P(HeadlessRefuses, BadArgumentsExitWithUsageError) {
  RunResult run = Run("quit\n", GetParam().arguments);
  EXPECT_EQ(run.exitCode, 2) << GetParam().arguments;
  EXPECT_NE(run.errors.find(GetParam().message), std::string::npos) << run.errors;
  EXPECT_TRUE(run.Values("scene", "name").empty());
}

// There is no name generator, so cases are numbered by position and inserting one shifts those
// after it. The seed 4294967296 is 2^32, one more than 32 unsigned bits can hold, and '' reaches
// the program as an empty argument.
INSTANTIATE_TEST_SUITE_P(
    Cases, HeadlessRefuses,
    ::testing::Values(BadArguments{"--screen 10x10", "--screen"},
                      BadArguments{"--screen 1080x1920@0", "--screen"},
                      BadArguments{"--screen ''", "--screen '' is not"},
                      BadArguments{"--memory -5", "--memory: '-5' is not from 64 to 1048576"},
                      BadArguments{"--memory abc", "--memory: 'abc' is not a whole number"},
                      BadArguments{"--memory 1e3", "--memory: '1e3' is not a whole number"},
                      BadArguments{"--seconds soon", "--seconds: 'soon' is not a number"},
                      BadArguments{"--seconds nan", "--seconds: 'nan' is not a finite number"},
                      BadArguments{"--seconds inf", "--seconds: 'inf' is not a finite number"},
                      BadArguments{"--seconds -1", "--seconds: '-1' is not from 0 to 10000000"},
                      BadArguments{"--seconds -inf", "--seconds"},
                      BadArguments{"--seed ''", "--seed: '' is not a whole number"},
                      BadArguments{"--seed 4294967296", "--seed"},
                      BadArguments{"--data-dir ''", "--data-dir: must not be empty"},
                      BadArguments{"--trace ''", "--trace: must not be empty"},
                      BadArguments{"--log ''", "--log: must not be empty"},
                      BadArguments{"--bogus", "bogus"}));

}  // namespace
}  // namespace mt::testing
