// A run of the AdMob adapter against the sandboxes: the AdMob SDK, the consent service and the
// Android system, with the ad settings, the facade and the adapter on one object as the first
// scene has them. Full-screen ads wait for the test to close them. What the adapter did is read
// back from the trace: its log lines, the SDK's calls and events, its calls into the facade.
#pragma once

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "ads/config/add_ids.h"
#include "ads/config/adds.h"
#include "ads/facade/adds_calling.h"
#include "ads/networks/admob_ads_manager.h"
#include "platform/ads/ads.h"
#include "platform/ads/consent/consent_sandbox.h"
#include "platform/android/android_system.h"
#include "platform/engine/engine.h"
#include "platform/log/log.h"
#include "tests/support/capture.h"

namespace mt::testing {

using Json = nlohmann::ordered_json;
using Strings = std::vector<std::string>;

struct AdmobSetup {
  int memoryMB = 4096;  // the settings' threshold is 2,500 MB
  bool inEuropeanEconomicArea = false;
  bool showDebug = true;
  // Plans made before the adapter's scene starts.
  std::function<void(AdNetworkSandbox& admob, ConsentSandbox& consent)> plan = {};
};

class AdmobTest : public ::testing::Test {
 protected:
  ~AdmobTest() override { Log::SetEnabled(true); }

  void Start(const AdmobSetup& setup = {}) {
    Log::SetEnabled(true);
    AddIds::Reset();
    AddsCalling::Reward.Clear();
    EngineSettings settings;
    settings.device.systemMemoryMB = setup.memoryMB;
    AdSandboxSettings ads;
    ads.closeSeconds.reset();  // a shown ad stays until the test closes it
    sandboxes = AdSandboxes::Make(ads);
    sandboxes.Install(settings.backends);
    consent = std::make_shared<ConsentSandbox>(
        ConsentSandboxSettings{.inEuropeanEconomicArea = setup.inEuropeanEconomicArea});
    settings.backends.Set<ConsentBackend>(consent);
    settings.backends.Set<AndroidSystemBackend>(std::make_shared<AndroidSandbox>());
    engine = std::make_unique<Engine>(std::move(settings));
    if (setup.plan) setup.plan(Plans(), *consent);

    SceneObject& object = engine->CreateObject("Adds");
    adds = &object.Add<Adds>();
    adds->Banner = Adds::BannerType::SmartBanner;
    facade = &object.Add<AddsCalling>();
    admob = &object.Add<AdmobAdsManager>();
    admob->ShowDebug = setup.showDebug;
  }

  AdNetworkSandbox& Plans() { return sandboxes.Plans(AdNetwork::AdMob); }
  AdScreen& Screen() { return AdScreen::Of(*engine); }

  void RunReal(double seconds) {
    double until = engine->time().realTime + seconds;
    while (engine->time().realTime < until) engine->Frame();
  }
  // Runs until the SDK's start is over and its first four loads have answered.
  void RunUntilStarted() {
    RunReal(1);
    ASSERT_EQ(admob->isInitialized(), std::optional<bool>(true));
  }
  // Runs until the app-open load 2 s after the start has answered too: every slot is full.
  void RunUntilFilled() {
    RunReal(3);
    ASSERT_TRUE(admob->isInterstitialLoaded() && admob->isSecondInterstitialLoaded() &&
                admob->IsAppOpenAdAvailable());
  }

  // --- Reading the trace ----------------------------------------------------------------------
  Strings Logs() const {
    Strings texts;
    for (const auto& event : trace.OfKind("log")) texts.push_back(event.value("text", ""));
    return texts;
  }
  bool Logged(const std::string& text) const {
    for (const std::string& line : Logs())
      if (line == text) return true;
    return false;
  }
  // The sandbox's record of `net`'s calls ("call") or events ("event") of one op, in order.
  std::vector<Json> Sdk(const std::string& dir, const std::string& op,
                        const std::string& net = "admob") const {
    std::vector<Json> found;
    for (const auto& event : trace.OfKind("sdk"))
      if (event.value("net", "") == net && event.value("dir", "") == dir &&
          event.value("op", "") == op)
        found.push_back(event);
    return found;
  }
  // The units of the full-screen loads asked for, in order ("interstitial:unit", ...).
  Strings Loads() const {
    Strings loads;
    for (const auto& call : Sdk("call", "load"))
      loads.push_back(call.value("format", "") + ":" + call.value("unit", ""));
    return loads;
  }
  // The adapter's calls into other components ("AddsCalling.AppOpenState", ...).
  Strings CallsOut() const {
    Strings calls;
    for (const auto& event : trace.OfKind("ad"))
      if (event.value("from", "") == "AdmobAdsManager") calls.push_back(event.value("call", ""));
    return calls;
  }
  size_t Count(const Strings& all, const std::string& one) const {
    return size_t(std::count(all.begin(), all.end(), one));
  }

  TraceCapture trace;
  AdSandboxes sandboxes;
  std::shared_ptr<ConsentSandbox> consent;
  std::unique_ptr<Engine> engine;
  Adds* adds = nullptr;
  AddsCalling* facade = nullptr;
  AdmobAdsManager* admob = nullptr;
};

}  // namespace mt::testing
