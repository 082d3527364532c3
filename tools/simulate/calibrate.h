// Calibration from real figures: a mediation report's rows (date, network, format, country,
// requests, fills or impressions, revenue) turned into a population's fill rates and eCPMs per
// network, format and region (docs/simulator.md).
#pragma once

#include <string>
#include <vector>

#include <nlohmann/json.hpp>

namespace mt::sim {

struct Calibration {
  nlohmann::json networks = nlohmann::json::object();  // a population's "networks" member
  long rows = 0;                                       // rows used
  std::vector<std::string> skipped;                    // "line N: why", one a bad row
};

// Reads the report's text (comma-separated, a header row first, fields in double quotes where
// they hold commas). Nothing is made when the header lacks a column; `error` says which.
Calibration Calibrate(const std::string& csv, std::string* error);

// The game's region of a country, by name or ISO code: "inside" or "outside".
std::string RegionOfCountry(const std::string& country);

}  // namespace mt::sim
