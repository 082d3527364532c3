// The simulator's report: what the ad kit decided, per configuration, over all sessions and per
// segment of players, as a table, JSON and an SVG chart.
#pragma once

#include <map>
#include <optional>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "tools/simulate/session.h"

namespace mt::sim {

// 128-bit whole numbers, for exact sums of squares (the compiler's extension).
__extension__ typedef __int128 Wide;

// Sums over sessions of one figure x of each session, and of its products with the session's
// length m and ad moments k: what a mean, a ratio and their standard errors need. The figures
// are whole numbers (millionths of a dollar, milliseconds, counts) and their sums exact, so
// that sums added in any order (shards merged) give the same report as one run.
struct FigureSums {
  long sessions = 0;  // the sessions that had the figure
  long x = 0;
  Wide xx = 0, xm = 0, xk = 0;
  void Add(long value, long milliseconds, long moments);
  void Merge(const FigureSums& other);
};

// An estimate and the half-width of its interval of two standard errors.
struct Estimate {
  double value = 0, error = 0;
};

// Counts of one configuration: moments by kind and outcome, the counters, the revenue and the
// player's side, over all sessions and per segment.
struct Tally {
  long sessions = 0;
  long moments = 0;
  std::map<std::string, std::map<std::string, long>> outcomes;  // kind -> outcome -> moments
  std::map<std::string, long> counters;
  std::map<std::string, long> revenue;  // "NET FORMAT" -> millionths of a US dollar
  // Sums over the sessions of their length in milliseconds, its square and their moments'.
  long milliseconds = 0;
  Wide millisecondsSquared = 0, momentsSquared = 0;
  // Per session: millionths of a US dollar; full-screen ads shown; milliseconds a full-screen
  // ad was on screen; when the first opened, in milliseconds (the sessions that had one).
  FigureSums micros, interruptions, adMilliseconds, firstFullScreen;
  void Add(const SessionResult& result);
  void Merge(const Tally& other);
  // Every count and sum, exactly (128-bit sums as decimal text), for a partial result.
  nlohmann::json ToPartial() const;
  static std::optional<Tally> FromPartial(const nlohmann::json& json);

  // Per session, per ad moment and per session-minute, each times `scale` (from the figure's
  // unit to the one shown).
  Estimate PerSession(const FigureSums& figure, double scale = 1) const;
  Estimate PerMoment(const FigureSums& figure, double scale = 1) const;
  Estimate PerMinute(const FigureSums& figure, double scale = 1) const;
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

  // A partial result (a shard's): the tallies with every sum, the failures and the sessions.
  nlohmann::json ToPartial() const;
  static std::optional<Report> FromPartial(const nlohmann::json& json, std::string* error);
  // Adds a later shard's report: its sessions come after this one's.
  bool Merge(const Report& other, std::string* error);

  std::string Table(bool colour) const;
  nlohmann::json ToJson() const;
  std::string Svg() const;
};

}  // namespace mt::sim
