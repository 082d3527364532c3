// Screen analytics: every screen name the game reports (through AdsManager::Analytics) is
// cleaned into a safe identifier and written to the platform log as one information line, and
// recorded in the trace (kind "screen") whether or not the log is switched off. No analytics
// or crash-report service is attached.
#pragma once

#include <string>
#include <string_view>

#include "frame/singleton.h"
#include "platform/engine/component.h"

namespace mt {

class TWAnalytics : public Component {
 public:
  // The first live component created; nullptr when there is none.
  static TWAnalytics* Instance() { return instance_.get(); }

  void LogScreen(const std::string& str);
  // Crash reporting is not attached; this step does nothing.
  void InitCrashlytics() {}

  // Exposed for tests: the cleaning LogScreen applies.
  static std::string FilterForTests(std::string_view str) { return Filter(str); }

 protected:
  void OnCreated() override;

 private:
  // Drops leading full stops, digits and spaces; spaces become underscores; every run of other
  // characters outside [a-zA-Z0-9_] becomes one underscore.
  static std::string Filter(std::string_view str);
  static inline FirstInstance<TWAnalytics> instance_;
};

}  // namespace mt
