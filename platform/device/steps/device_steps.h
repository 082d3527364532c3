// Script steps of the device (docs/headless.md):
//
//   turn portrait|landscape|landscape-left|landscape-right|portrait-upside-down
//
// turns the device: the orientation changes, and between an upright and a sideways one the
// screen's width and height trade places and the covered edges (a notch, a home bar) turn with
// the device, so that what depends on the orientation (banner sizes, the safe area, the
// in-house layouts) follows. `landscape` is landscape-left: the device turned a quarter
// anticlockwise, its top edge on the left.
#pragma once

#include <optional>
#include <span>
#include <string>
#include <variant>

#include "platform/device/device.h"

namespace mt {

class Engine;
class ScriptLanguage;

// The orientation of a screen of that shape: wider than high is landscape (left).
inline ScreenOrientation OrientationOfScreen(int width, int height) {
  return width > height ? ScreenOrientation::LandscapeLeft : ScreenOrientation::Portrait;
}

// The device turned to `to`: its orientation, screen size and insets.
void TurnDevice(Device& device, ScreenOrientation to);
const char* OrientationName(ScreenOrientation orientation);

struct TurnStep {
  ScreenOrientation to = ScreenOrientation::Portrait;
};
std::variant<TurnStep, std::string> ParseTurnStep(std::span<const std::string> words);
std::optional<std::string> RunTurnStep(const TurnStep& step, Engine& engine);

void AddDeviceSteps(ScriptLanguage& language);

}  // namespace mt
