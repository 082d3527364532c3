// Paces the desktop loop to the display's refresh rate by deadline: each frame is due one period
// after the one before, whatever the frame itself took, so the window holds the display's rate
// instead of the rate of "frame time plus a fixed pause". A frame that overruns by more than a
// period starts the schedule afresh from now, rather than rushing frames to catch up.
#pragma once

#include <chrono>

namespace mt {

class FramePacer {
 public:
  using Clock = std::chrono::steady_clock;

  explicit FramePacer(double periodSeconds)
      : period_(std::chrono::duration_cast<Clock::duration>(
            std::chrono::duration<double>(periodSeconds))) {}

  // Called when a frame is done, at `now`: how long to wait before the next frame starts.
  Clock::duration Wait(Clock::time_point now) {
    if (!started_) {
      started_ = true;
      due_ = now;
    }
    due_ += period_;
    if (due_ <= now) {
      if (now - due_ > period_) due_ = now;  // far behind: start afresh
      return Clock::duration::zero();
    }
    return due_ - now;
  }

  Clock::duration period() const { return period_; }

 private:
  Clock::duration period_;
  Clock::time_point due_;
  bool started_ = false;
};

}  // namespace mt
