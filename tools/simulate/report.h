// The simulator's report: what the ad kit decided, per configuration, over all sessions and per
// segment of players, as a table, JSON and an SVG chart.
#pragma once

#include <map>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "tools/simulate/session.h"

namespace mt::sim {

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

}  // namespace mt::sim
