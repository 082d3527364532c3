/*
 * Adds the `consent` step to the script language, in two halves: ParseConsentStep turns the words
 * into a ConsentStep or an error text, and RunConsentStep later applies that step to the sandbox
 * of the running engine. For example, `consent update error "no net"` parses to kind Update with
 * error "no net", which SetNextUpdate then holds for the next update.
 */
#include "platform/ads/consent/consent_steps.h"

#include "platform/ads/consent/consent_sandbox.h"
#include "platform/engine/engine.h"
#include "platform/script/script_runner.h"

namespace mt {
namespace {

// Reads `ok|error "MESSAGE"` (or `dismissed|error "MESSAGE"`) from word 2 on.
std::optional<std::string> Outcome(std::span<const std::string> w, std::string_view success,
                                   ConsentStep& step) {
  std::string usage =
      "'consent " + w[1] + "' needs " + std::string(success) + " or error \"MESSAGE\"";
  // The returned text is a complaint about the script, so none means the words were good. On
  // success step.error stays empty, which the sandbox takes as a planned success.
  if (w.size() == 3 && w[2] == success) return std::nullopt;
  if (w.size() == 4 && w[2] == "error") {
    if (w[3].empty()) return "'consent " + w[1] + " error' needs a message that is not empty";
    step.error = w[3];
    return std::nullopt;
  }
  return usage;
}

}  // namespace

bool IsConsentStep(std::string_view name) {
  return name == "consent";
}

std::variant<ConsentStep, std::string> ParseConsentStep(std::span<const std::string> w) {
  ConsentStep step;
  if (w.size() < 2) return "'consent' needs update, can-request, form or reset";
  if (w[1] == "update") {
    step.kind = ConsentStep::Kind::Update;
    if (auto error = Outcome(w, "ok", step)) return *error;
  } else if (w[1] == "form") {
    step.kind = ConsentStep::Kind::Form;
    if (auto error = Outcome(w, "dismissed", step)) return *error;
  } else if (w[1] == "can-request") {
    step.kind = ConsentStep::Kind::CanRequest;
    if (w.size() != 3 || (w[2] != "yes" && w[2] != "no"))
      return std::string("'consent can-request' needs yes or no");
    step.canRequest = w[2] == "yes";
  } else if (w[1] == "reset") {
    step.kind = ConsentStep::Kind::Reset;
    if (w.size() != 2) return std::string("'consent reset' takes nothing more");
  } else {
    return "'consent' needs update, can-request, form or reset, not '" + w[1] + "'";
  }
  return step;
}

std::optional<std::string> RunConsentStep(const ConsentStep& step, Engine& engine) {
  // The cast gives null both when no consent backend is installed and when another implementation
  // answers; either way the step fails with a message.
  auto* consent = dynamic_cast<ConsentSandbox*>(engine.backends().Get<ConsentBackend>());
  if (!consent) return std::string("this run has no consent sandbox");
  switch (step.kind) {
    case ConsentStep::Kind::Update:
      consent->SetNextUpdate(step.error);
      break;
    case ConsentStep::Kind::CanRequest:
      consent->PinCanRequest(step.canRequest);
      break;
    case ConsentStep::Kind::Form:
      consent->SetNextForm(step.error);
      break;
    case ConsentStep::Kind::Reset:
      consent->Reset();
      break;
  }
  return std::nullopt;
}

void AddConsentSteps(ScriptLanguage& language) {
  AddEngineStep(language, "consent", &ParseConsentStep, &RunConsentStep);
}

}  // namespace mt
