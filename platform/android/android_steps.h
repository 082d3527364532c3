// The script step that sets the installed apps of the Android stand-in (docs/headless.md):
//
//   installed PACKAGE...   # the packages the launch-intent query finds from now on, replacing
//                          # the earlier set; with none, no app is installed
//
// Parsing is apart from running, so that the whole script is checked before anything runs.
#pragma once

#include <optional>
#include <set>
#include <span>
#include <string>
#include <string_view>
#include <variant>

namespace mt {

class Engine;
class ScriptLanguage;

struct InstalledStep {
  std::set<std::string> packages;
};

// True for "installed".
bool IsAndroidStep(std::string_view name);
std::variant<InstalledStep, std::string> ParseAndroidStep(std::span<const std::string> words);
std::optional<std::string> RunAndroidStep(const InstalledStep& step, Engine& engine);

// Adds the step to the script language; the driver calls it when it builds the language.
void AddAndroidSteps(ScriptLanguage& language);

}  // namespace mt
