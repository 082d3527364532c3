// The runner reads the trace only for the `trace` conditions of its script, and keeps what it
// needs of a run in itself, so the same parsed steps run again from scratch.
#include <gtest/gtest.h>

#include "platform/engine/engine.h"
#include "platform/script/script_runner.h"

namespace mt {
namespace {

class ScriptTrace : public ::testing::Test {
 protected:
  ScriptTrace() { Trace::AddSink(&all); }
  ~ScriptTrace() override { Trace::RemoveSink(&all); }

  // Runs the steps to their end, at most 2 s of frames.
  void Run(ScriptRunner& runner) {
    for (int frame = 0; frame < 120 && runner.state() == ScriptRunner::State::Running; ++frame) {
      runner.BeforeFrame();
      engine.Frame();
    }
  }
  std::vector<ScriptStep> Steps(const char* script) {
    ParsedScript parsed = ParseScript(script);
    EXPECT_FALSE(parsed.error) << *parsed.error;
    return parsed.steps;
  }

  Engine engine;
  TraceMemory all;  // every event, to compare with what the runner read
};

TEST_F(ScriptTrace, ARunWithoutTraceConditionsReadsNoEvent) {
  ScriptRunner runner(engine, Steps("pref Coins 5\nframes 3\nexpect pref Coins 5\n"
                                    "until scene Nowhere 0.1\n"));
  Run(runner);
  EXPECT_EQ(runner.state(), ScriptRunner::State::Failed);
  EXPECT_GT(all.events.size(), 6u);  // steps, a preference write, the failure, its log line
  EXPECT_EQ(runner.traceEventsRead(), 0u);
}

TEST_F(ScriptTrace, TraceConditionsFindEventsFromTheStartAndReadOnlyWhatCouldMatch) {
  ScriptRunner runner(engine, Steps("pref Other 1\n"
                                    "frames 2\n"
                                    "pref Coins 5\n"
                                    "pref Later 7\n"
                                    "until trace pref \"Coins\" 1\n"  // written before it began
                                    "expect trace step \"frames 2\"\n"
                                    "expect not trace scene \"Menu\"\n"
                                    "expect not trace pref \"Absent\"\n"));
  Run(runner);
  EXPECT_EQ(runner.state(), ScriptRunner::State::Finished) << runner.failure();
  // The three pref events ("Absent" is never seen); the first two step events, the second of
  // which matches the only substring asked of steps; nothing of the other kinds.
  EXPECT_EQ(runner.traceEventsRead(), 3u + 2u);
  EXPECT_TRUE(runner.TraceSeen("pref", "Coins"));
  EXPECT_FALSE(runner.TraceSeen("pref", "Absent"));
  EXPECT_FALSE(runner.TraceSeen("pref", "Other"));  // never asked for
  // Once the run is over, nothing more is read.
  engine.prefs().SetInt("Absent", 1);
  EXPECT_EQ(runner.traceEventsRead(), 5u);
  EXPECT_FALSE(runner.TraceSeen("pref", "Absent"));
}

TEST_F(ScriptTrace, ParsedStepsRunAgainFromScratch) {
  std::vector<ScriptStep> steps = Steps("until trace pref \"Coins\" 0.2\nwait 0.5\nframes 3\n");
  engine.prefs().SetInt("Coins", 1);  // before any runner: no run sees it
  {
    ScriptRunner first(engine, steps);
    engine.prefs().SetInt("Coins", 2);
    Run(first);
    EXPECT_EQ(first.state(), ScriptRunner::State::Finished) << first.failure();
  }
  ScriptRunner second(engine, steps);
  double start = engine.time().gameTime;
  Run(second);
  EXPECT_EQ(second.state(), ScriptRunner::State::Failed);
  EXPECT_EQ(second.failure().rfind("line 1 (until trace pref \"Coins\" 0.2): the condition", 0), 0u)
      << second.failure();
  EXPECT_LT(engine.time().gameTime - start, 0.3);
}

}  // namespace
}  // namespace mt
