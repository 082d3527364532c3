// The simulator's report: a table, JSON and an SVG chart.
#include "tools/simulate/report.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <set>
#include <sstream>

#include <fmt/format.h>

namespace mt::sim {
using nlohmann::json;

// Keeps only running sums, so the sessions themselves need not be stored. Values 2 and 4 leave x =
// 6 and xx = 20, which is all PerSession needs for a mean and its error; xm and xk pair the value
// with the session's length and moment count for PerMinute and PerMoment.
void FigureSums::Add(long value, long milliseconds, long moments) {
  ++sessions;
  x += value;
  // The cast comes before the product, so the multiplication itself is done in Wide and not in
  // long, where a large square could overflow.
  xx += Wide(value) * value;
  xm += Wide(value) * milliseconds;
  xk += Wide(value) * moments;
}

// Every member is a plain sum, so merging in any order or grouping gives exactly what adding all
// the sessions to one object would give. A member added to Add must be added here and in the
// partial form too.
void FigureSums::Merge(const FigureSums& other) {
  sessions += other.sessions;
  x += other.x;
  xx += other.xx;
  xm += other.xm;
  xk += other.xk;
}

// A session that failed is still counted in full, with the moments and money it reached; its
// failure only adds to a counter. Each figure gets the same ms and k, because the ratio estimates
// pair a session's value with its own length and moments.
void Tally::Add(const SessionResult& result) {
  ++sessions;
  for (const Moment& moment : result.moments) {
    ++moments;
    ++outcomes[moment.kind][moment.outcome];
  }
  for (const auto& [name, count] : result.counters) counters[name] += count;
  // The failure becomes an ordinary counter, so it appears in the table and JSON beside the
  // session's own counters without special handling.
  if (!result.failure.empty()) ++counters["sessions that did not finish"];
  long paid = 0;
  for (const auto& [where, value] : result.revenue) {
    revenue[where] += value;
    paid += value;
  }
  // Times are rounded to whole milliseconds so that all sums stay integers and merge without
  // rounding error: 1.2346 seconds becomes 1235.
  long ms = std::lround(result.realSeconds * 1000), k = long(result.moments.size());
  milliseconds += ms;
  millisecondsSquared += Wide(ms) * ms;
  momentsSquared += Wide(k) * k;
  micros.Add(paid, ms, k);
  auto shows = result.counters.find("full-screen shows");
  // A missing counter is added as zero and not skipped, so a session without full-screen ads still
  // counts in the figure's averages.
  interruptions.Add(shows == result.counters.end() ? 0 : shows->second, ms, k);
  adMilliseconds.Add(std::lround(result.adSeconds * 1000), ms, k);
  // A negative time means that no full-screen ad came. Such a session is left out, so
  // firstFullScreen.sessions is the number of sessions that had one, and the "sessions without a
  // full-screen ad" line relies on that.
  if (result.firstFullScreenAt >= 0)
    firstFullScreen.Add(std::lround(result.firstFullScreenAt * 1000), ms, k);
}

// Adds up the same sums as Add, member by member. An outcome, counter or place that only the other
// tally has is created here at zero first, by the maps' operator[].
void Tally::Merge(const Tally& other) {
  sessions += other.sessions;
  moments += other.moments;
  for (const auto& [kind, byOutcome] : other.outcomes)
    for (const auto& [outcome, count] : byOutcome) outcomes[kind][outcome] += count;
  for (const auto& [name, count] : other.counters) counters[name] += count;
  for (const auto& [where, value] : other.revenue) revenue[where] += value;
  milliseconds += other.milliseconds;
  millisecondsSquared += other.millisecondsSquared;
  momentsSquared += other.momentsSquared;
  micros.Merge(other.micros);
  interruptions.Merge(other.interruptions);
  adMilliseconds.Merge(other.adMilliseconds);
  firstFullScreen.Merge(other.firstFullScreen);
}

// Gives the mean over the figure's own sessions and twice its standard error, both times scale.
// Values 2 and 4 give n = 2, x = 6, xx = 20: the spread is 2 * 20 - 36 = 4, the variance 4 / 2 / 1
// = 2, and the result 3 ± 2. No sessions give a default Estimate; a single one gives an error of
// 0, since it shows no spread.
Estimate Tally::PerSession(const FigureSums& figure, double scale) const {
  double n = double(figure.sessions);
  if (n < 1) return {};
  double mean = double(figure.x) / n;
  // n times the sum of squared deviations, exact: n xx - x^2.
  Wide spread = Wide(figure.sessions) * figure.xx - Wide(figure.x) * figure.x;
  double variance = n > 1 ? std::max(0.0, double(spread) / n / (n - 1)) : 0;
  return {scale * mean, scale * 2 * std::sqrt(variance / n)};
}

namespace {

// The ratio of two sums over the sessions, sum x / sum y, and its error by the delta method:
// the spread of x - R y over the sessions.
Estimate Ratio(long sessions, long x, long y, Wide xx, Wide xy, Wide yy, double scale) {
  // Takes sums over sessions, with xy the sum of the products. Two sessions with x of 1 and 3 and
  // y of 2 and 2 give x = 4, y = 4, xx = 10, xy = 8, yy = 8: the ratio is 1, the residual 160 -
  // 256 + 128 = 32, perY 32 / 16 = 2, and the error 2 * sqrt(2 / 1 / 2) / 2 = 1.
  double n = double(sessions);
  // A zero denominator, such as sessions without a single moment, gives a default Estimate and not
  // a division by zero.
  if (n < 1 || y <= 0) return {};
  double ratio = double(x) / double(y);
  // y^2 times the sum of squared residuals, exact: y^2 xx - 2 x y xy + x^2 yy, in long double
  // since its terms can pass 128 bits' reach only in their product.
  long double Y = y, X = x;
  long double residual =
      Y * Y * (long double)xx - 2 * X * Y * (long double)xy + X * X * (long double)yy;
  // When x is nearly proportional to y the three terms almost cancel, and rounding can leave a
  // small negative number; the floor at zero keeps the square root from giving NaN.
  double perY = double(std::max<long double>(0, residual / (Y * Y)));
  double meanY = double(y) / n;
  double error = n > 1 ? 2 * std::sqrt(perY / (n - 1) / n) / meanY : 0;
  return {scale * ratio, scale * error};
}

}  // namespace

// Divides total by total, so a session with many moments weighs more than one with few. It uses
// the tally's session count, not the figure's, and so suits figures that Add feeds for every
// session; firstFullScreen skips some and goes through PerSession.
Estimate Tally::PerMoment(const FigureSums& figure, double scale) const {
  return Ratio(sessions, figure.x, moments, figure.xx, figure.xk, momentsSquared, scale);
}

// Also a ratio of totals, so long sessions weigh more: 2 shows in 120,000 milliseconds are 1 a
// minute, however the sessions divide them.
Estimate Tally::PerMinute(const FigureSums& figure, double scale) const {
  // Per millisecond times 60,000: per minute.
  return Ratio(sessions, figure.x, milliseconds, figure.xx, figure.xm, millisecondsSquared,
               scale * 60'000);
}

// --- Partial results ---------------------------------------------------------------------------

namespace {

// The squares and products can outgrow the 64-bit integers a JSON number holds here, so they
// travel as decimal text. 305 is built from the right: 5, then 0, then 3, each put in front of the
// last.
std::string WideText(Wide value) {
  if (value == 0) return "0";
  bool negative = value < 0;
  std::string digits;
  // The magnitude, digit by digit from the lowest; the sums here are never the lowest 128-bit
  // value.
  Wide rest = negative ? -value : value;
  while (rest > 0) {
    digits.insert(digits.begin(), char('0' + int(rest % 10)));
    rest /= 10;
  }
  return negative ? "-" + digits : digits;
}

// Reads back what WideText writes, and also takes a plain JSON integer. Anything else, including
// null for a member that is absent, gives nullopt, which the callers treat as a broken partial.
std::optional<Wide> WideFrom(const json& in) {
  if (in.is_number_integer()) return Wide(in.get<long>());
  if (!in.is_string()) return std::nullopt;
  const std::string text = in.get<std::string>();
  // The index of the first digit, and also the mark of a negative number: the return below negates
  // the value when it is 1.
  size_t at = text.starts_with("-") ? 1 : 0;
  // Refuses empty text and a lone "-". Forty characters are room for the 39 digits of the largest
  // 128-bit magnitude and a sign.
  if (at == text.size() || text.size() > 40) return std::nullopt;
  Wide value = 0;
  for (size_t i = at; i < text.size(); ++i) {
    if (text[i] < '0' || text[i] > '9') return std::nullopt;
    value = value * 10 + (text[i] - '0');
  }
  return at ? -value : value;
}

// The key names and the split between numbers and text must stay in step with FigureFrom, which
// refuses a figure that lacks any of them.
json FigurePartial(const FigureSums& f) {
  return {{"sessions", f.sessions},
          {"x", f.x},
          {"xx", WideText(f.xx)},
          {"xm", WideText(f.xm)},
          {"xk", WideText(f.xk)}};
}

bool FigureFrom(const json& in, FigureSums& f) {
  // The object check must come first, because value() throws on anything that is not an object. A
  // missing member comes back as null, which is not an integer, so one test covers both an absent
  // member and one of the wrong type.
  if (!in.is_object() || !in.value("sessions", json()).is_number_integer() ||
      !in.value("x", json()).is_number_integer())
    return false;
  // Writes into f before the Wide sums are checked, so after false f may be half filled; the
  // caller gives up the whole tally then.
  f.sessions = in["sessions"].get<long>();
  f.x = in["x"].get<long>();
  auto xx = WideFrom(in.value("xx", json())), xm = WideFrom(in.value("xm", json())),
       xk = WideFrom(in.value("xk", json()));
  if (!xx || !xm || !xk) return false;
  f.xx = *xx;
  f.xm = *xm;
  f.xk = *xk;
  return true;
}

// A map of whole numbers; false when one is not.
bool CountsFrom(const json& in, std::map<std::string, long>& out) {
  // Entries are written as they are read, so a false return can leave some of them in out, and the
  // caller has to discard it.
  if (!in.is_object()) return false;
  for (auto& [key, value] : in.items()) {
    if (!value.is_number_integer()) return false;
    out[key] = value.get<long>();
  }
  return true;
}

}  // namespace

// Saves the raw sums, not the estimates: means and errors of two runs can't be joined exactly, but
// their sums can, and the estimates are then worked out from the merged tally.
json Tally::ToPartial() const {
  return {{"sessions", sessions},
          {"moments", moments},
          {"outcomes", outcomes},
          {"counters", counters},
          {"revenue", revenue},
          {"milliseconds", milliseconds},
          {"milliseconds_squared", WideText(millisecondsSquared)},
          {"moments_squared", WideText(momentsSquared)},
          {"micros", FigurePartial(micros)},
          {"interruptions", FigurePartial(interruptions)},
          {"ad_milliseconds", FigurePartial(adMilliseconds)},
          {"first_full_screen", FigurePartial(firstFullScreen)}};
}

// All or nothing: one missing or mistyped member gives nullopt, so a damaged partial can't pass
// for a tally with a few zeros in it.
std::optional<Tally> Tally::FromPartial(const json& in) {
  Tally tally;
  if (!in.is_object() || !in.value("sessions", json()).is_number_integer() ||
      !in.value("moments", json()).is_number_integer() ||
      !in.value("milliseconds", json()).is_number_integer())
    return std::nullopt;
  tally.sessions = in["sessions"].get<long>();
  tally.moments = in["moments"].get<long>();
  tally.milliseconds = in["milliseconds"].get<long>();
  auto outcomes = in.value("outcomes", json());
  // The object check also protects the loop, since each kind of moment is expected as a key with
  // its own map of outcome counts.
  if (!outcomes.is_object()) return std::nullopt;
  for (auto& [kind, byOutcome] : outcomes.items())
    if (!CountsFrom(byOutcome, tally.outcomes[kind])) return std::nullopt;
  if (!CountsFrom(in.value("counters", json()), tally.counters) ||
      !CountsFrom(in.value("revenue", json()), tally.revenue))
    return std::nullopt;
  auto squared = WideFrom(in.value("milliseconds_squared", json())),
       momentsSq = WideFrom(in.value("moments_squared", json()));
  if (!squared || !momentsSq) return std::nullopt;
  tally.millisecondsSquared = *squared;
  tally.momentsSquared = *momentsSq;
  if (!FigureFrom(in.value("micros", json()), tally.micros) ||
      !FigureFrom(in.value("interruptions", json()), tally.interruptions) ||
      !FigureFrom(in.value("ad_milliseconds", json()), tally.adMilliseconds) ||
      !FigureFrom(in.value("first_full_screen", json()), tally.firstFullScreen))
    return std::nullopt;
  return tally;
}

// The lists of tallies follow the order of configurations, and FromPartial and Merge match them by
// position alone. sessionsPerSecond is not among the members saved.
json Report::ToPartial() const {
  json all = json::array();
  for (const Tally& tally : overall) all.push_back(tally.ToPartial());
  json bySegment = json::object();
  for (const auto& [label, tallies] : segments) {
    json list = json::array();
    for (const Tally& tally : tallies) list.push_back(tally.ToPartial());
    bySegment[label] = list;
  }
  return {{"configurations", configurations},
          {"sessions", sessions},
          {"overall", all},
          {"segments", bySegment},
          {"failures", failures},
          {"wall_seconds", wallSeconds},
          {"jobs", jobs}};
}

// Reads in the order of dependence: the configurations come first, because their number is the
// length each list of tallies must have. The error pointer is written only on failure and must
// then be valid.
std::optional<Report> Report::FromPartial(const json& in, std::string* error) {
  auto fail = [&](const std::string& why) {
    *error = why;
    return std::nullopt;
  };
  if (!in.is_object()) return fail("not a JSON object");
  Report report;
  const json names = in.value("configurations", json());
  if (!names.is_array() || names.empty()) return fail("no configurations");
  for (const json& name : names) {
    if (!name.is_string()) return fail("a configuration's name is not text");
    report.configurations.push_back(name.get<std::string>());
  }
  if (!in.value("sessions", json()).is_number_integer()) return fail("no count of sessions");
  report.sessions = in["sessions"].get<long>();
  // Requires one tally for each configuration. Merge, the tables and the chart use the same index
  // for a tally and its configuration, so a shorter or longer list would send them out of bounds.
  auto tallies = [&](const json& list, std::vector<Tally>& out) {
    if (!list.is_array() || list.size() != report.configurations.size()) return false;
    for (const json& one : list) {
      std::optional<Tally> tally = Tally::FromPartial(one);
      if (!tally) return false;
      out.push_back(std::move(*tally));
    }
    return true;
  };
  if (!tallies(in.value("overall", json()), report.overall))
    return fail("its tallies are not whole");
  const json bySegment = in.value("segments", json());
  if (!bySegment.is_object()) return fail("no segments");
  for (auto& [label, list] : bySegment.items())
    if (!tallies(list, report.segments[label]))
      return fail("the segment '" + label + "' is not whole");
  const json failures = in.value("failures", json());
  if (!failures.is_array()) return fail("no list of failures");
  // An entry that is not text is passed over and does not refuse the report; these lines are only
  // printed and nothing is calculated from them.
  for (const json& one : failures)
    if (one.is_string()) report.failures.push_back(one.get<std::string>());
  // The timing is optional. Without it wallSeconds is 0, and Table then leaves the speed out of
  // its heading.
  report.wallSeconds = in.value("wall_seconds", 0.0);
  report.jobs = in.value("jobs", 0);
  return report;
}

// Both reports must name the same configurations in the same order. The check comes before any
// change, so a refusal leaves this report as it was. The session counts are added, 100 and 100
// making 200, so the two must cover different sessions: merging the same report twice counts it
// twice. The timing and jobs stay this report's own.
bool Report::Merge(const Report& other, std::string* error) {
  if (other.configurations != configurations) {
    *error = "its configurations are not the others'";
    return false;
  }
  for (size_t c = 0; c < overall.size(); ++c) overall[c].Merge(other.overall[c]);
  for (const auto& [label, tallies] : other.segments) {
    std::vector<Tally>& mine = segments[label];
    // A segment only the other report has is created here with empty tallies to merge into; for
    // one already present the size does not change.
    mine.resize(configurations.size());
    for (size_t c = 0; c < tallies.size(); ++c) mine[c].Merge(tallies[c]);
  }
  failures.insert(failures.end(), other.failures.begin(), other.failures.end());
  sessions += other.sessions;
  return true;
}

// Sorts each result into two places: the tally of its configuration over all players, and the one
// of its configuration within its segment. The timing members are left for the caller to fill.
Report Report::Make(const Population& population, const std::vector<SessionResult>& results) {
  Report report;
  for (const Configuration& c : population.configurations) report.configurations.push_back(c.name);
  size_t n = report.configurations.size();
  report.overall.resize(n);
  // A set, because a session played under two configurations gives two results but is one session:
  // 100 sessions under two configurations are 200 results and are reported as 100.
  std::set<int> sessions;
  for (const SessionResult& result : results) {
    // The index is used unchecked below, so a result outside the population's configurations is
    // dropped here, before it counts anywhere.
    if (result.configuration < 0 || size_t(result.configuration) >= n) continue;
    sessions.insert(result.session);
    report.overall[size_t(result.configuration)].Add(result);
    std::vector<Tally>& segment = report.segments[result.segment.Label()];
    // Makes room for every configuration at a segment's first result, so the list has its full
    // length even if one of them never gets a session there.
    segment.resize(n);
    segment[size_t(result.configuration)].Add(result);
    if (!result.failure.empty())
      report.failures.push_back(fmt::format("session {} under '{}': {}", result.session,
                                            report.configurations[size_t(result.configuration)],
                                            result.failure));
  }
  report.sessions = long(sessions.size());
  return report;
}

// A two-proportion test with a pooled share, plus a floor of one percentage point. 300 of 1,000
// against 350 of 1,000 differ by 0.05; the pooled share 0.325 gives an error of about 0.021, so
// 0.05 passes 0.042 and is notable. 0.300 against 0.305 never is, however many moments there are,
// since huge counts would otherwise mark trifles.
bool Report::Notable(long countA, long totalA, long countB, long totalB) {
  if (totalA <= 0 || totalB <= 0) return false;
  double a = double(countA) / double(totalA), b = double(countB) / double(totalB);
  double pooled = double(countA + countB) / double(totalA + totalB);
  double error = std::sqrt(pooled * (1 - pooled) * (1.0 / double(totalA) + 1.0 / double(totalB)));
  return std::abs(a - b) >= 0.01 && std::abs(a - b) > 2 * error;
}

namespace {

// The denominator of the shares in the table and in Notable: an outcome is compared with the
// moments of its own kind, not with all moments.
long KindTotal(const Tally& tally, const std::string& kind) {
  long total = 0;
  if (auto found = tally.outcomes.find(kind); found != tally.outcomes.end())
    for (const auto& [outcome, count] : found->second) total += count;
  return total;
}

// Looks up without inserting, so an outcome seen under one configuration only counts as 0 under
// the other and can still be compared.
long Count(const Tally& tally, const std::string& kind, const std::string& outcome) {
  auto found = tally.outcomes.find(kind);
  if (found == tally.outcomes.end()) return 0;
  auto one = found->second.find(outcome);
  return one == found->second.end() ? 0 : one->second;
}

// Every (kind, outcome) any of the tallies saw, kinds in the walk's order.
std::vector<std::pair<std::string, std::string>> Rows(const std::vector<Tally>& tallies) {
  static const std::vector<std::string> kOrder = {"interstitial", "rewarded", "app-open",
                                                  "app-open start-up"};
  std::set<std::pair<std::string, std::string>> seen;
  for (const Tally& tally : tallies)
    for (const auto& [kind, outcomes] : tally.outcomes)
      for (const auto& [outcome, count] : outcomes) seen.insert({kind, outcome});
  // The set has already ordered the pairs by kind and then outcome, alphabetically, and dropped
  // the duplicates between tallies.
  std::vector<std::pair<std::string, std::string>> rows(seen.begin(), seen.end());
  // A kind that is not in the list ranks after all those that are, so a new kind still gets its
  // rows, at the end.
  auto rank = [](const std::string& kind) {
    auto at = std::find(kOrder.begin(), kOrder.end(), kind);
    return at == kOrder.end() ? kOrder.size() : size_t(at - kOrder.begin());
  };
  // The sort has to be stable: it compares kinds only, and so keeps the alphabetical order of the
  // outcomes within each kind.
  std::stable_sort(rows.begin(), rows.end(),
                   [&](const auto& a, const auto& b) { return rank(a.first) < rank(b.first); });
  return rows;
}

// A dash stands for a share that has no base, to tell it from a true "0.0%". 1 of 8 gives "12.5%".
std::string Percent(long count, long total) {
  return total > 0 ? fmt::format("{:.1f}%", 100.0 * double(count) / double(total)) : "-";
}

void TallyTable(std::ostringstream& out, const std::vector<std::string>& names,
                const std::vector<Tally>& tallies, bool counters, bool colour) {
  bool compare = tallies.size() == 2;
  out << fmt::format("  {:<18} {:<34}", "moment", "outcome");
  // Names are cut to the width of the column, since a longer one would push the rest of the
  // heading out of line.
  for (const std::string& name : names) out << fmt::format(" {:>20}", name.substr(0, 20));
  if (compare) out << fmt::format(" {:>12}", "difference");
  out << "\n";
  for (const auto& [kind, outcome] : Rows(tallies)) {
    out << fmt::format("  {:<18} {:<34}", kind, outcome);
    std::vector<long> counts, totals;
    for (const Tally& tally : tallies) {
      counts.push_back(Count(tally, kind, outcome));
      totals.push_back(KindTotal(tally, kind));
      // 12 for the count, a blank and 7 for the share make 20, the width of the names in the
      // heading and of the counters below; change them together.
      out << fmt::format(" {:>12} {:>7}", counts.back(), Percent(counts.back(), totals.back()));
    }
    // A difference needs a base on both sides; a kind that one configuration never met is left
    // without one.
    if (compare && totals[0] > 0 && totals[1] > 0) {
      // The second configuration minus the first, in percentage points: 50 of 200 against 60 of
      // 200 is 25% against 30%, printed as "+5.0 pts".
      double points =
          100.0 * (double(counts[1]) / double(totals[1]) - double(counts[0]) / double(totals[0]));
      bool notable = Report::Notable(counts[0], totals[0], counts[1], totals[1]);
      // An unmarked difference gets two blanks in place of the star, so that the figures line up
      // in the column.
      std::string text = fmt::format("{:+.1f} pts{}", points, notable ? " *" : "  ");
      // The text is padded before the colour codes go round it. Padding the whole would count the
      // invisible codes as width and shift the column.
      if (notable && colour)
        out << " \033[1;33m" << fmt::format("{:>12}", text) << "\033[0m";
      else
        out << fmt::format(" {:>12}", text);
    }
    out << "\n";
  }
  if (!counters) return;
  // The counters of all the tallies together, so that one seen under a single configuration still
  // gets a row, with 0 for the other.
  std::set<std::string> names_;
  for (const Tally& tally : tallies)
    for (const auto& [name, count] : tally.counters) names_.insert(name);
  for (const std::string& name : names_) {
    out << fmt::format("  {:<18} {:<34}", "count", name);
    std::vector<long> values;
    for (const Tally& tally : tallies) {
      auto found = tally.counters.find(name);
      values.push_back(found == tally.counters.end() ? 0 : found->second);
      out << fmt::format(" {:>20}", values.back());
    }
    if (compare && values[0] != values[1]) {
      // The floor of 1 avoids dividing by zero when the first configuration has none: 0 against 3
      // is shown as +300%. From 40 to 50 it is +25%.
      double base = std::max<double>(1, double(values[0]));
      out << fmt::format(" {:>+11.0f}%", 100.0 * double(values[1] - values[0]) / base);
    }
    out << "\n";
  }
}

// "12.3 ± 0.4": decimals enough to show the interval's own first two digits.
std::string WithError(const Estimate& e) {
  // An error of 0.043 has a floored logarithm of -2, so 1 + 2 = 3 decimals show it as 0.043; an
  // error of 25 gives 1 - 1 = 0 decimals. Without an error the value sets the number and keeps
  // three digits: 12.3456 becomes "12.3 ± 0.0". The two decimals set here remain only when both
  // are zero, whose logarithm doesn't exist.
  int decimals = 2;
  if (e.error > 0)
    decimals = std::clamp(1 - int(std::floor(std::log10(e.error))), 0, 6);
  else if (e.value != 0)
    decimals = std::clamp(2 - int(std::floor(std::log10(std::abs(e.value)))), 0, 6);
  return fmt::format("{:.{}f} ± {:.{}f}", e.value, decimals, e.error, decimals);
}

// Per session: a counter's total over the sessions.
double PerSessionCount(const Tally& tally, const std::string& counter) {
  auto found = tally.counters.find(counter);
  // A counter no session raised, or a tally without sessions, gives 0 and not a division by zero.
  if (found == tally.counters.end() || tally.sessions == 0) return 0;
  return double(found->second) / double(tally.sessions);
}

// Sums the same amounts that Add puts in micros, only kept by place, so the shares of the places
// add up to the revenue the estimates are made from.
long TotalMicros(const Tally& tally) {
  long total = 0;
  for (const auto& [where, micros] : tally.revenue) total += micros;
  return total;
}

// The revenue and the player's side: one line a figure, a column a configuration.
void MoneyTable(std::ostringstream& out, const std::vector<Tally>& tallies) {
  // Prints the label and then one cell a tally. The text parameter is any callable that turns a
  // tally into a cell, so each figure below is one call.
  auto line = [&](const char* group, const std::string& what, auto text) {
    out << fmt::format("  {:<18} {:<34}", group, what);
    for (const Tally& tally : tallies) out << fmt::format(" {:>20}", text(tally));
    out << "\n";
  };
  // Micros are millionths of a dollar, so the scale for 1,000 sessions is 1e-6 * 1,000 = 1e-3: a
  // mean of 2,500 micros a session is US$ 2.50. The per-moment and per-minute lines take the plain
  // 1e-6.
  line("revenue, US$", "per 1,000 sessions",
       [](const Tally& t) { return WithError(t.PerSession(t.micros, 1e-3)); });
  line("revenue, US$", "per ad moment",
       [](const Tally& t) { return WithError(t.PerMoment(t.micros, 1e-6)); });
  line("revenue, US$", "per session-minute",
       [](const Tally& t) { return WithError(t.PerMinute(t.micros, 1e-6)); });
  // A place earns a row if it brought in money under at least one configuration; one that paid
  // nothing under all of them would be a row of zeros.
  std::set<std::string> places;
  for (const Tally& tally : tallies)
    for (const auto& [where, micros] : tally.revenue)
      if (micros > 0) places.insert(where);
  for (const std::string& where : places)
    line("revenue share", where, [&](const Tally& t) {
      auto found = t.revenue.find(where);
      return Percent(found == t.revenue.end() ? 0 : found->second, TotalMicros(t));
    });
  line("player", "full-screen ads per session-minute",
       [](const Tally& t) { return WithError(t.PerMinute(t.interruptions)); });
  line("player", "seconds in ads per session",
       [](const Tally& t) { return WithError(t.PerSession(t.adMilliseconds, 1e-3)); });
  // The mean is over the sessions that had such an ad, not all of them, so it should be read with
  // the next line, which gives the share that had none: 7 of 10 with an ad gives "30.0%" there.
  line("player", "seconds to the first full-screen ad",
       [](const Tally& t) { return WithError(t.PerSession(t.firstFullScreen, 1e-3)); });
  line("player", "sessions without a full-screen ad",
       [](const Tally& t) { return Percent(t.sessions - t.firstFullScreen.sessions, t.sessions); });
  line("player", "rewards paid per session",
       [](const Tally& t) { return fmt::format("{:.3f}", PerSessionCount(t, "rewards earned")); });
  line("player", "rewards asked for, not paid", [](const Tally& t) {
    return fmt::format("{:.3f}", PerSessionCount(t, "rewards asked for, not paid"));
  });
}

}  // namespace

// Prints all players first and then each segment. The counters are listed for all players only,
// which keeps the segments' blocks short. The whole text is built before it is returned, so that
// the padding can be removed at the end.
std::string Report::Table(bool colour) const {
  std::ostringstream out;
  out << fmt::format("Mirotale simulation: {} sessions under {} configuration{}", sessions,
                     configurations.size(), configurations.size() == 1 ? "" : "s");
  if (wallSeconds > 0)
    out << fmt::format(", {} processes at once: {:.1f} s, {:.1f} sessions a second", jobs,
                       wallSeconds, sessionsPerSecond);
  out << "\n";
  if (configurations.size() == 2)
    out << "Shares are of the moments of the same kind; * marks a difference beyond two "
           "standard errors.\n";
  // The count is that of the first configuration's tally, whereas the heading above counts
  // distinct sessions.
  out << fmt::format("\nAll players ({} sessions)\n", overall.empty() ? 0 : overall[0].sessions);
  TallyTable(out, configurations, overall, true, colour);
  MoneyTable(out, overall);
  for (const auto& [label, tallies] : segments) {
    out << fmt::format("\n{} ({} sessions)\n", label, tallies.empty() ? 0 : tallies[0].sessions);
    TallyTable(out, configurations, tallies, false, colour);
    MoneyTable(out, tallies);
  }
  if (!failures.empty()) {
    out << fmt::format("\n{} sessions did not finish:\n", failures.size());
    // Only the first 20 failures are listed, while the line above gives their full number, so a
    // run that fails throughout doesn't bury the tables.
    for (size_t i = 0; i < failures.size() && i < 20; ++i) out << "  " << failures[i] << "\n";
  }
  // Without the blanks that pad a difference left unmarked at the end of its line.
  std::istringstream lines(out.str());
  std::string table, line;
  while (std::getline(lines, line)) {
    // On a line that is blank or empty the search gives npos, and npos + 1 wraps to 0, so the
    // erase then empties the whole line as it should.
    line.erase(line.find_last_not_of(' ') + 1);
    table += line + "\n";
  }
  return table;
}

namespace {

// The error is already twice the standard error, as the key says; a reader of the JSON must not
// double it again.
json EstimateJson(const Estimate& e) {
  return {{"value", e.value}, {"two_se", e.error}};
}

// Uses the same scales as MoneyTable, so both outputs give the same figures. Shares are fractions
// here, not percentages, and places that paid nothing are kept with 0.
json TallyJson(const Tally& tally) {
  long total = TotalMicros(tally);
  json shares = json::object();
  for (const auto& [where, micros] : tally.revenue)
    shares[where] = total > 0 ? double(micros) / double(total) : 0.0;
  return {
      {"sessions", tally.sessions},
      {"moments", tally.moments},
      {"outcomes", tally.outcomes},
      {"counters", tally.counters},
      {"revenue",
       {{"micros", tally.revenue},
        {"per_1000_sessions", EstimateJson(tally.PerSession(tally.micros, 1e-3))},
        {"per_moment", EstimateJson(tally.PerMoment(tally.micros, 1e-6))},
        {"per_minute", EstimateJson(tally.PerMinute(tally.micros, 1e-6))},
        {"shares", shares}}},
      {"player",
       {{"interruptions_per_minute", EstimateJson(tally.PerMinute(tally.interruptions))},
        {"ad_seconds_per_session", EstimateJson(tally.PerSession(tally.adMilliseconds, 1e-3))},
        {"seconds_to_first_full_screen",
         EstimateJson(tally.PerSession(tally.firstFullScreen, 1e-3))},
        {"sessions_with_full_screen", tally.firstFullScreen.sessions},
        {"rewards_paid_per_session", PerSessionCount(tally, "rewards earned")},
        {"rewards_not_paid_per_session", PerSessionCount(tally, "rewards asked for, not paid")}}}};
}

}  // namespace

// Made for reading, not for merging: it holds estimates in place of the sums of squares, and
// FromPartial refuses it because its tallies carry no "milliseconds". ToPartial is the form to
// save and join.
json Report::ToJson() const {
  json out = {{"sessions", sessions},
              {"configurations", configurations},
              {"wall_seconds", wallSeconds},
              {"sessions_per_second", sessionsPerSecond},
              {"jobs", jobs},
              {"failures", failures}};
  json all = json::array();
  for (const Tally& tally : overall) all.push_back(TallyJson(tally));
  out["overall"] = all;
  json bySegment = json::object();
  for (const auto& [label, tallies] : segments) {
    json list = json::array();
    for (const Tally& tally : tallies) list.push_back(TallyJson(tally));
    bySegment[label] = list;
  }
  out["segments"] = bySegment;
  // "differences" exists only when two configurations are compared; it is then an array, empty if
  // nothing is notable.
  if (configurations.size() == 2) {
    json notable = json::array();
    auto collect = [&](const std::string& where, const std::vector<Tally>& tallies) {
      if (tallies.size() != 2) return;
      for (const auto& [kind, outcome] : Rows(tallies)) {
        long a = Count(tallies[0], kind, outcome), b = Count(tallies[1], kind, outcome);
        long ta = KindTotal(tallies[0], kind), tb = KindTotal(tallies[1], kind);
        // Notable is false when either total is zero, so the divisions below are reached only with
        // both totals positive.
        if (Notable(a, ta, b, tb))
          notable.push_back({{"segment", where},
                             {"kind", kind},
                             {"outcome", outcome},
                             {"shares", {double(a) / double(ta), double(b) / double(tb)}}});
      }
    };
    collect("all", overall);
    for (const auto& [label, tallies] : segments) collect(label, tallies);
    out["differences"] = notable;
  }
  return out;
}

// --- The chart -------------------------------------------------------------------------------

namespace {

// Goes through the input once and writes to a separate string, so the ampersands it adds are not
// escaped again. Names and labels come from outside the code and have to pass through here before
// they go into the SVG.
std::string Escape(const std::string& text) {
  std::string out;
  for (char c : text) {
    if (c == '<')
      out += "&lt;";
    else if (c == '>')
      out += "&gt;";
    else if (c == '&')
      out += "&amp;";
    else if (c == '"')
      out += "&quot;";
    else
      out += c;
  }
  return out;
}

// A colour per outcome: a hue per network or fallback, lighter for the later formats.
std::string Colour(const std::string& outcome) {
  struct Hue {
    const char* prefix;
    const char* colours[4];
  };
  // The prefix picks the row and the shade the column. The places of the revenue view go through
  // the same table, so a network keeps its hue in both halves of the chart.
  static const Hue kHues[] = {
      {"admob", {"#1f5fbf", "#4a86d9", "#7eaaea", "#b3cef5"}},
      {"max", {"#1d8a4a", "#43b06e", "#7fcf9c", "#b9e6c8"}},
      {"ironsource", {"#c7631a", "#e58a3f", "#f1b27a", "#f8d6b5"}},
      {"in-house", {"#7a3fb0", "#a77ad1", "#c9a9e6", "#e3d3f3"}},
      {"skipped", {"#6b6b6b", "#8f8f8f", "#b3b3b3", "#d0d0d0"}},
  };
  int shade = 0;
  // The order of the tests matters: "rewarded-interstitial" contains "rewarded" and would get the
  // wrong shade if the shorter word came first.
  if (outcome.find("rewarded-interstitial") != std::string::npos)
    shade = 2;
  else if (outcome.find("rewarded") != std::string::npos)
    shade = 1;
  else if (outcome.find("app-open") != std::string::npos)
    shade = 3;
  else if (outcome.find("second") != std::string::npos)
    shade = 1;
  else if (outcome.find("every other") != std::string::npos)
    shade = 2;
  // Tested before the hues, so a failure is red whichever network it names.
  if (outcome.find("failed") != std::string::npos || outcome.find("no answer") != std::string::npos)
    return "#d62728";
  for (const Hue& hue : kHues)
    if (outcome.starts_with(hue.prefix)) return hue.colours[shade];
  return "#e8e8e8";  // no ads, not attempted, nothing
}

}  // namespace

// Draws two views, one below the other: outcomes as shares of moments, then revenue. The whole
// layout is worked out before the first line is written, because the height stands in the opening
// element.
std::string Report::Svg() const {
  // Every outcome, whatever its kind, as a share of all the segment's moments.
  std::set<std::string> outcomeSet;
  for (const Tally& tally : overall)
    for (const auto& [kind, outcomes] : tally.outcomes)
      for (const auto& [outcome, count] : outcomes) outcomeSet.insert(outcome);
  std::vector<std::string> outcomes(outcomeSet.begin(), outcomeSet.end());
  // Sorting by colour puts the outcomes of one hue next to each other, and the stable sort leaves
  // those of the same colour in alphabetical order. All bars use this one order, so segments can
  // be compared by eye.
  std::stable_sort(
      outcomes.begin(), outcomes.end(),
      [](const std::string& a, const std::string& b) { return Colour(a) < Colour(b); });
  // Holds pointers to the report's own lists and copies no tallies; they stay valid because this
  // method is const and changes neither.
  std::vector<std::pair<std::string, const std::vector<Tally>*>> rows = {{"All players", &overall}};
  for (const auto& [label, tallies] : segments) rows.push_back({label, &tallies});

  const int left = 250, barWidth = 640, barHeight = 16, gap = 4, rowGap = 16;
  size_t n = std::max<size_t>(1, configurations.size());
  // Two configurations take 2 * (16 + 4) + 16 = 56 pixels a segment. Both views step by this
  // height, and the total height depends on it.
  int rowHeight = int(n) * (barHeight + gap) + rowGap;
  // Rounds up to whole rows of three: 7 outcomes give (7 + 2) / 3 = 3 rows.
  int legendRows = int((outcomes.size() + 2) / 3);
  int width = left + barWidth + 230;
  int top = 60;
  int outcomesHeight = top + int(rows.size()) * rowHeight + 30 + legendRows * 18 + 20;
  // The revenue view below: per segment, each configuration's revenue per 1,000 sessions as a
  // bar in the shares of its networks and formats, with its interval of two standard errors.
  std::set<std::string> placeSet;
  double most = 0;
  for (const auto& [label, tallies] : rows)
    for (const Tally& tally : *tallies) {
      for (const auto& [where, micros] : tally.revenue) placeSet.insert(where);
      Estimate e = tally.PerSession(tally.micros, 1e-3);
      // The top of the interval counts, not just the value, so that the longest whisker ends at
      // the right edge of the bars and not beyond it.
      most = std::max(most, e.value + e.error);
    }
  std::vector<std::string> places(placeSet.begin(), placeSet.end());
  int revenueTop = outcomesHeight + 40;
  int placeRows = int((places.size() + 2) / 3);
  int height = revenueTop + int(rows.size()) * rowHeight + 20 + placeRows * 18 + 20;
  std::ostringstream svg;
  svg << fmt::format(
      "<svg xmlns=\"http://www.w3.org/2000/svg\" width=\"{}\" height=\"{}\" "
      "font-family=\"sans-serif\" font-size=\"11\">\n",
      width, height);
  svg << fmt::format("<rect width=\"{}\" height=\"{}\" fill=\"white\"/>\n", width, height);
  std::string title = "Ad moments by outcome per segment";
  if (configurations.size() == 2)
    title += ": " + configurations[0] + " (upper bar) against " + configurations[1] + " (lower)";
  svg << fmt::format("<text x=\"10\" y=\"20\" font-size=\"14\" font-weight=\"bold\">{}</text>\n",
                     Escape(title));
  svg << fmt::format(
      "<text x=\"10\" y=\"38\">{} sessions; a red frame marks a segment whose outcomes differ "
      "beyond two standard errors</text>\n",
      sessions);
  int y = top;
  for (const auto& [label, tallies] : rows) {
    bool notable = false;
    std::string largest;
    double largestPoints = 0;
    if (tallies->size() == 2)
      for (const auto& [kind, outcome] : Rows(*tallies)) {
        long a = Count((*tallies)[0], kind, outcome), b = Count((*tallies)[1], kind, outcome);
        long ta = KindTotal((*tallies)[0], kind), tb = KindTotal((*tallies)[1], kind);
        if (!Notable(a, ta, b, tb)) continue;
        notable = true;
        double points = 100.0 * (double(b) / double(tb) - double(a) / double(ta));
        // Compares sizes without their signs, so a fall can be the largest difference as well as a
        // rise; the sign is kept for the label.
        if (std::abs(points) > std::abs(largestPoints)) {
          largestPoints = points;
          largest = kind + ": " + outcome;
        }
      }
    svg << fmt::format("<text x=\"10\" y=\"{}\">{}</text>\n", y + barHeight,
                       Escape(label.size() > 40 ? label.substr(0, 40) : label));
    for (size_t c = 0; c < tallies->size(); ++c) {
      const Tally& tally = (*tallies)[c];
      int barY = y + int(c) * (barHeight + gap);
      double x = left;
      for (const std::string& outcome : outcomes) {
        // The same outcome can occur under several kinds, and the bar joins them. The red frame
        // still compares kind by kind, so a framed segment's bars may look alike.
        long count = 0;
        for (const auto& [kind, byOutcome] : tally.outcomes)
          if (auto found = byOutcome.find(outcome); found != byOutcome.end())
            count += found->second;
        if (count == 0 || tally.moments == 0) continue;
        // 25 of 200 moments are 640 * 25 / 200 = 80 pixels. Each moment has exactly one outcome,
        // so the pieces together fill the bar.
        double w = barWidth * double(count) / double(tally.moments);
        svg << fmt::format(
            "<rect x=\"{:.2f}\" y=\"{}\" width=\"{:.2f}\" height=\"{}\" fill=\"{}\">"
            "<title>{}: {} ({})</title></rect>\n",
            x, barY, w, barHeight, Colour(outcome), Escape(configurations[c] + ", " + outcome),
            count, Percent(count, tally.moments));
        x += w;
      }
      svg << fmt::format("<text x=\"{}\" y=\"{}\" fill=\"#444\">{}</text>\n", left + barWidth + 6,
                         barY + barHeight - 4, Escape(configurations[c].substr(0, 16)));
    }
    if (notable) {
      // The frame leaves 3 pixels on every side: with two bars, which end at y + 36, it runs from
      // y - 3 to y + 39.
      svg << fmt::format(
          "<rect x=\"{}\" y=\"{}\" width=\"{}\" height=\"{}\" fill=\"none\" stroke=\"#d62728\" "
          "stroke-width=\"2\"><title>{}</title></rect>\n",
          left - 3, y - 3, barWidth + 6, int(n) * (barHeight + gap) + 2,
          Escape(fmt::format("largest difference: {} {:+.1f} points", largest, largestPoints)));
      svg << fmt::format(
          "<text x=\"10\" y=\"{}\" fill=\"#d62728\" font-size=\"10\">{}</text>\n",
          y + barHeight + 14,
          Escape(fmt::format("{} {:+.1f} pts", largest.substr(0, 34), largestPoints)));
    }
    y += rowHeight;
  }
  y += 10;
  for (size_t i = 0; i < outcomes.size(); ++i) {
    // The legend fills row by row, three columns of 320 pixels each. legendRows above assumes the
    // same three columns, so change both together.
    int column = int(i % 3), row = int(i / 3);
    int lx = 10 + column * 320, ly = y + row * 18;
    svg << fmt::format("<rect x=\"{}\" y=\"{}\" width=\"12\" height=\"12\" fill=\"{}\"/>\n", lx, ly,
                       Colour(outcomes[i]));
    svg << fmt::format("<text x=\"{}\" y=\"{}\">{}</text>\n", lx + 16, ly + 10,
                       Escape(outcomes[i]));
  }
  svg << fmt::format(
      "<text x=\"10\" y=\"{}\" font-size=\"14\" font-weight=\"bold\">Revenue per 1,000 sessions, "
      "US dollars, by network and format</text>\n",
      outcomesHeight + 10);
  svg << fmt::format(
      "<text x=\"10\" y=\"{}\">the whisker is the interval of two standard errors; the bars share "
      "one scale up to {:.2f}</text>\n",
      outcomesHeight + 26, most);
  // Starts the second view at the place reserved for it and does not go on from the legend's
  // position.
  y = revenueTop;
  for (const auto& [label, tallies] : rows) {
    svg << fmt::format("<text x=\"10\" y=\"{}\">{}</text>\n", y + barHeight,
                       Escape(label.size() > 40 ? label.substr(0, 40) : label));
    for (size_t c = 0; c < tallies->size(); ++c) {
      const Tally& tally = (*tallies)[c];
      int barY = y + int(c) * (barHeight + gap);
      Estimate e = tally.PerSession(tally.micros, 1e-3);
      long total = TotalMicros(tally);
      // Pixels per dollar, the same for every segment so that the bars can be compared: if most is
      // 20, a dollar is 32 pixels. Without any revenue it is 0 and no bar has a length.
      double scale = most > 0 ? barWidth / most : 0;
      double x = left;
      for (const std::string& where : places) {
        auto found = tally.revenue.find(where);
        if (found == tally.revenue.end() || total <= 0) continue;
        // Splits the bar by each place's part of the money. With 32 pixels a dollar and a value of
        // 10, the bar is 320 pixels long and a place with a quarter of the revenue gets 80.
        double w = scale * e.value * double(found->second) / double(total);
        svg << fmt::format(
            "<rect x=\"{:.2f}\" y=\"{}\" width=\"{:.2f}\" height=\"{}\" fill=\"{}\">"
            "<title>{}: {}</title></rect>\n",
            x, barY, w, barHeight, Colour(where), Escape(configurations[c] + ", " + where),
            Percent(found->second, total));
        x += w;
      }
      // A wide interval can reach below zero; it is cut there so that the whisker does not run
      // left into the segment's label.
      double low = left + scale * std::max(0.0, e.value - e.error);
      double high = left + scale * (e.value + e.error);
      svg << fmt::format(
          "<line x1=\"{:.2f}\" y1=\"{}\" x2=\"{:.2f}\" y2=\"{}\" stroke=\"black\"/>\n", low,
          barY + barHeight / 2, high, barY + barHeight / 2);
      svg << fmt::format(
          "<text x=\"{}\" y=\"{}\" fill=\"#444\">{}</text>\n", left + barWidth + 6,
          barY + barHeight - 4,
          Escape(fmt::format("{} {}", configurations[c].substr(0, 10), WithError(e))));
    }
    y += rowHeight;
  }
  y += 10;
  for (size_t i = 0; i < places.size(); ++i) {
    int column = int(i % 3), row = int(i / 3);
    int lx = 10 + column * 320, ly = y + row * 18;
    svg << fmt::format("<rect x=\"{}\" y=\"{}\" width=\"12\" height=\"12\" fill=\"{}\"/>\n", lx, ly,
                       Colour(places[i]));
    svg << fmt::format("<text x=\"{}\" y=\"{}\">{}</text>\n", lx + 16, ly + 10, Escape(places[i]));
  }
  svg << "</svg>\n";
  return svg.str();
}
}  // namespace mt::sim
