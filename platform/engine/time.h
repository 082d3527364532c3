// Clocks. The engine reads a real clock once per frame; game time is real time scaled by the
// time scale. Headless runs use a fixed-step virtual clock so that every run is deterministic;
// the desktop uses the monotonic clock. The local date and time (used for expiry dates) is a
// separate clock that tests and scripts can set and move.
#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

namespace mt {

// Real seconds since some fixed start.
class RealClock {
 public:
  virtual ~RealClock() = default;
  // Called once at the start of every frame; returns the time of that frame.
  virtual double FrameStart() = 0;
  // The time now, between frame starts (the freeze watchdog and diagnostics read it).
  virtual double Now() const = 0;
  // Seconds every frame moves a virtual clock, which owes nothing to the wall clock; 0 for a
  // clock that follows the system's. Code that waits on the outside world (the HTTP poller)
  // paces a virtual clock's frames to the wall clock while it waits.
  virtual double virtualStep() const { return 0; }
};

// Advances by a fixed step at every frame start: 1/60 s by default.
class FixedStepClock : public RealClock {
 public:
  explicit FixedStepClock(double step = 1.0 / 60.0) : step_(step) {}
  double FrameStart() override { return now_ += step_; }
  double Now() const override { return now_; }
  double virtualStep() const override { return step_; }
  double step() const { return step_; }

 private:
  double step_;
  double now_ = 0;
};

// The system's monotonic clock, counted from the clock's creation.
class MonotonicClock : public RealClock {
 public:
  MonotonicClock();
  double FrameStart() override { return Now(); }
  double Now() const override;

 private:
  int64_t startNanos_;
};

// A local calendar date and time, without a time zone.
struct LocalDateTime {
  int year = 1970, month = 1, day = 1, hour = 0, minute = 0, second = 0;

  int64_t ToSeconds() const;  // seconds since 1970-01-01T00:00 on the same (local) calendar
  static LocalDateTime FromSeconds(int64_t seconds);
  // "2027-01-01T09:00" or "2027-01-01T09:00:30"; nullopt when malformed or out of range.
  static std::optional<LocalDateTime> Parse(std::string_view text);
  std::string ToString() const;  // "2027-01-01T09:00:30"
  bool operator==(const LocalDateTime&) const = default;
};

// The local date and time: starts at the system's local time and runs with the engine's real
// clock; Set and Move shift it without touching the frame clocks.
class LocalClock {
 public:
  explicit LocalClock(const RealClock& real);
  LocalDateTime Now() const;
  int64_t NowSeconds() const;
  void Set(const LocalDateTime& when);
  void Move(int64_t seconds);

 private:
  const RealClock& real_;
  double offsetSeconds_;  // local seconds at real time zero
};

// Parses a clock move such as "+3h", "-30m", "+45s", "+2d".
std::optional<int64_t> ParseClockMove(std::string_view text);

// The time of the current frame.
struct FrameTime {
  int64_t frame = 0;     // frames started so far; the first frame is 1
  double gameTime = 0;   // game seconds since start
  double realTime = 0;   // real seconds since start
  double gameDelta = 0;  // this frame's game seconds: realDelta * timeScale
  double realDelta = 0;  // this frame's real seconds
  double timeScale = 1;  // set by the game; applies from the next frame on
};

}  // namespace mt
