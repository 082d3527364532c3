// The simulator's population, its sessions and the pool of processes that plays them.
#include "app/simulate.h"

#include <poll.h>
#include <signal.h>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <charconv>
#include <chrono>
#include <cmath>
#include <csignal>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <deque>
#include <filesystem>
#include <fstream>
#include <random>
#include <sstream>

#include <httplib.h>

#include "ads/config/add_ids.h"
#include "ads/config/ads_provider.h"
#include "app/first_scene.h"
#include "frame/pref_keys.h"
#include "frame/scenes.h"
#include "game/activity_manager.h"
#include "platform/ads/ads.h"
#include "platform/ads/consent/consent_sandbox.h"
#include "platform/android/android_system.h"
#include "platform/dialogs/dialog_sandbox.h"
#include "platform/engine/engine.h"
#include "platform/notifications/notification_sandbox.h"
#include "platform/trace/trace.h"
#include "platform/ui/button.h"

namespace mt::sim {
namespace fs = std::filesystem;
using nlohmann::json;

namespace {

// --- Reading a population ------------------------------------------------------------------

struct Reader {
  // Not owned. ParsePopulation points it at the caller's string or, when the caller passed null,
  // at a local one, so the readers write through it without a check.
  std::string* error;
  // Keeps the first message and drops later ones, so the text names the problem met first. It
  // returns false so that a reader can leave with `return Fail(...)`.
  bool Fail(const std::string& why) {
    if (error->empty()) *error = why;
    return false;
  }
  // A number member, within [min, max]; absent leaves `out` as it is.
  bool Number(const json& object, const char* key, double min, double max, double& out,
              const std::string& where) {
    auto found = object.find(key);
    if (found == object.end()) return true;
    if (!found->is_number() || !std::isfinite(found->get<double>()))
      return Fail(where + "." + key + " is not a number");
    double value = found->get<double>();
    if (value < min || value > max)
      return Fail(where + "." + key + " is " + found->dump() + ", not from " + fmt(min) + " to " +
                  fmt(max));
    // Written after both checks have passed, so a rejected number leaves the default in place.
    out = value;
    return true;
  }
  // Uses the stream's default six significant digits, so a large bound is shortened in a message:
  // 4294967295 prints as 4.29497e+09. It is for messages, not for values that are read back.
  static std::string fmt(double number) {
    std::ostringstream text;
    text << number;
    return text.str();
  }
  // {"name": weight, ...}: names from `allowed` (any when empty), weights >= 0, some > 0.
  bool Shares(const json& object, const char* key, const std::vector<std::string>& allowed,
              std::vector<Share>& out) {
    auto found = object.find(key);
    if (found == object.end()) return true;
    if (!found->is_object() || found->empty())
      return Fail(std::string("players.") + key + " is not an object of shares");
    // A given object replaces the default shares as a whole instead of adding to them. The entries
    // then arrive in the order of their names, not of the file, because the JSON object is sorted
    // by key; Pick walks them in that order.
    out.clear();
    double sum = 0;
    for (auto& [name, weight] : found->items()) {
      if (!allowed.empty() && std::find(allowed.begin(), allowed.end(), name) == allowed.end()) {
        std::string names;
        for (const std::string& a : allowed) names += (names.empty() ? "" : ", ") + a;
        return Fail(std::string("players.") + key + " has '" + name + "', not one of " + names);
      }
      // Written as a negated `>= 0` so that a value which compares with nothing is refused along
      // with the negative ones. A weight of 0 passes and keeps the name listed without its being
      // drawn.
      if (!weight.is_number() || !(weight.get<double>() >= 0) ||
          !std::isfinite(weight.get<double>()))
        return Fail(std::string("players.") + key + "." + name + " is not a share of 0 or more");
      sum += weight.get<double>();
      out.push_back({name, weight.get<double>()});
    }
    if (!(sum > 0)) return Fail(std::string("players.") + key + " has no share above 0");
    return true;
  }
};

// Fills the model in place: a member that the object leaves out keeps the value the model came
// with. On failure the model may be half written, which does no harm because ParsePopulation then
// returns no population.
bool ReadNetwork(Reader& read, const json& object, const std::string& where, NetworkModel& model) {
  if (!object.is_object()) return read.Fail(where + " is not an object");
  if (!read.Number(object, "latency", 0, 600, model.latency, where)) return false;
  if (auto init = object.find("init"); init != object.end()) {
    if (!init->is_object()) return read.Fail(where + ".init is not an object");
    if (!read.Number(*init, "fail", 0, 1, model.initFail, where + ".init") ||
        !read.Number(*init, "hold", 0, 1, model.initHold, where + ".init"))
      return false;
    // Both shares cut up one draw from 0 to 1 in PlaySession, so together they may not pass 1.
    // With fail 0.1 and hold 0.2, a draw of 0.05 fails, 0.25 holds and 0.6 starts normally.
    if (model.initFail + model.initHold > 1)
      return read.Fail(where + ".init: fail and hold add up to more than 1");
  }
  if (auto formats = object.find("formats"); formats != object.end()) {
    if (!formats->is_object()) return read.Fail(where + ".formats is not an object");
    for (auto& [name, rates] : formats->items()) {
      std::optional<AdFormat> format = ParseFormat(name);
      std::string at = where + ".formats." + name;
      if (!format) return read.Fail(at + ": no such format");
      if (!rates.is_object()) return read.Fail(at + " is not an object");
      FormatRates r;
      if (!read.Number(rates, "fill", 0, 1, r.fill, at) ||
          !read.Number(rates, "error", 0, 1, r.error, at) ||
          !read.Number(rates, "show_fail", 0, 1, r.showFail, at))
        return false;
      // PlanFills splits one draw between fill and error and gives the rest to no fill. The sum
      // includes the default of a rate that the file did not give.
      if (r.fill + r.error > 1) return read.Fail(at + ": fill and error add up to more than 1");
      // Stored once the whole entry has been checked. A format that has no entry here gets the
      // default rates in PlaySession.
      model.formats[*format] = r;
    }
  }
  return true;
}

// Reads the player's habits over the defaults already in `walk`. The weight groups and ranges are
// checked while they are read; the sums are checked at the end, when defaults and given values
// have been combined.
bool ReadWalk(Reader& read, const json& object, WalkModel& walk) {
  if (!object.is_object()) return read.Fail("walk is not an object");
  // Pairs the words a group accepts with the fields they set. A null field marks a word that is
  // accepted and range-checked but stored nowhere. An unknown word is an error, so a misspelt
  // choice can't quietly leave its default in force.
  auto weights = [&](const char* key, std::initializer_list<std::pair<const char*, double*>> of) {
    auto found = object.find(key);
    if (found == object.end()) return true;
    if (!found->is_object()) return read.Fail(std::string("walk.") + key + " is not an object");
    for (auto& [name, value] : found->items()) {
      double* target = nullptr;
      bool known = false;
      for (auto& [word, field] : of)
        if (name == word) {
          target = field;
          known = true;
        }
      if (!known) return read.Fail(std::string("walk.") + key + " has no choice '" + name + "'");
      double ignoredWeight = 0;  // the choice that takes what the others leave
      if (!read.Number(*found, name.c_str(), 0, 1e6, target ? *target : ignoredWeight,
                       std::string("walk.") + key))
        return false;
    }
    return true;
  };
  if (!weights(
          "menu",
          {{"play", &walk.play}, {"free_coins", &walk.freeCoins}, {"return", &walk.menuReturn}}) ||
      !weights(
          "level",
          {{"complete", &walk.complete}, {"skip", &walk.skip}, {"return", &walk.levelReturn}}) ||
      !weights("panel", {{"next", &walk.next}, {"home", nullptr}}))
    return false;
  // Reads a [low, high] pair and stores both ends together, after the check, so a bad pair can't
  // leave one new end beside one old end.
  auto range = [&](const char* key, double min, double max, double& low, double& high) {
    auto found = object.find(key);
    if (found == object.end()) return true;
    if (!found->is_array() || found->size() != 2 || !(*found)[0].is_number() ||
        !(*found)[1].is_number())
      return read.Fail(std::string("walk.") + key + " is not [low, high]");
    double a = (*found)[0].get<double>(), b = (*found)[1].get<double>();
    // Equal ends are allowed and stand for a fixed value: [5, 5] gives 5 whenever it is drawn.
    if (!(a >= min && b <= max && a <= b))
      return read.Fail(std::string("walk.") + key + " is not a range from " + Reader::fmt(min) +
                       " to " + Reader::fmt(max));
    low = a;
    high = b;
    return true;
  };
  if (!range("think_seconds", 0.1, 3600, walk.thinkMin, walk.thinkMax) ||
      !range("away_minutes", 0, 60 * 24 * 30, walk.awayMin, walk.awayMax) ||
      !read.Number(object, "view_seconds", 0, 600, walk.viewSeconds, "walk") ||
      !read.Number(object, "idle_step", 1.0 / 60.0, 1, walk.idleStep, "walk"))
    return false;
  // Choose needs a weight above 0 to mean anything: with a sum of 0 it would fall through to its
  // last entry, and the player would do nothing but leave the app and return.
  if (!(walk.play + walk.freeCoins + walk.menuReturn > 0))
    return read.Fail("walk.menu has no choice above 0");
  if (!(walk.complete + walk.skip + walk.levelReturn > 0))
    return read.Fail("walk.level has no choice above 0");
  return true;
}

// A document the server hands out: given as its JSON object, or as the path of its file
// (relative to the population's folder). Absent or null leaves `out` empty.
bool ReadDocument(const json& object, const char* key, const std::string& folder,
                  const std::string& where, std::string& out, std::string* error) {
  // Returns true with `out` untouched when there is no document, which the server later answers
  // with 404. False means that `error` has been set.
  auto found = object.find(key);
  if (found == object.end() || found->is_null()) return true;
  if (found->is_object()) {
    out = found->dump();
    return true;
  }
  if (!found->is_string()) {
    *error = where + "." + key + " is neither a file's path nor the file's JSON object";
    return false;
  }
  fs::path path = fs::path(found->get<std::string>());
  if (path.is_relative()) path = fs::path(folder) / path;
  std::ifstream in(path, std::ios::binary);
  if (!in) {
    *error = where + "." + key + ": cannot read '" + path.string() + "'";
    return false;
  }
  // The file's text is passed on as it stands, without being parsed, so malformed JSON reaches the
  // game just as a bad download would. An empty file ends up the same as no document.
  std::stringstream body;
  body << in.rdbuf();
  out = body.str();
  return true;
}

}  // namespace

// Turns the population's text into a checked Population, or returns nothing and leaves one message
// in `error`. Later code leans on these checks: Pick on a sum above 0, PlaySession on memory names
// that are whole numbers, and the pool on there being at least one configuration.
std::optional<Population> ParsePopulation(const std::string& text, const std::string& folder,
                                          std::string* error) {
  std::string ignored;
  if (!error) error = &ignored;
  error->clear();
  Reader read{error};
  // Parsing with exceptions off gives a discarded value for bad text, which the next test turns
  // into a message.
  json root = json::parse(text, nullptr, false);
  if (root.is_discarded() || !root.is_object()) {
    *error = "the population is not a JSON object";
    return std::nullopt;
  }
  Population population;
  // One share apiece, so a population without `players` has a single kind of player: outside the
  // region, 4096 MB, no consent required.
  population.regions = {{"outside", 1}};
  population.memory = {{"4096", 1}};
  population.consent = {{"not-required", 1}};
  // Read as doubles because Number works on doubles. The permitted ranges are small enough for a
  // double to hold their whole numbers exactly, so the casts below lose nothing once the fractions
  // have been refused.
  double sessions = population.sessions, moments = population.moments, seed = population.seed;
  if (!read.Number(root, "sessions", 1, 10'000'000, sessions, "population") ||
      !read.Number(root, "moments", 1, 10'000, moments, "population") ||
      !read.Number(root, "seed", 0, 4294967295.0, seed, "population"))
    return std::nullopt;
  if (sessions != std::floor(sessions) || moments != std::floor(moments) ||
      seed != std::floor(seed)) {
    *error = "sessions, moments and seed are whole numbers";
    return std::nullopt;
  }
  population.sessions = int(sessions);
  population.moments = int(moments);
  population.seed = uint32_t(seed);

  if (auto players = root.find("players"); players != root.end()) {
    if (!players->is_object()) {
      *error = "players is not an object";
      return std::nullopt;
    }
    if (!read.Shares(*players, "region", {"outside", "inside"}, population.regions) ||
        !read.Shares(*players, "memory_mb", {}, population.memory) ||
        !read.Shares(*players, "consent", {"not-required", "obtained", "refused", "error"},
                     population.consent))
      return std::nullopt;
    // Memory shares are named by their size, so the name itself must be a number from end to end.
    // \"4096\" passes; \"4096MB\" stops before the string's end and is refused. PlaySession later
    // converts the name without checking it again.
    for (const Share& share : population.memory) {
      int mb = 0;
      auto [end, failed] =
          std::from_chars(share.name.data(), share.name.data() + share.name.size(), mb);
      if (failed != std::errc() || end != share.name.data() + share.name.size() || mb < 64 ||
          mb > (1 << 20)) {
        *error = "players.memory_mb has '" + share.name + "', not megabytes from 64 to 1048576";
        return std::nullopt;
      }
    }
  }
  if (auto networks = root.find("networks"); networks != root.end()) {
    if (!networks->is_object()) {
      *error = "networks is not an object";
      return std::nullopt;
    }
    for (auto& [name, model] : networks->items()) {
      std::optional<AdNetwork> network = ParseNetwork(name);
      if (!network) {
        *error = "networks." + name + ": no such network (admob, max, ironsource)";
        return std::nullopt;
      }
      if (!ReadNetwork(read, model, "networks." + name, population.networks[int(*network)]))
        return std::nullopt;
    }
  }
  if (auto walk = root.find("walk"); walk != root.end())
    if (!ReadWalk(read, *walk, population.walk)) return std::nullopt;

  auto configurations = root.find("configurations");
  if (configurations == root.end() || !configurations->is_array() || configurations->empty() ||
      configurations->size() > 2) {
    *error = "configurations is not an array of one or two configurations";
    return std::nullopt;
  }
  for (const json& entry : *configurations) {
    Configuration configuration;
    // Taken before the entry is added, so it is the entry's own position from 0. The default name
    // counts from 1: the first unnamed entry becomes \"configuration 1\".
    size_t index = population.configurations.size();
    std::string where = "configurations[" + std::to_string(index) + "]";
    if (!entry.is_object()) {
      *error = where + " is not an object";
      return std::nullopt;
    }
    configuration.name = entry.value("name", "configuration " + std::to_string(index + 1));
    if (!ReadDocument(entry, "ad_ids", folder, where, configuration.adIds, error))
      return std::nullopt;
    population.configurations.push_back(std::move(configuration));
  }
  if (!ReadDocument(root, "promo", folder, "population", population.promo, error))
    return std::nullopt;
  // Default names take part too: a first entry named \"configuration 2\" clashes with a second
  // entry that has no name.
  if (population.configurations.size() == 2 &&
      population.configurations[0].name == population.configurations[1].name) {
    *error = "the two configurations have the same name";
    return std::nullopt;
  }
  return population;
}

// --- Seeds and segments ----------------------------------------------------------------------

uint32_t SessionSeed(uint32_t populationSeed, int index) {
  // SplitMix64 of the pair: neighbouring sessions get unrelated seeds.
  uint64_t z = (uint64_t(populationSeed) << 32) ^ uint64_t(uint32_t(index));
  // The seed fills the upper 32 bits and the index the lower 32, so different pairs start from
  // different values: seed 1 and index 2 give 0x0000000100000002. The arithmetic wraps at 64 bits
  // on purpose. Cutting the result to 32 bits means that two sessions can still, rarely, share a
  // seed.
  z += 0x9E3779B97F4A7C15ull;
  z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ull;
  z = (z ^ (z >> 27)) * 0x94D049BB133111EBull;
  return uint32_t(z ^ (z >> 31));
}

namespace {

// Draws a name in proportion to its weight by taking the weights off one draw in turn. With
// weights 1 and 3 and a draw of 2.5, the first is passed over, leaving 1.5, which is below 3, so
// the second is chosen. The list must not be empty.
const std::string& Pick(const std::vector<Share>& shares, std::mt19937& random) {
  double sum = 0;
  for (const Share& share : shares) sum += share.weight;
  double draw = std::uniform_real_distribution<double>(0, sum)(random);
  for (const Share& share : shares) {
    if (draw < share.weight) return share.name;
    draw -= share.weight;
  }
  // Reached when rounding leaves the draw a hair past the last weight. The last share above 0 is
  // taken, so a name with weight 0 can't be picked by accident.
  for (auto it = shares.rbegin(); it != shares.rend(); ++it)
    if (it->weight > 0) return it->name;
  return shares.back().name;
}

}  // namespace

// Depends on nothing but the shares and the seed, so the pool can work out the segment again for a
// session whose process gave no result. The order of the three draws matters: a new draw put
// between them would change the ones after it for the same seed.
Segment DrawSegment(const Population& population, uint32_t seed) {
  std::mt19937 random(seed);
  Segment segment;
  segment.region = Pick(population.regions, random);
  segment.memory = Pick(population.memory, random);
  segment.consent = Pick(population.consent, random);
  return segment;
}

// --- Results as JSON -------------------------------------------------------------------------

json SessionResult::ToJson() const {
  // The pool's child process sends its result to the parent in this form, so a new member must be
  // added to FromJson as well or it is lost on the way. An empty `failure` means that the session
  // ran to its end.
  json moment = json::array();
  for (const Moment& m : moments)
    moment.push_back(
        {{"kind", m.kind}, {"action", m.action}, {"outcome", m.outcome}, {"at", m.at}});
  return {{"session", session},
          {"configuration", configuration},
          {"seed", seed},
          {"segment",
           {{"region", segment.region}, {"memory", segment.memory}, {"consent", segment.consent}}},
          {"moments", moment},
          {"counters", counters},
          {"adapters", adapters},
          {"real_seconds", realSeconds},
          {"frames", frames},
          {"wall_seconds", wallSeconds},
          {"cpu_seconds", cpuSeconds},
          {"failure", failure}};
}

// Reads what ToJson wrote. A member that is absent takes its default, and so do groups of the
// wrong shape.
SessionResult SessionResult::FromJson(const json& in) {
  SessionResult result;
  result.session = in.value("session", 0);
  result.configuration = in.value("configuration", 0);
  result.seed = in.value("seed", 0u);
  if (auto s = in.find("segment"); s != in.end() && s->is_object()) {
    result.segment.region = s->value("region", "");
    result.segment.memory = s->value("memory", "");
    result.segment.consent = s->value("consent", "");
  }
  if (auto m = in.find("moments"); m != in.end() && m->is_array())
    for (const json& one : *m)
      result.moments.push_back({one.value("kind", ""), one.value("action", ""),
                                one.value("outcome", ""), one.value("at", 0.0)});
  // Entries of another type are skipped, not converted, here and for the adapters below.
  if (auto c = in.find("counters"); c != in.end() && c->is_object())
    for (auto& [key, value] : c->items())
      if (value.is_number_integer()) result.counters[key] = value.get<long>();
  if (auto a = in.find("adapters"); a != in.end() && a->is_object())
    for (auto& [key, value] : a->items())
      if (value.is_boolean()) result.adapters[key] = value.get<bool>();
  result.realSeconds = in.value("real_seconds", 0.0);
  result.frames = in.value("frames", 0L);
  result.wallSeconds = in.value("wall_seconds", 0.0);
  result.cpuSeconds = in.value("cpu_seconds", 0.0);
  result.failure = in.value("failure", "");
  return result;
}

// --- One session -----------------------------------------------------------------------------

namespace {

// The failure an AdMob banner view reports when its load found no ad (admob_sdk.cpp).
constexpr const char* kAdMobBannerNoFill = "No fill.";

// The clock of a session: the engine's fixed step of 1/60 s while something happens, a coarser
// step while the player only thinks, so that a session of many minutes costs few frames.
class SessionClock : public RealClock {
 public:
  // Time moves here by the chosen step and nowhere else, so it stands still within a frame and
  // doesn't depend on how fast the machine is.
  double FrameStart() override { return now_ += step_; }
  double Now() const override { return now_; }
  double virtualStep() const override { return step_; }
  // Counts from the next FrameStart. BeforeFrame sets the step again before each frame, so a
  // coarse step lasts one frame unless it is asked for anew.
  void SetStep(double step) { step_ = step; }

 private:
  double step_ = 1.0 / 60.0;
  double now_ = 0;
};

// Reads the trace as it is written and turns it into the session's moments and counters.
class Recorder : public TraceSink {
 public:
  // Writes straight into the session's result, which it doesn't own. PlaySession keeps both alive
  // until the recorder has been taken out of the trace.
  Recorder(SessionResult& result, bool insideRegion)
      : result_(result), insideRegion_(insideRegion) {}

  // Opening a moment closes the one before it, so at most one is open and the events that follow
  // belong to it.
  void Begin(std::string kind, std::string action, double at) {
    Settle();
    open_ = Moment{std::move(kind), std::move(action), "", at};
  }
  // The open moment's outcome is final.
  void Settle() {
    // Does nothing without an open moment, so it can be called freely. An outcome that is still
    // empty is filled in here by what is known: a show without an answer, or a default wording for
    // the moment's kind.
    if (!open_) return;
    bool awaiting = false;
    if (open_->outcome.empty()) {
      if (!pendingShow_.empty()) {
        // A show asked for just before the next moment began: its answer still comes.
        open_->outcome = pendingShow_ + " (no answer)";
        awaiting = true;
      } else if (open_->kind == "interstitial")
        open_->outcome = "no ads";
      else if (open_->kind.starts_with("app-open"))
        open_->outcome = "app-open not attempted";
      else
        open_->outcome = "nothing";
    }
    result_.moments.push_back(std::move(*open_));
    open_.reset();
    if (awaiting) {
      // Remembers the position, not the address, since the list may move in memory as it grows.
      // For example, a moment settled as \"max interstitial (no answer)\" becomes \"max
      // interstitial\" when the ad opens a little later.
      awaiting_ = result_.moments.size() - 1;
      awaitingShow_ = pendingShow_;
    }
    // Cleared so that the next moment does not take over a show it didn't ask for.
    pendingShow_.clear();
  }
  // Counts the moments that the player began. The app-open at start-up is opened from the trace
  // and is left out, so it uses up none of the population's `moments`.
  size_t walked() const { return walked_; }
  void CountWalked() { ++walked_; }

  // Sorts the trace's events by kind; kinds without a branch here are ignored. It runs while the
  // event is being emitted, so moments and events keep the order in which they happened.
  void Record(const nlohmann::ordered_json& event) override {
    const std::string kind = event.value("kind", "");
    if (kind == "ad") return OnAd(event);
    if (kind == "sdk") return OnSdk(event);
    if (kind == "pref") return OnPref(event);
    if (kind == "log") {
      std::string level = event.value("level", "");
      if (level == "error") ++result_.counters["log errors"];
      if (level == "warning") ++result_.counters["log warnings"];
      return;
    }
    if (kind == "timescale") ++result_.counters["time scale set"];
    if (kind == "http") {
      std::string what = event.value("event", "");
      if (what == "request") ++httpInFlight_;
      // The count stays at 0 if an end is seen without its request. The player reads this number
      // to decide how long the next frame's step may be.
      if (what == "done" && httpInFlight_ > 0) --httpInFlight_;
    }
  }
  int httpInFlight() const { return httpInFlight_; }

 private:
  void Decide(const std::string& outcome) {
    // The first outcome of a moment stands. Later events still add to the counters but don't
    // rewrite the moment.
    if (!open_ || !open_->outcome.empty()) return;
    open_->outcome = outcome;
    // An app-open attempt outside the region asks AdMob first: one that went elsewhere while
    // AdMob held a loaded app-open ad found that ad expired (four hours on the local clock).
    if (open_->kind.starts_with("app-open") && !insideRegion_ && admobAppOpenHeld_ &&
        (outcome == "max app-open" || outcome == "in-house app-open"))
      ++result_.counters["app-open expiries"];
  }
  // The answer to the show asked for last: the open moment's, or an earlier one's that was
  // settled while it waited.
  void AnswerShow(const std::string& outcome) {
    if (!pendingShow_.empty()) {
      Decide(outcome);
      pendingShow_.clear();
    } else if (awaiting_) {
      // Overwrites the \"(no answer)\" text directly, as Decide works on the open moment alone.
      result_.moments[*awaiting_].outcome = outcome;
    }
    // Also dropped when the open moment took the answer: by then a newer show has been asked for,
    // and a later event must not be credited to the older moment.
    awaiting_.reset();
  }

  void OnAd(const nlohmann::ordered_json& event) {
    const std::string call = event.value("call", "");
    const std::string from = event.value("from", "");
    if (call == "AddsCalling.Start") {
      for (const char* key : {"admob", "max", "ironsource", "inhouse"})
        result_.adapters[key] = event.value(key, false);
      return;
    }
    // The one moment that starts from the trace instead of from the player's action. It takes the
    // event's own real time as its start.
    if (call == "AddsCalling.ShowAppOpenAd" && from == "Adds.StartUp") {
      Begin("app-open start-up", "start-up", event.value("rt", 0.0));
      return;
    }
    if (call == "AddsCalling.ClaimReward") {
      if (event.value("paid", false)) ++result_.counters["rewards paid by the facade"];
      return;
    }
    // What follows counts the facade's own requests, so the same calls made from elsewhere are
    // left out.
    if (from != "AddsCalling") return;
    if (call.ends_with(".LoadAds")) ++result_.counters["reloads asked by the facade"];
    if (call == "IH_AdsManager.InHouseAd.ShowAd") {
      ++result_.counters["in-house fallbacks"];
      Decide("in-house");
    } else if (call == "IH_AdsManager.Big.ShowAd") {
      Decide("in-house app-open");
    }
  }

  void OnSdk(const nlohmann::ordered_json& event) {
    const std::string net = event.value("net", "");
    const std::string dir = event.value("dir", "");
    const std::string op = event.value("op", "");
    const std::string format = event.value("format", "");
    if (net == "consent") {
      if (dir == "event" && event.value("result", "") == "error")
        ++result_.counters["consent errors"];
      return;
    }
    // Follows whether AdMob holds an app-open ad: a finished load sets the flag, and a call to
    // show or destroy clears it. Decide uses it to tell an expired ad from one that was not there.
    if (net == "admob" && format == "app-open") {
      if (dir == "event" && op == "loaded") admobAppOpenHeld_ = true;
      if (dir == "call" && (op == "show" || op == "destroy")) admobAppOpenHeld_ = false;
    }
    if (dir == "call") {
      if (op == "load" || op == "banner-load" || op == "banner-request") {
        ++result_.counters["sdk loads"];
        // AdMob asks only with the consent service's leave; MAX and ironSource say on each
        // request whether the consent signals allowed personalised ads.
        bool personalised = net == "admob" || event.value("personalised", false);
        ++result_.counters[personalised ? "personalised requests" : "non-personalised requests"];
      }
      // Notes the latest full-screen show until it opens or fails. Banners and native ads are left
      // out because they sit beside the game and don't answer a moment.
      if (op == "show" && !format.empty() && format != "banner" && format != "native")
        pendingShow_ = net + " " + format;
      return;
    }
    if (op == "opened" && !format.empty() && format != "banner" && format != "native") {
      ++result_.counters["full-screen shows"];
      if (format == "app-open") ++result_.counters["app-open shows"];
      // Takes the network and format from the event itself. A failure, below, uses the name noted
      // when the show was asked for.
      AnswerShow(net + " " + format);
    } else if (op == "show-failed") {
      // A failed show settles the moment's outcome. If another network's ad then opens in its
      // place, it counts under \"full-screen shows\", but the moment keeps \"show failed\".
      ++result_.counters["show failures"];
      if (!pendingShow_.empty())
        AnswerShow(pendingShow_ + " show failed");
      else if (awaiting_)
        AnswerShow(awaitingShow_ + " show failed");
    } else if (op == "reward") {
      ++result_.counters["rewards earned"];
    } else if (op == "load-failed") {
      // MAX and ironSource report a load without a fill as a failure with its own code, an
      // AdMob banner view as a failure saying so.
      int code = event.value("code", 0);
      bool noFill = code == kMaxNoFill || code == kIronSourceNoFill ||
                    (net == "admob" && event.value("message", "") == kAdMobBannerNoFill);
      ++result_.counters[noFill ? "no fills" : "load errors"];
    } else if (op == "no-fill") {
      ++result_.counters["no fills"];
    } else if (op == "loaded") {
      ++result_.counters["loads filled"];
    } else if (op == "init" && event.value("status", "") == "fail") {
      ++result_.counters["sdk start failures"];
    }
  }

  void OnPref(const nlohmann::ordered_json& event) {
    // The facade's skipped requests show in the trace as preference writes, not as ad calls. They
    // are read while an interstitial moment is open and undecided, so the same writes at other
    // times leave the outcomes alone.
    if (!open_ || open_->kind != "interstitial" || !open_->outcome.empty()) return;
    const std::string key = event.value("key", "");
    // An event without a value gives null, which equals neither 1 nor 0, so it matches none of the
    // cases below.
    const json value = event.contains("value") ? json(event["value"]) : json();
    if (key == pref::kShowAds && value == 1)
      Decide("skipped: first request");
    else if (key == pref::kMissSecondAd && value == 1)
      Decide("skipped: second request");
    else if (key == pref::kLessAds && value == 0)
      Decide("skipped: every other");
  }

  // Not owned; the moments and counters are written here as they happen.
  SessionResult& result_;
  std::optional<Moment> open_;
  std::string pendingShow_;         // "NET FORMAT" of the open moment's show, not yet answered
  std::optional<size_t> awaiting_;  // a settled moment whose show is not yet answered
  std::string awaitingShow_;
  size_t walked_ = 0;
  int httpInFlight_ = 0;
  bool insideRegion_ = false;
  bool admobAppOpenHeld_ = false;  // AdMob has loaded an app-open ad not shown or dropped since
};

class FileTrace : public TraceSink {
 public:
  explicit FileTrace(std::FILE* file) : file_(file) {}
  void Record(const nlohmann::ordered_json& event) override {
    // Writes one compact object per line, so a reader can split the file at line ends. Bytes that
    // aren't valid UTF-8 are replaced, as the default handling would throw in the middle of a
    // session.
    std::fputs(event.dump(-1, ' ', false, nlohmann::ordered_json::error_handler_t::replace).c_str(),
               file_);
    std::fputc('\n', file_);
  }

 private:
  // Borrowed: PlaySession opens it and closes it, after this sink has been removed.
  std::FILE* file_;
};

// A run of outcomes drawn one per load, as the sandbox's plans: equal outcomes in a row merge.
void PlanFills(AdNetworkSandbox& plans, AdFormat format, const FormatRates& rates, int loads,
               std::mt19937& random) {
  // Leaves before drawing anything, so changing a format's fill to or from 1 shifts the draws of
  // the formats and networks planned after it.
  if (rates.fill >= 1) return;  // the sandbox fills every load by itself
  std::uniform_real_distribution<double> draw(0, 1);
  auto one = [&] {
    // One draw decides among three outcomes. With fill 0.7 and error 0.1, a draw of 0.65 fills,
    // 0.75 is an error and 0.9 is no fill.
    double x = draw(random);
    return x < rates.fill                 ? FillOutcome::Fill
           : x < rates.fill + rates.error ? FillOutcome::Error
                                          : FillOutcome::NoFill;
  };
  FillOutcome current = one();
  int times = 1;
  // Hands the current run to the sandbox as one plan. The outcomes fill, fill, no fill become a
  // fill with times 2 and a no fill with times 1.
  auto flush = [&] {
    plans.PlanFill(format, {.outcome = current,
                            .message = current == FillOutcome::Error ? "Simulated load error" : "",
                            .times = times});
  };
  // Starts at 1 because the first outcome was drawn above, so `loads` outcomes are drawn
  // altogether.
  for (int i = 1; i < loads; ++i) {
    FillOutcome next = one();
    if (next == current) {
      ++times;
      continue;
    }
    flush();
    current = next;
    times = 1;
  }
  // The loop plans a run when the outcome changes, so the last run is still waiting when it ends.
  flush();
  // Past the planned loads every load fails alike, rather than fills for free.
  if (rates.fill <= 0) plans.PlanFill(format, {.outcome = current, .always = true});
}

void PlanShows(AdNetworkSandbox& plans, AdFormat format, const FormatRates& rates, int shows,
               std::mt19937& random) {
  if (rates.showFail <= 0) return;
  std::uniform_real_distribution<double> draw(0, 1);
  // A show that succeeds gets an empty plan as a placeholder, so that a failure falls on the very
  // show it was drawn for. Shows past the planned number are left to the sandbox.
  for (int i = 0; i < shows; ++i) {
    if (draw(random) < rates.showFail)
      plans.PlanShow(format, {.fails = true, .message = "Simulated show failure"});
    else
      plans.PlanShow(format, {});
  }
}

constexpr AdFormat kAllFormats[] = {
    AdFormat::Interstitial, AdFormat::Rewarded, AdFormat::RewardedInterstitial,
    AdFormat::AppOpen,      AdFormat::Banner,   AdFormat::Native};

// A frame's step while a download is on its way: the frame waits for it up to a step of wall
// time, and a quarter second lets a loaded machine's loopback reply still come in the next
// frame (a longer step would have the game's clock, which takes at most a third of a second a
// frame, fall behind the real one).
constexpr double kDownloadStep = 0.25;

// The player of a session: between frames, looks at the screen and acts when it is time.
class Player {
 public:
  // Keeps references to the engine, clock, recorder and walk, which must outlive it; PlaySession
  // declares the player last in its block for that reason.
  Player(Engine& engine, SessionClock& clock, Recorder& recorder, const WalkModel& walk,
         uint32_t seed, int moments)
      : engine_(engine),
        clock_(clock),
        recorder_(recorder),
        walk_(walk),
        random_(seed),
        moments_(moments) {
    // The first look at the menu comes after the splash and a moment's thought.
    nextAt_ = 1.5 + Uniform(walk_.thinkMin, walk_.thinkMax);
  }

  // False once the walk is over.
  bool BeforeFrame() {
    // The order of the tests below is the rule of the walk: come back from a pause, answer a
    // dialog, wait for an ad or scene, end the walk, think, and then act. An earlier test that
    // holds returns, so at most one of these happens before a frame.
    double now = engine_.time().realTime;
    // A download on its way: the next frame waits for it, so that the session repeats.
    clock_.SetStep(recorder_.httpInFlight() > 0 ? kDownloadStep : 1.0 / 60.0);
    // Return left the app paused, and exactly one frame has run that way since. The app resumes
    // here before anything else is looked at.
    if (awayUntilResume_) {
      // Back in the app: the frame after the pause.
      awayUntilResume_ = false;
      engine_.SetAppPaused(false);
      engine_.SetAppFocus(true);
      Trace::Emit("app", {{"event", "resume"}});
      return true;
    }
    if (AnswerDialog()) return true;
    // The thinking time runs on while the player waits. If it ran out during an ad, the player
    // acts as soon as the screen is free.
    if (Busy()) return true;
    // Tested after Busy, so the last ad has closed first. The end is then set once, 3 s ahead: a
    // walk free at 100 s stops at the first free look from 103 s on.
    if (recorder_.walked() >= size_t(moments_)) {
      // The last moment's outcome has had time to come.
      if (endAt_ < 0) endAt_ = now + 3;
      if (now >= endAt_) return false;
      return true;
    }
    if (now < nextAt_) {
      // Coarse steps stop two steps short of the time to act, so the player isn't carried far past
      // it. With an idle step of 0.25 s and 1 s to go, two coarse frames leave 0.5 s, which is
      // covered in steps of 1/60 s.
      if (nextAt_ - now > walk_.idleStep * 2) Coarse();
      return true;
    }
    Act();
    // The next thought is timed from this action, not from when the ad or scene it leads to is
    // over.
    nextAt_ = engine_.time().realTime + Uniform(walk_.thinkMin, walk_.thinkMax);
    return true;
  }

 private:
  double Uniform(double low, double high) {
    // Equal ends return `low` without using up a draw. Turning a range into a fixed value
    // therefore changes the later choices of the same seed.
    return high > low ? std::uniform_real_distribution<double>(low, high)(random_) : low;
  }
  // Returns the position of the chosen weight. With weights 5, 1 and 2 and a draw of 5.5, the
  // first is passed over, leaving 0.5, which is below 1, so the answer is 1.
  int Choose(std::initializer_list<double> weights) {
    double sum = 0;
    for (double w : weights) sum += w;
    double draw = Uniform(0, sum);
    int index = 0;
    for (double w : weights) {
      if (draw < w) return index;
      draw -= w;
      ++index;
    }
    // Reached when rounding leaves the draw past the last weight; the last choice then stands.
    return int(weights.size()) - 1;
  }

  // The player only looks: the frames may move the clock by the population's idle step,
  // unless a download is on its way.
  void Coarse() {
    // The download's step, set at the start of BeforeFrame, must win, or the reply would arrive at
    // a different game time from run to run.
    if (recorder_.httpInFlight() == 0) clock_.SetStep(walk_.idleStep);
  }

  // Something on screen that the player waits for: an ad, a scene on its way.
  bool Busy() {
    if (AdScreen* screen = AdScreen::Find(engine_); screen && screen->shown()) {
      Coarse();  // the player watches it until it closes by itself
      return true;
    }
    // A scene other than these three, such as the splash, is waited out. If it doesn't pass,
    // PlaySession's time limit ends the walk.
    const std::string& scene = engine_.activeScene();
    if (scene != scene::kMainMenu.name && scene != scene::kLevelSelection.name &&
        scene != scene::kGamePlay.name)
      return true;
    if (SceneObject* overlay = engine_.FindPath("Loading/Overlay");
        overlay && overlay->ActiveInHierarchy())
      return true;
    if (scene != settledScene_) {
      // A scene's start steps run in the frame after it came: look at it a frame later.
      settledScene_ = scene;
      return true;
    }
    return false;
  }

  // The rating prompt and other dialogs: the player answers after a moment.
  bool AnswerDialog() {
    // PlaySession installs the sandbox kind of dialog backend. With another kind the cast gives
    // null and the player sees no dialogs.
    auto* dialogs = dynamic_cast<DialogSandbox*>(engine_.backends().Get<DialogBackend>());
    if (!dialogs || !dialogs->shown()) {
      dialogSince_ = -1;
      return false;
    }
    double now = engine_.time().realTime;
    // Starts the reading time when the dialog is first seen; -1 stands for no dialog. After the
    // answer it is put back, so a second dialog gets a full second of its own.
    if (dialogSince_ < 0) dialogSince_ = now;
    if (now - dialogSince_ < 1) {
      Coarse();  // the player reads it
      return true;
    }
    dialogs->AnswerToGoOn();
    dialogSince_ = -1;
    return true;
  }

  // Presses a button as a player could: a missing or inactive object, or one without a Button,
  // gives false and leaves no trace. The click is traced before it takes effect, so it comes ahead
  // of its consequences in the file.
  bool Click(const std::string& path) {
    SceneObject* object = engine_.FindPath(path);
    Button* button = object && object->ActiveInHierarchy() ? object->Get<Button>() : nullptr;
    if (!button) return false;
    Trace::Emit("click", {{"path", path}});
    return button->Click();
  }

  // Must come before the click or call that causes the ad events, because the recorder credits
  // events to whichever moment is open when they arrive.
  void BeginMoment(const char* kind, const char* action) {
    recorder_.Begin(kind, action, engine_.time().realTime);
    recorder_.CountWalked();
  }

  // Sends the app to the background for one frame and opens the moment first, so that an ad shown
  // on the way back is counted in it.
  void Return() {
    BeginMoment("app-open", "return");
    engine_.SetAppFocus(false);
    engine_.SetAppPaused(true);
    Trace::Emit("app", {{"event", "pause"}});
    // Minutes become whole seconds: 2.5 minutes move the clock by 150. The local clock alone
    // jumps, so a long absence can make an ad expire without costing frames or session time.
    engine_.localClock().Move(int64_t(Uniform(walk_.awayMin, walk_.awayMax) * 60));
    Trace::Emit("clock", {{"local", engine_.localClock().Now().ToString()}});
    awayUntilResume_ = true;
  }

  void Act() {
    const std::string& scene = engine_.activeScene();
    if (scene == scene::kMainMenu.name) {
      // The case numbers follow the order of the weights in this list, so the two must be changed
      // together.
      switch (Choose({walk_.play, walk_.freeCoins, walk_.menuReturn})) {
        case 0:
          BeginMoment("interstitial", "play");
          // The result of the click isn't looked at: the moment has been counted, so the walk
          // moves on even if the button couldn't be pressed.
          Click("MainMenu/Play");
          return;
        case 1:
          BeginMoment("rewarded", "free coins");
          Click("MainMenu/FreeCoins");
          return;
        default:
          return Return();
      }
    }
    if (scene == scene::kLevelSelection.name) {
      int unlocked = std::clamp(engine_.prefs().GetInt(pref::kUnlockLevel), 0, 1000);
      // Picks among the newest levels: with 7 unlocked, one of 5, 6 and 7; with 0, level 0.
      int level = std::uniform_int_distribution<int>(std::max(0, unlocked - 2), unlocked)(random_);
      // Tries each number from 0 to `unlocked` at most once, wrapping round. With 7 unlocked and a
      // start at 6, the order is 6, 7, 0, 1 and so on. This finds a level even when the unlocked
      // number runs past the end of the list.
      for (int tries = 0; tries <= unlocked; ++tries, level = (level + 1) % (unlocked + 1)) {
        std::string path = "LevelSelection/List/Content/Level" + std::to_string(level);
        if (engine_.FindPath(path)) {
          BeginMoment("interstitial", "level");
          Click(path);
          return;
        }
      }
      // Going back is not a moment, so it doesn't use up the walk.
      Click("LevelSelection/Back");
      return;
    }
    // The gameplay scene: the completion panel, or the level being coloured.
    SceneObject* panel = engine_.FindPath("Canvas/CompletePanel");
    if (panel && panel->ActiveInHierarchy()) {
      // A `next` of 0.7 goes on to the next level from about seven panels in ten and home from the
      // rest. Neither click opens a moment, so ad events that follow still belong to the one
      // before.
      if (Uniform(0, 1) < walk_.next)
        Click("Canvas/CompletePanel/Next");
      else
        Click("Canvas/CompletePanel/Home");
      return;
    }
    switch (Choose({walk_.complete, walk_.skip, walk_.levelReturn})) {
      case 0:
        // The game's completion, as the last paint's pulse calls it: the ad kit sees the same
        // request without the frames of painting every part.
        if (ActivityManager* activities = ActivityManager::Instance();
            activities && activities->currentActivity.get()) {
          // The moment begins inside the test: without a level on screen there is nothing to
          // complete, and the way home below isn't counted.
          BeginMoment("interstitial", "complete");
          activities->CurrentActivityComplete(true);
        } else {
          Click("Canvas/NoLevel/Home");
        }
        return;
      case 1:
        BeginMoment("rewarded", "skip");
        // Falls back to the way home when Skip can't be pressed, so the walk doesn't stay on an
        // empty gameplay scene. The moment has been counted either way.
        if (!Click("Canvas/TopBar/Skip")) Click("Canvas/NoLevel/Home");
        return;
      default:
        return Return();
    }
  }

  Engine& engine_;
  SessionClock& clock_;
  Recorder& recorder_;
  const WalkModel& walk_;
  // The source of the player's choices and pauses. The networks' luck has its own generator in
  // PlaySession.
  std::mt19937 random_;
  int moments_;
  // The real time of the next action; the two times below use -1 for \"not set\".
  double nextAt_ = 0;
  double endAt_ = -1;
  double dialogSince_ = -1;
  bool awayUntilResume_ = false;
  // The last scene seen ready, so that a newly arrived one is left alone for one look.
  std::string settledScene_;
};

// A data folder of the session's own, in memory where the machine has a memory file system.
fs::path MakeDataFolder(const std::string& parent) {
  std::error_code error;
  fs::path base = !parent.empty()                 ? fs::path(parent)
                  : fs::exists("/dev/shm", error) ? fs::path("/dev/shm")
                                                  : fs::temp_directory_path();
  std::string pattern = (base / "mirotale-sim-XXXXXX").string();
  // mkdtemp writes the folder's final name over the X's, so it needs a writable copy that ends in
  // a zero byte.
  std::vector<char> name(pattern.begin(), pattern.end());
  name.push_back('\0');
  // An empty path reports the failure. PlaySession turns it into a failed result, while the pool
  // passes it on as \"no parent\", and its sessions then choose a base folder themselves.
  if (!mkdtemp(name.data())) return {};
  return fs::path(name.data());
}

}  // namespace

// Plays one session from start to end in the calling process. It changes process-wide state, such
// as environment variables, the ad ids and the trace's sinks, so two sessions must not run at once
// in one process; the pool gives each its own.
SessionResult PlaySession(const Population& population, int session, int configuration,
                          const SessionOptions& options) {
  auto wallStart = std::chrono::steady_clock::now();
  std::clock_t cpuStart = std::clock();
  SessionResult result;
  result.session = session;
  result.configuration = configuration;
  // The configuration takes no part in the seed. Session 3 therefore has the same player and the
  // same drawn luck under both configurations, which lets their results be compared in pairs.
  result.seed = SessionSeed(population.seed, session);
  result.segment = DrawSegment(population, result.seed);
  const Segment& segment = result.segment;

  // Where the ad kit's downloads go: the simulator's server, which hands this configuration's
  // ad-id file out and places this player's address inside or outside the region.
  std::string base = options.serverBase.empty() ? "http://127.0.0.1:9" : options.serverBase;
  setenv("MIROTALE_IP_LOOKUP_URL", (base + "/ip/" + segment.region).c_str(), 1);
  setenv("MIROTALE_GEO_LOOKUP_URL", (base + "/geo/").c_str(), 1);
  // No download of a session leaves the machine: the in-house units' descriptor comes from
  // the server too (the population's, or none).
  setenv("MIROTALE_PROMO_LINK", (base + "/promo").c_str(), 1);
  // The MAX sandbox starts only with some key; the key is never traced.
  if (!std::getenv("MIROTALE_APPLOVIN_SDK_KEY"))
    setenv("MIROTALE_APPLOVIN_SDK_KEY", "simulated", 1);
  // The ad ids as at the start of a run, the remote file's link the server's.
  AddIds::Reset();
  AdsProvider::ResetForNewRun();
  // The number at the end is the position in the population's list, which the server uses to find
  // the file: configuration 1 gets the second entry.
  AddIds::JsonLink = base + "/ad_ids/" + std::to_string(configuration);

  fs::path data = MakeDataFolder(options.dataParent);
  if (data.empty()) {
    result.failure = "no data folder could be made";
    return result;
  }

  Recorder recorder(result, segment.region == "inside");
  // Added before the engine exists, so that events from its start-up reach the recorder too.
  Trace::AddSink(&recorder);
  std::unique_ptr<FileTrace> file;
  std::FILE* traceFile = nullptr;
  if (!options.traceFile.empty()) {
    // A file that can't be opened leaves the pointer null, and the session is played without a
    // trace file instead of failing.
    traceFile = options.traceFile == "-" ? stdout : std::fopen(options.traceFile.c_str(), "w");
    if (traceFile) {
      file = std::make_unique<FileTrace>(traceFile);
      Trace::AddSink(file.get());
    }
  }

  {
    // The outcomes of the sandboxes come from the session's seed, drawn apart from the
    // player's walk so that a change of walk leaves the networks' luck as it was.
    std::mt19937 luck(result.seed ^ 0x5eedf00du);
    EngineSettings settings;
    auto clockOwned = std::make_unique<SessionClock>();
    // Taken before the ownership moves into the settings and on to the engine. The player uses
    // this reference to set the step, so it must not outlive the engine.
    SessionClock& clock = *clockOwned;
    settings.clock = std::move(clockOwned);
    settings.device.systemMemoryMB = std::stoi(segment.memory);
    settings.device.dataFolder = data;
    settings.seed = result.seed;

    AdSandboxSettings adSettings;
    adSettings.closeSeconds = population.walk.viewSeconds;
    AdSandboxes ads = AdSandboxes::Make(adSettings);
    ads.Install(settings.backends);
    // A generous stock of load outcomes for a session: 30 moments plan 280 loads per format. A
    // format whose stock runs out falls back to the sandbox's own behaviour, except at a fill of
    // 0.
    int loads = population.moments * 8 + 40;
    for (AdNetwork network : {AdNetwork::AdMob, AdNetwork::Max, AdNetwork::IronSource}) {
      const NetworkModel& model = population.networks[int(network)];
      AdNetworkSandbox& plans = ads.Plans(network);
      plans.SetLatency(model.latency);
      // Drawn even when the network has no start-up failures, so changing those shares leaves the
      // later draws as they were.
      double x = std::uniform_real_distribution<double>(0, 1)(luck);
      plans.PlanInit(x < model.initFail                    ? InitOutcome::Fail
                     : x < model.initFail + model.initHold ? InitOutcome::Hold
                                                           : InitOutcome::Ok);
      for (AdFormat format : kAllFormats) {
        auto found = model.formats.find(format);
        FormatRates rates = found == model.formats.end() ? FormatRates{} : found->second;
        PlanFills(plans, format, rates, loads, luck);
        if (IsFullScreen(format)) PlanShows(plans, format, rates, population.moments * 2, luck);
      }
    }

    ConsentSandboxSettings consentSettings;
    // Players who are \"obtained\", \"refused\" or \"error\" all count as being where consent must
    // be asked for; the two lines further down set the refused and failing cases apart.
    consentSettings.inEuropeanEconomicArea = segment.consent != "not-required";
    auto consent = std::make_shared<ConsentSandbox>(consentSettings);
    if (segment.consent == "refused") consent->PinCanRequest(false);
    if (segment.consent == "error") consent->SetNextUpdate("Simulated consent error");
    settings.backends.Set<ConsentBackend>(consent);
    settings.backends.Set<DialogBackend>(std::make_shared<DialogSandbox>());
    settings.backends.Set<AndroidSystemBackend>(std::make_shared<AndroidSandbox>());
    settings.backends.Set<NotificationBackend>(std::make_shared<NotificationSandbox>());

    Engine engine(std::move(settings));
    // A fixed local start, so that expiry by the local clock repeats.
    engine.localClock().Set({2027, 1, 4, 9, 0, 0});
    Trace::Emit("run", {{"event", "start"},
                        {"headless", true},
                        {"simulated", true},
                        {"session", session},
                        {"configuration", population.configurations[configuration].name},
                        {"seed", result.seed},
                        {"segment", segment.Label()},
                        {"memory", std::stoi(segment.memory)}});
    RegisterScenes(engine);
    engine.LoadScene(scene::kSplash.name);
    Player player(engine, clock, recorder, population.walk, result.seed, population.moments);
    // A walk that stalls (a screen that never comes) still ends.
    double limit = 60 + population.moments * (population.walk.thinkMax + 120);
    while (player.BeforeFrame()) {
      // Measured in session time, not wall time. With 20 moments and a longest thought of 10 s,
      // the limit is 60 + 20 * 130 = 2660 s.
      if (engine.time().realTime > limit) {
        result.failure = "the walk stalled on the scene '" + engine.activeScene() + "'";
        break;
      }
      engine.Frame();
    }
    // Closes the last moment, which has no successor to do it; without this it would be left out
    // of the result.
    recorder.Settle();
    engine.Quit();
    engine.Frame();
    // Read while the engine still stands, before the shutdown and the end of this block.
    result.realSeconds = engine.time().realTime;
    result.frames = long(engine.time().frame);
    engine.Shutdown();
    Trace::Emit("run", {{"event", "end"}, {"exit", result.failure.empty() ? 0 : 1}});
  }
  // The engine and the player went with the block above, so their last events have been recorded.
  // The sinks live on this function's stack and must leave the trace before it returns.
  Trace::RemoveSink(&recorder);
  if (file) {
    Trace::RemoveSink(file.get());
    // Standard output belongs to the process, so it is flushed and not closed.
    if (traceFile != stdout)
      std::fclose(traceFile);
    else
      std::fflush(stdout);
  }
  std::error_code error;
  // The error code form doesn't throw: a folder that can't be removed doesn't spoil a finished
  // session.
  fs::remove_all(data, error);
  result.wallSeconds =
      std::chrono::duration<double>(std::chrono::steady_clock::now() - wallStart).count();
  result.cpuSeconds = double(std::clock() - cpuStart) / CLOCKS_PER_SEC;
  return result;
}

// --- The loopback server ---------------------------------------------------------------------

namespace {
// The /ip route hands out one of these by region name and the /geo route recognises the first, so
// the two must differ.
constexpr const char* kInsideAddress = "10.0.0.1";
constexpr const char* kOutsideAddress = "10.0.0.2";
}  // namespace

// Forks a child that serves the documents and learns its port through a pipe. If a step fails,
// `port_` keeps its initial value.
LoopbackServer::LoopbackServer(const Population& population) {
  int ports[2];
  if (pipe(ports) != 0) return;
  // Output still in a buffer would be copied into the child by the fork and could be written
  // twice.
  std::fflush(nullptr);
  pid_t pid = fork();
  if (pid < 0) {
    close(ports[0]);
    close(ports[1]);
    return;
  }
  if (pid == 0) {
    close(ports[0]);
    // Ends the server with its parent, even when the parent dies without running the destructor.
    prctl(PR_SET_PDEATHSIG, SIGTERM);
    httplib::Server server;
    // Replies go out at once: with Nagle's wait the sessions' clocks would idle 40 ms a reply.
    server.set_tcp_nodelay(true);
    // Every request on a connection of its own, closed after its reply, and threads for many at
    // once: a kept-alive connection would hold a thread for seconds, and the requests of a
    // pool's sessions would queue behind it, so that a reply came a frame late.
    server.set_keep_alive_max_count(1);
    server.new_task_queue = [] { return new httplib::ThreadPool(64); };
    std::vector<std::string> files;
    for (const Configuration& c : population.configurations) files.push_back(c.adIds);
    server.Get(R"(/ad_ids/(\d+))",
               [&files](const httplib::Request& request, httplib::Response& response) {
                 size_t index = std::stoul(request.matches[1]);
                 // A configuration without an ad-id document is answered like an unknown one, so
                 // the game meets a failed download.
                 if (index >= files.size() || files[index].empty()) {
                   response.status = 404;
                   return;
                 }
                 response.set_content(files[index], "application/json");
               });
    std::string promo = population.promo;
    server.Get("/promo", [&promo](const httplib::Request&, httplib::Response& response) {
      if (promo.empty())
        response.status = 404;
      else
        response.set_content(promo, "application/json");
    });
    server.Get(R"(/ip/(\w+))", [](const httplib::Request& request, httplib::Response& response) {
      response.set_content(
          std::string(request.matches[1] == "inside" ? kInsideAddress : kOutsideAddress) + "\n",
          "text/plain");
    });
    server.Get(R"(/geo/([0-9.]+)/json/)", [](const httplib::Request& request,
                                             httplib::Response& response) {
      json reply = {{"country_name", request.matches[1] == kInsideAddress ? "Russia" : "Germany"}};
      response.set_content(reply.dump(), "application/json");
    });
    // The library listens with a backlog of five: the connections a pool's sessions open at
    // their starts would overflow it, and a dropped connection is tried again only a second
    // later. Listening again on the same socket takes a longer queue.
    int listening = -1;
    // A callback given here replaces the library's own socket options, so the reuse of the address
    // is set again. It is also the place to get hold of the socket for the longer queue.
    server.set_socket_options([&listening](socket_t socket) {
      int yes = 1;
      setsockopt(socket, SOL_SOCKET, SO_REUSEADDR, &yes, sizeof yes);
      listening = socket;
    });
    int port = server.bind_to_any_port("127.0.0.1");
    if (port > 0 && listening >= 0) listen(listening, 4096);
    // Sent once the socket is listening, so a client that knows the port can connect at once. A
    // failed bind sends a number that isn't above 0, which the parent refuses.
    if (write(ports[1], &port, sizeof port) != sizeof port) _exit(1);
    close(ports[1]);
    server.listen_after_bind();
    // Leaves without running the parent's exit handlers or destructors, which were copied by the
    // fork.
    _exit(0);
  }
  // Closes the parent's copy of the writing end. Otherwise the read below would wait for ever if
  // the child died before sending its port.
  close(ports[1]);
  int port = 0;
  if (read(ports[0], &port, sizeof port) == sizeof port && port > 0) port_ = port;
  close(ports[0]);
  // Kept even when no port came, so that the destructor still ends and collects the child.
  pid_ = pid;
}

// Takes over a server that is already running, given as \"pid:port\". The count of characters read
// must match the whole text, so \"123:8080\" is accepted and \"123:8080x\" is not. The destructor
// will stop that process as well.
LoopbackServer::LoopbackServer(const std::string& pidAndPort) {
  int pid = 0, port = 0, consumed = 0;
  if (std::sscanf(pidAndPort.c_str(), "%d:%d%n", &pid, &port, &consumed) != 2 ||
      consumed != int(pidAndPort.size()) || pid <= 0 || port <= 0 || port > 65535)
    return;
  pid_ = pid;
  port_ = port;
}

LoopbackServer::~LoopbackServer() {
  // The test matters: a process number of 0 or below would make kill address a whole group of
  // processes.
  if (pid_ > 0) {
    kill(pid_, SIGTERM);
    // Waits for the child so that it doesn't remain as a finished, uncollected process.
    waitpid(pid_, nullptr, 0);
  }
}

// --- The pool --------------------------------------------------------------------------------

namespace {
// The handler does no more than set this flag, which is what a signal handler may do at any point.
// The pool's loop does the real work when it next looks.
volatile std::sig_atomic_t g_interrupted = 0;
void Interrupted(int) {
  g_interrupted = 1;
}
}  // namespace

// Plays each session under each configuration, with up to `jobs` child processes at a time, and
// returns one result per pair in a fixed order, whichever finishes first. A session that couldn't
// be played has its `failure` set.
std::vector<SessionResult> PlayPopulation(const Population& population, const PoolOptions& options,
                                          const std::string& serverBase) {
  fs::path runFolder = MakeDataFolder({});
  g_interrupted = 0;
  // The old handlers are kept and put back at the end, so the caller's handling of signals returns
  // once the pool is done.
  struct sigaction interrupt = {}, oldInt = {}, oldTerm = {}, oldPipe = {};
  interrupt.sa_handler = Interrupted;
  sigaction(SIGINT, &interrupt, &oldInt);
  sigaction(SIGTERM, &interrupt, &oldTerm);
  struct sigaction ignore = {};
  ignore.sa_handler = SIG_IGN;
  sigaction(SIGPIPE, &ignore, &oldPipe);
  // Without a number of jobs, one per online processor; the lower bound of 1 covers a system that
  // can't tell.
  int jobs = options.jobs > 0 ? options.jobs : int(std::max(1L, sysconf(_SC_NPROCESSORS_ONLN)));
  int configurations = int(population.configurations.size());
  long total = long(population.sessions) * configurations;
  std::vector<SessionResult> results(static_cast<size_t>(total));
  // One child at work: its process, the reading end of its pipe, its place in the results and the
  // part of its answer received so far.
  struct Running {
    pid_t pid;
    int fd;
    long index;
    std::string output;
  };
  std::vector<Running> running;
  long next = 0, done = 0;
  // Starts the session for one place in the results. With two configurations, index 7 is session 3
  // under configuration 1, and its trace is session-3-2.jsonl, since the file name counts
  // configurations from 1. False means that no process was made.
  auto start = [&](long index) {
    int fds[2];
    if (pipe(fds) != 0) return false;
    std::fflush(nullptr);
    pid_t pid = fork();
    if (pid < 0) {
      close(fds[0]);
      close(fds[1]);
      return false;
    }
    if (pid == 0) {
      close(fds[0]);
      prctl(PR_SET_PDEATHSIG, SIGKILL);
      // The simulator's own handlers are not the session's.
      signal(SIGINT, SIG_DFL);
      signal(SIGTERM, SIG_DFL);
      signal(SIGPIPE, SIG_DFL);
      SessionResult result = PlaySession(
          population, int(index / configurations), int(index % configurations),
          {.serverBase = serverBase,
           .traceFile = options.traceFolder.empty()
                            ? std::string()
                            : (fs::path(options.traceFolder) /
                               ("session-" + std::to_string(index / configurations) + "-" +
                                std::to_string(index % configurations + 1) + ".jsonl"))
                                  .string(),
           .dataParent = runFolder.string()});
      std::string line = result.ToJson().dump() + "\n";
      const char* at = line.data();
      size_t left = line.size();
      // A pipe may take less than it is offered, so the rest is sent until nothing is left. A
      // signal in between is no failure and the write is tried again.
      while (left > 0) {
        ssize_t wrote = write(fds[1], at, left);
        if (wrote < 0 && errno == EINTR) continue;
        if (wrote <= 0) _exit(1);
        at += wrote;
        left -= size_t(wrote);
      }
      _exit(0);
    }
    // Must be closed before the next fork: the reader sees the end of the answer when no process
    // holds the writing end, and a later child would inherit a copy.
    close(fds[1]);
    running.push_back({pid, fds[0], index, {}});
    return true;
  };
  // Builds a result for a session that sent none. Seed and segment are worked out again from the
  // index, so even a failed session can be counted under its kind of player.
  auto failed = [&](long index, const std::string& why) {
    SessionResult& result = results[size_t(index)];
    result.session = int(index / configurations);
    result.configuration = int(index % configurations);
    result.seed = SessionSeed(population.seed, result.session);
    result.segment = DrawSegment(population, result.seed);
    result.failure = why;
  };
  while (done < total) {
    // Ends the running children, collects them and marks them and the sessions not yet started as
    // interrupted. The results keep their full length, and the clean-up below still runs.
    if (g_interrupted) {
      for (Running& r : running) {
        kill(r.pid, SIGKILL);
        waitpid(r.pid, nullptr, 0);
        close(r.fd);
        failed(r.index, "interrupted");
      }
      running.clear();
      for (; next < total; ++next) failed(next, "interrupted");
      break;
    }
    while (next < total && int(running.size()) < jobs) {
      if (!start(next)) {
        // Counted as done at once, as no child will report it; otherwise the outer loop would not
        // end.
        failed(next, "the session's process could not be started");
        ++done;
      }
      ++next;
    }
    if (running.empty()) continue;
    // Built in the order of `running`, so the same position stands for the same child in both
    // lists below.
    std::vector<pollfd> fds;
    for (const Running& r : running) fds.push_back({r.fd, POLLIN, 0});
    // Waits a second at most, so an interrupt that arrives just before the call is noticed soon.
    // After an interrupted call the events are still 0 and the loop below passes over them.
    if (poll(fds.data(), fds.size(), 1000) < 0 && errno != EINTR) break;
    // Goes backwards because finished children are erased on the way: that shifts later entries,
    // which have been dealt with, and keeps the earlier ones in step with `fds`.
    for (size_t i = running.size(); i-- > 0;) {
      if (!(fds[i].revents & (POLLIN | POLLHUP | POLLERR))) continue;
      Running& r = running[i];
      char buffer[65536];
      // Reads once per child and round. A longer answer is gathered over several rounds, so one
      // child can't hold up the others.
      ssize_t got = read(r.fd, buffer, sizeof buffer);
      if (got > 0) {
        r.output.append(buffer, size_t(got));
        continue;
      }
      if (got < 0 && errno == EINTR) continue;
      // The pipe has ended, so the child has closed it or died. Its answer is complete and its
      // exit status can be collected.
      close(r.fd);
      int status = 0;
      waitpid(r.pid, &status, 0);
      // A child that died part way leaves broken or empty text, which parses to a discarded value
      // instead of throwing and is reported with the signal or exit code.
      json parsed = json::parse(r.output, nullptr, false);
      if (parsed.is_object())
        results[size_t(r.index)] = SessionResult::FromJson(parsed);
      else
        failed(r.index, WIFSIGNALED(status) ? "the session's process ended by signal " +
                                                  std::to_string(WTERMSIG(status))
                                            : "the session's process gave no result (exit " +
                                                  std::to_string(WEXITSTATUS(status)) + ")");
      running.erase(running.begin() + long(i));
      ++done;
      if (options.progress && done % 1000 == 0)
        std::fprintf(stderr, "mirotale simulate: %ld of %ld sessions\n", done, total);
    }
  }
  sigaction(SIGINT, &oldInt, nullptr);
  sigaction(SIGTERM, &oldTerm, nullptr);
  sigaction(SIGPIPE, &oldPipe, nullptr);
  std::error_code error;
  // Also clears away the data folders of sessions that were killed before they could remove their
  // own.
  if (!runFolder.empty()) fs::remove_all(runFolder, error);
  return results;
}

}  // namespace mt::sim
