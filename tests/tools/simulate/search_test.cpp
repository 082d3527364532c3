// The search over configurations, with the sessions played by a stand-in: the candidates a space
// makes, the rounds over the same sessions, the halving, the frontier and the best under a cap.
#include "tools/simulate/search.h"

#include <gtest/gtest.h>

#include <map>

namespace mt::sim {
namespace {

using nlohmann::json;

TEST(SearchSpace, EveryCombinationOfTheChoicesIsACandidate) {
  std::string error;
  auto candidates = ParseSpace(R"({"base": {"ad_miss_count": "1", "Ads_Percentage": "50"},
      "choices": {"ad_provider": ["max", "ironsource", "max"],
                  "Ads_Percentage": [null, "50"], "Disable_Inhouse_Ads": ["yes", "no"]}})",
                               &error);
  ASSERT_TRUE(candidates) << error;
  ASSERT_EQ(candidates->size(), 12u);
  const Candidate& first = candidates->front();
  EXPECT_FALSE(first.entry.contains("Ads_Percentage")) << "null leaves the key out";
  EXPECT_EQ(first.entry["ad_miss_count"], "1");
  EXPECT_EQ(json::parse(first.AdIds())["Android"][0], first.entry);
  for (const char* bad :
       {R"([])", R"({"choices": {}})", R"({"choices": {"ad_provider": []}})",
        R"({"choices": {"ad_provider": [1]}})", R"({"base": 1, "choices": {"a": ["b"]}})"})
    EXPECT_FALSE(ParseSpace(bad, &error)) << bad;
}

// A candidate's sessions pay its revenue and show its interruptions, the same every session.
Tally Sessions(int count, long micros, long shows) {
  Tally tally;
  for (int i = 0; i < count; ++i) {
    SessionResult result;
    result.realSeconds = 60;
    result.revenue["max interstitial"] = micros;
    result.counters["full-screen shows"] = shows;
    result.moments.resize(3);
    tally.Add(result);
  }
  return tally;
}

TEST(Search, RoundsPlayNewSessionsForEveryoneLeftAndHalveTheDominated) {
  std::string error;
  auto parsed =
      ParseSpace(R"({"choices": {"k": ["a", "b", "c", "d", "e", "f", "g", "h"]}})", &error);
  ASSERT_TRUE(parsed) << error;
  std::vector<Candidate> candidates = *parsed;
  // Revenue and interruptions rise together from a to h but for g, which h dominates, and c,
  // dominated by d.
  std::map<std::string, std::pair<long, long>> truth = {
      {"k=a", {100, 1}}, {"k=b", {200, 2}}, {"k=c", {250, 4}}, {"k=d", {300, 3}},
      {"k=e", {500, 5}}, {"k=f", {600, 6}}, {"k=g", {650, 8}}, {"k=h", {700, 7}}};
  std::vector<std::tuple<size_t, int, int>> rounds;
  auto play = [&](const std::vector<Configuration>& configurations, int first, int count) {
    rounds.push_back({configurations.size(), first, count});
    std::vector<Tally> out;
    for (const Configuration& c : configurations)
      out.push_back(Sessions(count, truth[c.name].first, truth[c.name].second));
    return out;
  };
  Search(candidates, 40, 10, play);
  // 8 candidates on sessions 0-9; the two dominated go (c, g) and so do two more, ties kept:
  // every one of the six left is dominated by none.
  ASSERT_EQ(rounds.size(), 3u);
  EXPECT_EQ(rounds[0], std::make_tuple(size_t(8), 0, 10));
  EXPECT_EQ(std::get<0>(rounds[1]), 6u);
  EXPECT_EQ(std::get<1>(rounds[1]), 10);
  EXPECT_EQ(std::get<2>(rounds[1]), 10);
  EXPECT_EQ(std::get<1>(rounds[2]), 20);
  EXPECT_EQ(std::get<2>(rounds[2]), 20);
  std::map<std::string, const Candidate*> byName;
  for (const Candidate& c : candidates) byName[c.name] = &c;
  EXPECT_EQ(byName["k=c"]->rounds, 1);
  EXPECT_EQ(byName["k=g"]->rounds, 1);
  EXPECT_EQ(byName["k=h"]->tally.sessions, 40);
  EXPECT_DOUBLE_EQ(byName["k=h"]->revenue(), 0.7);  // 700 millionths a session
  EXPECT_DOUBLE_EQ(byName["k=h"]->interruptions(), 7);
  EXPECT_TRUE(byName["k=h"]->frontier);
  EXPECT_FALSE(byName["k=g"]->frontier) << "dropped in the first round";
  for (const char* name : {"k=a", "k=b", "k=d", "k=e", "k=f"})
    EXPECT_TRUE(byName[name]->frontier) << name;

  ASSERT_NE(BestUnder(candidates, 5.5), nullptr);
  EXPECT_EQ(BestUnder(candidates, 5.5)->name, "k=e");
  EXPECT_EQ(BestUnder(candidates, 0.5), nullptr);
  std::string svg = SearchSvg(candidates, 40);
  EXPECT_NE(svg.find("<polyline"), std::string::npos);
  EXPECT_EQ(SearchJson(candidates)["candidates"].size(), 8u);
  EXPECT_NE(SearchTable(candidates, 40).find("* k=h"), std::string::npos);
}

}  // namespace
}  // namespace mt::sim
