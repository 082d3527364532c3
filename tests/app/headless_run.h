// Runs the real executable headless on a fresh data folder of the test's own, and reads back
// its trace. Shared by the tests that drive whole screens through scripts.
#pragma once

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

namespace mt::testing {

using Events = std::vector<nlohmann::json>;
using Strings = std::vector<std::string>;

// A field of every event of a kind that has it: text as it is, other values as JSON.
Strings Values(const Events& events, const std::string& kind, const std::string& field);

// Script lines after which AdMob fills no full-screen ad: an ad request that finds no other
// network ready takes the game's own fallbacks.
inline const std::string kNoAdmobFills =
    "ad-fill admob interstitial no-fill always\n"
    "ad-fill admob rewarded no-fill always\n"
    "ad-fill admob rewarded-interstitial no-fill always\n"
    "ad-fill admob app-open no-fill always\n";

struct HeadlessRun {
  int exitCode = -1;
  Events trace;
  std::string errors;  // standard error

  Strings Values(const std::string& kind, const std::string& field) const {
    return testing::Values(trace, kind, field);
  }
  // Events of a kind whose text field has the value.
  Events Where(const std::string& kind, const std::string& field, const std::string& value) const;
  // The events from the first one of `kind` whose `field` is `value` on.
  Events From(const std::string& kind, const std::string& field, const std::string& value) const;
  // The run's closing event.
  const nlohmann::json& End() const;
};

class HeadlessGame : public ::testing::Test {
 protected:
  std::filesystem::path folder;  // holds the script, the trace and the data folder "data"

  void SetUp() override;
  void TearDown() override;

  // Plays the script with `mirotale --headless` and any extra arguments. The ad kit's
  // downloads go to the links below: by default a closed loopback port, so that they fail at
  // once and the same way on every machine; a test with a server of its own points them there.
  HeadlessRun Play(const std::string& script, const std::string& extra = "");
  // Plays the script with `mirotale --headless --script FILE` and these arguments alone: no
  // trace or data folder unless they name them. The user's data folder is set inside the test's
  // folder, so that a run falling back to it leaves the user's own untouched.
  HeadlessRun Run(const std::string& script, const std::string& arguments);
  // Settings the run gets in its environment, as shell words ("NAME='value' NAME2='value'").
  // Neither the developer's file of local settings nor an SDK key in the test's own environment
  // reaches a run unless named here: a run is the same on every machine.
  std::string environment;
  // Where both send the ad kit's downloads.
  std::string adIdsLink = "http://127.0.0.1:9/ad_ids.json";
  std::string ipLookupUrl = "http://127.0.0.1:9/";
  std::string geoLookupUrl = "http://127.0.0.1:9/";
  std::string promoLink = "http://127.0.0.1:9/promo.json";  // the in-house units' descriptor
  static std::string Read(const std::filesystem::path& path);
};

}  // namespace mt::testing
