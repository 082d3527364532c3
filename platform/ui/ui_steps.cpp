/*
 * Adds the "tap-on" script step. Parsing yields either the step or an error text; running it finds
 * the object, checks that it can be tapped and queues a press and a release at its centre. An
 * empty optional from the run means success.
 */
#include "platform/ui/ui_steps.h"

#include "platform/engine/engine.h"
#include "platform/script/script_runner.h"
#include "platform/trace/trace.h"
#include "platform/ui/ui_rect.h"

namespace mt {

std::variant<TapOnStep, std::string> ParseTapOnStep(std::span<const std::string> words) {
  // The first word is the step's own name, so one argument makes two words.
  if (words.size() != 2 || words[1].empty())
    return std::string("'tap-on' takes 1 argument: the object's path");
  return TapOnStep{words[1]};
}

std::optional<std::string> RunTapOnStep(const TapOnStep& step, Engine& engine) {
  SceneObject* object = engine.FindPath(step.path);
  if (!object) return "no object at '" + step.path + "'";
  if (!object->ActiveInHierarchy()) return "'" + step.path + "' is inactive";
  const UiRect* rect = object->Get<UiRect>();
  if (!rect) return "'" + step.path + "' has no rectangle on the screen";
  ScreenPoint at = rect->ScreenBounds().Centre();
  Trace::Emit("tap-on", {{"path", step.path}, {"x", at.x}, {"y", at.y}});
  // Only queues the tap: the step returns before the pointer has acted on it.
  engine.pointer().QueuePress(at);
  engine.pointer().QueueRelease(at);
  return std::nullopt;
}

void AddUiSteps(ScriptLanguage& language) {
  AddEngineStep(language, "tap-on", &ParseTapOnStep, &RunTapOnStep);
}

}  // namespace mt
