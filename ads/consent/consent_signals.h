// What the mediated networks' SDKs are told of the player's privacy answer: the has-consent,
// do-not-sell and age-restricted signals their SDKs take, made from the consent service's answer
// (platform/ads/consent/consent.h). The AdMob adapter needs none of them: it makes no request at
// all until the consent service says ads may be requested.
//
// Consent is given only when ads may be requested and the service knows the player's status; a
// refused answer, an unknown one (before the first refresh has answered, after a reset, or
// without a consent service) says no consent and do-not-sell, so that the networks serve their
// non-personalised ads. The kit tags no player as under the age of consent (its consent request
// says the same, ConsentRequest::underAgeOfConsent), so no player is age-restricted.
#pragma once

#include "platform/ads/consent/consent.h"

namespace mt {

struct ConsentSignals {
  bool hasConsent = false;
  bool doNotSell = true;
  bool ageRestricted = false;

  bool operator==(const ConsentSignals&) const = default;

  static ConsentSignals From(ConsentStatus status, bool canRequestAds) {
    bool consent = canRequestAds && status != ConsentStatus::Unknown;
    return {.hasConsent = consent, .doNotSell = !consent, .ageRestricted = false};
  }
};

}  // namespace mt
