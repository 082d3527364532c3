// The ad SDK stand-ins, the one header other folders include.
//
// AdSandboxes makes the three sandboxes and puts them into an engine's backend definition, the
// one place the driver and the tests choose them:
//
//   EngineSettings settings;
//   AdSandboxes ads = AdSandboxes::Make({.closeSeconds = 1});   // headless: ads close after 1 s
//   ads.Install(settings.backends);
//   Engine engine(std::move(settings));
//   ads.Plans(AdNetwork::Max).PlanInit(InitOutcome::Hold);
//
// The adapters reach them through their interfaces only (engine.backends().Get<AdMobBackend>()
// and so on) and never know whether a sandbox or a real SDK answers.
#pragma once

#include <memory>

#include "platform/ads/ad_sandbox.h"
#include "platform/ads/ad_screen.h"
#include "platform/ads/admob_sdk.h"
#include "platform/ads/ironsource_sdk.h"
#include "platform/ads/max_sdk.h"
#include "platform/engine/services.h"

namespace mt {

struct AdSandboxes {
  std::shared_ptr<AdMobSandbox> admob;
  std::shared_ptr<MaxSandbox> max;
  std::shared_ptr<IronSourceSandbox> ironsource;

  static AdSandboxes Make(const AdSandboxSettings& settings = {}) {
    return {std::make_shared<AdMobSandbox>(settings), std::make_shared<MaxSandbox>(settings),
            std::make_shared<IronSourceSandbox>(settings)};
  }
  void Install(BackendDefinition& backends) const {
    backends.Set<AdMobBackend>(admob);
    backends.Set<MaxBackend>(max);
    backends.Set<IronSourceBackend>(ironsource);
  }
  AdNetworkSandbox& Plans(AdNetwork network) const {
    switch (network) {
      case AdNetwork::Max:
        return max->plans();
      case AdNetwork::IronSource:
        return ironsource->plans();
      case AdNetwork::AdMob:
        break;
    }
    return admob->plans();
  }
};

}  // namespace mt
