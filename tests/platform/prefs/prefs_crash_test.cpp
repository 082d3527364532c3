// Kill a writer at random moments, many times: every value written in a frame that had ended
// before the kill reads back, and the file always opens cleanly.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <random>

#include "platform/engine/engine.h"
#include "platform/prefs/prefs.h"
#include "platform/trace/trace.h"

namespace mt {
namespace {

namespace fs = std::filesystem;
constexpr int kSlots = 16;

// Writes frame number n into "Frame" and into slot n % kSlots, every frame.
class NumberWriter : public Component {
 public:
  int32_t frame = 0;

 protected:
  void OnFrame() override {
    ++frame;
    engine().prefs().SetInt("Frame", frame);
    engine().prefs().SetInt("Slot" + std::to_string(frame % kSlots), frame);
  }
};

// Runs in the child: frames forever, reporting each ended frame's number on the pipe.
[[noreturn]] void WriteForever(const fs::path& folder, int reportFd) {
  EngineSettings settings;
  settings.device.dataFolder = folder;
  Engine engine(std::move(settings));
  NumberWriter& writer = engine.CreateObject("Writer").Add<NumberWriter>();
  // Continue from what is stored, as the game does after a restart.
  writer.frame = engine.prefs().GetInt("Frame");
  for (;;) {
    engine.Frame();
    int32_t ended = writer.frame;
    if (::write(reportFd, &ended, sizeof ended) != sizeof ended) ::_exit(3);
  }
}

// The last frame number the child reported before it died.
int32_t LastReported(int fd, int32_t last) {
  int32_t value = 0;
  while (::read(fd, &value, sizeof value) == sizeof value) last = value;
  return last;
}

TEST(PrefsCrash, ValuesOfEndedFramesSurviveAKill) {
  fs::path folder = fs::temp_directory_path() / ("mirotale-crash-" + std::to_string(::getpid()));
  fs::remove_all(folder);
  fs::create_directories(folder);
  std::mt19937 random(12345);
  TraceMemory trace;
  Trace::AddSink(&trace);

  int32_t confirmed = 0;
  for (int round = 0; round < 40; ++round) {
    int pipeFds[2];
    ASSERT_EQ(::pipe(pipeFds), 0);
    pid_t child = ::fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
      ::close(pipeFds[0]);
      Trace::RemoveSink(&trace);
      WriteForever(folder, pipeFds[1]);
    }
    ::close(pipeFds[1]);
    // Let it run for a random while, at least until its first ended frame.
    pollfd ready{pipeFds[0], POLLIN, 0};
    ASSERT_EQ(::poll(&ready, 1, 10000), 1) << "the writer never finished a frame";
    ::usleep(std::uniform_int_distribution<int>(0, 30000)(random));
    ::kill(child, SIGKILL);
    int status = 0;
    ::waitpid(child, &status, 0);
    ASSERT_TRUE(WIFSIGNALED(status)) << "the writer stopped by itself";
    confirmed = LastReported(pipeFds[0], confirmed);
    ::close(pipeFds[0]);

    trace.events.clear();
    PreferenceStore store(folder / "preferences.txt");
    for (const auto& event : trace.events)
      ASSERT_NE(event["kind"], "log") << "round " << round << ": " << event.dump();
    int32_t stored = store.GetInt("Frame");
    // The frame being written when the kill came may or may not have landed; none before it
    // may be missing.
    ASSERT_GE(stored, confirmed) << "round " << round;
    ASSERT_LE(stored, confirmed + 1) << "round " << round;
    for (int slot = 0; slot < kSlots; ++slot) {
      int32_t value = store.GetInt("Slot" + std::to_string(slot));
      if (stored >= kSlots) {
        EXPECT_EQ(value % kSlots, slot);
        EXPECT_GT(value, stored - kSlots);
        EXPECT_LE(value, stored);
      }
    }
    confirmed = stored;
  }
  EXPECT_GT(confirmed, 40);  // the writers made progress across the rounds
  Trace::RemoveSink(&trace);
  fs::remove_all(folder);
}

}  // namespace
}  // namespace mt
