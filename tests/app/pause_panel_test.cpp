// The gameplay pause panel in a headless run: it slows the clock to a crawl and pauses the
// sound while it is shown, no banner may be asked for meanwhile, and Resume and Home both give
// the clock back.
#include <gtest/gtest.h>

#include "tests/app/headless_run.h"

namespace mt {
namespace {

class PausePanelRun : public testing::HeadlessGame {
 protected:
  static constexpr const char* kToALevel =
      "until scene MainMenu 20\n"
      "click MainMenu/Play\n"
      "until scene LevelSelection 20\n"
      "click LevelSelection/List/Content/Level0\n"
      "until scene GamePlay 20\n"
      "frames 2\n";
  // The time scale's values in order, from the first change on.
  static testing::Strings Scales(const testing::HeadlessRun& run) {
    testing::Strings scales;
    for (const auto& event : run.trace)
      if (event["kind"] == "timescale" && event["from"] == "PauseOnShow.PauseApp")
        scales.push_back(event["value"].dump());
    return scales;
  }
};

TEST_F(PausePanelRun, ResumeGivesBackTheClockAndTheSound) {
  testing::HeadlessRun run = Play(std::string(kToALevel) +
                                  "click Canvas/TopBar/Pause\n"
                                  "expect active Canvas/PausePanel\n"
                                  "wait-real 2\n"
                                  "click Canvas/PausePanel/Card/Resume\n"
                                  "expect not active Canvas/PausePanel\n"
                                  "wait 1\n");
  ASSERT_EQ(run.exitCode, 0) << run.errors;
  EXPECT_EQ(Scales(run), (testing::Strings{"0.0001", "1.0"}));
  // Two real seconds paused move the game clock by a fifth of a thousandth of a second.
  testing::Events paused = run.From("timescale", "from", "PauseOnShow.PauseApp");
  ASSERT_GE(paused.size(), 2u);
  double pausedAt = paused.front()["t"], resumedAt = -1;
  for (const auto& event : paused)
    if (event["kind"] == "timescale" && event["value"] == 1.0) resumedAt = event["t"];
  EXPECT_NEAR(resumedAt - pausedAt, 2 * 0.0001, 1e-3);
  // No banner was asked for while the panel was shown.
  for (const auto& event : run.Where("ad", "call", "AdmobAdsManager.RequestBanner"))
    EXPECT_FALSE(event["t"].get<double>() > pausedAt && event["t"].get<double>() < resumedAt);
}

TEST_F(PausePanelRun, HomeFromThePanelLeavesTheGameAtNormalSpeed) {
  testing::HeadlessRun run = Play(std::string(kToALevel) +
                                  "click Canvas/TopBar/Pause\n"
                                  "click Canvas/PausePanel/Card/Home\n"
                                  "until scene MainMenu 20\n"
                                  "wait 0.5\n"
                                  "click MainMenu/Play\n"
                                  "until scene LevelSelection 20\n");
  ASSERT_EQ(run.exitCode, 0) << run.errors;
  EXPECT_EQ(Scales(run), (testing::Strings{"0.0001", "1.0"}));
}

}  // namespace
}  // namespace mt
