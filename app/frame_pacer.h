// Paces the desktop loop to the display's refresh rate by deadline: each frame is due one period
// after the one before, whatever the frame itself took, so the window holds the display's rate
// instead of the rate of "frame time plus a fixed pause". A frame that overruns by more than a
// period starts the schedule afresh from now, rather than rushing frames to catch up; the
// deadline is never more than a period ahead of the clock.
//
// Whether presenting a frame waits for the display is measured, not taken from the renderer's
// word (a software renderer may report vsync it does not have): a present that returns within a
// quarter of a period did not wait. While most of the recent presents waited, the loop runs on
// the presents (a present returns at the display's blank, and the schedule starts from there);
// otherwise, and after a frame that presented nothing, it sleeps until the deadline.
#pragma once

#include <array>
#include <chrono>
#include <optional>

namespace mt {

class FramePacer {
 public:
  using Clock = std::chrono::steady_clock;

  explicit FramePacer(double periodSeconds)
      : period_(std::chrono::duration_cast<Clock::duration>(
            std::chrono::duration<double>(periodSeconds))) {}

  // Called when a frame is done, at `now`, with the time its present took (none when the frame
  // presented nothing): how long to wait before the next frame starts.
  Clock::duration Wait(Clock::time_point now, std::optional<Clock::duration> present = {}) {
    if (present) Record(*present >= period_ / 4);
    if (!started_) {
      started_ = true;
      due_ = now;
    }
    if (present && PresentsWait()) {
      due_ = now;  // the present returned at the blank: the schedule goes on from there
      return Clock::duration::zero();
    }
    due_ += period_;
    if (due_ > now + period_) due_ = now + period_;  // never ahead of the clock
    if (due_ <= now) {
      if (now - due_ > period_) due_ = now;  // far behind: start afresh
      return Clock::duration::zero();
    }
    return due_ - now;
  }

  // Most of the recent presents waited for the display (known after a few).
  bool PresentsWait() const { return recorded_ >= kEnough && waited_ * 2 > recorded_; }
  Clock::duration period() const { return period_; }

 private:
  static constexpr int kRecent = 16;  // presents remembered
  static constexpr int kEnough = 4;   // presents measured before they are trusted to wait

  void Record(bool waited) {
    if (recorded_ == kRecent)
      waited_ -= recent_[next_];
    else
      ++recorded_;
    recent_[next_] = waited;
    waited_ += waited;
    next_ = (next_ + 1) % kRecent;
  }

  Clock::duration period_;
  Clock::time_point due_;
  bool started_ = false;
  std::array<bool, kRecent> recent_{};
  int next_ = 0, recorded_ = 0, waited_ = 0;
};

}  // namespace mt
