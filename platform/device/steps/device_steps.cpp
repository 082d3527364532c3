/*
 * Turns the simulated device as a script step: ParseTurnStep makes a TurnStep from the words, and
 * RunTurnStep applies it to the engine's device through TurnDevice, then traces the outcome.
 * AddDeviceSteps registers the pair. Parsing and tracing share one name table, so a traced
 * orientation name can be used in a script again.
 */
#include "platform/device/steps/device_steps.h"

#include <utility>

#include "platform/engine/engine.h"
#include "platform/script/script_runner.h"
#include "platform/trace/trace.h"

namespace mt {
namespace {

// Quarter turns anticlockwise from upright portrait.
int QuarterTurns(ScreenOrientation orientation) {
  switch (orientation) {
    case ScreenOrientation::Portrait:
      return 0;
    case ScreenOrientation::LandscapeLeft:
      return 1;
    case ScreenOrientation::PortraitUpsideDown:
      return 2;
    case ScreenOrientation::LandscapeRight:
      return 3;
  }
  return 0;
}

constexpr std::pair<const char*, ScreenOrientation> kNames[] = {
    {"portrait", ScreenOrientation::Portrait},
    {"landscape", ScreenOrientation::LandscapeLeft},
    {"landscape-left", ScreenOrientation::LandscapeLeft},
    {"landscape-right", ScreenOrientation::LandscapeRight},
    {"portrait-upside-down", ScreenOrientation::PortraitUpsideDown},
};

}  // namespace

const char* OrientationName(ScreenOrientation orientation) {
  // "landscape" and "landscape-left" share a value; skipping the short form makes the result
  // "landscape-left".
  for (const auto& [name, value] : kNames)
    if (value == orientation && std::string_view(name) != "landscape") return name;
  return "portrait";
}

void TurnDevice(Device& device, ScreenOrientation to) {
  // Adding 4 keeps the remainder from going negative: from LandscapeLeft (1) to Portrait (0) gives
  // (0 - 1 + 4) % 4 = 3 turns, and an unchanged orientation gives 0.
  int turns = (QuarterTurns(to) - QuarterTurns(device.orientation) + 4) % 4;
  for (int i = 0; i < turns; ++i) {
    // A quarter anticlockwise: the top edge goes to the left, the left one to the bottom.
    ScreenInsets was = device.safeInsets;
    // All four edges are read from the copy `was`, as each one moves. A 1080x1920 portrait screen
    // with a top inset of 90 becomes 1920x1080 with a left inset of 90.
    device.safeInsets = {
        .left = was.top, .top = was.right, .right = was.bottom, .bottom = was.left};
    std::swap(device.screenWidth, device.screenHeight);
  }
  device.orientation = to;
}

std::variant<TurnStep, std::string> ParseTurnStep(std::span<const std::string> words) {
  // The first word is the command itself, so a valid step has exactly two.
  if (words.size() == 2)
    for (const auto& [name, value] : kNames)
      if (words[1] == name) return TurnStep{value};
  return std::string(
             "'turn' needs one of portrait, landscape, landscape-left, landscape-right or "
             "portrait-upside-down") +
         (words.size() > 1 ? ", not '" + words[1] + "'" : std::string());
}

std::optional<std::string> RunTurnStep(const TurnStep& step, Engine& engine) {
  Device& device = engine.device();
  TurnDevice(device, step.to);
  // Emitted after the turn, so the size and insets are those of the new orientation.
  Trace::Emit("device", {{"event", "turn"},
                         {"orientation", OrientationName(device.orientation)},
                         {"screen", {device.screenWidth, device.screenHeight}},
                         {"safe_insets",
                          {device.safeInsets.left, device.safeInsets.top, device.safeInsets.right,
                           device.safeInsets.bottom}}});
  return std::nullopt;
}

void AddDeviceSteps(ScriptLanguage& language) {
  AddEngineStep(language, "turn", &ParseTurnStep, &RunTurnStep);
}

}  // namespace mt
