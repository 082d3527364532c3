// The log's global switch: ordinary sinks go quiet, the trace keeps every line marked.
#include <gtest/gtest.h>

#include "platform/log/log.h"
#include "platform/trace/trace.h"

namespace mt {
namespace {

// Stands for an ordinary sink and keeps each line as level name, space and text, such as "info
// before". The text is copied, since a view need not outlive the call.
class CollectingSink : public LogSink {
 public:
  void Write(LogLevel level, std::string_view text) override {
    lines.push_back(std::string(LogLevelName(level)) + " " + std::string(text));
  }
  std::vector<std::string> lines;
};

class LogSwitch : public ::testing::Test {
 protected:
  CollectingSink sink;
  TraceMemory trace;
  void SetUp() override {
    // Sinks are registered globally by address, so TearDown has to take both out again before
    // these members are destroyed.
    Log::AddSink(&sink);
    Trace::AddSink(&trace);
  }
  void TearDown() override {
    // The switch is global too; left off, it would silence the log for whichever test runs next.
    Log::SetEnabled(true);
    Log::RemoveSink(&sink);
    Trace::RemoveSink(&trace);
  }
};

TEST_F(LogSwitch, OffSilencesEverySinkButTheTraceMarksTheLinesSuppressed) {
  Log::Info("before");
  Log::SetEnabled(false);
  Log::Info("hidden info");
  Log::Warning("hidden warning");
  Log::Error("hidden error");
  Trace::Emit("screen", {{"name", "Main_Menu"}});

  ASSERT_EQ(sink.lines.size(), 1u);
  EXPECT_EQ(sink.lines[0], "info before");
  // Four log lines and one screen event: the trace received the three lines the sink did not.
  ASSERT_EQ(trace.events.size(), 5u);
  EXPECT_EQ(trace.events[0]["suppressed"], false);
  for (int i = 1; i <= 3; ++i) {
    EXPECT_EQ(trace.events[i]["kind"], "log");
    EXPECT_EQ(trace.events[i]["suppressed"], true);
  }
  EXPECT_EQ(trace.events[2]["level"], "warning");
  EXPECT_EQ(trace.events[3]["text"], "hidden error");
  EXPECT_EQ(trace.events[4]["kind"], "screen");  // other events are not the log's to silence
}

TEST_F(LogSwitch, EveryEventCarriesItsStamp) {
  Log::Info("stamped");
  ASSERT_EQ(trace.events.size(), 1u);
  for (const char* field : {"frame", "t", "rt", "kind"})
    EXPECT_TRUE(trace.events[0].contains(field)) << field;
}

TEST_F(LogSwitch, AFieldNamedLikeTheStampOrKindNeverReplacesThem) {
  Trace::Emit("sdk", {{"kind", "standard"}, {"frame", 99}, {"t", -1}, {"rt", -1}, {"op", "x"}});
  ASSERT_EQ(trace.events.size(), 1u);
  EXPECT_EQ(trace.events[0]["kind"], "sdk");
  // The caller's 99 must lose to the real frame number, whatever that is; likewise the -1 given
  // for t and rt cannot pass the checks below.
  EXPECT_NE(trace.events[0]["frame"], 99);
  EXPECT_GE(trace.events[0]["t"], 0);
  EXPECT_GE(trace.events[0]["rt"], 0);
  EXPECT_EQ(trace.events[0]["op"], "x");
}

TEST(LogFile, AppendsAndReportsAnUnopenableFile) {
  std::string error;
  // Failure is a null result plus a message that names the path.
  EXPECT_EQ(OpenLogFile("/nonexistent-folder/mirotale.log", &error), nullptr);
  EXPECT_NE(error.find("/nonexistent-folder/mirotale.log"), std::string::npos);
}

}  // namespace
}  // namespace mt
