// Every JSONTestSuite case served as the remote ad-id file: none has an "Android" list, so
// every one ends in the fallback: the built-in identifiers and the settings stay as they were,
// and the attempt is reported over.
#include <gtest/gtest.h>

#include "ads/config/ads_provider.h"
#include "tests/ads/config/ad_config_fixture.h"
#include "tests/support/corpora.h"
#include "tests/support/http_server.h"

namespace mt {
namespace {

class AdIdsSuite : public testing::AdConfigTest,
                   public ::testing::WithParamInterface<testing::JsonSuiteCase> {};

TEST_P(AdIdsSuite, EveryCaseLeavesTheBuiltInValues) {
  const testing::JsonSuiteCase& c = GetParam();
  if (c.file.empty()) GTEST_SKIP() << "no JSONTestSuite in " << testing::CorporaFolder();
  Adds& adds = MakeAdds();
  testing::TestHttpServer server;
  server.Serve("/ad_ids.json", testing::CorpusBytes(c.file));
  AddIds::JsonLink = server.Url("/ad_ids.json");
  std::vector<std::string> before = {AddIds::AdmobBannerId, AddIds::AdmobInterstitialId,
                                     AddIds::AppLovinInterstitialId, AddIds::IronSourceAppKey,
                                     AddIds::PrefKey};
  Adds::AdPrefKey prefKey = adds.PrefKey;
  int missCount = AddIds::AdsMissCount;
  engine.CreateObject("AdsProvider").Add<AdsProvider>();
  ASSERT_TRUE(testing::RunUntil(engine, [] { return AdsProvider::Is_JsonLoaded; }));
  std::vector<std::string> after = {AddIds::AdmobBannerId, AddIds::AdmobInterstitialId,
                                    AddIds::AppLovinInterstitialId, AddIds::IronSourceAppKey,
                                    AddIds::PrefKey};
  EXPECT_EQ(after, before);
  EXPECT_EQ(adds.PrefKey, prefKey);
  EXPECT_EQ(AddIds::AdsMissCount, missCount);
  EXPECT_EQ(AdCalls("AppLovinAdsManager.LoadAds"), 0u) << "nothing was applied";
}

INSTANTIATE_TEST_SUITE_P(JsonTestSuite, AdIdsSuite, ::testing::ValuesIn(testing::JsonSuiteCases()));

}  // namespace
}  // namespace mt
