// One session of the simulator: a player's walk through the real game, headless over the ad
// SDK sandboxes, in this process, and what came of each of its ad moments.
#pragma once

#include <filesystem>
#include <map>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "tools/simulate/population.h"

namespace mt::sim {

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
  std::map<std::string, long> revenue;   // "NET FORMAT" -> millionths of a US dollar paid
  double adSeconds = 0;                  // real seconds a full-screen ad was on screen
  double firstFullScreenAt = -1;         // when the first full-screen ad opened; -1: none did
  double realSeconds = 0;                // of the session's clock
  long frames = 0;
  double wallSeconds = 0, cpuSeconds = 0;  // what playing it took this machine
  std::string failure;                     // empty when the session ran to its end

  nlohmann::json ToJson() const;
  static SessionResult FromJson(const nlohmann::json& json);
};

struct SessionOptions {
  std::string serverBase;  // "http://127.0.0.1:PORT" of the simulator's loopback server
  std::string traceFile;   // write the session's whole trace here ("-": standard output)
  std::string dataParent;  // the data folder is made inside this one; empty: a memory folder
};

// Plays one session in this process. It points the deployment's links at the server (its
// settings set) and puts the process's state back as a fresh process has it
// (ResetProcessState), so that a process may play any number of sessions one after another,
// each as it would play alone.
SessionResult PlaySession(const Population& population, int session, int configuration,
                          const SessionOptions& options);

// A folder of its own inside `parent` (a session's data folder, or a run's for its sessions';
// empty: in memory where the machine has a memory file system); empty when none can be made.
std::filesystem::path MakeDataFolder(const std::string& parent);

}  // namespace mt::sim
