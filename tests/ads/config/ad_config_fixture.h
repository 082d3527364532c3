// The start of a run for the ad configuration's tests: built-in identifiers, the log switched
// on, no local settings file, a fresh engine, and captures of the trace and the log.
#pragma once

#include <gtest/gtest.h>

#include <cstdlib>

#include "ads/config/add_ids.h"
#include "ads/config/adds.h"
#include "ads/config/ads_provider.h"
#include "ads/config/sdk_key_manager.h"
#include "platform/engine/engine.h"
#include "tests/support/capture.h"

namespace mt::testing {

class AdConfigTest : public ::testing::Test {
 protected:
  AdConfigTest() {
    ::setenv("MIROTALE_LOCAL_ENV", "/nonexistent/mirotale-local.env", 1);
    Log::SetEnabled(true);
    AddIds::Reset();
    AdsProvider::ResetForNewRun();
    SdkKeyManager::Reset();
  }
  ~AdConfigTest() override { Log::SetEnabled(true); }

  // An Adds on its own object, configured before its creation step runs.
  Adds& MakeAdds(Adds::Memory memory = Adds::Memory::_2GB, const char* name = "Adds") {
    SceneObject& object = engine.CreateObject(name);
    object.SetActive(false);
    Adds& adds = object.Add<Adds>();
    adds.LowMemoryDevice = memory;
    object.SetActive(true);
    return adds;
  }

  // The "ad" trace events of one call ("AddsCalling.HideAllAds", ...).
  size_t AdCalls(const std::string& call) const {
    size_t count = 0;
    for (const auto& event : trace.OfKind("ad")) count += event.value("call", "") == call;
    return count;
  }

  // Every log line's text as the trace has it, suppressed or not (the start-up of Adds switches
  // the log off, so the captured sink sees nothing after it).
  std::vector<std::string> LogTexts() const {
    std::vector<std::string> texts;
    for (const auto& event : trace.OfKind("log")) texts.push_back(event.value("text", ""));
    return texts;
  }

  TraceCapture trace;
  LogCapture log;
  Engine engine;
};

}  // namespace mt::testing
