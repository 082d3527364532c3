// The script language on large scripts: parsing (every line checked before the run) and a run
// whose steps all act at once, with the trace on as in a run with --trace. The run reports the
// memory it kept (resident megabytes gained while the parsed steps were already there), with a
// `trace` condition that never matches, so every event of its kind is matched, or without one.
#include <benchmark/benchmark.h>

#include <unistd.h>
#include <cstdio>
#include <string>

#include "platform/engine/engine.h"
#include "platform/script/script_runner.h"

namespace {

// A mix of the core steps, as a long recorded session would have them.
std::string MixedScript(int64_t lines) {
  static const char* kLines[] = {
      "wait 0",
      "pref Coins 500",
      "click MainMenu/Play",
      "expect scene MainMenu",
      "tap 540 1600",
      "clock +3h",
      "frames 0",
      "pref-float Volume 0.5",
      "timescale 1",
      "until scene Menu 5",
      "expect not trace log \"error\"",
      "# a comment",
      "",
      "screenshot shots/menu.png",
  };
  std::string text;
  for (int64_t i = 0; i < lines; ++i) {
    text += kLines[i % std::size(kLines)];
    text += '\n';
  }
  return text;
}

double ResidentMegabytes() {
  long pages = 0, resident = 0;
  if (FILE* statm = std::fopen("/proc/self/statm", "r")) {
    if (std::fscanf(statm, "%ld %ld", &pages, &resident) != 2) resident = 0;
    std::fclose(statm);
  }
  return double(resident) * double(sysconf(_SC_PAGESIZE)) / (1024.0 * 1024.0);
}

// Reports the resident megabytes the parsed steps take.
void ParseLargeScript(benchmark::State& state) {
  std::string text = MixedScript(state.range(0));
  double kept = 0;
  for (auto _ : state) {
    double before = ResidentMegabytes();
    mt::ParsedScript parsed = mt::ParseScript(text);
    benchmark::DoNotOptimize(parsed.steps.data());
    state.PauseTiming();
    kept = ResidentMegabytes() - before;
    state.ResumeTiming();
  }
  state.SetItemsProcessed(state.iterations() * state.range(0));
  state.SetBytesProcessed(state.iterations() * int64_t(text.size()));
  state.counters["kept_MB"] = kept;
}
BENCHMARK(ParseLargeScript)->Arg(10'000)->Arg(2'000'000)->Unit(benchmark::kMillisecond);

class Discard : public mt::TraceSink {
 public:
  void Record(const nlohmann::ordered_json&) override {}
};

// range(0) lines of `pref`; range(1) 1: the script also holds a `trace pref` condition.
void RunLargeScript(benchmark::State& state) {
  std::string text;
  for (int64_t i = 0; i < state.range(0); ++i)
    text += "pref Key" + std::to_string(i % 100) + " 1\n";
  if (state.range(1)) text += "expect not trace pref \"never\"\n";
  Discard discard;
  mt::Trace::AddSink(&discard);
  double kept = 0;
  for (auto _ : state) {
    state.PauseTiming();
    mt::Engine engine;
    mt::ParsedScript parsed = mt::ParseScript(text);
    double before = ResidentMegabytes();
    state.ResumeTiming();
    mt::ScriptRunner runner(engine, std::move(parsed.steps));
    runner.BeforeFrame();  // every step acts at once
    state.PauseTiming();
    kept = ResidentMegabytes() - before;
    state.ResumeTiming();
  }
  mt::Trace::RemoveSink(&discard);
  state.SetItemsProcessed(state.iterations() * state.range(0));
  state.counters["kept_MB"] = kept;
}
BENCHMARK(RunLargeScript)
    ->Args({200'000, 0})
    ->Args({200'000, 1})
    ->Unit(benchmark::kMillisecond)
    ->Iterations(3);

}  // namespace
