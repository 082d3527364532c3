// Reading a population, and the seeds and segments of its sessions.
#include "tools/simulate/population.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <filesystem>
#include <fstream>
#include <random>
#include <sstream>

#include <nlohmann/json.hpp>

namespace mt::sim {
namespace fs = std::filesystem;
using nlohmann::json;

namespace {

// --- Reading a population ------------------------------------------------------------------

struct Reader {
  // Borrowed from ParsePopulation, which makes sure it points at an empty string before the first
  // read; Fail uses it without a null check.
  std::string* error;
  // Keeps the first message and drops later ones. It returns false every time, so a check can end
  // in `return Fail(...)` and the false travels up through the callers' || chains.
  bool Fail(const std::string& why) {
    if (error->empty()) *error = why;
    return false;
  }
  // A number member, within [min, max]; absent leaves `out` as it is.
  bool Number(const json& object, const char* key, double min, double max, double& out,
              const std::string& where) {
    auto found = object.find(key);
    if (found == object.end()) return true;
    // The type test has to come first: get<double>() throws on a value that is not a number.
    if (!found->is_number() || !std::isfinite(found->get<double>()))
      return Fail(where + "." + key + " is not a number");
    double value = found->get<double>();
    // Both ends of the range are allowed. `out` is written only below this check, so a refused
    // value never reaches the caller's field.
    if (value < min || value > max)
      return Fail(where + "." + key + " is " + found->dump() + ", not from " + fmt(min) + " to " +
                  fmt(max));
    out = value;
    return true;
  }
  // Uses the stream's default six significant digits, so a bound of 1.0 / 60.0 reads as 0.0166667
  // in a message and 10'000'000 as 1e+07.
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
    // The caller's default list goes only once the member is known to be a non-empty object. The
    // shares given replace the default rather than join it: {"inside": 1} leaves no "outside"
    // share behind.
    out.clear();
    double sum = 0;
    // The JSON library keeps an object's members sorted by name, so the shares are listed in that
    // order and not in the file's. Pick walks the list in this order, so the order decides which
    // name a given draw falls on.
    for (auto& [name, weight] : found->items()) {
      if (!allowed.empty() && std::find(allowed.begin(), allowed.end(), name) == allowed.end()) {
        std::string names;
        for (const std::string& a : allowed) names += (names.empty() ? "" : ", ") + a;
        return Fail(std::string("players.") + key + " has '" + name + "', not one of " + names);
      }
      // Written as !(x >= 0) so that a NaN would be refused too.
      if (!weight.is_number() || !(weight.get<double>() >= 0) ||
          !std::isfinite(weight.get<double>()))
        return Fail(std::string("players.") + key + "." + name + " is not a share of 0 or more");
      sum += weight.get<double>();
      out.push_back({name, weight.get<double>()});
    }
    // Weights are relative and need not add up to 1: 3 and 1 mean three quarters and one quarter.
    // A sum of 0 is refused because Pick would have nothing to choose.
    if (!(sum > 0)) return Fail(std::string("players.") + key + " has no share above 0");
    return true;
  }
};

// "ecpm": one figure for both regions, or {"outside": X, "inside": Y} (a region left out: 0).
bool ReadEcpm(Reader& read, const json& rates, const std::string& where,
              std::array<double, 2>& ecpm) {
  auto found = rates.find("ecpm");
  if (found == rates.end()) return true;
  if (found->is_number()) {
    double both = 0;
    // Read a second time through Number for its range check; the single figure is then copied to
    // both regions.
    if (!read.Number(rates, "ecpm", 0, 10'000, both, where)) return false;
    ecpm = {both, both};
    return true;
  }
  if (!found->is_object()) return read.Fail(where + ".ecpm is neither a number nor by region");
  // Number takes a missing member as fine, so a misspelt region would pass unseen if its name were
  // not checked here.
  for (auto& [region, value] : found->items())
    if (region != "outside" && region != "inside")
      return read.Fail(where + ".ecpm has '" + region + "', not outside or inside");
  // Index 0 is outside and index 1 is inside.
  return read.Number(*found, "outside", 0, 10'000, ecpm[0], where + ".ecpm") &&
         read.Number(*found, "inside", 0, 10'000, ecpm[1], where + ".ecpm");
}

// Fills `model` as it goes, so a failure can leave it half read. That does no harm, as
// ParsePopulation then gives up the whole population.
bool ReadNetwork(Reader& read, const json& object, const std::string& where, NetworkModel& model) {
  if (!object.is_object()) return read.Fail(where + " is not an object");
  if (!read.Number(object, "latency", 0, 600, model.latency, where) ||
      !read.Number(object, "non_personalised", 0, 1, model.nonPersonalised, where))
    return false;
  if (auto init = object.find("init"); init != object.end()) {
    if (!init->is_object()) return read.Fail(where + ".init is not an object");
    if (!read.Number(*init, "fail", 0, 1, model.initFail, where + ".init") ||
        !read.Number(*init, "hold", 0, 1, model.initHold, where + ".init"))
      return false;
    // Each share can be in range while the pair is not: 0.7 and 0.6 both pass Number but add up to
    // 1.3. A member left out counts with the value the model already had.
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
      // Fresh for each format, so a rate left out falls back to the struct's own default and not
      // to the figure of the format read before it.
      FormatRates r;
      if (!read.Number(rates, "fill", 0, 1, r.fill, at) ||
          !read.Number(rates, "error", 0, 1, r.error, at) ||
          !read.Number(rates, "show_fail", 0, 1, r.showFail, at))
        return false;
      if (!ReadEcpm(read, rates, at, r.ecpm)) return false;
      if (r.fill + r.error > 1) return read.Fail(at + ": fill and error add up to more than 1");
      // Stored only after every check on this format has passed.
      model.formats[*format] = r;
    }
  }
  return true;
}

bool ReadWalk(Reader& read, const json& object, WalkModel& walk) {
  if (!object.is_object()) return read.Fail("walk is not an object");
  // Reads one object of weights, matching each name in it against the table `of`. A null field in
  // the table marks a name that is accepted and range-checked but stored nowhere, as "home" is.
  // Names missing from the file leave their fields alone.
  auto weights = [&](const char* key, std::initializer_list<std::pair<const char*, double*>> of) {
    auto found = object.find(key);
    if (found == object.end()) return true;
    if (!found->is_object()) return read.Fail(std::string("walk.") + key + " is not an object");
    for (auto& [name, value] : found->items()) {
      double* target = nullptr;
      // Kept apart from `target`, since a null target can also belong to a known name.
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
  // Reads a [low, high] pair and writes both ends or neither. Equal ends are allowed, so [5, 5]
  // gives a fixed value.
  auto range = [&](const char* key, double min, double max, double& low, double& high) {
    auto found = object.find(key);
    if (found == object.end()) return true;
    // The size is tested before the elements are looked at, because both are then read by index.
    if (!found->is_array() || found->size() != 2 || !(*found)[0].is_number() ||
        !(*found)[1].is_number())
      return read.Fail(std::string("walk.") + key + " is not [low, high]");
    double a = (*found)[0].get<double>(), b = (*found)[1].get<double>();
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
  // Tested on the merged weights, after the file's figures have been laid over the defaults. A
  // file that sets only "play" to 0 passes as long as another menu choice keeps a weight above 0.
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
  auto found = object.find(key);
  if (found == object.end() || found->is_null()) return true;
  if (found->is_object()) {
    // The JSON object is written out again without spaces and with its keys sorted, so the text
    // served may differ from the population file's own layout.
    out = found->dump();
    return true;
  }
  if (!found->is_string()) {
    *error = where + "." + key + " is neither a file's path nor the file's JSON object";
    return false;
  }
  fs::path path = fs::path(found->get<std::string>());
  // An absolute path is used as it is, whatever the population's folder.
  if (path.is_relative()) path = fs::path(folder) / path;
  std::ifstream in(path, std::ios::binary);
  if (!in) {
    *error = where + "." + key + ": cannot read '" + path.string() + "'";
    return false;
  }
  // The file's bytes are taken as they are, without parsing. An empty file gives an empty string,
  // which the loopback server answers with 404, just as it does for a member left out.
  std::stringstream body;
  body << in.rdbuf();
  out = body.str();
  return true;
}

}  // namespace

// Reads the members in a fixed order and stops at the first that fails, with its message in
// `error`. Members left out keep their defaults, except `configurations`, which must be there.
std::optional<Population> ParsePopulation(const std::string& text, const std::string& folder,
                                          std::string* error) {
  std::string ignored;
  // A caller may pass null when it does not want the message; the readers below still need a
  // string to write to.
  if (!error) error = &ignored;
  // Fail writes only into an empty string, so text left from an earlier call would hide the new
  // message.
  error->clear();
  Reader read{error};
  // The last argument turns exceptions off: malformed text comes back as a discarded value, tested
  // next.
  json root = json::parse(text, nullptr, false);
  if (root.is_discarded() || !root.is_object()) {
    *error = "the population is not a JSON object";
    return std::nullopt;
  }
  Population population;
  // One share of weight 1 in each list, so without `players` every session gets the same segment.
  population.regions = {{"outside", 1}};
  population.memory = {{"4096", 1}};
  population.consent = {{"not-required", 1}};
  // Number reads doubles, so the whole-number settings pass through doubles and are converted back
  // below.
  double sessions = population.sessions, moments = population.moments, seed = population.seed;
  if (!read.Number(root, "sessions", 1, 10'000'000, sessions, "population") ||
      !read.Number(root, "moments", 1, 10'000, moments, "population") ||
      !read.Number(root, "seed", 0, 4294967295.0, seed, "population") ||
      !read.Number(root, "ecpm_spread", 0, 3, population.ecpmSpread, "population"))
    return std::nullopt;
  // 2.5 is refused while 3.0 is accepted, as only the value counts and not how it was written.
  if (sessions != std::floor(sessions) || moments != std::floor(moments) ||
      seed != std::floor(seed)) {
    *error = "sessions, moments and seed are whole numbers";
    return std::nullopt;
  }
  // These casts rely on the checks above: converting a double that does not fit the integer type
  // is undefined. The upper bound for `seed` is the largest uint32_t.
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
    // Shares took any name for memory_mb, so the names are checked here. Each has to be a number
    // in full: "4096MB" fails because parsing stops before the end, and a figure too large for an
    // int comes back as an error.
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
      // The enum's value is the index into `networks`. A network the file does not name keeps its
      // default model.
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
    // Taken before the entry is added, so it is the entry's own position. Messages count from 0
    // and default names from 1: configurations[0] is "configuration 1" when it has no name.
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
  // Default names take part too: an unnamed first entry clashes with a second one named
  // "configuration 1".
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
  // The population's seed fills the upper half of `z` and the index the lower, so each pair starts
  // from a different value. The products wrap modulo 2^64, which is well defined for unsigned
  // integers.
  z += 0x9E3779B97F4A7C15ull;
  z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ull;
  z = (z ^ (z >> 27)) * 0x94D049BB133111EBull;
  // Only the low 32 bits are kept, so two sessions can still share a seed. The result rests on the
  // two arguments alone, which lets the pool work out a failed session's seed again.
  return uint32_t(z ^ (z >> 31));
}

namespace {

// Draws a name with a chance in proportion to its weight, by walking the list and taking each
// weight off the draw. With inside 1 and outside 3, a draw of 2.5 is not below 1, becomes 1.5, and
// is below 3: outside. A weight of 0 is never chosen here, as the draw is not below it.
const std::string& Pick(const std::vector<Share>& shares, std::mt19937& random) {
  double sum = 0;
  for (const Share& share : shares) sum += share.weight;
  double draw = std::uniform_real_distribution<double>(0, sum)(random);
  for (const Share& share : shares) {
    if (draw < share.weight) return share.name;
    draw -= share.weight;
  }
  // Rounding in the subtractions can carry the draw past the last share. The last name with a
  // weight above 0 is taken then, so that a share of 0 stays unpicked.
  for (auto it = shares.rbegin(); it != shares.rend(); ++it)
    if (it->weight > 0) return it->name;
  return shares.back().name;
}

}  // namespace

// The same population and seed give the same segment, and the pool relies on this to fill in the
// segment of a session that gave no result. The three picks share one generator, so changing their
// order, or adding a draw before them, would change the segments that existing seeds give.
Segment DrawSegment(const Population& population, uint32_t seed) {
  std::mt19937 random(seed);
  Segment segment;
  segment.region = Pick(population.regions, random);
  segment.memory = Pick(population.memory, random);
  segment.consent = Pick(population.consent, random);
  return segment;
}
}  // namespace mt::sim
