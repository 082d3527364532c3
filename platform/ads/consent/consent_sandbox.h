// Stand-in for the consent service (ConsentBackend, consent.h), with every outcome the consent
// flow reacts to on demand, its state kept across runs in the data folder.
//
// Defaults, without any outcome asked for: an update answers after 0.2 real seconds of the
// engine's clock, without error; a device outside the European Economic Area needs no consent
// (status NotRequired, ads may be requested), one inside it does (Required, no ads) until the
// form has been shown and closed (Obtained, ads may be requested). A form that is required is
// shown 0.2 s after the call and closed by the player 1 real second later (the window draws
// nothing for it). The debug geography applies only on a listed test device: when the engine has
// an Android system (android_system.h), the list must hold the MD5 of its Android ID in upper
// case, else the setting is ignored with a warning, as the real service does; without one the
// sandbox cannot tell which device it runs on and takes the setting as given.
//
// Outcomes (the script's `consent` steps):
//   SetNextUpdate(error)    the next update fails with this message (none: succeeds)
//   PinCanRequest(answer)   from now on the service answers CanRequestAds() with `answer` (and an
//                           update says Required for no, NotRequired for yes, unless consent was
//                           obtained); kept across runs until Reset()
//   SetNextForm(error)      a form shown now closes at once, as dismissed (none) or failing with
//                           the message; with no form shown, the next required form does so
//   Reset()                 the service's own reset: status Unknown, no ads, the pin gone
//
// State file "<data folder>/consent.json", one JSON object:
//   {"format":"mirotale-consent","version":1,"status":"Obtained","can_request":true,
//    "pinned_can_request":null}
// replaced durably (data_file.h) at every change. A damaged file is reported, kept as
// "consent.json.corrupt", and the service starts as on a fresh install. Without a data folder the
// state lives in memory.
//
// Every call is recorded in the trace as kind "sdk", `net` "consent", `dir` "call", and every
// answer as `dir` "event", with `op` and the op's fields (docs/headless.md).
#pragma once

#include <filesystem>
#include <optional>
#include <string>
#include <utility>

#include "platform/ads/consent/consent.h"
#include "platform/engine/due_calls.h"
#include "platform/engine/event.h"

namespace mt {

struct ConsentSandboxSettings {
  double answerSeconds = 0.2;           // real seconds from an update or form call to its answer
  double formSeconds = 1.0;             // real seconds the player takes to close a shown form
  bool inEuropeanEconomicArea = false;  // where the device is when no debug geography applies
};

class ConsentSandbox : public ConsentBackend {
 public:
  static constexpr const char* kStateFile = "consent.json";

  explicit ConsentSandbox(ConsentSandboxSettings settings = {}) : settings_(settings) {}
  void Attach(Engine& engine) override;
  void Detach(Engine& engine) override;

  void Update(const ConsentRequest& request, ConsentDone done) override;
  bool CanRequestAds() override;
  void LoadAndShowFormIfRequired(ConsentDone done) override;
  ConsentStatus Status() override;
  void Reset() override;
  uint64_t AddChangeListener(ConsentChanged listener) override;
  void RemoveChangeListener(uint64_t id) override;

  void SetNextUpdate(std::optional<std::string> error);
  void PinCanRequest(bool answer);
  void SetNextForm(std::optional<std::string> error);

  // The parameters of the last update call, for tests.
  const std::optional<ConsentRequest>& lastRequest() const { return lastRequest_; }
  bool formShown() const { return formShown_; }
  // Without tracing, for tests and diagnostics.
  ConsentStatus status() const { return status_; }
  bool canRequest() const { return canRequest_; }

 private:
  void Answer(const ConsentRequest& request, std::optional<std::string> error, ConsentDone done);
  void ShowForm(ConsentDone done);
  void CloseForm(std::optional<std::string> error);
  // Hands the completion to the game through the engine's main-thread queue.
  void Complete(ConsentDone done, std::optional<std::string> error);
  bool RequiresConsent(const ConsentRequest& request);
  void Load();
  // Keeps the state (in the data folder) and tells the listeners when the answer changed.
  void Store();
  double Now() const;

  ConsentSandboxSettings settings_;
  Engine* engine_ = nullptr;
  int hook_ = 0;
  std::filesystem::path file_;
  DueCalls answers_;

  ConsentStatus status_ = ConsentStatus::Unknown;
  bool canRequest_ = false;
  std::optional<bool> pinned_;
  Event<ConsentStatus, bool> changed_;
  std::pair<ConsentStatus, bool> told_{ConsentStatus::Unknown, false};  // the last answer told

  std::optional<std::optional<std::string>> nextUpdate_;  // outer: an outcome was asked for
  std::optional<std::optional<std::string>> nextForm_;
  std::optional<ConsentRequest> lastRequest_;
  bool formShown_ = false;
  uint64_t formShowing_ = 0;  // which showing of the form is open (a late close is ignored)
  ConsentDone formDone_;
};

}  // namespace mt
