// Records the desktop loop's frames for `--frame-times FILE`: one line per frame, the interval
// from the previous frame's start in milliseconds and whether the frame was presented (1) or
// showed what the window showed already (0); at the end a line "# cpu_s C wall_s W frames N
// presented P", the processor time (user and system) the process used over the wall time of
// the run.
#pragma once

#include <sys/resource.h>

#include <chrono>
#include <cstdio>
#include <string>

namespace mt {

class FrameTimes {
 public:
  using Clock = std::chrono::steady_clock;

  // Opens the file; false (with errno) when it cannot be written.
  bool Open(const std::string& path) {
    file_ = std::fopen(path.c_str(), "w");
    started_ = Clock::now();
    cpuAtStart_ = CpuSeconds();
    return file_ != nullptr;
  }
  ~FrameTimes() {
    if (!file_) return;
    double wall = std::chrono::duration<double>(Clock::now() - started_).count();
    std::fprintf(file_, "# cpu_s %.3f wall_s %.3f frames %ld presented %ld\n",
                 CpuSeconds() - cpuAtStart_, wall, frames_, presented_);
    std::fclose(file_);
  }
  FrameTimes() = default;
  FrameTimes(const FrameTimes&) = delete;
  FrameTimes& operator=(const FrameTimes&) = delete;

  // A frame starts at `now`; `presented`: the frame before it was drawn and shown.
  void FrameStarts(Clock::time_point now, bool presented) {
    if (!file_) return;
    if (frames_ > 0)
      std::fprintf(file_, "%.3f %d\n",
                   std::chrono::duration<double, std::milli>(now - last_).count(),
                   presented ? 1 : 0);
    presented_ += presented;
    ++frames_;
    last_ = now;
  }

 private:
  static double CpuSeconds() {
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    auto seconds = [](const timeval& t) { return double(t.tv_sec) + double(t.tv_usec) / 1e6; };
    return seconds(usage.ru_utime) + seconds(usage.ru_stime);
  }

  std::FILE* file_ = nullptr;
  Clock::time_point started_, last_;
  double cpuAtStart_ = 0;
  long frames_ = 0, presented_ = 0;
};

}  // namespace mt
