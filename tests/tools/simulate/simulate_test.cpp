// The mediation simulator: its population file, and its report against what the facade's
// decision table says each segment of players must see.
//
// The sessions are played by `mirotale simulate` (worker processes) over the real game and
// whatever network adapters and in-house units this build has; the prediction reads which
// adapters the facade found from the sessions themselves, so it holds for stand-ins and for the
// real adapters alike.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <memory>
#include <set>
#include <sstream>
#include <string>

#include <nlohmann/json.hpp>

#include "tests/support/temp_folder.h"
#include "tools/simulate/loopback_server.h"
#include "tools/simulate/pool.h"
#include "tools/simulate/population.h"
#include "tools/simulate/report.h"
#include "tools/simulate/session.h"

namespace mt::sim {
namespace {

using nlohmann::json;

// --- The population file -----------------------------------------------------------------------

std::string WithConfigurations(const std::string& members) {
  return "{" + members + (members.empty() ? "" : ", ") +
         R"("configurations": [{"name": "A", "ad_ids": {"Android": [{}]}}]})";
}

TEST(SimulatePopulation, ReadsEveryPartOfAPopulation) {
  std::string error;
  std::optional<Population> population = ParsePopulation(R"({
    "sessions": 12, "moments": 7, "seed": 99,
    "players": {"region": {"inside": 1, "outside": 3}, "memory_mb": {"2048": 1},
                "consent": {"refused": 2}},
    "networks": {"max": {"latency": 1.5, "init": {"fail": 0.25, "hold": 0.5},
                         "formats": {"rewarded": {"fill": 0.5, "error": 0.25, "show_fail": 0.1}}}},
    "walk": {"menu": {"play": 2, "free_coins": 0, "return": 1}, "panel": {"next": 0, "home": 1},
             "think_seconds": [1, 2], "away_minutes": [5, 60], "view_seconds": 0.5},
    "promo": {"apps": []},
    "configurations": [{"name": "one"}, {"name": "two", "ad_ids": {"Android": []}}]})",
                                                         ".", &error);
  ASSERT_TRUE(population) << error;
  EXPECT_EQ(population->sessions, 12);
  EXPECT_EQ(population->moments, 7);
  EXPECT_EQ(population->seed, 99u);
  ASSERT_EQ(population->regions.size(), 2u);
  EXPECT_EQ(population->regions[0].name, "inside");
  EXPECT_EQ(population->regions[1].weight, 3);
  EXPECT_EQ(population->consent.at(0).name, "refused");
  const NetworkModel& max = population->networks[int(AdNetwork::Max)];
  EXPECT_EQ(max.latency, 1.5);
  EXPECT_EQ(max.initHold, 0.5);
  EXPECT_EQ(max.formats.at(AdFormat::Rewarded).error, 0.25);
  EXPECT_EQ(max.formats.at(AdFormat::Rewarded).showFail, 0.1);
  EXPECT_EQ(population->walk.play, 2);
  EXPECT_EQ(population->walk.freeCoins, 0);
  EXPECT_EQ(population->walk.next, 0);
  EXPECT_EQ(population->walk.thinkMax, 2);
  EXPECT_EQ(population->walk.awayMin, 5);
  EXPECT_EQ(population->walk.viewSeconds, 0.5);
  ASSERT_EQ(population->configurations.size(), 2u);
  EXPECT_EQ(population->configurations[0].adIds, "");  // no file: the download fails
  EXPECT_EQ(json::parse(population->configurations[1].adIds), json::parse(R"({"Android": []})"));
  EXPECT_EQ(json::parse(population->promo), json::parse(R"({"apps": []})"));
}

TEST(SimulatePopulation, RefusesBadInputNamingWhatIsWrong) {
  struct Case {
    std::string text;
    std::string says;
  } cases[] = {
      {"[1, 2]", "not a JSON object"},
      {"{\"sessions\": 3", "not a JSON object"},
      {"{}", "configurations"},
      {R"({"configurations": []})", "configurations"},
      {R"({"configurations": [{}, {}, {}]})", "configurations"},
      {R"({"configurations": [{"name": "x"}, {"name": "x"}]})", "same name"},
      {R"({"configurations": [{"ad_ids": 5}]})", "configurations[0].ad_ids"},
      {R"({"configurations": [{"ad_ids": "no/such/file.json"}]})", "cannot read"},
      {WithConfigurations(R"("promo": [1])"), "population.promo"},
      {WithConfigurations(R"("sessions": 0)"), "population.sessions"},
      {WithConfigurations(R"("sessions": 2.5)"), "whole numbers"},
      {WithConfigurations(R"("moments": "ten")"), "population.moments is not a number"},
      {WithConfigurations(R"("players": {"region": {"mars": 1}})"), "'mars'"},
      {WithConfigurations(R"("players": {"consent": {"obtained": 0}})"), "no share above 0"},
      {WithConfigurations(R"("players": {"consent": {"obtained": -1}})"),
       "players.consent.obtained"},
      {WithConfigurations(R"("players": {"memory_mb": {"lots": 1}})"), "'lots'"},
      {WithConfigurations(R"("players": {"memory_mb": {"32": 1}})"), "'32'"},
      {WithConfigurations(R"("networks": {"acme": {}})"), "networks.acme"},
      {WithConfigurations(R"("networks": {"max": {"formats": {"banner2": {}}}})"), "banner2"},
      {WithConfigurations(R"("networks": {"max": {"formats": {"rewarded": {"fill": 1.5}}}})"),
       "networks.max.formats.rewarded.fill"},
      {WithConfigurations(
           R"("networks": {"admob": {"formats": {"native": {"fill": 0.7, "error": 0.5}}}})"),
       "add up to more than 1"},
      {WithConfigurations(R"("networks": {"ironsource": {"init": {"fail": 0.6, "hold": 0.6}}})"),
       "add up to more than 1"},
      {WithConfigurations(R"("networks": {"admob": {"latency": -1}})"), "networks.admob.latency"},
      {WithConfigurations(R"("walk": {"menu": {"dance": 1}})"), "no choice 'dance'"},
      {WithConfigurations(R"("walk": {"menu": {"play": 0, "free_coins": 0, "return": 0}})"),
       "walk.menu has no choice above 0"},
      {WithConfigurations(R"("walk": {"think_seconds": [5, 1]})"), "walk.think_seconds"},
      {WithConfigurations(R"("walk": {"away_minutes": 5})"), "walk.away_minutes"},
  };
  for (const Case& c : cases) {
    std::string error;
    EXPECT_FALSE(ParsePopulation(c.text, ".", &error)) << c.text;
    EXPECT_NE(error.find(c.says), std::string::npos) << c.text << "\n  said: " << error;
  }
}

// The estimates against figures worked out by hand: three sessions paying 1, 2 and 6 dollars
// over 1, 1 and 2 minutes and 2, 2 and 4 moments.
TEST(SimulateReport, EstimatesAndTheirIntervalsAreTheTextbookOnes) {
  Tally tally;
  const long micros[] = {1'000'000, 2'000'000, 6'000'000};
  const double seconds[] = {60, 60, 120};
  const int moments[] = {2, 2, 4};
  for (int i = 0; i < 3; ++i) {
    SessionResult result;
    result.revenue["max interstitial"] = micros[i];
    result.realSeconds = seconds[i];
    result.moments.resize(size_t(moments[i]));
    tally.Add(result);
  }
  // Mean 3, sample variance ((-2)^2 + (-1)^2 + 3^2) / 2 = 7, standard error sqrt(7 / 3).
  Estimate perSession = tally.PerSession(tally.micros, 1e-3);
  EXPECT_DOUBLE_EQ(perSession.value, 3000);
  EXPECT_NEAR(perSession.error, 2000 * std::sqrt(7.0 / 3), 1e-9);
  // 9 dollars over 4 minutes; the residuals x - 2.25 m are -1.25, -0.25, 1.5, whose squares
  // add up to 3.875; over n - 1 and n, and the mean minute 4/3.
  Estimate perMinute = tally.PerMinute(tally.micros, 1e-6);
  EXPECT_DOUBLE_EQ(perMinute.value, 2.25);
  EXPECT_NEAR(perMinute.error, 2 * std::sqrt(3.875 / 2 / 3) / (4.0 / 3), 1e-9);
  Estimate perMoment = tally.PerMoment(tally.micros, 1e-6);
  EXPECT_DOUBLE_EQ(perMoment.value, 9.0 / 8);
  EXPECT_NEAR(perMoment.error, perMinute.error / 2, 1e-9) << "moments are twice the minutes";
  EXPECT_EQ(Tally().PerMinute(Tally().micros).value, 0) << "no sessions, no estimate";
}

TEST(SimulateReport, ADifferenceIsNotableOnlyBeyondTheNoise) {
  EXPECT_TRUE(Report::Notable(500, 1000, 400, 1000));         // 10 points over a thousand moments
  EXPECT_FALSE(Report::Notable(5, 10, 4, 10));                // the same shares over ten
  EXPECT_FALSE(Report::Notable(1000, 100000, 1050, 100000));  // significant, but half a point
  EXPECT_FALSE(Report::Notable(3, 0, 1, 10));                 // nothing to compare with
}

// --- The report against the decision table ---------------------------------------------------

// One configuration's switches, as its remote ad-id file sets them.
struct Switches {
  std::string first = "ironsource";  // ad_provider, and ad_provider_Russia alike
  int missCount = 1;                 // ad_miss_count
  bool halfAds = false;              // Ads_Percentage "50"
  bool adsOff = false;               // Disable_Ads "yes"

  std::string Configuration(const std::string& name) const {
    json element = {{"ad_miss_count", std::to_string(missCount)},
                    {"ad_provider", first},
                    {"ad_provider_Russia", first},
                    {"Ads_Percentage", halfAds ? "50" : "100"},
                    {"Disable_Ads", adsOff ? "yes" : "no"}};
    return json({{"name", name}, {"ad_ids", {{"Android", {element}}}}}).dump();
  }
};

// What the facade's decision table says a moment ends in, for a player whose networks all fill
// and have had time to load: nothing at all while ads are off; the skip counters (the first
// request, the second too with ad_miss_count 0, and every other attempt after them at half
// frequency); then by region and memory the networks in their fixed order, else the in-house
// unit. Only the adapters the facade found take part; an absent one has nothing ready, and so
// has a mediated one on a low-memory device, where it never starts its SDK.
struct Decision {
  std::map<std::string, bool> present;  // "admob", "max", "ironsource"
  Switches switches;

  bool Has(const std::string& network) const {
    auto found = present.find(network);
    return found != present.end() && found->second;
  }
  bool Ready(const std::string& network, const Segment& segment) const {
    return Has(network) && (network == "admob" || !LowMemory(segment));
  }
  static std::string Other(const std::string& network) {
    return network == "max" ? "ironsource" : "max";
  }
  static bool LowMemory(const Segment& segment) { return std::stoi(segment.memory) < 2500; }

  // `request`: the session's interstitial requests before this one.
  std::string Interstitial(const Segment& segment, int request) const {
    if (switches.adsOff) return "no ads";
    if (request == 0) return "skipped: first request";
    int early = switches.missCount == 0 ? 2 : 1;
    if (request < early) return "skipped: second request";
    if (switches.halfAds && (request - early) % 2 == 1) return "skipped: every other";
    const std::string& first = switches.first;
    if (segment.region == "inside") {
      if (Ready(first, segment)) return first + " interstitial";
      if (Ready(Other(first), segment)) return Other(first) + " interstitial";
      return "in-house";  // AdMob takes no part inside the region
    }
    if (LowMemory(segment)) return Has("admob") ? "admob interstitial" : "in-house";
    if (Ready(first, segment)) return first + " interstitial";
    if (Ready(Other(first), segment)) return Other(first) + " interstitial";
    return Has("admob") ? "admob interstitial" : "in-house";
  }
  // Rewarded requests know no counters and no switch.
  std::string Rewarded(const Segment& segment) const {
    const std::string& first = switches.first;
    if (Ready(first, segment)) return first + " rewarded";
    if (Ready(Other(first), segment)) return Other(first) + " rewarded";
    if (segment.region == "inside") return "in-house";
    // AdMob loads no rewarded format on a low-memory device; its rewarded interstitial is
    // asked before its rewarded ad.
    if (LowMemory(segment) || !Has("admob")) return "in-house";
    return "admob rewarded-interstitial";
  }
};

// Players in both regions and both memory classes; every network fills every load, each
// impression's value spread around its eCPM; the player
// thinks long enough for every load and reload to be over before the next moment, and never
// leaves the app. The configurations come from the case.
std::string PopulationOf(const Switches& a, const Switches& b) {
  return R"({"sessions": 16, "moments": 10, "seed": 2027,
    "players": {"region": {"outside": 1, "inside": 1}, "memory_mb": {"2048": 1, "4096": 1},
                "consent": {"not-required": 1}},
    "ecpm_spread": 0.7,
    "networks": {"admob": {"formats": {"interstitial": {"ecpm": 9}, "banner": {"ecpm": 0.5}}},
                 "max": {"formats": {"interstitial": {"ecpm": 11}, "rewarded": {"ecpm": 15}}},
                 "ironsource": {"formats": {"interstitial": {"ecpm": 8}, "rewarded": {"ecpm": 13},
                                            "banner": {"ecpm": 0.4}}}},
    "walk": {"menu": {"play": 3, "free_coins": 1, "return": 0},
             "level": {"complete": 2, "skip": 1, "return": 0},
             "think_seconds": [5, 6]},
    "configurations": [)" +
         a.Configuration("A") + ", " + b.Configuration("B") + "]}";
}

// Plays a population with `mirotale simulate`, as a person would, and reads every session's
// result back from its --sessions-out file.
class SimulatedPopulation : public ::testing::Test {
 protected:
  // The results of the run, in the order of session, then configuration; the table it printed.
  struct Run {
    int exitCode = -1;
    std::vector<SessionResult> results;
    std::string table;
  };
  Run Simulate(const std::string& populationText, const std::string& arguments = "--jobs 4") {
    Run run;
    std::filesystem::path file = folder / "population.json", out = folder / "sessions.jsonl",
                          printed = folder / "table.txt";
    std::ofstream(file) << populationText;
    std::string command = std::string(MIROTALE_BINARY) + " simulate '" + file.string() + "' " +
                          arguments + " --quiet --sessions-out '" + out.string() + "' > '" +
                          printed.string() + "'";
    int status = std::system(command.c_str());
    run.exitCode = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    std::ifstream lines(out);
    for (std::string line; std::getline(lines, line);)
      run.results.push_back(SessionResult::FromJson(json::parse(line)));
    std::stringstream text;
    text << std::ifstream(printed).rdbuf();
    run.table = text.str();
    return run;
  }
  void Play(const Switches& a, const Switches& b) {
    switches = {a, b};
    std::string error;
    std::optional<Population> parsed = ParsePopulation(PopulationOf(a, b), ".", &error);
    ASSERT_TRUE(parsed) << error;
    population = *parsed;
    Run run = Simulate(PopulationOf(a, b));
    ASSERT_EQ(run.exitCode, 0) << run.table;
    results = std::move(run.results);
    table = std::move(run.table);
  }
  void SetUp() override { Play({.first = "ironsource"}, {.first = "max"}); }

  testing::TempFolder folder{"simulate"};
  std::vector<Switches> switches;
  Population population;
  std::vector<SessionResult> results;
  std::string table;
};

struct DecisionCase {
  const char* name;
  Switches a, b;
};

class SimulatedConfigurations : public SimulatedPopulation,
                                public ::testing::WithParamInterface<DecisionCase> {
 protected:
  void SetUp() override { Play(GetParam().a, GetParam().b); }
};

TEST_P(SimulatedConfigurations, EachSegmentSeesWhatTheDecisionTablePredicts) {
  ASSERT_EQ(results.size(), size_t(population.sessions) * 2);
  // What the report should hold, tallied from the prediction for each session's moments.
  std::map<std::string, std::vector<Tally>> predicted;
  std::set<std::string> segments;
  for (const SessionResult& result : results) {
    ASSERT_EQ(result.failure, "") << "session " << result.session;
    ASSERT_FALSE(result.adapters.empty()) << "the facade never started";
    Decision decision{result.adapters, switches.at(size_t(result.configuration))};
    SessionResult expected = result;
    int interstitials = 0;
    size_t walked = 0;
    for (Moment& moment : expected.moments) {
      if (moment.kind == "interstitial")
        moment.outcome = decision.Interstitial(result.segment, interstitials++);
      else if (moment.kind == "rewarded")
        moment.outcome = decision.Rewarded(result.segment);
      else
        continue;  // the start-up app-open attempt is not the table's
      ++walked;
    }
    EXPECT_EQ(walked, size_t(population.moments)) << "session " << result.session;
    std::vector<Tally>& tallies = predicted[result.segment.Label()];
    tallies.resize(2);
    tallies[size_t(result.configuration)].Add(expected);
    segments.insert(result.segment.Label());
  }
  EXPECT_GE(segments.size(), 3u) << "the population should cover most of its four segments";

  Report report = Report::Make(population, results);
  for (const auto& [label, tallies] : predicted) {
    ASSERT_TRUE(report.segments.count(label)) << label;
    for (size_t c = 0; c < 2; ++c)
      for (const char* kind : {"interstitial", "rewarded"}) {
        auto want = tallies[c].outcomes.find(kind);
        auto got = report.segments[label][c].outcomes.find(kind);
        std::map<std::string, long> none;
        EXPECT_EQ(got == report.segments[label][c].outcomes.end() ? none : got->second,
                  want == tallies[c].outcomes.end() ? none : want->second)
            << label << ", configuration " << population.configurations[c].name << ", " << kind;
      }
  }
}

INSTANTIATE_TEST_SUITE_P(
    Pairs, SimulatedConfigurations,
    ::testing::Values(
        DecisionCase{"NetworkOrder", {.first = "ironsource"}, {.first = "max"}},
        DecisionCase{
            "HalfFrequencyAndNoMissedRequest", {.missCount = 1}, {.missCount = 0, .halfAds = true}},
        DecisionCase{"AdsSwitchedOff", {.first = "max"}, {.first = "max", .adsOff = true}}),
    [](const ::testing::TestParamInfo<DecisionCase>& one) { return std::string(one.param.name); });

TEST_F(SimulatedPopulation, ASessionPlaysTheSameWhenPlayedAgain) {
  // The pool again, with other neighbours at other times: each session's seed alone decides.
  std::vector<SessionResult> again =
      Simulate(PopulationOf(switches[0], switches[1]), "--jobs 3").results;
  ASSERT_EQ(again.size(), results.size());
  for (size_t i = 0; i < results.size(); ++i) {
    ASSERT_EQ(again[i].moments.size(), results[i].moments.size()) << "run " << i;
    for (size_t m = 0; m < results[i].moments.size(); ++m) {
      EXPECT_EQ(again[i].moments[m].outcome, results[i].moments[m].outcome) << i << "/" << m;
      EXPECT_EQ(again[i].moments[m].at, results[i].moments[m].at) << i << "/" << m;
    }
    EXPECT_EQ(again[i].counters, results[i].counters) << "run " << i;
    EXPECT_EQ(again[i].frames, results[i].frames) << "run " << i;
  }
}

TEST_F(SimulatedPopulation, TheReportCountsEveryMomentOnceInTableJsonAndChart) {
  Report report = Report::Make(population, results);
  ASSERT_EQ(report.overall.size(), 2u);
  long moments = 0;
  for (const SessionResult& result : results)
    if (result.configuration == 0) moments += long(result.moments.size());
  EXPECT_EQ(report.overall[0].moments, moments);
  long bySegment = 0;
  for (const auto& [label, tallies] : report.segments) bySegment += tallies[0].moments;
  EXPECT_EQ(bySegment, moments);

  json out = report.ToJson();
  EXPECT_EQ(out["configurations"], json({"A", "B"}));
  EXPECT_EQ(out["overall"][0]["moments"], moments);
  EXPECT_TRUE(out["differences"].is_array());
  // The table the run printed is the report's, apart from its first line's timing.
  std::string made = report.Table(false);
  ASSERT_NE(table.find('\n'), std::string::npos);
  EXPECT_EQ(table.substr(table.find('\n')).substr(0, made.size() - made.find('\n')),
            made.substr(made.find('\n')));
  EXPECT_NE(table.find("skipped: first request"), std::string::npos);
  EXPECT_NE(table.find("--replay SESSION --config 1|2"), std::string::npos);
  std::string svg = report.Svg();
  EXPECT_EQ(svg.rfind("<svg", 0), 0u);
  EXPECT_NE(svg.find("</svg>"), std::string::npos);
  for (const auto& [label, tallies] : report.segments)
    EXPECT_NE(svg.find(label), std::string::npos) << label;
}

// Every impression pays its network's eCPM for its format and the player's region, half of it
// for a player without consent, and the report's revenue is the sum of what was paid.
TEST_F(SimulatedPopulation, RevenueIsTheSumOfTheImpressionsThePlayersSaw) {
  std::string text = R"({"sessions": 12, "moments": 8, "seed": 7,
    "players": {"region": {"outside": 1, "inside": 1}, "memory_mb": {"4096": 1},
                "consent": {"not-required": 1, "refused": 1}},
    "networks": {
      "admob": {"non_personalised": 0.5, "formats": {
        "interstitial": {"ecpm": {"outside": 8, "inside": 2}}, "banner": {"ecpm": 0.4},
        "native": {"ecpm": 1}, "app-open": {"ecpm": 5},
        "rewarded-interstitial": {"ecpm": 9}}},
      "max": {"non_personalised": 0.5, "formats": {
        "interstitial": {"ecpm": {"outside": 10, "inside": 3}}, "rewarded": {"ecpm": 12},
        "app-open": {"ecpm": 6}}},
      "ironsource": {"non_personalised": 0.5, "formats": {
        "interstitial": {"ecpm": 7}, "rewarded": {"ecpm": 11}, "banner": {"ecpm": 0.3}}}},
    "walk": {"think_seconds": [5, 6]},
    "configurations": [{"name": "A", "ad_ids": {"Android": [{"ad_miss_count": "0",
      "ad_provider": "max", "ad_provider_Russia": "max"}]}}]})";
  std::string error;
  std::optional<Population> parsed = ParsePopulation(text, ".", &error);
  ASSERT_TRUE(parsed) << error;
  Run run = Simulate(text);
  ASSERT_EQ(run.exitCode, 0) << run.table;
  ASSERT_EQ(run.results.size(), 12u);
  long total = 0, fullScreenPaid = 0, shows = 0;
  for (const SessionResult& result : run.results) {
    bool personalised = result.segment.consent == "not-required";
    for (const auto& [where, micros] : result.revenue) {
      std::string net = where.substr(0, where.find(' ')),
                  format = where.substr(where.find(' ') + 1);
      const NetworkModel& model = parsed->networks[int(*ParseNetwork(net))];
      double ecpm = model.formats.at(*ParseFormat(format)).ecpm[RegionIndex(result.segment.region)];
      long each = std::lround(ecpm * 1000 * (personalised ? 1 : 0.5));
      ASSERT_GT(each, 0) << where;
      EXPECT_EQ(micros % each, 0) << "session " << result.session << ", " << where;
      if (IsFullScreen(*ParseFormat(format))) fullScreenPaid += micros / each;
      total += micros;
    }
    shows +=
        result.counters.count("full-screen shows") ? result.counters.at("full-screen shows") : 0;
    EXPECT_LE(result.firstFullScreenAt, result.realSeconds);
    EXPECT_LE(result.adSeconds, result.realSeconds);
  }
  EXPECT_GT(total, 0);
  EXPECT_EQ(fullScreenPaid, shows) << "every full-screen ad shown paid once";
  Report report = Report::Make(*parsed, run.results);
  EXPECT_DOUBLE_EQ(report.overall[0].PerSession(report.overall[0].micros, 1e-3).value,
                   double(total) / 1e6 / 12 * 1000);
  json out = report.ToJson();
  double shares = 0;
  for (auto& [where, share] : out["overall"][0]["revenue"]["shares"].items())
    shares += share.get<double>();
  EXPECT_NEAR(shares, 1, 1e-9);
  EXPECT_NE(run.table.find("per 1,000 sessions"), std::string::npos);
  EXPECT_NE(report.Svg().find("Revenue per 1,000 sessions"), std::string::npos);
}

// Three shards merged give the report of the one run of all their sessions, number for number
// (the run's timing apart); a merge with a shard missing, repeated or of another run is refused.
TEST_F(SimulatedPopulation, ShardsMergedGiveTheOneRunsReport) {
  std::filesystem::path populationFile = folder / "population.json";
  auto run = [&](const std::string& arguments, const std::string& printed) {
    std::string command = std::string(MIROTALE_BINARY) + " simulate " + arguments +
                          " --quiet --colour never > '" + (folder / printed).string() + "' 2> '" +
                          (folder / printed).string() + ".err'";
    int status = std::system(command.c_str());
    std::string text;
    for (const std::string& name : {printed, printed + ".err"}) {
      std::stringstream part;
      part << std::ifstream(folder / name).rdbuf();
      text += part.str();
    }
    return std::make_pair(WIFEXITED(status) ? WEXITSTATUS(status) : -1, text);
  };
  auto read = [&](const char* name) {
    json report = json::parse(std::ifstream(folder / name), nullptr, false);
    for (const char* timing : {"wall_seconds", "sessions_per_second", "jobs"}) report.erase(timing);
    return report;
  };
  std::string quoted = "'" + populationFile.string() + "'";
  auto [code, single] =
      run(quoted + " --jobs 4 --json '" + (folder / "one.json").string() + "'", "one.txt");
  ASSERT_EQ(code, 0) << single;
  std::string partials;
  for (int k = 0; k < 3; ++k) {
    std::string partial = (folder / ("shard-" + std::to_string(k) + ".json")).string();
    auto [shardCode, printed] =
        run(quoted + " --jobs 2 --shard " + std::to_string(k) + "/3 --partial '" + partial + "'",
            "shard.txt");
    ASSERT_EQ(shardCode, 0) << printed;
    partials = " '" + partial + "'" + partials;  // in any order
  }
  auto [mergeCode, merged] = run(
      "--merge" + partials + " --json '" + (folder / "merged.json").string() + "'", "merged.txt");
  ASSERT_EQ(mergeCode, 0) << merged;
  EXPECT_EQ(read("merged.json"), read("one.json"));
  EXPECT_EQ(read("merged.json")["sessions"], 16);
  EXPECT_GT(read("merged.json")["overall"][0]["revenue"]["per_1000_sessions"]["value"], 0);
  // The table too, from its second line (the first tells the run's timing) to the replay hint.
  auto body = [](const std::string& text) {
    size_t start = text.find('\n'), end = text.find("\nReplay a session");
    return text.substr(start, end == std::string::npos ? std::string::npos : end - start);
  };
  EXPECT_EQ(body(merged).substr(0, body(single).size()), body(single));

  std::string shard0 = " '" + (folder / "shard-0.json").string() + "'";
  std::string shard1 = " '" + (folder / "shard-1.json").string() + "'";
  auto missing = run("--merge" + shard0 + shard1, "refused.txt");
  EXPECT_EQ(missing.first, 2);
  EXPECT_NE(missing.second.find("the shards 2 of 3 are missing"), std::string::npos)
      << missing.second;
  auto repeated = run("--merge" + shard0 + shard0, "refused.txt");
  EXPECT_EQ(repeated.first, 2);
  EXPECT_NE(repeated.second.find("repeats shard 0"), std::string::npos) << repeated.second;
  auto other =
      run(quoted + " --sessions 9 --shard 2/3 --partial '" + (folder / "other.json").string() + "'",
          "other.txt");
  ASSERT_EQ(other.first, 0) << other.second;
  auto mixed = run("--merge" + shard0 + shard1 + " '" + (folder / "other.json").string() + "'",
                   "refused.txt");
  EXPECT_EQ(mixed.first, 2);
  EXPECT_NE(mixed.second.find("is of another run"), std::string::npos) << mixed.second;
  std::ofstream(folder / "broken.json")
      << R"({"partial": 1, "shard": 0, "shards": 1, "report": {}})";
  auto broken = run("--merge '" + (folder / "broken.json").string() + "'", "refused.txt");
  EXPECT_EQ(broken.first, 2);
  EXPECT_NE(broken.second.find("broken.json"), std::string::npos) << broken.second;
}

// --- The workers ------------------------------------------------------------------------------

// Players of every segment kind, who also leave the app and come back, under two configurations.
constexpr const char* kWorkerPopulation = R"({"sessions": 6, "moments": 8, "seed": 99,
  "players": {"region": {"outside": 1, "inside": 1}, "memory_mb": {"2048": 1, "4096": 2},
              "consent": {"not-required": 1, "obtained": 1, "refused": 1, "error": 1}},
  "ecpm_spread": 0.5,
  "networks": {"admob": {"formats": {"interstitial": {"fill": 0.8, "ecpm": 9}}},
               "max": {"latency": 0.4, "formats": {"interstitial": {"fill": 0.7, "ecpm": 11}}},
               "ironsource": {"formats": {"rewarded": {"fill": 0.6, "show_fail": 0.1}}}},
  "walk": {"menu": {"play": 2, "free_coins": 1, "return": 1},
           "level": {"complete": 2, "skip": 1, "return": 1}, "think_seconds": [2, 6]},
  "configurations": [{"name": "A", "ad_ids": {"Android": [{"ad_provider": "ironsource"}]}},
                     {"name": "B", "ad_ids": {"Android": [{"ad_provider": "max"}]}}]})";

// A result without what playing it took this machine.
json Played(const SessionResult& result) {
  json played = result.ToJson();
  played.erase("wall_seconds");
  played.erase("cpu_seconds");
  return played;
}

std::string FileText(const std::filesystem::path& path) {
  std::stringstream text;
  text << std::ifstream(path).rdbuf();
  return text.str();
}

class SimulateWorkers : public ::testing::Test {
 protected:
  void SetUp() override {
    std::string error;
    std::optional<Population> parsed = ParsePopulation(kWorkerPopulation, ".", &error);
    ASSERT_TRUE(parsed) << error;
    population = *parsed;
    server = std::make_unique<LoopbackServer>(population);
    ASSERT_TRUE(server->ok());
  }
  // Plays the population with `options`, each session's trace in a folder named `label`.
  std::vector<SessionResult> Play(PoolOptions options, const std::string& label) {
    std::filesystem::create_directories(folder / label);
    options.traceFolder = (folder / label).string();
    return PlayPopulation(population, options, server->base());
  }
  std::string Trace(const std::string& label, const SessionResult& result) {
    return FileText(folder / label /
                    ("session-" + std::to_string(result.session) + "-" +
                     std::to_string(result.configuration + 1) + ".jsonl"));
  }

  testing::TempFolder folder{"workers"};
  Population population;
  std::unique_ptr<LoopbackServer> server;
};

// A worker that has played other sessions before plays each session as a fresh process does:
// the same result, field for field, and the same trace, byte for byte, whatever came before.
TEST_F(SimulateWorkers, AReusedWorkerPlaysEverySessionAsAFreshProcessDoes) {
  std::vector<SessionResult> fresh = Play({.jobs = 3, .sessionsPerWorker = 1}, "fresh");
  const long total = long(fresh.size());
  ASSERT_EQ(total, 12);
  std::vector<long> backwards, interleaved;
  for (long i = total; i-- > 0;) backwards.push_back(i);
  for (long i = 0; i < total; i += 2) interleaved.push_back(i);
  for (long i = 1; i < total; i += 2) interleaved.push_back(i);
  struct Case {
    const char* label;
    PoolOptions options;
  };
  for (const Case& one :
       {Case{"in order", {.jobs = 1}}, Case{"backwards", {.jobs = 1, .order = backwards}},
        Case{"interleaved", {.jobs = 2, .order = interleaved}},
        Case{"three each", {.jobs = 1, .sessionsPerWorker = 3, .order = interleaved}}}) {
    std::vector<SessionResult> reused = Play(one.options, one.label);
    ASSERT_EQ(reused.size(), fresh.size()) << one.label;
    for (size_t i = 0; i < fresh.size(); ++i) {
      ASSERT_EQ(fresh[i].failure, "") << "session " << i;
      EXPECT_EQ(Played(reused[i]), Played(fresh[i])) << one.label << ", session " << i;
      std::string trace = Trace("fresh", fresh[i]);
      EXPECT_GT(trace.size(), 1000u);
      EXPECT_TRUE(Trace(one.label, reused[i]) == trace) << one.label << ", trace of session " << i;
    }
  }
}

// A worker killed in the middle of a session: that session is reported as not finished, a new
// worker plays the rest, and they play as they would have.
TEST_F(SimulateWorkers, ASessionWhoseWorkerDiesFailsAndANewWorkerPlaysTheRest) {
  std::vector<SessionResult> fresh = Play({.jobs = 3, .sessionsPerWorker = 1}, "fresh");
  // The killer: the first process it finds writing a trace of the run (a worker in a session)
  // is killed, and the trace's name sent back.
  std::filesystem::path traces = folder / "killed";
  int told[2];
  ASSERT_EQ(pipe(told), 0);
  pid_t killer = fork();
  ASSERT_GE(killer, 0);
  if (killer == 0) {
    close(told[0]);
    for (int round = 0; round < 200000; ++round) {
      std::error_code error;
      for (const auto& process : std::filesystem::directory_iterator("/proc", error)) {
        std::filesystem::path fds = process.path() / "fd";
        std::error_code none;
        for (const auto& fd : std::filesystem::directory_iterator(fds, none)) {
          std::error_code unreadable;
          std::filesystem::path target = std::filesystem::read_symlink(fd.path(), unreadable);
          if (unreadable || target.parent_path() != traces) continue;
          kill(std::stoi(process.path().filename().string()), SIGKILL);
          std::string name = target.filename().string();
          (void)!write(told[1], name.data(), name.size());
          _exit(0);
        }
      }
      usleep(200);
    }
    _exit(1);
  }
  close(told[1]);
  std::vector<SessionResult> played = Play({.jobs = 1}, "killed");
  char name[256] = {};
  ssize_t got = read(told[0], name, sizeof name - 1);
  close(told[0]);
  int status = 0;
  waitpid(killer, &status, 0);
  ASSERT_GT(got, 0) << "no worker was found in a session";
  ASSERT_EQ(played.size(), fresh.size());
  int failed = 0;
  for (size_t i = 0; i < played.size(); ++i) {
    std::string trace = "session-" + std::to_string(played[i].session) + "-" +
                        std::to_string(played[i].configuration + 1) + ".jsonl";
    if (trace == name) {
      ++failed;
      EXPECT_EQ(played[i].failure, "the session's process ended by signal 9");
      EXPECT_EQ(played[i].segment.Label(), fresh[i].segment.Label());
    } else {
      EXPECT_EQ(Played(played[i]), Played(fresh[i])) << "session " << i;
    }
  }
  EXPECT_EQ(failed, 1);
}

}  // namespace
}  // namespace mt::sim
