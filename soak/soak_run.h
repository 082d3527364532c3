// The soak run: the headless game plays the soak's script (soak_script.h) for a number of
// simulated minutes, 3,600 frames each, while this process samples its own memory at the end
// of every minute and tallies what the trace shows happened. The same run as `mirotale
// --headless --script`, in this process, so that the samples are the game's own memory.
#pragma once

#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <vector>

namespace mt::soak {

inline constexpr int64_t kFramesPerMinute = 3600;  // the headless clock's 1/60 s steps

struct SoakOptions {
  int minutes = 60;
  std::string dataDir;     // the data folder; empty: a fresh one, removed afterwards
  std::string traceFile;   // the run's whole trace, when given
  std::string scriptFile;  // where the generated script is kept, when given
  uint32_t seed = 0;
  // Ends the process at once at the end of this minute, without shutting anything down, so
  // that a heap profiler reports what is alive then as never freed; 0: never.
  int stopAt = 0;
};

struct MemorySample {
  int minute = 0;
  std::optional<int64_t> resident;  // bytes
  std::optional<int64_t> heap;      // bytes of the C heap in use
};

struct SoakReport {
  int exitCode = 0;     // the run's (app/driver.h)
  int64_t frames = 0;   // frames played
  std::string failure;  // why the run did not play its minutes through; empty when it did
  std::vector<MemorySample> samples;      // at the end of each minute, in order
  std::map<std::string, int64_t> counts;  // events of the trace, by what they were
  std::vector<std::string> warnings;      // the first distinct warnings and errors logged
  double wallSeconds = 0;

  bool ok() const { return failure.empty(); }
  int64_t count(const std::string& key) const {
    auto found = counts.find(key);
    return found == counts.end() ? 0 : found->second;
  }
  // Memory at the end of `minute` (1 to minutes) and at the end; none when not sampled.
  const MemorySample* At(int minute) const;
  const MemorySample* Last() const { return samples.empty() ? nullptr : &samples.back(); }
};

// Plays the soak. Where the ad kit's downloads go is the process's settings' business
// (docs/ad-config.md): mirotale-soak keeps them on this machine.
SoakReport RunSoak(const SoakOptions& options);

// The report as people read it: what was played, the memory each minute and its growth from
// minute `from` (or the first sampled) to the end.
std::string Describe(const SoakReport& report, int from);
// The report as one JSON object: frames, failure, wall_seconds, samples [{minute, resident,
// heap}] (null where not measured), counts {what: how many}, warnings [text].
std::string ToJson(const SoakReport& report);

}  // namespace mt::soak
