// The script steps that drive the consent sandbox (docs/headless.md lists them):
//
//   consent update ok|error "MESSAGE"   # the outcome of the next consent update
//   consent can-request yes|no          # the service's answer from now on, kept across runs
//                                       # until the service's reset
//   consent form dismissed|error "MESSAGE"   # closes the form shown now, else the next one
//   consent reset                       # the service forgets the stored consent
//
// Parsing is apart from running, so that the whole script is checked before anything runs: a
// malformed step gives an error text and the run never starts.
#pragma once

#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <variant>

namespace mt {

class Engine;
class ScriptLanguage;

struct ConsentStep {
  enum class Kind { Update, CanRequest, Form, Reset };
  Kind kind = Kind::Reset;
  std::optional<std::string> error;  // update, form: the message of a failure; none: success
  bool canRequest = false;           // can-request
};

// True for "consent".
bool IsConsentStep(std::string_view name);
// The words of one line, the step's name first; an error text when the line is malformed.
std::variant<ConsentStep, std::string> ParseConsentStep(std::span<const std::string> words);
// Does the step: nothing when done, else why it failed (the run has no consent sandbox).
std::optional<std::string> RunConsentStep(const ConsentStep& step, Engine& engine);

// Adds the step to the script language; the driver calls it when it builds the language.
void AddConsentSteps(ScriptLanguage& language);

}  // namespace mt
