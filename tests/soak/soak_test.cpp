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

// Four minutes: enough rounds for each network to lead, and for the others to have no fill, to
// fail with an error and to fail a show. Played once for every case below.
class ShortSoak : public ::testing::Test {
 protected:
  static constexpr int kMinutes = 4;

  static void SetUpTestSuite() {
    if (exitCode != -1) return;  // played already, for the other suite
    testing::TempFolder folder("soak");
    std::string command = std::string(MIROTALE_SOAK) + " --minutes " + std::to_string(kMinutes) +
                          " --report '" + (folder / "report.json").string() + "' >'" +
                          (folder / "out.txt").string() + "' 2>&1";
    int status = std::system(command.c_str());
    exitCode = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    output = Read(folder / "out.txt");
    report = nlohmann::json::parse(Read(folder / "report.json"), nullptr, false);
  }
  static std::string Read(const std::filesystem::path& path) {
    std::ifstream in(path);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
  }
  static int64_t Count(const std::string& key) {
    return report.is_object() ? report["counts"].value(key, int64_t(0)) : 0;
  }
  // A network's SDK events of one op, over every format: "sdk NET [FORMAT] OP".
  static int64_t Events(const std::string& net, const std::string& op) {
    int64_t sum = 0;
    if (!report.is_object()) return 0;
    for (const auto& [key, count] : report["counts"].items())
      if (key.starts_with("sdk " + net + " ") && key.ends_with(" " + op))
        sum += count.get<int64_t>();
    return sum;
  }

  static inline int exitCode = -1;
  static inline std::string output;
  static inline nlohmann::json report;
};

TEST_F(ShortSoak, PlaysEveryScreenForExactlyItsFramesAndSamplesEachMinute) {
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
    EXPECT_GT(sample["heap"].get<int64_t>(), 0);
  }

  EXPECT_GT(Count("scene GamePlay"), 4);
  EXPECT_GT(Count("skipped"), 0);
  EXPECT_GT(Count("completed matched"), 0) << "no level painted to its end";
  EXPECT_GT(Count("painted matched"), Count("painted"));
  EXPECT_GT(Count("scene LevelSelection"), 0);
  EXPECT_GT(Count("app resume"), 0);
  EXPECT_GT(Count("link"), 0);
  // The soak's player answers every dialog (the one shown at the last frame may still wait):
  // one left open would take every tap after it.
  EXPECT_GT(Count("dialog show"), 0);
  EXPECT_LE(Count("dialog show") - Count("dialog answer"), 1);
  EXPECT_EQ(Count("http elsewhere"), 0) << "a download left this machine";
  // The in-house units get the sample promotions from the soak's own server, and show them.
  EXPECT_GT(Count("inhouse cached"), 0);
  EXPECT_GT(Count("inhouse show"), 0);
  int64_t showFailures = 0;
  for (const char* net : {"admob", "max", "ironsource"}) showFailures += Events(net, "show-failed");
  EXPECT_GT(showFailures, 0) << "no planned show failure reached the game";
}

class ShortSoakNetwork : public ShortSoak, public ::testing::WithParamInterface<const char*> {};

TEST_P(ShortSoakNetwork, FillsFailsAndShows) {
  const std::string net = GetParam();
  ASSERT_TRUE(report.is_object()) << output;
  EXPECT_EQ(Events(net, "init"), 1);
  EXPECT_GT(Events(net, "loaded"), 0);
  EXPECT_GT(Events(net, "load-failed") + Events(net, "no-fill"), 0);
  EXPECT_GT(Events(net, "opened"), 0);
  EXPECT_GT(Events(net, "reward"), 0);
  EXPECT_GT(Events(net, "closed"), 0);
}

std::string NetworkOf(const ::testing::TestParamInfo<const char*>& network) {
  return network.param;
}

INSTANTIATE_TEST_SUITE_P(Networks, ShortSoakNetwork,
                         ::testing::Values("admob", "max", "ironsource"), NetworkOf);

}  // namespace
}  // namespace mt::soak
