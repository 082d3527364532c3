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
  if (w.size() == 2)
    for (DialogResult result : kResults)
      if (w[1] == DialogResultName(result)) return DialogAnswerStep{result};
  return std::string("'dialog-answer' needs one of rated, remind, declined, yes, no or ok") +
         (w.size() > 1 ? ", not '" + w[1] + "'" : std::string());
}

std::optional<std::string> RunDialogStep(const DialogAnswerStep& step, Engine& engine) {
  auto* dialogs = dynamic_cast<DialogSandbox*>(engine.backends().Get<DialogBackend>());
  if (!dialogs) return std::string("this run has no dialog sandbox");
  std::string why;
  if (!dialogs->Answer(step.result, &why)) return why;
  return std::nullopt;
}

void AddDialogSteps(ScriptLanguage& language) {
  language.AddStep("dialog-answer", [](const ScriptWords& words, ScriptStep& step) -> ScriptError {
    std::vector<std::string> texts;
    for (size_t i = 0; i < words.size(); ++i) texts.push_back(words[i]);
    auto parsed = ParseDialogStep(texts);
    if (auto* error = std::get_if<std::string>(&parsed)) return *error;
    step.action = MakeAction([parsed = std::get<DialogAnswerStep>(parsed)](ScriptRunner& run) {
      if (auto why = RunDialogStep(parsed, run.engine())) run.Fail(*why);
    });
    return std::nullopt;
  });
}

}  // namespace mt
