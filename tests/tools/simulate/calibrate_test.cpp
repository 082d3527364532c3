// Calibration from a mediation report: sums per network, format and region, the countries'
// regions, the export's column names, and every bad row named with its line and skipped.
#include "tools/simulate/calibrate.h"

#include <gtest/gtest.h>

#include "tools/simulate/population.h"

namespace mt::sim {
namespace {

using nlohmann::json;

// US and DE add up to the outside region, while RU, Russia and Russian Federation are inside.
// Spellings meet in one key too: AdMob and admob, AppLovin MAX and max, Rewarded Video and
// rewarded. CRLF line ends and quoted fields are read as well.
TEST(Calibrate, SumsEachNetworkFormatAndRegionIntoFillsAndEcpms) {
  std::string error;
  Calibration c = Calibrate(
      "Date,Network,Ad Format,Country,Requests,Impressions,Revenue\r\n"
      "2026-12-01,AdMob,Interstitial,US,1000,900,9.00\r\n"
      "2026-12-02,admob,interstitial,DE,1000,700,5.60\r\n"
      "2026-12-01,AdMob,Interstitial,RU,500,400,0.80\r\n"
      "2026-12-01,\"AppLovin MAX\",Rewarded Video,Russia,200,150,\"0.30\"\r\n"
      "2026-12-01,ironSource,banner,\"Russian Federation\",100,90,0.009\r\n",
      &error);
  ASSERT_EQ(error, "");
  EXPECT_EQ(c.rows, 5);
  EXPECT_TRUE(c.skipped.empty());
  const json& admob = c.networks["admob"]["formats"]["interstitial"];
  EXPECT_DOUBLE_EQ(admob["fill"].get<double>(), 0.8);  // 2,000 of 2,500 over both regions
  EXPECT_DOUBLE_EQ(admob["ecpm"]["outside"].get<double>(), 9.125);  // 14.60 over 1,600
  // An eCPM is revenue per thousand impressions: 0.80 over 400 is 2.
  EXPECT_DOUBLE_EQ(admob["ecpm"]["inside"].get<double>(), 2);
  EXPECT_DOUBLE_EQ(admob["fill_by_region"]["inside"].get<double>(), 0.8);
  // 0.30 over 150 impressions.
  EXPECT_DOUBLE_EQ(c.networks["max"]["formats"]["rewarded"]["ecpm"]["inside"].get<double>(), 2);
  // A region without rows has no key at all, not a zero.
  EXPECT_FALSE(c.networks["max"]["formats"]["rewarded"]["ecpm"].contains("outside"));
  EXPECT_DOUBLE_EQ(c.networks["ironsource"]["formats"]["banner"]["ecpm"]["inside"].get<double>(),
                   0.1);

  // What it writes is a population's networks member, read as such.
  json population = {{"networks", c.networks}, {"configurations", json::array({{{"name", "A"}}})}};
  std::optional<Population> read = ParsePopulation(population.dump(), ".", &error);
  ASSERT_TRUE(read) << error;
  const FormatRates& rates =
      read->networks[int(AdNetwork::AdMob)].formats.at(AdFormat::Interstitial);
  EXPECT_DOUBLE_EQ(rates.fill, 0.8);
  // The array holds outside at 0 and inside at 1.
  EXPECT_DOUBLE_EQ(rates.ecpm[0], 9.125);
  EXPECT_DOUBLE_EQ(rates.ecpm[1], 2);
}

TEST(Calibrate, ABadRowIsNamedWithItsLineAndSkipped) {
  std::string error;
  Calibration c = Calibrate(
      "date,network,format,country,requests,fills,revenue\n"
      "d,admob,interstitial,US,10,5,0.05\n"
      "d,unknown,interstitial,US,10,5,0.05\n"
      "d,max,poster,US,10,5,0.05\n"
      "\n"
      "d,max,rewarded,US,ten,5,0.05\n"
      "d,max,rewarded,US,10,20,0.05\n"
      "d,max,rewarded,,10,5,0.05\n"
      "d,ironsource,rewarded,US,10,5,-1\n"
      "d,\"max\nrewarded\",rewarded,US,10,5,0.05\n"
      "d,admob,interstitial,US,10,5,0.05\n",
      &error);
  ASSERT_EQ(error, "");
  // The first and last data rows are the good ones.
  EXPECT_EQ(c.rows, 2);
  EXPECT_EQ(c.skipped,
            (std::vector<std::string>{
                "line 3: no such network 'unknown'",
                "line 4: no such format 'poster'",
                "line 6: requests, fills or impressions and revenue are not numbers of 0 or more",
                "line 7: more fills than requests",
                "line 8: no country",
                "line 9: requests, fills or impressions and revenue are not numbers of 0 or more",
                "line 10: no such network 'max\nrewarded'",
            }));
  // Two rows of 0.05 over 5 fills each: 0.10 over 10, times a thousand.
  EXPECT_DOUBLE_EQ(c.networks["admob"]["formats"]["interstitial"]["ecpm"]["outside"].get<double>(),
                   10);
}

// Missing columns are named together in one message. Fills and impressions are two names for one
// need, so either would do.
TEST(Calibrate, AHeaderWithoutAColumnMakesNothing) {
  std::string error;
  Calibration c = Calibrate("date,network,format,requests,revenue\nd,admob,banner,1,1\n", &error);
  EXPECT_EQ(error, "the header has no column country, fills or impressions");
  EXPECT_TRUE(c.networks.empty());
  // Text without even a header gives no rows, and an error as well.
  EXPECT_EQ(Calibrate("", &error).rows, 0);
  EXPECT_NE(error, "");
}

// Codes and full names both count, in either case for RU.
TEST(Calibrate, CountriesFallInTheGamesTwoRegions) {
  for (const char* inside : {"RU", "ru", "Russia", "Russian Federation", "RUS"})
    EXPECT_EQ(RegionOfCountry(inside), "inside") << inside;
  // Belarus ends in the letters of RUS, so matching part of a name would put it in the wrong
  // region. A country not recognised falls outside.
  for (const char* outside : {"US", "DE", "Belarus", "UA", "Unknown"})
    EXPECT_EQ(RegionOfCountry(outside), "outside") << outside;
}

}  // namespace
}  // namespace mt::sim
