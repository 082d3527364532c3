/*
 * Builds consent requests, passes them to the consent service and logs the outcome.
 * Show_GDPR_Consent goes through GatherConsent, which builds the request and hands over the
 * callback that receives the result. The automatic path is separate: unless Manual is set, a task
 * calls ShowTracking four seconds of game time after the scene start, and that path requests no
 * consent.
 */
#include "ads/consent/app_tracking.h"

#include "ads/consent/admob_utility.h"
#include "platform/log/log.h"

namespace mt {

void AppTracking::OnCreated() {
  _Instance.Register(*this);
}

void AppTracking::OnDestroying() {
  _Instance.Release(*this);
}

void AppTracking::OnSceneStart() {
  if (!Manual) StartTask(TrackingAfterStart());
}

Task AppTracking::TrackingAfterStart() {
  co_await WaitGameSeconds(4);
  ShowTracking();
}

void AppTracking::ShowTracking() {}

ConsentRequest AppTracking::Request(bool isDebug) {
  ConsentRequest request;
  request.underAgeOfConsent = false;
  // The device id is computed only in debug mode; otherwise the debug part keeps its default
  // values.
  if (isDebug) {
    request.debug.geography = ConsentGeography::EuropeanEconomicArea;
    request.debug.testDeviceIds = {AdMobUtility::GetTestDeviceId()};
  }
  return request;
}

void AppTracking::Show_GDPR_Consent(bool isDebug) {
  Log::Info("Google Mobile Ads gathering consent.");
  GatherConsent(
      [this](std::optional<std::string> error) {
        // An empty optional means success; only then is the status read, with Unknown standing in
        // when there is no service.
        if (error) {
          Log::Error("Failed to gather consent with error: " + *error);
          return;
        }
        ConsentBackend* consent = ConsentServiceOf(*this);
        ConsentStatus status = consent ? consent->Status() : ConsentStatus::Unknown;
        Log::Info(std::string("Google Mobile Ads consent updated: ") + ConsentStatusName(status));
      },
      isDebug);
}

void AppTracking::GatherConsent(ConsentGathered onComplete, bool isDebug) {
  Log::Info(std::string("Gathering consent. ") + (isDebug ? "True" : "False"));
  Log::Info(isDebug ? "debug Settings executing" : "Final Settings executing");
  GatherConsentFor(*this, Request(isDebug), std::move(onComplete));
}

void AppTracking::ResetConsentInformation() {
  // Does nothing when no consent service is available.
  if (ConsentBackend* consent = ConsentServiceOf(*this)) consent->Reset();
}

}  // namespace mt
