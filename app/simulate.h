// The mediation simulator: many player sessions of the real game, headless over the ad SDK
// sandboxes, each a seeded random walk through the game's ad moments, and a report of what the
// ad kit decided in each segment of players (docs/simulator.md).
//
//   mirotale simulate POPULATION.json [--jobs N] [--json FILE] [--svg FILE] [--sessions N]
//   mirotale simulate POPULATION.json --replay SESSION [--config NAME] --trace FILE
//
// A population (a JSON file) gives the players' shares per region, memory and consent answer,
// each network's initialisation outcomes, latency, fill, load errors and show failures per
// format, how players walk through the game, and one or two configurations of the ad kit (the
// remote ad-id file each applies). Every session is played under every configuration with the
// same seed, so the two columns of the report differ by the configuration alone.
//
// Each session runs in a process of its own, forked from a parent that never builds an engine:
// the engine and the ad kit keep process-wide state (the live engine, every component's
// Instance, the trace's sinks, the pending reward, the ad ids), so engines on threads of one
// process would share it, and a fresh process makes a session in the pool the same as its
// replay. Inside a session everything runs on its one main thread.
#pragma once

#include <array>
#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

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
};

struct NetworkModel {
  double latency = 0.2;                     // real seconds from a call to its outcome
  double initFail = 0;                      // the SDK's start fails
  double initHold = 0;                      // the SDK's start never completes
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

// One ad moment of a session and what came of it.
struct Moment {
  std::string kind;     // "interstitial", "rewarded", "app-open", "app-open start-up"
  std::string action;   // what the player did: "play", "level", "complete", "skip", ...
  std::string outcome;  // "ironsource interstitial", "in-house", "skipped: first request", ...
  double at = 0;        // real seconds into the session
};

// What one session under one configuration did.
struct SessionResult {
  int session = 0;
  int configuration = 0;
  uint32_t seed = 0;
  Segment segment;
  std::vector<Moment> moments;
  std::map<std::string, long> counters;  // rewards, reloads, loads, errors... (docs)
  std::map<std::string, bool> adapters;  // which components the facade found at its start
  double realSeconds = 0;                // of the session's clock
  long frames = 0;
  double wallSeconds = 0, cpuSeconds = 0;  // what playing it took this machine
  std::string failure;                     // empty when the session ran to its end

  nlohmann::json ToJson() const;
  static SessionResult FromJson(const nlohmann::json& json);
};

// The seed of session `index` of a population.
uint32_t SessionSeed(uint32_t populationSeed, int index);
// The segment a seed draws.
Segment DrawSegment(const Population& population, uint32_t seed);

struct SessionOptions {
  std::string serverBase;  // "http://127.0.0.1:PORT" of the simulator's loopback server
  std::string traceFile;   // write the session's whole trace here ("-": standard output)
  std::string dataParent;  // the data folder is made inside this one; empty: a memory folder
};

// Plays one session in this process. The process must not have run an engine before (the
// pool forks a fresh one for each).
SessionResult PlaySession(const Population& population, int session, int configuration,
                          const SessionOptions& options);

// The loopback server that hands the sessions their remote ad-id files and answers the region
// look-ups, in a process of its own so that the simulator's own process keeps one thread.
class LoopbackServer {
 public:
  explicit LoopbackServer(const Population& population);
  // The server a first start of the program made, named by its "PID:PORT", which this object
  // ends when it goes. Not ok() for malformed text.
  explicit LoopbackServer(const std::string& pidAndPort);
  ~LoopbackServer();
  LoopbackServer(const LoopbackServer&) = delete;
  LoopbackServer& operator=(const LoopbackServer&) = delete;
  bool ok() const { return port_ > 0; }
  std::string base() const { return "http://127.0.0.1:" + std::to_string(port_); }
  std::string pidAndPort() const { return std::to_string(pid_) + ":" + std::to_string(port_); }

 private:
  int pid_ = -1;
  int port_ = 0;
};

struct PoolOptions {
  int jobs = 0;             // processes at once; 0: the machine's cores
  bool progress = false;    // a line on standard error now and then
  std::string traceFolder;  // each session's trace as session-N-C.jsonl here; empty: none
};

// Plays every session under every configuration, `jobs` processes at a time; results in the
// order of session, then configuration. The sessions' data folders are made in one folder of
// the run's, removed at the end. An interrupt (SIGINT, SIGTERM) ends the sessions still running
// and those not begun, which are reported as not finished.
std::vector<SessionResult> PlayPopulation(const Population& population, const PoolOptions& options,
                                          const std::string& serverBase);

// --- The report ------------------------------------------------------------------------------

// Counts of one configuration: moments by kind and outcome, and the counters, over all
// sessions and per segment.
struct Tally {
  long sessions = 0;
  long moments = 0;
  std::map<std::string, std::map<std::string, long>> outcomes;  // kind -> outcome -> moments
  std::map<std::string, long> counters;
  void Add(const SessionResult& result);
};

struct Report {
  std::vector<std::string> configurations;
  std::vector<Tally> overall;                          // by configuration
  std::map<std::string, std::vector<Tally>> segments;  // segment label -> by configuration
  std::vector<std::string> failures;                   // sessions that did not finish
  long sessions = 0;
  double wallSeconds = 0;
  double sessionsPerSecond = 0;  // sessions (times configurations) per wall second
  int jobs = 0;

  static Report Make(const Population& population, const std::vector<SessionResult>& results);
  // A difference between the two configurations' shares worth a look: beyond two standard
  // errors of the difference and at least a point.
  static bool Notable(long countA, long totalA, long countB, long totalB);

  std::string Table(bool colour) const;
  nlohmann::json ToJson() const;
  std::string Svg() const;
};

// `mirotale simulate ...`: the program's whole command line, "simulate" its first argument.
// Returns the exit code.
//
// The deployment's links are read once, as the program starts, so the simulator starts the
// loopback server and then starts the program again in place (exec), with the server's links in
// its environment (MIROTALE_PROMO_LINK, and MIROTALE_SIMULATOR_SERVER naming the server), so
// that every download of every session goes to the server.
int SimulateMain(int argc, char** argv);

}  // namespace mt::sim
