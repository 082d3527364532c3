/*
 * Turns the words of an `installed` line into a package set and hands it to the engine's
 * AndroidSandbox. Parser and runner are registered as a pair, and either reports failure as a
 * text.
 */
#include "platform/android/android_steps.h"

#include "platform/android/android_system.h"
#include "platform/engine/engine.h"
#include "platform/script/script_runner.h"

namespace mt {

bool IsAndroidStep(std::string_view name) {
  return name == "installed";
}

std::variant<InstalledStep, std::string> ParseAndroidStep(std::span<const std::string> w) {
  InstalledStep step;
  // Starts at 1 because w[0] is the step's own name; repeated packages collapse in the set.
  for (size_t i = 1; i < w.size(); ++i) {
    if (w[i].empty()) return std::string("'installed' takes package names, not an empty text");
    step.packages.insert(w[i]);
  }
  return step;
}

std::optional<std::string> RunAndroidStep(const InstalledStep& step, Engine& engine) {
  // Null both without a backend and with one that is not the sandbox.
  auto* android = dynamic_cast<AndroidSandbox*>(AndroidSystemOf(engine));
  if (!android) return std::string("this run has no Android stand-in");
  android->SetInstalled(step.packages);
  return std::nullopt;
}

void AddAndroidSteps(ScriptLanguage& language) {
  AddEngineStep(language, "installed", &ParseAndroidStep, &RunAndroidStep);
}

}  // namespace mt
