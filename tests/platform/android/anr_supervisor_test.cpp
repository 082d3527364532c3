// The freeze watchdog stand-in: a real stall of the main loop is noticed and reported from the
// watchdog's thread; normal frames and a finished engine are not taken for freezes.
#include <gtest/gtest.h>

#include <thread>

#include "platform/android/android_bridge.h"
#include "platform/android/anr_supervisor.h"
#include "platform/engine/engine.h"
#include "platform/trace/trace.h"

namespace mt {
namespace {

class Watchdog : public ::testing::Test {
 protected:
  TraceMemory trace;
  void SetUp() override {
    // Long enough that a loaded test machine's scheduling hiccups are not taken for freezes.
    ANRSupervisor::SetStallSeconds(1.0);
    Trace::AddSink(&trace);
  }
  void TearDown() override {
    ANRSupervisor::stop();
    Trace::RemoveSink(&trace);
    ANRSupervisor::SetStallSeconds(5);
  }
  std::vector<std::string> FreezeEvents() {
    auto guard = Trace::Guard();
    std::vector<std::string> events;
    for (const auto& event : trace.events)
      if (event["kind"] == "freeze") events.push_back(event["event"]);
    return events;
  }
  // Frames at about 60 per second of wall time for `seconds`.
  static void RunFrames(Engine& engine, double seconds) {
    for (int i = 0; i < int(seconds * 60); ++i) {
      engine.Frame();
      std::this_thread::sleep_for(std::chrono::milliseconds(16));
    }
  }
};

TEST_F(Watchdog, NoticesARealStallOfTheMainThreadThroughTheBridge) {
  Engine engine;
  AndroidClass supervisor("ANRSupervisor");
  ASSERT_TRUE(supervisor.CallStatic("create"));
  ASSERT_TRUE(supervisor.CallStatic("start"));
  RunFrames(engine, 0.5);
  EXPECT_TRUE(FreezeEvents().empty());
  long long before = ANRSupervisor::freezesSeen();

  ASSERT_TRUE(supervisor.CallStatic("generateANROnMainThreadTEST"));  // really sleeps
  RunFrames(engine, 0.3);
  EXPECT_EQ(ANRSupervisor::freezesSeen(), before + 1);
  EXPECT_EQ(FreezeEvents(), (std::vector<std::string>{"stalled", "recovered"}));
}

TEST_F(Watchdog, AFinishedEngineIsNotAFreeze) {
  {
    Engine engine;
    ANRSupervisor::create();
    ANRSupervisor::start();
    RunFrames(engine, 0.2);
  }
  std::this_thread::sleep_for(std::chrono::milliseconds(1600));
  EXPECT_TRUE(FreezeEvents().empty());
}

TEST(AndroidBridge, UnknownClassOrOperationIsAWarningAndNothingRuns) {
  TraceMemory trace;
  Trace::AddSink(&trace);
  EXPECT_FALSE(AndroidClass("ANRSupervisor").CallStatic("explode"));
  EXPECT_FALSE(AndroidClass("NoSuchClass").CallStatic("create"));
  Trace::RemoveSink(&trace);
  int warnings = 0;
  for (const auto& event : trace.events) warnings += event["kind"] == "log";
  EXPECT_EQ(warnings, 2);
}

}  // namespace
}  // namespace mt
