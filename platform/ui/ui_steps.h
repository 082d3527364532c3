// Script steps of the user interface (docs/headless.md):
//
//   tap-on PATH
//
// a finger's tap at the centre of the object's on-screen rectangle: the pointer goes down in
// the next frame and up in the one after, through every layer above the object (an ad's
// banner, an in-house window, a dialog take it when they lie there), unlike `click`, which
// reaches the button directly. Fails the run when the object is absent, inactive or has no
// rectangle. The trace records the point (kind "tap-on", `path`, `x`, `y`).
#pragma once

#include <optional>
#include <span>
#include <string>
#include <variant>

namespace mt {

class Engine;
class ScriptLanguage;

struct TapOnStep {
  std::string path;
};
std::variant<TapOnStep, std::string> ParseTapOnStep(std::span<const std::string> words);
std::optional<std::string> RunTapOnStep(const TapOnStep& step, Engine& engine);

void AddUiSteps(ScriptLanguage& language);

}  // namespace mt
