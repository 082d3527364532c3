// Screen names are cleaned into identifiers and logged; the trace keeps them even when the log
// is switched off.
#include <gtest/gtest.h>

#include "platform/engine/engine.h"
#include "platform/log/log.h"
#include "platform/trace/trace.h"
#include "services/analytics/tw_analytics.h"

namespace mt {
namespace {

// Runs screen names through the TWAnalytics filter, then follows logged screens into the trace.
// The second test registers a TraceMemory sink, logs one name with the log on and one with it off,
// and compares the recorded events in order. The sink and the log switch are set through static
// calls, outside the engine, so the test puts both back itself.
struct FilterCase {
  const char* name;
  const char* screen;
  const char* cleaned;
};

class ScreenNameFilter : public ::testing::TestWithParam<FilterCase> {};

TEST_P(ScreenNameFilter, CleansTheNameIntoAnIdentifier) {
  EXPECT_EQ(TWAnalytics::FilterForTests(GetParam().screen), GetParam().cleaned);
}

// Leading dots, digits and spaces are dropped, but a leading dash becomes an underscore. Later,
// each space gives its own underscore while a run of symbols gives one: "a&*%b" becomes "a_b", and
// the two bytes of the accented letter plus the space give "Caf__Menu".
INSTANTIATE_TEST_SUITE_P(
    Cases, ScreenNameFilter,
    ::testing::Values(FilterCase{"Plain", "Main_Menu", "Main_Menu"},
                      FilterCase{"InHouse", "Inhouse_Ad_Shown", "Inhouse_Ad_Shown"},
                      FilterCase{"ActivityName", "Activity12Complete", "Activity12Complete"},
                      FilterCase{"Space", "Go Home", "Go_Home"},
                      FilterCase{"LeadingJunkAndSymbols", "..12 ab-cd  ef", "ab_cd__ef"},
                      FilterCase{"TrailingMark", "3 Level done!", "Level_done_"},
                      FilterCase{"NothingLeft", "1.2 3", ""},
                      FilterCase{"Accented", "Caf\xC3\xA9 Menu", "Caf__Menu"},
                      FilterCase{"SymbolRun", "a&*%b", "a_b"},
                      FilterCase{"LeadingSymbolStays", "-x", "_x"}),
    [](const auto& test) { return std::string(test.param.name); });

TEST(TWAnalytics, FirstInstanceLogsAndTheTraceKeepsNamesWhenTheLogIsOff) {
  TraceMemory trace;
  Trace::AddSink(&trace);
  {
    Engine engine;
    TWAnalytics& first = engine.CreateObject("Analytics").Add<TWAnalytics>();
    engine.CreateObject("Duplicate").Add<TWAnalytics>();
    ASSERT_EQ(TWAnalytics::Instance(), &first);
    TWAnalytics::Instance()->LogScreen("Go Home");
    Log::SetEnabled(false);
    TWAnalytics::Instance()->LogScreen("1.2 3");
    Log::SetEnabled(true);
    engine.Destroy(first.object());
    engine.Frame();
    EXPECT_EQ(TWAnalytics::Instance(), nullptr);  // the duplicate does not take over
  }
  // The sink was registered by address, so it has to be removed before trace goes out of scope.
  Trace::RemoveSink(&trace);
  std::vector<std::string> seen;
  // Only screen and log events are kept, so other kinds in the trace do not affect the comparison.
  for (const auto& event : trace.events) {
    if (event["kind"] == "screen") seen.push_back("screen " + event["name"].get<std::string>());
    if (event["kind"] == "log")
      seen.push_back(std::string(event["suppressed"] ? "hidden " : "log ") +
                     event["text"].get<std::string>());
  }
  // "1.2 3" cleans to an empty name, which is why the last two entries end after their prefix.
  EXPECT_EQ(seen, (std::vector<std::string>{"screen Go_Home", "log Go_Home", "screen ",
                                            "hidden "}));
}

}  // namespace
}  // namespace mt
