/*
 * Chains two asynchronous service calls, the information update and then the form, and reports
 * through one callback. Both continuations check that the owner still exists, and a missing
 * service is reported before GatherConsentFor even returns.
 */
#include "ads/consent/consent_flow.h"

#include "platform/engine/engine.h"
#include "platform/log/log.h"

namespace mt {

ConsentBackend* ConsentServiceOf(const Component& owner) {
  ConsentBackend* consent = owner.engine().backends().Get<ConsentBackend>();
  if (consent == nullptr) Log::Warning("Consent: this engine has no consent service");
  return consent;
}

void GatherConsentFor(Component& owner, const ConsentRequest& request, ConsentGathered done) {
  ConsentBackend* consent = ConsentServiceOf(owner);
  if (consent == nullptr) {
    if (done) done(std::string(kNoConsentService));
    return;
  }
  // A handle instead of a pointer lets both callbacks notice that the owner was destroyed while
  // they were pending.
  Handle<Component> self = owner.handle();
  consent->Update(request, [self, done](std::optional<std::string> error) {
    Component* live = self.get();
    if (live == nullptr) return;
    ConsentBackend* service = live->engine().backends().Get<ConsentBackend>();
    // The order matters: after an error the service isn't asked, and a null service is never
    // dereferenced.
    if (error || service == nullptr || service->CanRequestAds()) {
      if (done) done(std::move(error));
      return;
    }
    service->LoadAndShowFormIfRequired([self, done](std::optional<std::string> formError) {
      if (self.get() != nullptr && done) done(std::move(formError));
    });
  });
}

}  // namespace mt
