// The demo's tour and a whole game, played offline, give the trace stored beside this test,
// event for event, apart from the real-time stamp `rt`. A change that alters what the game does
// shows here as the first differing event. When the change is meant, rewrite the stored traces:
//   MIROTALE_UPDATE_GOLDEN=1 ctest -R GoldenTrace
// and read the difference in `git diff tests/app/golden` before committing it.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

#include "tests/app/headless_run.h"

namespace mt::testing {
namespace {

namespace fs = std::filesystem;

const fs::path kGolden = fs::path(MIROTALE_SOURCE_DIR) / "tests/app/golden";

struct GoldenCase {
  const char* name;
  fs::path script;
};

void PrintTo(const GoldenCase& run, std::ostream* out) {
  *out << run.name;
}

class GoldenTrace : public HeadlessGame, public ::testing::WithParamInterface<GoldenCase> {};

Events WithoutRealTime(Events events) {
  for (auto& event : events) event.erase("rt");
  return events;
}

Events ReadTrace(const fs::path& path) {
  Events events;
  std::ifstream in(path);
  for (std::string line; std::getline(in, line);)
    if (!line.empty()) events.push_back(nlohmann::json::parse(line));
  return events;
}

TEST_P(GoldenTrace, MatchesTheStoredTrace) {
  // Offline from the first frame, so that no download's timing reaches the trace; the main
  // menu's offline message is acknowledged as soon as it shows.
  HeadlessRun run = Play("offline\ndialog-answer ok\n" + Read(GetParam().script));
  ASSERT_EQ(run.exitCode, 0) << run.errors;
  Events played = WithoutRealTime(run.trace);
  fs::path stored = kGolden / (std::string(GetParam().name) + ".jsonl");

  if (std::getenv("MIROTALE_UPDATE_GOLDEN") != nullptr) {
    std::ofstream out(stored);
    for (const auto& event : played) out << event.dump() << "\n";
    GTEST_SKIP() << "rewrote " << stored;
  }

  Events expected = ReadTrace(stored);
  for (size_t i = 0; i < std::min(played.size(), expected.size()); ++i)
    ASSERT_EQ(played[i], expected[i]) << "event " << i << " of " << stored.filename() << " differs";
  EXPECT_EQ(played.size(), expected.size()) << "events in " << stored.filename();
}

INSTANTIATE_TEST_SUITE_P(Runs, GoldenTrace,
                         ::testing::Values(GoldenCase{"demo_tour", fs::path(MIROTALE_SOURCE_DIR) /
                                                                       "assets/demo/tour.script"},
                                           GoldenCase{"whole_game", kGolden / "whole_game.script"}),
                         [](const auto& test) { return std::string(test.param.name); });

}  // namespace
}  // namespace mt::testing
