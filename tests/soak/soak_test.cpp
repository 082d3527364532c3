// The soak's script and a short soak. The script is made from tap points worked out on the
// game's own scenes, so a change to a screen or a step breaks it here rather than an hour into
// a soak run; the short soak shows that it plays what it claims (levels painted and skipped,
// menus, returns to the app) for exactly its frames, with its memory sampled every minute.
#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>
#include <sstream>

#include <nlohmann/json.hpp>

#include "app/driver.h"
#include "soak/level_taps.h"
#include "soak/soak_run.h"
#include "soak/soak_script.h"
#include "tests/support/temp_folder.h"

namespace mt::soak {
namespace {

TEST(SoakScript, AnHoursScriptParsesAndPlansNoFillThatPilesUp) {
  std::vector<LevelTaps> levels = WorkOutLevelTaps();
  ASSERT_FALSE(levels.empty());
  // The first level can be painted to its end by its numbers: the soak's painted completions.
  EXPECT_TRUE(levels[0].complete);
  EXPECT_FALSE(levels[0].parts.empty());

  std::string script = SoakScript(levels, RoundsFor(60));
  ParsedScript parsed = MakeScriptLanguage().Parse(script);
  ASSERT_FALSE(parsed.error) << *parsed.error;

  // Fill plans queue until loads use them; the soak's replace each other instead, so that the
  // sandboxes hold as many plans at the end of the hour as after its first round.
  std::istringstream lines(script);
  int fills = 0;
  for (std::string line; std::getline(lines, line);)
    if (line.starts_with("ad-fill ")) {
      ++fills;
      EXPECT_TRUE(line.ends_with(" always")) << line;
    }
  EXPECT_GT(fills, 0);
}

TEST(SoakScript, OutlastsTheRunItIsMadeFor) {
  // A round waits at least kShortestRoundSeconds in its steps alone.
  std::string script = SoakScript(WorkOutLevelTaps(), RoundsFor(1));
  double waited = 0;
  std::istringstream lines(script);
  for (std::string line; std::getline(lines, line);) {
    std::istringstream words(line);
    std::string step;
    double seconds = 0;
    if (words >> step && (step == "wait" || step == "wait-real") && words >> seconds)
      waited += seconds;
  }
  EXPECT_GE(waited, 60.0);
}

class ShortSoak : public ::testing::Test {
 protected:
  static nlohmann::json Run(int minutes, int* exitCode) {
    testing::TempFolder folder("soak");
    std::string command = std::string(MIROTALE_SOAK) + " --minutes " + std::to_string(minutes) +
                          " --report '" + (folder / "report.json").string() + "' >'" +
                          (folder / "out.txt").string() + "' 2>&1";
    int status = std::system(command.c_str());
    *exitCode = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    std::ifstream in(folder / "report.json");
    std::stringstream text;
    text << in.rdbuf();
    std::ifstream out(folder / "out.txt");
    std::stringstream printed;
    printed << out.rdbuf();
    output = printed.str();
    return nlohmann::json::parse(text.str(), nullptr, false);
  }
  static int64_t Count(const nlohmann::json& report, const std::string& key) {
    return report["counts"].value(key, int64_t(0));
  }
  static inline std::string output;
};

TEST_F(ShortSoak, PlaysEveryScreenForExactlyItsFramesAndSamplesEachMinute) {
  constexpr int kMinutes = 4;
  int exitCode = -1;
  nlohmann::json report = Run(kMinutes, &exitCode);
  // Built with AddressSanitizer, a leak at the end fails the run here.
  ASSERT_EQ(exitCode, 0) << output;
  ASSERT_TRUE(report.is_object()) << output;
  EXPECT_EQ(report["failure"], "");
  EXPECT_EQ(report["frames"], kMinutes * kFramesPerMinute);

  ASSERT_EQ(report["samples"].size(), size_t(kMinutes));
  for (int minute = 1; minute <= kMinutes; ++minute) {
    const nlohmann::json& sample = report["samples"][size_t(minute - 1)];
    EXPECT_EQ(sample["minute"], minute);
    EXPECT_GT(sample["resident"].get<int64_t>(), 0);
  }

  EXPECT_GT(Count(report, "scene GamePlay"), 4);
  EXPECT_GT(Count(report, "skipped"), 0);
  EXPECT_GT(Count(report, "completed matched"), 0) << "no level painted to its end";
  EXPECT_GT(Count(report, "painted matched"), Count(report, "painted"));
  EXPECT_GT(Count(report, "scene LevelSelection"), 0);
  EXPECT_GT(Count(report, "app resume"), 0);
  EXPECT_GT(Count(report, "link"), 0);
  EXPECT_EQ(Count(report, "http elsewhere"), 0) << "a download left this machine";
}

}  // namespace
}  // namespace mt::soak
