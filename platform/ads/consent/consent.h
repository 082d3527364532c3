// The consent service: what the ad adapters ask before ads may be requested, as an engine backend
// (EngineSettings::backends, interface ConsentBackend). The adapters never know whether the
// consent sandbox (consent_sandbox.h) or a real service answers.
//
//   auto* consent = engine.backends().Get<ConsentBackend>();
//   consent->Update(request, [](std::optional<std::string> error) { ... });
//   if (!consent->CanRequestAds()) consent->LoadAndShowFormIfRequired(done);
//
// Completions reach the game through the engine's main-thread queue (Engine::Post), in a later
// frame than the call, each exactly once, unless the engine shuts down first (then never). The
// service keeps its state (the status and whether ads may be requested) across runs until Reset().
// Whoever passes the answer on (the ad networks' adapters) hears every change of it through
// AddChangeListener, on the main thread, in a later frame than the change.
#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "platform/engine/services.h"

namespace mt {

enum class ConsentStatus { Unknown, NotRequired, Required, Obtained };
// "Unknown", "NotRequired", "Required", "Obtained".
const char* ConsentStatusName(ConsentStatus status);

// Where the service takes the device to be, for testing; None: where it really is.
enum class ConsentGeography { None, EuropeanEconomicArea, OutsideEuropeanEconomicArea };
const char* ConsentGeographyName(ConsentGeography geography);  // "none", "eea", "not-eea"

struct ConsentDebugSettings {
  ConsentGeography geography = ConsentGeography::None;
  // Hashed ids of the devices on which the debug geography applies: 32 upper-case hexadecimal
  // digits, the MD5 of the device's Android ID.
  std::vector<std::string> testDeviceIds{};
};

struct ConsentRequest {
  bool underAgeOfConsent = false;  // the user is tagged as under the age of consent
  ConsentDebugSettings debug;
};

// Called with the error's message, or with none when the call succeeded.
using ConsentDone = std::function<void(std::optional<std::string> error)>;
// Called with the new answer: the status and whether ads may be requested.
using ConsentChanged = std::function<void(ConsentStatus status, bool canRequestAds)>;

class ConsentBackend : public Backend {
 public:
  // Refreshes the consent information for these parameters.
  virtual void Update(const ConsentRequest& request, ConsentDone done) = 0;
  // Whether ads may be requested now (as of the last update or form).
  virtual bool CanRequestAds() = 0;
  // Loads the consent form and shows it when consent is required; `done` when it was closed, or
  // at once (in a later frame) when no form was needed.
  virtual void LoadAndShowFormIfRequired(ConsentDone done) = 0;
  virtual ConsentStatus Status() = 0;
  // Forgets the stored consent state: the next update starts as on a fresh install.
  virtual void Reset() = 0;
  // Hears each change of the status or of the can-request answer until removed; ids start at 1.
  virtual uint64_t AddChangeListener(ConsentChanged listener) = 0;
  virtual void RemoveChangeListener(uint64_t id) = 0;
};

}  // namespace mt
