// Frame clocks and the movable local clock.
#include <gtest/gtest.h>

#include "platform/engine/engine.h"

namespace mt {
namespace {

// Checks the engine's frame clocks, the local date clock and the text forms that set and move it.
// A frame adds a fixed 1/60 s to real time and that step times the scale to game time. The local
// clock advances as frames run, and shifting it leaves both frame clocks alone.
TEST(FrameClock, GameDeltaIsRealDeltaTimesTheScale) {
  Engine engine;
  engine.Frame();
  EXPECT_NEAR(engine.time().realDelta, 1.0 / 60, 1e-12);
  EXPECT_NEAR(engine.time().gameDelta, 1.0 / 60, 1e-12);
  engine.SetTimeScale(0.25);
  engine.Frame();
  EXPECT_NEAR(engine.time().gameDelta, 0.25 / 60, 1e-12);
  // One full step plus a quarter step; real time has two full steps.
  EXPECT_NEAR(engine.time().gameTime, 1.25 / 60, 1e-12);
  EXPECT_NEAR(engine.time().realTime, 2.0 / 60, 1e-12);
  engine.SetTimeScale(-3);  // never runs backwards
  engine.Frame();
  EXPECT_EQ(engine.time().gameDelta, 0);
}

struct DateCase {
  const char* text;
  bool valid;
  // Read only for valid cases.
  const char* normalised;
};

class LocalDateParsing : public ::testing::TestWithParam<DateCase> {};

TEST_P(LocalDateParsing, AcceptsOnlyRealDatesAndTimes) {
  auto parsed = LocalDateTime::Parse(GetParam().text);
  ASSERT_EQ(parsed.has_value(), GetParam().valid) << GetParam().text;
  if (parsed) {
    EXPECT_EQ(parsed->ToString(), GetParam().normalised);
    // Going to seconds and back must lose nothing, also for the case before 1970.
    EXPECT_EQ(LocalDateTime::FromSeconds(parsed->ToSeconds()), *parsed);
  }
}

// Seconds may be left out and are then written as 00. 29 February passes in 2024, a leap year, and
// fails in 2023; hour 24, a space for the T and a trailing Z are refused too.
INSTANTIATE_TEST_SUITE_P(
    Cases, LocalDateParsing,
    ::testing::Values(DateCase{"2027-01-01T09:00", true, "2027-01-01T09:00:00"},
                      DateCase{"2024-02-29T23:59:59", true, "2024-02-29T23:59:59"},
                      DateCase{"1969-12-31T23:00", true, "1969-12-31T23:00:00"},
                      DateCase{"2023-02-29T10:00", false, ""},
                      DateCase{"2027-13-01T09:00", false, ""},
                      DateCase{"2027-01-01T24:00", false, ""},
                      DateCase{"2027-01-01 09:00", false, ""},
                      DateCase{"2027-01-01T09:00:00Z", false, ""}, DateCase{"", false, ""}));

TEST(LocalClock, SetAndMoveShiftItAndItRunsWithTheRealClock) {
  Engine engine;
  LocalClock& clock = engine.localClock();
  clock.Set(*LocalDateTime::Parse("2027-01-01T09:00"));
  for (int i = 0; i < 120; ++i) engine.Frame();  // two real seconds
  EXPECT_EQ(clock.Now().ToString(), "2027-01-01T09:00:02");
  clock.Move(*ParseClockMove("+3h"));
  EXPECT_EQ(clock.Now().ToString(), "2027-01-01T12:00:02");
  // Two days back from 1 January crosses the month and the year.
  clock.Move(*ParseClockMove("-2d"));
  EXPECT_EQ(clock.Now().ToString(), "2026-12-30T12:00:02");
  // Exact equality holds because the scale stays at 1.
  EXPECT_EQ(engine.time().gameTime, engine.time().realTime);  // frame clocks untouched
}

TEST(LocalClock, MovesMustHaveASignAnAmountAndAUnit) {
  // The last text is well formed but its amount is too large.
  for (const char* bad : {"3h", "+h", "+3", "+3w", "+-3h", "", "+99999999999999h"})
    EXPECT_FALSE(ParseClockMove(bad).has_value()) << bad;
  EXPECT_EQ(ParseClockMove("+45s"), 45);
  // Moves are given in seconds: -30 * 60 = -1800.
  EXPECT_EQ(ParseClockMove("-30m"), -1800);
}

}  // namespace
}  // namespace mt
