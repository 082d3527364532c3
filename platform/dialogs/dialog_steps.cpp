/*
 * Implements one script step that supplies the player's answer to a native dialog. ParseDialogStep
 * turns the words into a result or an error text without needing an engine, and RunDialogStep
 * later hands that result to the engine's DialogSandbox. AddDialogSteps registers the pair.
 */
#include "platform/dialogs/dialog_steps.h"

#include "platform/dialogs/dialog_sandbox.h"
#include "platform/engine/engine.h"
#include "platform/script/script_runner.h"

namespace mt {

bool IsDialogStep(std::string_view name) {
  return name == "dialog-answer";
}

std::variant<DialogAnswerStep, std::string> ParseDialogStep(std::span<const std::string> w) {
  constexpr DialogResult kResults[] = {DialogResult::Rated,    DialogResult::Remind,
                                       DialogResult::Declined, DialogResult::Yes,
                                       DialogResult::No,       DialogResult::Ok};
  // The first word is the step's own name, so {"dialog-answer", "yes"} yields DialogResult::Yes.
  if (w.size() == 2)
    for (DialogResult result : kResults)
      if (w[1] == DialogResultName(result)) return DialogAnswerStep{result};
  return std::string("'dialog-answer' needs one of rated, remind, declined, yes, no or ok") +
         (w.size() > 1 ? ", not '" + w[1] + "'" : std::string());
}

std::optional<std::string> RunDialogStep(const DialogAnswerStep& step, Engine& engine) {
  // The cast gives null both when no dialog backend exists and when it is another implementation.
  auto* dialogs = dynamic_cast<DialogSandbox*>(engine.backends().Get<DialogBackend>());
  if (!dialogs) return std::string("this run has no dialog sandbox");
  std::string why;
  if (!dialogs->Answer(step.result, &why)) return why;
  return std::nullopt;
}

void AddDialogSteps(ScriptLanguage& language) {
  AddEngineStep(language, "dialog-answer", &ParseDialogStep, &RunDialogStep);
}

}  // namespace mt
