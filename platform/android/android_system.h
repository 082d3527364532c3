// The Android system as the game reaches it through the engine's bridge: the package manager's
// launch-intent query (is an app installed and startable?) and the device's Android ID from the
// secure settings. A backend of the engine (EngineSettings::backends, interface
// AndroidSystemBackend); an engine without one is not running on Android, and the helpers below
// then report the bridge as unavailable.
//
//   settings.backends.Set<AndroidSystemBackend>(std::make_shared<AndroidSandbox>());
//   if (auto* android = AndroidSystemOf(engine)) android->QueryLaunchIntent("com.maker.app");
//
// AndroidSandbox stands in for it off the device: installed packages are a set that the script
// (`installed PACKAGE...`) or a test controls, empty at first; the Android ID is 16 random
// lower-case hexadecimal digits made once per data folder and kept there in "android_id.txt"
// (an engine without a data folder keeps a fresh one in memory). It starts no app, reads no real
// settings and knows nothing of intents beyond "found" or "not found". Every call is recorded in
// the trace as kind "android" with `op`, `package` and `result`.
#pragma once

#include <filesystem>
#include <optional>
#include <set>
#include <string>

#include "platform/engine/services.h"

namespace mt {

class Engine;

// The answer to the launch-intent query: found (the app is installed) or not, or a failed query.
struct LaunchIntentAnswer {
  bool found = false;
  std::string error;  // non-empty: the query itself failed
};

class AndroidSystemBackend : public Backend {
 public:
  virtual LaunchIntentAnswer QueryLaunchIntent(const std::string& package) = 0;
  virtual std::string AndroidId() = 0;
};

// The engine's Android system, or nullptr when the bridge is unavailable.
AndroidSystemBackend* AndroidSystemOf(const Engine& engine);

class AndroidSandbox : public AndroidSystemBackend {
 public:
  static constexpr const char* kAndroidIdFile = "android_id.txt";

  void Attach(Engine& engine) override;
  void Detach(Engine& engine) override;

  LaunchIntentAnswer QueryLaunchIntent(const std::string& package) override;
  std::string AndroidId() override;

  // The packages reported as installed from now on (replacing the earlier set).
  void SetInstalled(std::set<std::string> packages);
  const std::set<std::string>& installed() const { return installed_; }
  // Makes every later query fail with this message (none: queries answer again).
  void SetQueryError(std::optional<std::string> message) { queryError_ = std::move(message); }

 private:
  std::filesystem::path dataFolder_;
  std::set<std::string> installed_;
  std::optional<std::string> queryError_;
  std::optional<std::string> androidId_;
};

// The Android ID kept in `dataFolder`, made there (16 random lower-case hexadecimal digits) when
// absent. A file that does not hold such an ID is reported, kept as "android_id.txt.corrupt" and
// replaced by a new ID. An empty folder gives a new ID each call, stored nowhere.
std::string LoadOrCreateAndroidId(const std::filesystem::path& dataFolder);

}  // namespace mt
