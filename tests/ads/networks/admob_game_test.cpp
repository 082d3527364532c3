// The AdMob adapter in the whole game: the executable run headless with a device's memory
// (`--memory`) below and above the ad settings' threshold of 2,500 MB, until its app-open load.
#include <gtest/gtest.h>

#include "ads/config/add_ids.h"
#include "tests/app/headless_run.h"

namespace mt::testing {
namespace {

struct MemoryCase {
  const char* name;
  int memoryMB;
  bool lowMemory;
};

void PrintTo(const MemoryCase& row, std::ostream* out) {
  *out << row.name;
}

class AdmobInTheGame : public HeadlessGame, public ::testing::WithParamInterface<MemoryCase> {};

TEST_P(AdmobInTheGame, StartsBehindConsentAndLoadsTheUnitsOfTheMemoryClass) {
  HeadlessRun run = Play("until scene MainMenu 10\nwait 2\nquit\n",
                         "--memory " + std::to_string(GetParam().memoryMB));
  ASSERT_EQ(run.exitCode, 0) << run.errors;
  Strings loads;
  for (const auto& event : run.Where("sdk", "op", "load"))
    if (event["net"] == "admob" && event["dir"] == "call")
      loads.push_back(event["format"].get<std::string>() + ":" + event["unit"].get<std::string>());
  AddIds::Reset();  // the built-in ids, as the run had them
  Strings expected;
  if (GetParam().lowMemory)
    expected = {"interstitial:" + AddIds::AdmobInterstitialIdStatic,
                "interstitial:" + AddIds::AdmobInterstitialIdStatic,
                "app-open:" + AddIds::AdmobAOIdStatic};
  else
    expected = {"interstitial:" + AddIds::AdmobInterstitialId,
                "interstitial:" + AddIds::AdmobInterstitialId, "rewarded:" + AddIds::AdmobRVId,
                "rewarded-interstitial:" + AddIds::AdmobRVInt, "app-open:" + AddIds::AdmobAOId};
  EXPECT_EQ(loads, expected);

  // Consent first: the SDK starts once the refresh has said that ads may be requested.
  Strings order;
  for (const auto& event : run.trace)
    if (event["kind"] == "sdk" && (event["net"] == "admob" || event["net"] == "consent") &&
        (event["op"] == "update" || event["op"] == "init"))
      order.push_back(event["net"].get<std::string>() + " " + event["dir"].get<std::string>() +
                      " " + event["op"].get<std::string>());
  EXPECT_EQ(order, (Strings{"consent call update", "consent event update", "admob call init",
                            "admob event init"}));
}

INSTANTIATE_TEST_SUITE_P(Devices, AdmobInTheGame,
                         ::testing::Values(MemoryCase{"LowMemory", 1024, true},
                                           MemoryCase{"EnoughMemory", 4096, false}),
                         [](const auto& test) { return std::string(test.param.name); });

}  // namespace
}  // namespace mt::testing
