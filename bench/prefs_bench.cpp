// Opening the preference store on a file of 1 MB: a clean file of entries, a file of random
// junk lines, and one line of nested brackets. Reported per megabyte read.
#include <benchmark/benchmark.h>

#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <random>

#include "platform/prefs/prefs.h"

namespace {

namespace fs = std::filesystem;
constexpr size_t kSize = 1 << 20;

// The header line comes first and whole lines follow until the size is reached, so the text ends
// slightly past kSize. The fixed seed gives every run the same text.
std::string FileText(int shape) {
  std::string text = "{\"format\":\"mirotale-preferences\",\"version\":1}\n";
  std::mt19937 random(7);
  while (text.size() < kSize) {
    if (shape == 0) {
      text += "{\"key\":\"Level" + std::to_string(random() % 100000) +
              "\",\"int\":" + std::to_string(random() % 1000) + "}\n";
    } else if (shape == 1) {
      size_t length = 1 + random() % 500;
      for (size_t i = 0; i < length; ++i) {
        // Bytes run from 1 to 255, never zero, and a newline becomes 'x', so a junk line keeps its
        // drawn length of 1 to 500 bytes.
        char byte = char(1 + random() % 255);
        text += byte == '\n' ? 'x' : byte;
      }
      text += '\n';
    } else {
      // One pass is enough: this line alone is kSize long, which ends the loop.
      text.append(kSize, '[');
      text += '\n';
    }
  }
  return text;
}

void OpenStore(benchmark::State& state) {
  fs::path folder =
      fs::temp_directory_path() / ("mirotale-prefs-bench-" + std::to_string(::getpid()));
  fs::create_directories(folder);
  fs::path file = folder / "preferences.txt";
  std::string text = FileText(int(state.range(0)));
  // The temporary stream closes at the end of this statement, so the file is fully written before
  // a store opens it.
  std::ofstream(file, std::ios::binary) << text;
  size_t values = 0;
  for (auto _ : state) {
    // The store's destruction at the end of each pass is timed too.
    mt::PreferenceStore store(file);
    values = store.size();
    benchmark::DoNotOptimize(values);
  }
  state.counters["values"] = double(values);
  state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(text.size()));
  fs::remove_all(folder);
}
BENCHMARK(OpenStore)
    ->ArgName("clean=0,junk=1,nested=2")
    ->DenseRange(0, 2)
    ->Unit(benchmark::kMillisecond);

}  // namespace
