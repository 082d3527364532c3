// The stand-ins for the device's own SDKs and system services, beside the ad SDKs' (AdSandboxes,
// platform/ads/ads.h): the consent service, the native dialogs, local notifications and the
// Android system. DeviceSandboxes makes them and puts them into an engine's backend definition,
// the one place a run chooses them:
//
//   EngineSettings settings;
//   DeviceSandboxes device = DeviceSandboxes::Make({.consent = {.inEuropeanEconomicArea = true}});
//   device.consent->PinCanRequest(false);
//   device.Install(settings.backends);
//   Engine engine(std::move(settings));
//
// They keep their state in the engine's data folder, as the real ones keep theirs on the device.
#pragma once

#include <memory>

#include "platform/ads/consent/consent_sandbox.h"
#include "platform/android/android_system.h"
#include "platform/dialogs/dialog_sandbox.h"
#include "platform/engine/services.h"
#include "platform/notifications/notification_sandbox.h"

namespace mt {

struct DeviceSandboxSettings {
  ConsentSandboxSettings consent = {};
  // Where delivered notifications are shown as well (the desktop's notification service); null:
  // they are only recorded.
  std::shared_ptr<NotificationDisplay> notices = nullptr;
};

struct DeviceSandboxes {
  std::shared_ptr<DialogSandbox> dialogs;
  std::shared_ptr<ConsentSandbox> consent;
  std::shared_ptr<AndroidSandbox> android;
  std::shared_ptr<NotificationSandbox> notifications;

  static DeviceSandboxes Make(DeviceSandboxSettings settings = {}) {
    return {std::make_shared<DialogSandbox>(), std::make_shared<ConsentSandbox>(settings.consent),
            std::make_shared<AndroidSandbox>(),
            std::make_shared<NotificationSandbox>(std::move(settings.notices))};
  }
  void Install(BackendDefinition& backends) const {
    backends.Set<DialogBackend>(dialogs);
    backends.Set<ConsentBackend>(consent);
    backends.Set<AndroidSystemBackend>(android);
    backends.Set<NotificationBackend>(notifications);
  }
};

}  // namespace mt
