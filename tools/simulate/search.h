// The search over configurations: the candidates a space of remote ad-id file choices makes,
// played over the same sessions (common random numbers), halved round by round, and the
// frontier of revenue against full-screen interruptions per minute (docs/simulator.md).
#pragma once

#include <functional>
#include <optional>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "tools/simulate/population.h"
#include "tools/simulate/report.h"

namespace mt::sim {

struct Candidate {
  std::string name;      // "ad_provider=max, Ads_Percentage=50"
  nlohmann::json entry;  // the ad-id file's element
  std::string AdIds() const;
  Tally tally;     // over the sessions it was played
  int rounds = 0;  // the rounds it took part in
  bool frontier = false;
  double revenue() const;        // per 1,000 sessions, US dollars
  double revenueError() const;   // two standard errors
  double interruptions() const;  // full-screen ads per session-minute
  double interruptionsError() const;
};

// The space: {"base": {ad-id element}, "choices": {"KEY": [value, ...], ...}}; a value of null
// leaves the key out. Every combination of the choices is a candidate. Nullopt with a message.
std::optional<std::vector<Candidate>> ParseSpace(const std::string& text, std::string* error);

// The rounds' sessions: the first round plays `first` sessions, each next twice as many, the
// last all of the population's; after each round but the last, the candidates dominated by the
// most others (revenue no higher and interruptions no fewer, one of them strictly) go, keeping
// the better half. Each round plays only the sessions the last did not.
using PlayCandidates = std::function<std::vector<Tally>(const std::vector<Configuration>&,
                                                        int firstSession, int sessions)>;
void Search(std::vector<Candidate>& candidates, int sessions, int first,
            const PlayCandidates& play);

// The candidates of the last round not dominated by another of them, marked `frontier`.
void MarkFrontier(std::vector<Candidate>& candidates);

std::string SearchTable(const std::vector<Candidate>& candidates, int sessions);
std::string SearchSvg(const std::vector<Candidate>& candidates, int sessions);
nlohmann::json SearchJson(const std::vector<Candidate>& candidates);
// The candidate of the most revenue with at most `cap` interruptions a minute, of those that
// played the last round; none when none is under the cap.
const Candidate* BestUnder(const std::vector<Candidate>& candidates, double cap);

}  // namespace mt::sim
