// A preferences file from any bytes: opened, read, written to and flushed, as at every start.
// The store must neither crash nor lose what it could read.
#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <string>

#include "platform/log/log.h"
#include "platform/prefs/prefs.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  mt::Log::SetEnabled(false);
  static const std::filesystem::path folder =
      std::filesystem::temp_directory_path() / ("mirotale-fuzz-prefs-" + std::to_string(getpid()));
  std::filesystem::remove_all(folder);
  std::filesystem::create_directories(folder);
  std::filesystem::path file = folder / "prefs.jsonl";
  std::ofstream(file, std::ios::binary).write(reinterpret_cast<const char*>(data), size);
  {
    mt::PreferenceStore store(file);
    int32_t coins = store.GetInt("Coins");
    store.GetFloat("Volume");
    int32_t next = coins == INT32_MAX ? 0 : coins + 1;  // the file may hold the largest value
    store.SetInt("Coins", next);
    bool written = store.Flush() && store.writesFile();
    mt::PreferenceStore again(file);
    // What was flushed reads back; a file the store left as it was is still there.
    if (written && again.GetInt("Coins") != next) __builtin_trap();
    if (!written && !std::filesystem::exists(file)) __builtin_trap();
  }
  return 0;
}
