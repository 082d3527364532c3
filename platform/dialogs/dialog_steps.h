// The script step that answers the native dialogs (docs/headless.md lists it):
//
//   dialog-answer rated|remind|declined|yes|no|ok   # the player's answer to the dialog shown
//                                                   # now, or to the next one shown
//
// Parsing is apart from running, so that the whole script is checked before anything runs.
// Running fails when the dialog shown now cannot take the answer (a yes/no question answered
// "rated"); an answer held for a later dialog that does not fit it is dropped with a warning.
#pragma once

#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <variant>

#include "platform/dialogs/dialogs.h"

namespace mt {

class Engine;
class ScriptLanguage;

struct DialogAnswerStep {
  DialogResult result = DialogResult::Ok;
};

// True for "dialog-answer".
bool IsDialogStep(std::string_view name);
std::variant<DialogAnswerStep, std::string> ParseDialogStep(std::span<const std::string> words);
std::optional<std::string> RunDialogStep(const DialogAnswerStep& step, Engine& engine);

// Adds the step to the script language; the driver calls it when it builds the language.
void AddDialogSteps(ScriptLanguage& language);

}  // namespace mt
