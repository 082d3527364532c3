// A population of the simulator: the players' segments and their shares, what each network's
// SDK does, how the players walk through the game, and the configurations of the ad kit it
// compares (docs/simulator.md); the seed and segment of each of its sessions.
#pragma once

#include <array>
#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "platform/ads/ad_sandbox.h"

namespace mt::sim {

// One choice of a segment axis and its share of the players.
struct Share {
  std::string name;
  double weight = 0;
};

// What loads and shows of one format of one network do, as probabilities per load and show.
struct FormatRates {
  double fill = 1;      // a load fills
  double error = 0;     // a load fails with an error (else, not filled: no fill)
  double showFail = 0;  // a show fails
  // US dollars per 1,000 personalised impressions, by region: outside, inside.
  std::array<double, 2> ecpm = {0, 0};
};

struct NetworkModel {
  double latency = 0.2;        // real seconds from a call to its outcome
  double initFail = 0;         // the SDK's start fails
  double initHold = 0;         // the SDK's start never completes
  double nonPersonalised = 1;  // a non-personalised impression pays this share of the eCPM
  std::map<AdFormat, FormatRates> formats;  // a format not named fills every load
};

// How a player moves through the game: weights of the choices on each screen and the times.
struct WalkModel {
  // On the main menu.
  double play = 0.75, freeCoins = 0.1, menuReturn = 0.15;
  // In a level.
  double complete = 0.6, skip = 0.25, levelReturn = 0.15;
  // On the completion panel: Next (weight), else Home.
  double next = 0.7;
  double thinkMin = 3, thinkMax = 12;  // real seconds between the player's actions
  double awayMin = 2, awayMax = 360;   // minutes on the local clock away from the app
  double viewSeconds = 1;              // a full-screen ad closes by itself after this long
  double idleStep = 0.1;  // real seconds a frame moves while the player only thinks or looks
};

struct Configuration {
  std::string name;
  std::string adIds;  // the remote ad-id file's text; empty: the download fails
};

struct Population {
  int sessions = 100;
  int moments = 30;  // ad moments of the walk in each session
  uint32_t seed = 1;
  std::vector<Share> regions;            // "outside", "inside"
  std::vector<Share> memory;             // megabytes as text: "2048"
  std::vector<Share> consent;            // "not-required", "obtained", "refused", "error"
  std::array<NetworkModel, 3> networks;  // by AdNetwork
  WalkModel walk;
  // The spread of impression values: each is the eCPM times a log-normal factor of mean 1 whose
  // logarithm has this standard deviation (0: every impression pays the eCPM).
  double ecpmSpread = 0;
  std::vector<Configuration> configurations;  // one or two
  std::string promo;  // the in-house units' cross-promotion descriptor; empty: none is found
};

// Reads a population; `folder` is where files it names (an "ad_ids" path) are looked up.
// Nullopt with a message naming the member at fault.
std::optional<Population> ParsePopulation(const std::string& text, const std::string& folder,
                                          std::string* error);

// The players' segment of a session, drawn from its seed.
struct Segment {
  std::string region, memory, consent;
  std::string Label() const { return region + " / " + memory + " MB / " + consent; }
};

// The index of a region in FormatRates::ecpm: 0 outside, 1 inside.
inline int RegionIndex(const std::string& region) {
  return region == "inside" ? 1 : 0;
}

// Whether a segment's players get personalised ads: consent not required or obtained.
inline bool PersonalisedSegment(const Segment& segment) {
  return segment.consent == "not-required" || segment.consent == "obtained";
}

// The seed of session `index` of a population.
uint32_t SessionSeed(uint32_t populationSeed, int index);
// The segment a seed draws.
Segment DrawSegment(const Population& population, uint32_t seed);

}  // namespace mt::sim
