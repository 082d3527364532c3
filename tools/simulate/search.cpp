// The search over configurations.
#include "tools/simulate/search.h"

#include <algorithm>
#include <cmath>
#include <functional>
#include <sstream>

#include <fmt/format.h>

namespace mt::sim {
using nlohmann::json;

// Puts the entry in a list of one under "Android", the shape the ad-id file has; json::array keeps
// it a list though it holds a single object.
std::string Candidate::AdIds() const {
  return json{{"Android", json::array({entry})}}.dump();
}
// The tally sums millionths of a dollar, and the scale of 1e-3 turns the mean per session into
// dollars per 1,000 sessions: a mean of 25,000 millionths shows as 25.0. The error must take the
// same scale. Both are worked out from the tally at each call, so they follow every merge.
double Candidate::revenue() const {
  return tally.PerSession(tally.micros, 1e-3).value;
}
double Candidate::revenueError() const {
  return tally.PerSession(tally.micros, 1e-3).error;
}
double Candidate::interruptions() const {
  return tally.PerMinute(tally.interruptions).value;
}
double Candidate::interruptionsError() const {
  return tally.PerMinute(tally.interruptions).error;
}

// Builds the product of the choices one key at a time: each candidate so far is replaced by one
// copy per value, so keys of 2 and 3 values give 6 candidates. The JSON object yields its keys
// sorted, not in the order of the text, and the last key varies fastest.
std::optional<std::vector<Candidate>> ParseSpace(const std::string& text, std::string* error) {
  // With exceptions off, malformed text gives a discarded value, which is no object either, so one
  // check covers both.
  json space = json::parse(text, nullptr, false);
  if (!space.is_object()) {
    *error = "the space is not a JSON object";
    return std::nullopt;
  }
  json base = space.value("base", json::object());
  json choices = space.value("choices", json());
  if (!base.is_object() || !choices.is_object() || choices.empty()) {
    *error = "the space needs \"choices\" (an object of lists) and, if any, a \"base\" object";
    return std::nullopt;
  }
  // The product starts from one unnamed candidate holding the base; an empty list here would stay
  // empty through every key.
  std::vector<Candidate> candidates(1);
  candidates[0].entry = base;
  for (auto& [key, values] : choices.items()) {
    if (!values.is_array() || values.empty()) {
      *error = "choices." + key + " is not a list of values";
      return std::nullopt;
    }
    std::vector<Candidate> next;
    for (const Candidate& c : candidates)
      for (const json& value : values) {
        // Numbers are refused too: a percentage must be written as "50", not 50.
        if (!value.is_null() && !value.is_string()) {
          *error = "choices." + key + " holds " + value.dump() + ", not text or null";
          return std::nullopt;
        }
        Candidate more = c;
        std::string shown = value.is_null() ? "none" : value.get<std::string>();
        // Null takes out even a key that the base sets, while text replaces the base's value.
        if (value.is_null())
          more.entry.erase(key);
        else
          more.entry[key] = value;
        more.name += (more.name.empty() ? "" : ", ") + key + "=" + shown;
        next.push_back(std::move(more));
      }
    candidates = std::move(next);
    // Checked after each key, so the product stops growing at the first key that passes the limit;
    // exactly 4096 is accepted.
    if (candidates.size() > 4096) {
      *error = "the space has more than 4096 candidates";
      return std::nullopt;
    }
  }
  return candidates;
}

namespace {

// Compares the estimates alone, without their errors. Two equal candidates do not dominate each
// other, so both stay.
bool Dominates(const Candidate& a, const Candidate& b) {
  return a.revenue() >= b.revenue() && a.interruptions() <= b.interruptions() &&
         (a.revenue() > b.revenue() || a.interruptions() < b.interruptions());
}

}  // namespace

// Dropped candidates keep their place, tally and round count in the vector, for the reports. With
// `first` 100 and 1,000 sessions the totals run 100, 200, 400, 800, 1,000, but the loop also ends
// once a round was played by a single candidate.
void Search(std::vector<Candidate>& candidates, int sessions, int first,
            const PlayCandidates& play) {
  std::vector<size_t> alive(candidates.size());
  for (size_t i = 0; i < alive.size(); ++i) alive[i] = i;
  int played = 0, round = 0;
  // At least one session, since a target of 0 would never grow by doubling, and no more than there
  // are.
  int target = std::min(std::max(1, first), sessions);
  while (true) {
    std::vector<Configuration> configurations;
    for (size_t i : alive) configurations.push_back({candidates[i].name, candidates[i].AdIds()});
    // Asks only for the sessions from `played` up to `target`. The tallies must come back in the
    // order of the configurations, as place k is matched to alive[k].
    std::vector<Tally> tallies = play(configurations, played, target - played);
    for (size_t k = 0; k < alive.size() && k < tallies.size(); ++k) {
      candidates[alive[k]].tally.Merge(tallies[k]);
      candidates[alive[k]].rounds = round + 1;
    }
    played = target;
    if (played >= sessions || alive.size() <= 1) break;
    // Successive halving: the better half by how many others dominate each, ties kept.
    std::vector<std::pair<int, size_t>> ranked;
    for (size_t i : alive) {
      int dominated = 0;
      // The tallies hold all rounds so far, and those alive have played the same sessions, so the
      // comparison is like for like.
      for (size_t j : alive) dominated += i != j && Dominates(candidates[j], candidates[i]);
      ranked.push_back({dominated, i});
    }
    std::stable_sort(ranked.begin(), ranked.end());
    // Rounds up: of 5 candidates 3 are kept.
    size_t keep = std::max<size_t>(1, (alive.size() + 1) / 2);
    // Whoever is dominated as often as the last one kept stays too. Counts of 0, 0, 1, 1, 1 with 3
    // to keep give a cut of 1, and all five stay; the loop still ends because the target grows.
    int cut = ranked[keep - 1].first;
    alive.clear();
    for (const auto& [dominated, i] : ranked)
      if (dominated <= cut) alive.push_back(i);
    // Back to the order of the candidates, which ranking had changed.
    std::sort(alive.begin(), alive.end());
    target = std::min(sessions, target * 2);
    ++round;
  }
  MarkFrontier(candidates);
}

void MarkFrontier(std::vector<Candidate>& candidates) {
  int last = 0;
  for (const Candidate& c : candidates) last = std::max(last, c.rounds);
  for (Candidate& c : candidates) {
    // Those dropped earlier played fewer sessions, so they neither join the frontier nor push
    // another off it.
    c.frontier = c.rounds == last;
    for (const Candidate& other : candidates)
      if (c.frontier && other.rounds == last && &other != &c && Dominates(other, c))
        c.frontier = false;
  }
}

namespace {

// The candidates in the order shown: the last round's first, by revenue.
std::vector<const Candidate*> Ordered(const std::vector<Candidate>& candidates) {
  // The pointers lead into the caller's vector, which must outlive them unchanged.
  std::vector<const Candidate*> out;
  for (const Candidate& c : candidates) out.push_back(&c);
  std::stable_sort(out.begin(), out.end(), [](const Candidate* a, const Candidate* b) {
    // Rounds come before revenue, so that a high figure from few sessions does not head the list.
    if (a->rounds != b->rounds) return a->rounds > b->rounds;
    return a->revenue() > b->revenue();
  });
  return out;
}

}  // namespace

std::string SearchTable(const std::vector<Candidate>& candidates, int sessions) {
  std::ostringstream out;
  out << fmt::format(
      "Mirotale search: {} candidates over the same sessions, up to {}; * marks the frontier of "
      "revenue against interruptions\n\n",
      candidates.size(), sessions);
  out << fmt::format("  {:<1} {:<84} {:>9} {:>22} {:>18}\n", "", "candidate", "sessions",
                     "US$ / 1,000 sessions", "full-screen / min");
  // Long names are cut to keep the columns; the JSON has them whole.
  for (const Candidate* c : Ordered(candidates))
    out << fmt::format("  {:<1} {:<84} {:>9} {:>13.1f} ± {:>6.1f} {:>9.3f} ± {:>6.3f}\n",
                       c->frontier ? "*" : "", c->name.substr(0, 84), c->tally.sessions,
                       c->revenue(), c->revenueError(), c->interruptions(),
                       c->interruptionsError());
  return out.str();
}

json SearchJson(const std::vector<Candidate>& candidates) {
  json list = json::array();
  for (const Candidate* c : Ordered(candidates))
    list.push_back(
        {{"name", c->name},
         {"entry", c->entry},
         {"sessions", c->tally.sessions},
         {"rounds", c->rounds},
         {"frontier", c->frontier},
         {"revenue_per_1000_sessions", {{"value", c->revenue()}, {"two_se", c->revenueError()}}},
         {"interruptions_per_minute",
          {{"value", c->interruptions()}, {"two_se", c->interruptionsError()}}}});
  return {{"candidates", list}};
}

std::string SearchSvg(const std::vector<Candidate>& candidates, int sessions) {
  const int left = 80, top = 50, width = 720, height = 420;
  double maxX = 0, maxY = 0;
  for (const Candidate& c : candidates) {
    // The whiskers' upper ends count, so that they stay inside the plot.
    maxX = std::max(maxX, c.interruptions() + c.interruptionsError());
    maxY = std::max(maxY, c.revenue() + c.revenueError());
  }
  // A twentieth of headroom, or 1 when nothing is above zero, as X and Y divide by these.
  maxX = maxX > 0 ? maxX * 1.05 : 1;
  maxY = maxY > 0 ? maxY * 1.05 : 1;
  auto X = [&](double v) { return left + width * v / maxX; };
  // SVG's y grows downwards: no revenue lies at 470, the bottom axis, and maxY at 50.
  auto Y = [&](double v) { return top + height - height * v / maxY; };
  std::ostringstream svg;
  svg << fmt::format(
      "<svg xmlns=\"http://www.w3.org/2000/svg\" width=\"{}\" height=\"{}\" "
      "font-family=\"sans-serif\" font-size=\"11\">\n<rect width=\"100%\" height=\"100%\" "
      "fill=\"white\"/>\n",
      left + width + 30, top + height + 60);
  svg << fmt::format(
      "<text x=\"10\" y=\"20\" font-size=\"14\" font-weight=\"bold\">Revenue against "
      "interruptions: {} candidates, the last round over {} sessions</text>\n",
      candidates.size(), sessions);
  svg << "<text x=\"10\" y=\"36\">black: the frontier; blue: the last round; grey: dropped "
         "earlier (over fewer sessions); whiskers: two standard errors</text>\n";
  svg << fmt::format(
      "<line x1=\"{}\" y1=\"{}\" x2=\"{}\" y2=\"{}\" stroke=\"#444\"/>\n<line x1=\"{}\" y1=\"{}\" "
      "x2=\"{}\" y2=\"{}\" stroke=\"#444\"/>\n",
      left, top + height, left + width, top + height, left, top, left, top + height);
  for (int i = 0; i <= 5; ++i) {
    double vx = maxX * i / 5, vy = maxY * i / 5;
    svg << fmt::format("<text x=\"{:.1f}\" y=\"{}\" text-anchor=\"middle\">{:.2f}</text>\n", X(vx),
                       top + height + 16, vx);
    svg << fmt::format("<text x=\"{}\" y=\"{:.1f}\" text-anchor=\"end\">{:.0f}</text>\n", left - 6,
                       Y(vy) + 4, vy);
  }
  svg << fmt::format(
      "<text x=\"{}\" y=\"{}\" text-anchor=\"middle\">full-screen ads per session-minute</text>\n",
      left + width / 2, top + height + 36);
  svg << fmt::format(
      "<text x=\"14\" y=\"{}\" transform=\"rotate(-90 14 {})\" text-anchor=\"middle\">US$ per "
      "1,000 sessions</text>\n",
      top + height / 2, top + height / 2);
  std::vector<const Candidate*> front;
  int last = 0;
  for (const Candidate& c : candidates) last = std::max(last, c.rounds);
  for (const Candidate& c : candidates) {
    std::string colour = c.frontier ? "black" : c.rounds == last ? "#1f5fbf" : "#b0b0b0";
    double x = X(c.interruptions()), y = Y(c.revenue());
    svg << fmt::format(
        "<line x1=\"{:.1f}\" y1=\"{:.1f}\" x2=\"{:.1f}\" y2=\"{:.1f}\" stroke=\"{}\"/>\n", x,
        Y(c.revenue() - c.revenueError()), x, Y(c.revenue() + c.revenueError()), colour);
    // The left end stops at zero, the axis, as a rate cannot be negative.
    svg << fmt::format(
        "<line x1=\"{:.1f}\" y1=\"{:.1f}\" x2=\"{:.1f}\" y2=\"{:.1f}\" stroke=\"{}\"/>\n",
        X(std::max(0.0, c.interruptions() - c.interruptionsError())), y,
        X(c.interruptions() + c.interruptionsError()), y, colour);
    // Names carry text from the space, where a bare < or & would break the SVG's markup.
    std::string name;
    for (char ch : c.name)
      name += ch == '<'   ? std::string("&lt;")
              : ch == '&' ? std::string("&amp;")
                          : std::string(1, ch);
    svg << fmt::format(
        "<circle cx=\"{:.1f}\" cy=\"{:.1f}\" r=\"4\" fill=\"{}\"><title>{}: {:.1f} US$, {:.3f} a "
        "minute, {} sessions</title></circle>\n",
        x, y, colour, name, c.revenue(), c.interruptions(), c.tally.sessions);
    if (c.frontier) front.push_back(&c);
  }
  // From left to right, so the line does not double back. Revenue rises along it too, since a
  // point with more interruptions and no more revenue would be dominated.
  std::sort(front.begin(), front.end(), [](const Candidate* a, const Candidate* b) {
    return a->interruptions() < b->interruptions();
  });
  if (front.size() > 1) {
    svg << "<polyline fill=\"none\" stroke=\"black\" stroke-width=\"1.5\" points=\"";
    for (const Candidate* c : front)
      svg << fmt::format("{:.1f},{:.1f} ", X(c->interruptions()), Y(c->revenue()));
    svg << "\"/>\n";
  }
  svg << "</svg>\n";
  return svg.str();
}

// The cap is inclusive and tested against the estimate without its error. On equal revenue the
// earlier candidate wins. The pointer leads into the given vector.
const Candidate* BestUnder(const std::vector<Candidate>& candidates, double cap) {
  int last = 0;
  for (const Candidate& c : candidates) last = std::max(last, c.rounds);
  const Candidate* best = nullptr;
  for (const Candidate& c : candidates)
    if (c.rounds == last && c.interruptions() <= cap && (!best || c.revenue() > best->revenue()))
      best = &c;
  return best;
}

}  // namespace mt::sim
