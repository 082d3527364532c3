// A fourth network's adapter, sketched on the adapters' base (network_adapter.h): a "silent"
// network whose SDK never has an ad. All the adapter writes is its network's rules; the base
// gives it the first-one-wins Instance(), its SDK among the engine's backends, the device's
// memory class, its name in the facade's trace and the traced calls into the facade.
#include <gtest/gtest.h>

#include <string>

#include "ads/config/adds.h"
#include "ads/facade/adds_calling.h"
#include "ads/networks/network_adapter.h"
#include "platform/engine/engine.h"
#include "tests/support/capture.h"

namespace mt {
namespace {

// The network's SDK: it is asked, and never has anything to show.
class SilentBackend : public Backend {
 public:
  bool Ready() const { return false; }
  void Load() { ++loads; }
  int loads = 0;
};

class SilentAdsManager : public MediatedAdapter<SilentAdsManager, SilentBackend> {
 public:
  static constexpr const char* kTraceName = "SilentAdsManager";

  bool IsInterstitialLoaded() override { return Sdk() && Sdk()->Ready(); }
  void ShowInterstitial() override {}
  bool IsRewardedLoaded() override { return Sdk() && Sdk()->Ready(); }
  void ShowRewarded() override {}

  // A reload pass: a load where the device has the memory, then the facade's app-open gate.
  void LoadAds() {
    if (Sdk() && HaveMemory()) Sdk()->Load();
    ToFacade("AppOpenState", [](AddsCalling& facade) { facade.AppOpenState(true); });
  }
  bool Registered() const { return IsInstance(); }
};

EngineSettings WithSilentSdk(const std::shared_ptr<SilentBackend>& sdk, int memoryMB) {
  EngineSettings settings;
  settings.device.systemMemoryMB = memoryMB;
  if (sdk) settings.backends.Set<SilentBackend>(sdk);
  return settings;
}

TEST(SilentAdapter, TheFirstCreatedIsTheInstanceUntilItIsDestroyed) {
  Engine engine(WithSilentSdk(std::make_shared<SilentBackend>(), 4096));
  auto& first = engine.CreateObject("Silent").Add<SilentAdsManager>();
  auto& second = engine.CreateObject("Silent (2)").Add<SilentAdsManager>();
  EXPECT_EQ(SilentAdsManager::Instance(), &first);
  EXPECT_TRUE(first.Registered());
  EXPECT_FALSE(second.Registered());
  engine.Destroy(first.object());
  engine.Frame();
  EXPECT_EQ(SilentAdsManager::Instance(), nullptr);  // the duplicate is not promoted
}

TEST(SilentAdapter, TheFacadeKnowsItByItsName) {
  Engine engine(WithSilentSdk(std::make_shared<SilentBackend>(), 4096));
  IAdsInterface& network = engine.CreateObject("Silent").Add<SilentAdsManager>();
  EXPECT_STREQ(network.Name(), "SilentAdsManager");
  EXPECT_FALSE(network.IsInterstitialLoaded());
  EXPECT_FALSE(network.IsRewardedLoaded());
}

// The memory class comes from the ad settings (2,500 MB by default); without an SDK nothing is
// asked; the calls into the facade carry the adapter's name, delivered or not.
TEST(SilentAdapter, LoadsByTheMemoryClassAndTellsTheFacadeWhoCalls) {
  struct Case {
    int memoryMB;
    bool withSdk;
    bool withFacade;
    int loads;
  };
  for (const Case& row :
       {Case{4096, true, true, 1}, Case{1024, true, true, 0}, Case{4096, false, false, 0}}) {
    SCOPED_TRACE(row.memoryMB);
    auto sdk = row.withSdk ? std::make_shared<SilentBackend>() : nullptr;
    Engine engine(WithSilentSdk(sdk, row.memoryMB));
    testing::TraceCapture trace;
    SceneObject& settings = engine.CreateObject("Adds");
    settings.Add<Adds>().SetEnabled(false);  // its memory class, without its start-up task
    if (row.withFacade) settings.Add<AddsCalling>();
    engine.CreateObject("Silent").Add<SilentAdsManager>().LoadAds();
    if (sdk) {
      EXPECT_EQ(sdk->loads, row.loads);
    }
    ASSERT_FALSE(trace.events.empty());
    const auto& call = trace.events.back();
    EXPECT_EQ(call.value("call", ""), "AddsCalling.AppOpenState");
    EXPECT_EQ(call.value("from", ""), "SilentAdsManager");
    EXPECT_EQ(call.value("delivered", !row.withFacade), row.withFacade);
  }
}

}  // namespace
}  // namespace mt
