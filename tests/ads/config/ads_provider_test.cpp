#include "ads/config/ads_provider.h"

#include <gtest/gtest.h>

#include <climits>

#include "platform/json/json.h"
#include "tests/ads/config/ad_config_fixture.h"
#include "tests/support/http_server.h"

namespace mt {
namespace {

using testing::AdConfigTest;
using testing::RunUntil;
using Pref = Adds::AdPrefKey;
using Status = Adds::Status;

// --- ad_miss_count ---------------------------------------------------------------------------

struct MissCase {
  std::optional<std::string> text;
  int expected;
};
class MissCount : public ::testing::TestWithParam<MissCase> {};

TEST_P(MissCount, IsA32BitDecimalOrZero) {
  EXPECT_EQ(AdsProvider::ParseMissCount(GetParam().text), GetParam().expected);
}

INSTANTIATE_TEST_SUITE_P(
    Texts, MissCount,
    ::testing::Values(MissCase{"1", 1}, MissCase{"0", 0}, MissCase{"3", 3}, MissCase{"+2", 2},
                      MissCase{"-4", -4}, MissCase{"  7\t\n", 7}, MissCase{"007", 7},
                      MissCase{"2147483647", INT_MAX}, MissCase{"-2147483648", INT_MIN},
                      MissCase{"2147483648", 0}, MissCase{"-2147483649", 0},
                      MissCase{"99999999999999999999", 0}, MissCase{"1.0", 0}, MissCase{"1e2", 0},
                      MissCase{"0x10", 0}, MissCase{"1 2", 0}, MissCase{"+-1", 0},
                      MissCase{"--1", 0}, MissCase{"+", 0}, MissCase{"- 1", 0}, MissCase{"one", 0},
                      MissCase{"", 0}, MissCase{"   ", 0}, MissCase{std::nullopt, 0}));

TEST(AdIdsDocument, AJsonNumberIsReadInItsWrittenForm) {
  auto element = JsonValue::Parse(R"({"ad_miss_count": 1, "Ads_Percentage": 50})");
  ASSERT_TRUE(element);
  AdsProvider::AdIdsData data = AdsProvider::parseIDs(*element);
  EXPECT_EQ(data.ad_miss_count, "1");
  EXPECT_EQ(AdsProvider::ParseMissCount(data.ad_miss_count), 1);
  EXPECT_EQ(data.AdsPercentage, "50");
  EXPECT_EQ(data.DisableAds, std::nullopt);
}

// --- The download, over loopback HTTP ----------------------------------------------------------

class AdIdsDownload : public AdConfigTest {
 protected:
  // Serves `document`, then runs AdsProvider's scene start until its attempt is over.
  void Load(const std::string& document, int status = 200) {
    server.Serve("/ad_ids.json", document, status);
    AddIds::JsonLink = server.Url("/ad_ids.json");
    Run();
  }
  void Run() {
    engine.CreateObject("AdsProvider").Add<AdsProvider>();
    ASSERT_TRUE(RunUntil(engine, [] { return AdsProvider::Is_JsonLoaded; }));
  }

  testing::TestHttpServer server;
  Adds& adds = MakeAdds();
};

TEST_F(AdIdsDownload, AnElementWithOnlyACapitalisedProviderResetsTheRestToDefaults) {
  adds.Ads = Adds::AdsPercentage::P50;
  adds.DisableAds = adds.DisableInhouse = adds.DisableIAP = Status::Yes;
  std::string bannerBefore = AddIds::AdmobBannerId;
  std::string appLovinBefore = AddIds::AppLovinInterstitialId;

  Load(R"({"Android":[{"ad_provider":"MAX"}]})");

  EXPECT_EQ(adds.PrefKey, Pref::Max);
  EXPECT_EQ(adds.RussiaPrefKey, Pref::IronSource);
  EXPECT_EQ(AddIds::AdmobBannerId, bannerBefore);
  EXPECT_EQ(AddIds::AppLovinInterstitialId, appLovinBefore);
  EXPECT_EQ(AddIds::AdsMissCount, 0);
  EXPECT_EQ(adds.Ads, Adds::AdsPercentage::P100);
  EXPECT_EQ(adds.DisableAds, Status::No);
  EXPECT_EQ(adds.DisableInhouse, Status::No);
  EXPECT_EQ(adds.DisableIAP, Status::No);
  EXPECT_EQ(AddIds::PrefKey, "IronSource");  // the built-in word is never replaced
  EXPECT_EQ(AdCalls("AppLovinAdsManager.LoadAds"), 1u);
  EXPECT_EQ(AdCalls("AddsCalling.HideAllAds"), 0u);
}

TEST_F(AdIdsDownload, EveryFieldOfAFullElementIsApplied) {
  Load(R"({"Android":[{
      "AdmobAOId":"ca-app-pub-1111111111111111/1000000001",
      "AdmobBannerId":"ca-app-pub-1111111111111111/1000000002",
      "AdmobInterstitialId":"ca-app-pub-1111111111111111/1000000003",
      "AdmobNativeBannerId":"ca-app-pub-1111111111111111/1000000004",
      "AdmobRVInt":"ca-app-pub-1111111111111111/1000000005",
      "AdmobRVId":"ca-app-pub-1111111111111111/1000000006",
      "AdmobAppId":"ca-app-pub-1111111111111111~1000000007",
      "AppLovinInterstitialId":"0123456789abcdef", "AppLovinRVId":"fedcba9876543210",
      "AppLovinAOId":"00112233445566ff", "IronSourceAppKey":"abc123def",
      "ad_provider":"applovin", "ad_provider_Russia":"Max", "ad_miss_count":" 3 ",
      "Ads_Percentage":"50", "Disable_Inhouse_Ads":"YES", "Disable_IAP":"yes",
      "AdmobAOIdStatic":"ca-app-pub-1111111111111111/1000000008",
      "AdmobInterstitialIdStatic":"ca-app-pub-1111111111111111/1000000009"}],
      "iOS":[{"ad_provider":"is"}]})");
  EXPECT_EQ(AddIds::AdmobAOId, "ca-app-pub-1111111111111111/1000000001");
  EXPECT_EQ(AddIds::AdmobBannerId, "ca-app-pub-1111111111111111/1000000002");
  EXPECT_EQ(AddIds::AdmobInterstitialId, "ca-app-pub-1111111111111111/1000000003");
  EXPECT_EQ(AddIds::AdmobNativeBannerId, "ca-app-pub-1111111111111111/1000000004");
  EXPECT_EQ(AddIds::AdmobRVInt, "ca-app-pub-1111111111111111/1000000005");
  EXPECT_EQ(AddIds::AdmobRVId, "ca-app-pub-1111111111111111/1000000006");
  EXPECT_EQ(AddIds::AdmobAppId, "ca-app-pub-1111111111111111~1000000007");
  EXPECT_EQ(AddIds::AppLovinInterstitialId, "0123456789abcdef");
  EXPECT_EQ(AddIds::AppLovinRVId, "fedcba9876543210");
  EXPECT_EQ(AddIds::AppLovinAOId, "00112233445566ff");
  EXPECT_EQ(AddIds::IronSourceAppKey, "abc123def");
  EXPECT_EQ(AddIds::AdmobAOIdStatic, "ca-app-pub-1111111111111111/1000000008");
  EXPECT_EQ(AddIds::AdmobInterstitialIdStatic, "ca-app-pub-1111111111111111/1000000009");
  EXPECT_EQ(AddIds::AdsMissCount, 3);
  EXPECT_EQ(adds.PrefKey, Pref::Max);  // the "iOS" section is not read
  EXPECT_EQ(adds.RussiaPrefKey, Pref::Max);
  EXPECT_EQ(adds.Ads, Adds::AdsPercentage::P50);
  EXPECT_EQ(adds.DisableInhouse, Status::Yes);
  EXPECT_EQ(adds.DisableIAP, Status::Yes);
  EXPECT_EQ(adds.DisableAds, Status::No);
}

TEST_F(AdIdsDownload, DisableAdsYesSwitchesAdsOffAndHidesEverythingAtOnce) {
  Load(R"({"Android":[{"Disable_Ads":"Yes"}]})");
  EXPECT_EQ(adds.DisableAds, Status::Yes);
  EXPECT_EQ(AdCalls("AddsCalling.HideAllAds"), 1u);
}

TEST_F(AdIdsDownload, AnEmptyBannerIdEmptiesTheBannerUnit) {
  Load(R"({"Android":[{"AdmobBannerId":"","ad_miss_count":1}]})");
  EXPECT_EQ(AddIds::AdmobBannerId, "");
  EXPECT_EQ(AddIds::AdsMissCount, 1);  // the JSON number keeps the one-request skip
}

TEST_F(AdIdsDownload, WithTwoElementsTheLastDecidesTheSwitches) {
  Load(R"({"Android":[{"Disable_Ads":"yes","ad_provider":"max","Ads_Percentage":"50"},
                      {"ad_provider":"admob","ad_provider_Russia":"max"}]})");
  EXPECT_EQ(adds.DisableAds, Status::No);            // switched on again by the second
  EXPECT_EQ(AdCalls("AddsCalling.HideAllAds"), 1u);  // the first already hid the ads
  EXPECT_EQ(adds.Ads, Adds::AdsPercentage::P100);    // the second has no percentage
  EXPECT_EQ(adds.PrefKey, Pref::Max);                // the last valid word
  EXPECT_EQ(adds.RussiaPrefKey, Pref::Max);
  EXPECT_EQ(AdCalls("AppLovinAdsManager.LoadAds"), 2u);
}

TEST_F(AdIdsDownload, AnHttpErrorResetsOnlyTheMainPreferenceAndEndsTheAttempt) {
  adds.PrefKey = adds.RussiaPrefKey = Pref::Max;
  adds.DisableAds = Status::Yes;
  AddIds::PrefKey = "is";
  Load(R"({"Android":[{"ad_provider":"max"}]})", 500);
  EXPECT_EQ(adds.PrefKey, Pref::IronSource);
  EXPECT_EQ(adds.RussiaPrefKey, Pref::Max);
  EXPECT_EQ(adds.DisableAds, Status::Yes);
  EXPECT_EQ(AddIds::AdsMissCount, 1);
  EXPECT_TRUE(LogTexts().empty());
  EXPECT_EQ(trace.OfKind("http").back()["result"], "protocol-error");
}

TEST_F(AdIdsDownload, ARefusedConnectionDoesTheSame) {
  testing::RefusedPort refused;
  adds.PrefKey = adds.RussiaPrefKey = Pref::Max;
  AddIds::JsonLink = refused.Url("/ad_ids.json");
  Run();
  EXPECT_EQ(adds.PrefKey, Pref::IronSource);
  EXPECT_EQ(adds.RussiaPrefKey, Pref::Max);
  EXPECT_EQ(trace.OfKind("http").back()["result"], "connection-error");
}

struct BadDocument {
  const char* name;
  const char* body;
  bool logged;
};
class AdIdsBadDocuments : public AdIdsDownload,
                          public ::testing::WithParamInterface<BadDocument> {};

TEST_P(AdIdsBadDocuments, ApplyNothingAndStillEndTheAttempt) {
  adds.PrefKey = Pref::Max;
  adds.DisableAds = Status::Yes;
  std::string banner = AddIds::AdmobBannerId;
  Load(GetParam().body);
  EXPECT_TRUE(AdsProvider::Is_JsonLoaded);
  EXPECT_EQ(adds.PrefKey, Pref::Max);
  EXPECT_EQ(adds.DisableAds, Status::Yes);
  EXPECT_EQ(AddIds::AdmobBannerId, banner);
  EXPECT_EQ(AddIds::AdsMissCount, 1);
  EXPECT_EQ(LogTexts().size(), GetParam().logged ? 1u : 0u);
}

INSTANTIATE_TEST_SUITE_P(
    Bodies, AdIdsBadDocuments,
    ::testing::Values(BadDocument{"NotJson", "<html>Quota exceeded</html>", true},
                      BadDocument{"Truncated", R"({"Android":[{"ad_provider":"is")", true},
                      BadDocument{"AndroidIsAnObject", R"({"Android":{"ad_provider":"is"}})", true},
                      BadDocument{"AndroidIsText", R"({"Android":"is"})", true},
                      BadDocument{"RootIsAnArray", R"([{"Android":[]}])", false},
                      BadDocument{"NoAndroid", R"({"iOS":[{"ad_provider":"is"}]})", false},
                      BadDocument{"EmptyArray", R"({"Android":[]})", false},
                      BadDocument{"ElementsAreNotObjects", R"({"Android":["is"]})", true},
                      BadDocument{"Empty", "", true}),
    [](const auto& testCase) { return std::string(testCase.param.name); });

TEST_F(AdIdsDownload, NoLinkAppliesBothBuiltInWordsWithoutARequest) {
  AddIds::JsonLink = "";
  AddIds::PrefKey = "max";
  AddIds::RussiaPrefKey = "applovin";
  engine.CreateObject("AdsProvider").Add<AdsProvider>();
  testing::RunFrames(engine, 5);
  EXPECT_EQ(adds.PrefKey, Pref::Max);
  EXPECT_EQ(adds.RussiaPrefKey, Pref::Max);
  EXPECT_FALSE(AdsProvider::Is_JsonLoaded);
  EXPECT_TRUE(trace.OfKind("http").empty());
}

TEST_F(AdIdsDownload, ALinkThatIsNotAWebLinkIsNotFetched) {
  adds.PrefKey = Pref::Max;
  AddIds::JsonLink = "file:///etc/passwd";
  Run();
  EXPECT_EQ(adds.PrefKey, Pref::IronSource);  // treated as a failed request
}

}  // namespace
}  // namespace mt
