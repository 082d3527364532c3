// The consent-gathering flow, written once: the AdMob adapter runs it at start-up (normal mode)
// before it starts the AdMob SDK, and AppTracking runs it on demand, with or without debug.
//
//   GatherConsentFor(*this, request, [](std::optional<std::string> error) { ... });
//
// The flow refreshes the consent information with `request`. When the refresh fails, or the
// consent service then says ads may be requested, it ends there with the refresh's error (or
// none); otherwise it asks the service to load the consent form and show it if it is required,
// and ends with the form's error (or none) once the form was dismissed or was not needed.
//
// `done` runs once, on the main thread, in a later frame than the call; it never runs once
// `owner` is destroyed, so it may use the owner freely. An engine without a consent service
// ends the flow at once with an error: without consent, ads may not be requested. The flow keeps
// no state of its own, so several may be pending at once.
#pragma once

#include <functional>
#include <optional>
#include <string>

#include "platform/ads/consent/consent.h"
#include "platform/engine/component.h"

namespace mt {

using ConsentGathered = std::function<void(std::optional<std::string> error)>;

// The message the flow ends with when the engine has no consent service.
inline constexpr const char* kNoConsentService = "No consent service is available.";

void GatherConsentFor(Component& owner, const ConsentRequest& request, ConsentGathered done);

// The engine's consent service, or nullptr (a warning in the log, once per call).
ConsentBackend* ConsentServiceOf(const Component& owner);

}  // namespace mt
