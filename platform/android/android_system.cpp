/*
 * Answers app queries from a settable list and supplies a persistent device ID. The ID is loaded
 * or created on first request, using the data folder remembered at attach, and then kept in
 * memory. Both queries and changes to the list are traced.
 */
#include "platform/android/android_system.h"

#include <cctype>
#include <cstdint>
#include <random>

#include <fmt/format.h>

#include "platform/device/data_file.h"
#include "platform/engine/engine.h"
#include "platform/log/log.h"
#include "platform/trace/trace.h"

namespace mt {
namespace {

constexpr size_t kIdDigits = 16;

bool IsAndroidId(const std::string& text) {
  if (text.size() != kIdDigits) return false;
  // Unsigned, because the character tests are undefined for negative values.
  for (unsigned char c : text)
    if (!std::isxdigit(c) || std::isupper(c)) return false;
  return true;
}

std::string NewAndroidId() {
  std::random_device device;
  // Two 32-bit draws fill the 64 bits; zero padding keeps small values at 16 digits, so 0x1f ends
  // in 1f after fourteen zeros.
  uint64_t bits = (uint64_t(device()) << 32) ^ uint64_t(device());
  return fmt::format("{:016x}", bits);
}

}  // namespace

AndroidSystemBackend* AndroidSystemOf(const Engine& engine) {
  return engine.backends().Get<AndroidSystemBackend>();
}

std::string LoadOrCreateAndroidId(const std::filesystem::path& dataFolder) {
  if (dataFolder.empty()) return NewAndroidId();
  std::filesystem::path file = dataFolder / AndroidSandbox::kAndroidIdFile;
  Result<std::optional<std::string>> stored = ReadWholeFile(file);
  // The outer test means the read worked, the inner that the file exists. A file that is merely
  // absent gets a new ID without an error in the log.
  if (stored && *stored) {
    std::string id = **stored;
    while (!id.empty() && (id.back() == '\n' || id.back() == '\r')) id.pop_back();
    if (IsAndroidId(id)) return id;
    // Must come before the write below, which replaces the damaged file.
    std::filesystem::path aside = KeepDamagedCopy(file);
    Log::Error("Android ID: '" + file.string() +
               "' does not hold 16 lower-case hexadecimal digits; a new ID replaces it (the old "
               "file is kept as '" +
               aside.string() + "')");
  } else if (!stored) {
    Log::Error("Android ID: " + stored.error() + "; a new ID replaces it");
  }
  std::string id = NewAndroidId();
  if (Result<void> written = ReplaceFileDurably(file, id + "\n"); !written)
    Log::Error("Android ID: cannot write '" + file.string() + "': " + written.error() +
               "; the ID holds for this run only");
  return id;
}

void AndroidSandbox::Attach(Engine& engine) {
  dataFolder_ = engine.device().dataFolder;
}

void AndroidSandbox::Detach(Engine&) {}

LaunchIntentAnswer AndroidSandbox::QueryLaunchIntent(const std::string& package) {
  LaunchIntentAnswer answer;
  // A set error wins over the installed list and leaves found false.
  if (queryError_)
    answer.error = *queryError_;
  else
    answer.found = installed_.contains(package);
  nlohmann::json fields = {{"op", "launch-intent"}, {"package", package}};
  // The trace carries either a result or an error, not both.
  if (answer.error.empty())
    fields["result"] = answer.found;
  else
    fields["error"] = answer.error;
  Trace::Emit("android", std::move(fields));
  return answer;
}

std::string AndroidSandbox::AndroidId() {
  // Caching keeps the ID stable even without a data folder, where each load would make another.
  if (!androidId_) androidId_ = LoadOrCreateAndroidId(dataFolder_);
  Trace::Emit("android", {{"op", "android-id"}, {"result", *androidId_}});
  return *androidId_;
}

void AndroidSandbox::SetInstalled(std::set<std::string> packages) {
  installed_ = std::move(packages);
  // The set is sorted and free of duplicates, so the traced order does not depend on how the
  // packages were given.
  Trace::Emit("android", {{"op", "installed"},
                          {"packages", nlohmann::json(std::vector<std::string>(
                                           installed_.begin(), installed_.end()))}});
}

}  // namespace mt
