// Calibration from a mediation report. The CSV reading is a few lines of RFC 4180 (quoted fields,
// doubled quotes inside them): the report's shape needs no more, and no CSV library is among the
// project's dependencies.
#include "tools/simulate/calibrate.h"

#include <algorithm>
#include <array>
#include <cctype>
#include <charconv>
#include <cmath>
#include <map>
#include <optional>

#include <fmt/format.h>

#include "platform/ads/ad_sandbox.h"

namespace mt::sim {
using nlohmann::json;

namespace {

// One record's fields; `line` moves past the record (a quoted field may hold line breaks).
std::vector<std::string> Record(const std::string& text, size_t& at, int& line) {
  // Starting with one empty field means a blank line comes back as a single empty string, which
  // Calibrate tests for, and a trailing comma yields a last empty field.
  std::vector<std::string> fields(1);
  bool quoted = false;
  while (at < text.size()) {
    char c = text[at++];
    if (quoted) {
      // `at` is already past `c`, so this looks one character ahead: "a ""b""" reads as a "b".
      // This test must come before the closing-quote one, or the first of the pair would end the
      // field.
      if (c == '"' && at < text.size() && text[at] == '"') {
        fields.back() += '"';
        ++at;
      } else if (c == '"') {
        quoted = false;
      } else {
        if (c == '\n') ++line;
        fields.back() += c;
      }
    } else if (c == '"') {
      quoted = true;
    } else if (c == ',') {
      fields.emplace_back();
    } else if (c == '\n') {
      ++line;
      break;
    } else if (c != '\r') {
      // A carriage return outside quotes is dropped, so CRLF and LF files read alike; inside
      // quotes it is kept.
      fields.back() += c;
    }
  }
  return fields;
}

// Folds case and turns each run of whitespace, underscores and hyphens into one space, trimmed at
// both ends: " Ad_Unit - Type " becomes "ad unit type". Names compared with the result must be
// written in that form.
std::string Key(std::string text) {
  std::string out;
  for (char c : text) {
    // The cast matters because a negative char, as in UTF-8 text, is undefined behaviour for
    // isspace and tolower.
    if (std::isspace(static_cast<unsigned char>(c)) || c == '_' || c == '-') {
      if (!out.empty() && out.back() != ' ') out += ' ';
    } else {
      out += char(std::tolower(static_cast<unsigned char>(c)));
    }
  }
  while (!out.empty() && out.back() == ' ') out.pop_back();
  return out;
}

std::optional<double> Number(const std::string& text) {
  std::string digits;
  for (char c : text)
    if (c != ' ' && c != '$') digits += c;
  double value = 0;
  auto [end, failed] = std::from_chars(digits.data(), digits.data() + digits.size(), value);
  // The whole text must parse: "$1 234.50" gives 1234.5, but "1,234" stops at the comma and is
  // refused. from_chars also accepts "inf" and "nan", hence the finite check.
  if (digits.empty() || failed != std::errc() || end != digits.data() + digits.size() ||
      !std::isfinite(value) || value < 0)
    return std::nullopt;
  return value;
}

std::optional<AdNetwork> NetworkOf(const std::string& text) {
  std::string key = Key(text);
  if (key == "admob" || key == "google admob" || key == "google") return AdNetwork::AdMob;
  if (key == "max" || key == "applovin" || key == "applovin max") return AdNetwork::Max;
  if (key == "ironsource" || key == "iron source") return AdNetwork::IronSource;
  return std::nullopt;
}

std::optional<AdFormat> FormatOf(const std::string& text) {
  std::string key = Key(text);
  if (key == "rewarded video") return AdFormat::Rewarded;
  if (key == "app open" || key == "appopen") return AdFormat::AppOpen;
  if (key == "rewarded interstitial") return AdFormat::RewardedInterstitial;
  // ParseFormat is given words joined by hyphens, whichever separator the report used.
  std::string word = key;
  std::replace(word.begin(), word.end(), ' ', '-');
  return ParseFormat(word);
}

struct Sums {
  double requests = 0, fills = 0, impressions = 0, revenue = 0;
};

}  // namespace

// Any country outside these four spellings counts as "outside", even an empty one, so Calibrate
// rejects an empty country first.
std::string RegionOfCountry(const std::string& country) {
  std::string key = Key(country);
  return key == "ru" || key == "rus" || key == "russia" || key == "russian federation" ? "inside"
                                                                                       : "outside";
}

// `error` is written only when the header lacks a needed column, and must then point to a string.
// A bad row does not fail the call: it is listed in `skipped` and the rest still count.
Calibration Calibrate(const std::string& csv, std::string* error) {
  Calibration out;
  size_t at = 0;
  int line = 1;
  // Left in, these bytes would become part of the first column's name and it would not be found.
  if (csv.starts_with("\xEF\xBB\xBF")) at = 3;  // a spreadsheet's byte-order mark
  std::vector<std::string> header = Record(csv, at, line);
  std::map<std::string, size_t> columns;
  // If two headers fold to the same key, the later column wins.
  for (size_t i = 0; i < header.size(); ++i) columns[Key(header[i])] = i;
  // Names are tried in the order given, so an earlier one wins when the header has several.
  auto column = [&](std::initializer_list<const char*> names) -> std::optional<size_t> {
    for (const char* name : names)
      if (auto found = columns.find(name); found != columns.end()) return found->second;
    return std::nullopt;
  };
  auto network = column({"network", "ad network", "ad source"});
  auto format = column({"format", "ad format", "ad unit type"});
  auto country = column({"country", "country code"});
  auto requests = column({"requests", "ad requests"});
  auto fills = column({"fills", "filled requests", "matched requests"});
  auto impressions = column({"impressions"});
  auto revenue = column({"revenue", "estimated revenue", "earnings"});
  std::string missing;
  auto need = [&](const std::optional<size_t>& c, const char* name) {
    if (!c) missing += (missing.empty() ? "" : ", ") + std::string(name);
  };
  need(network, "network");
  need(format, "format");
  need(country, "country");
  need(requests, "requests");
  need(revenue, "revenue");
  if (!fills && !impressions) need(fills, "fills or impressions");
  if (!missing.empty()) {
    *error = "the header has no column " + missing;
    return out;
  }
  std::map<std::tuple<AdNetwork, AdFormat, int>, Sums> sums;
  while (at < csv.size()) {
    // Record advances `line`, so the starting line is saved for the skip message.
    int number = line;
    std::vector<std::string> fields = Record(csv, at, line);
    if (fields.size() == 1 && fields[0].empty()) continue;  // a blank line
    // A row shorter than the header reads as empty in its lacking columns.
    auto field = [&](const std::optional<size_t>& c) {
      return c && *c < fields.size() ? fields[*c] : std::string();
    };
    auto skip = [&](const std::string& why) {
      out.skipped.push_back(fmt::format("line {}: {}", number, why));
    };
    std::optional<AdNetwork> net = NetworkOf(field(network));
    std::optional<AdFormat> form = FormatOf(field(format));
    std::optional<double> asked = Number(field(requests)), paid = Number(field(revenue));
    std::optional<double> filled = fills ? Number(field(fills)) : std::nullopt;
    std::optional<double> shown = impressions ? Number(field(impressions)) : std::nullopt;
    // Either count stands in for the other when its column is absent or its value unreadable. If
    // neither can be read, both stay empty and the row is skipped below.
    if (!filled) filled = shown;
    if (!shown) shown = filled;
    if (!net) {
      skip("no such network '" + field(network) + "'");
      continue;
    }
    if (!form) {
      skip("no such format '" + field(format) + "'");
      continue;
    }
    if (field(country).empty()) {
      skip("no country");
      continue;
    }
    if (!asked || !paid || !filled || !shown) {
      skip("requests, fills or impressions and revenue are not numbers of 0 or more");
      continue;
    }
    // Holding this for each row keeps the summed fill rates at or below 1.
    if (*filled > *asked) {
      skip("more fills than requests");
      continue;
    }
    // Rows with the same network, format and region add up here, so the rates below are ratios of
    // totals.
    Sums& sum = sums[{*net, *form, RegionOfCountry(field(country)) == "inside" ? 1 : 0}];
    sum.requests += *asked;
    sum.fills += *filled;
    sum.impressions += *shown;
    sum.revenue += *paid;
    ++out.rows;
  }
  // Per network and format: the fill rate over both regions (a population has one a format),
  // the eCPM by region, and the fill rate by region for the record.
  std::map<std::pair<AdNetwork, AdFormat>, std::array<Sums, 2>> byFormat;
  // A region without rows keeps its zeroed Sums.
  for (const auto& [key, sum] : sums)
    byFormat[{std::get<0>(key), std::get<1>(key)}][size_t(std::get<2>(key))] = sum;
  // The order must match the region index in the `sums` key: 0 outside, 1 inside.
  const char* kRegions[] = {"outside", "inside"};
  for (const auto& [key, regions] : byFormat) {
    // With 500 of 1000 filled outside and 2700 of 3000 inside, the rate is 3200 / 4000 = 0.8, not
    // the 0.7 that averaging the two rates would give.
    double requested = regions[0].requests + regions[1].requests;
    double filled = regions[0].fills + regions[1].fills;
    json rates = json::object();
    if (requested > 0) rates["fill"] = std::round(filled / requested * 1e4) / 1e4;
    json ecpm = json::object(), fill = json::object();
    for (size_t r = 0; r < 2; ++r) {
      // Revenue per thousand impressions, to four decimals: 2.5 over 1250 gives 2. A region with
      // no impressions is left out rather than divided by zero.
      if (regions[r].impressions > 0)
        ecpm[kRegions[r]] =
            std::round(regions[r].revenue / regions[r].impressions * 1e3 * 1e4) / 1e4;
      if (regions[r].requests > 0)
        fill[kRegions[r]] = std::round(regions[r].fills / regions[r].requests * 1e4) / 1e4;
    }
    if (!ecpm.empty()) rates["ecpm"] = ecpm;
    if (!fill.empty()) rates["fill_by_region"] = fill;
    out.networks[NetworkName(key.first)]["formats"][FormatName(key.second)] = rates;
  }
  return out;
}

}  // namespace mt::sim
