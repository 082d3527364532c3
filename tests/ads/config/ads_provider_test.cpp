/*
 * Checks how a downloaded ad-id JSON document turns into ad settings, from the parsing of single
 * values up to a complete load over loopback HTTP. The fixture serves a document, points
 * AddIds::JsonLink at it, adds an AdsProvider to the engine and runs frames until Is_JsonLoaded is
 * true. The tests then read the results from the AddIds statics, the Adds object, the recorded ad
 * calls and the log. The link and any starting values have to be set before the component is
 * added, because the load begins with its scene start.
 */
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
  // No value stands for a member that is absent, kept apart from an empty string although both are
  // expected to give 0.
  std::optional<std::string> text;
  int expected;
};
class MissCount : public ::testing::TestWithParam<MissCase> {};

TEST_P(MissCount, IsA32BitDecimalOrZero) {
  EXPECT_EQ(AdsProvider::ParseMissCount(GetParam().text), GetParam().expected);
}

// Whitespace around the number, one sign and leading zeros are accepted, but the sign must touch
// the digits, so "+2" gives 2 and "- 1" gives 0. Text outside the int range gives 0 instead of
// wrapping or clamping: 2147483647 is kept, while 2147483648, one more, becomes 0. "1.0" and "1e2"
// also give 0, although their values are whole numbers.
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

// parseIDs hands on the number's text, so 1 and "1" reach ParseMissCount in the same form. A
// member that is not in the element stays without a value, which later code can tell from an empty
// one.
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
    // The link must be in place before Run adds the component that reads it.
    AddIds::JsonLink = server.Url("/ad_ids.json");
    Run();
  }
  void Run() {
    engine.CreateObject("AdsProvider").Add<AdsProvider>();
    // Is_JsonLoaded marks the end of the attempt, not its success: it also becomes true after an
    // HTTP error or an unusable document.
    ASSERT_TRUE(RunUntil(engine, [] { return AdsProvider::Is_JsonLoaded; }));
  }

  testing::TestHttpServer server;
  // Created along with the fixture, so the Adds object exists before a test presets its fields and
  // before Run starts the load.
  Adds& adds = MakeAdds();
};

// Absent ids keep their values, while absent switches and the percentage go back to defaults. The
// fields start at P50 and Yes so that the reset can be seen.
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
  // A document that was applied but has no ad_miss_count gives 0, whereas the failed loads further
  // down leave the count at 1.
  EXPECT_EQ(AddIds::AdsMissCount, 0);
  EXPECT_EQ(adds.Ads, Adds::AdsPercentage::P100);
  EXPECT_EQ(adds.DisableAds, Status::No);
  EXPECT_EQ(adds.DisableInhouse, Status::No);
  EXPECT_EQ(adds.DisableIAP, Status::No);
  EXPECT_EQ(AddIds::PrefKey, "IronSource");  // the built-in word is never replaced
  EXPECT_EQ(AdCalls("AppLovinAdsManager.LoadAds"), 1u);
  EXPECT_EQ(AdCalls("AddsCalling.HideAllAds"), 0u);
}

// The ids differ in their last digits or their whole text, so a value stored in the wrong field
// fails its check. The words use mixed letter case and " 3 " has spaces, which shows that both are
// tolerated. The "iOS" section names another provider, so reading it by mistake would change
// PrefKey.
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

// An id that is present but empty is applied, unlike an absent id, which leaves the earlier value
// alone.
TEST_F(AdIdsDownload, AnEmptyBannerIdEmptiesTheBannerUnit) {
  Load(R"({"Android":[{"AdmobBannerId":"","ad_miss_count":1}]})");
  EXPECT_EQ(AddIds::AdmobBannerId, "");
  EXPECT_EQ(AddIds::AdsMissCount, 1);  // the JSON number keeps the one-request skip
}

// Elements are applied in order, each one in full. The first sets Yes, P50 and Max; the second
// lacks Disable_Ads and Ads_Percentage, so these return to No and P100. Its "admob" is not an
// accepted provider word and leaves Max from the first element standing.
TEST_F(AdIdsDownload, WithTwoElementsTheLastDecidesTheSwitches) {
  Load(R"({"Android":[{"Disable_Ads":"yes","ad_provider":"max","Ads_Percentage":"50"},
                      {"ad_provider":"admob","ad_provider_Russia":"max"}]})");
  EXPECT_EQ(adds.DisableAds, Status::No);            // switched on again by the second
  EXPECT_EQ(AdCalls("AddsCalling.HideAllAds"), 1u);  // the first already hid the ads
  EXPECT_EQ(adds.Ads, Adds::AdsPercentage::P100);    // the second has no percentage
  EXPECT_EQ(adds.PrefKey, Pref::Max);                // the last valid word
  EXPECT_EQ(adds.RussiaPrefKey, Pref::Max);
  EXPECT_EQ(AdCalls("AppLovinAdsManager.LoadAds"), 1u);  // one reload for the whole document
}

// 1e400 and 5e999 do not fit in a double. Since numbers are kept as text, they fail only their own
// field, giving a miss count of 0 and P100, and the provider and banner id beside them still
// apply. The -1e400 under "iOS" must not spoil the document either.
TEST_F(AdIdsDownload, AnOutOfRangeNumberIsTakenAsWrittenAndTheRestIsApplied) {
  Load(R"({"Android":[{"ad_provider":"max","ad_miss_count":1e400,"Ads_Percentage":5e999,)"
       R"("AdmobBannerId":"banner"}],"iOS":[-1e400]})");
  EXPECT_EQ(adds.PrefKey, Pref::Max);
  EXPECT_EQ(AddIds::AdsMissCount, 0);  // not a 32-bit integer
  EXPECT_EQ(adds.Ads, Adds::AdsPercentage::P100);
  EXPECT_EQ(AddIds::AdmobBannerId, "banner");
  EXPECT_TRUE(LogTexts().empty());
}

// {"Android":[...]} with `count` elements, element i written by `element(i)`.
template <typename Element>
std::string AndroidArray(size_t count, Element element) {
  std::string body = R"({"Android":[)";
  // The comma goes before each element except the first, so two elements give [e0,e1] and a count
  // of 0 gives a valid empty array.
  for (size_t i = 0; i < count; ++i) body += (i ? "," : "") + element(i);
  return body + "]}";
}

TEST_F(AdIdsDownload, OnlyTheFirstElementsOfALongArrayAreAppliedAndTheRestIsNamedOnce) {
  const size_t count = AdsProvider::kMaxElements + 50;
  Load(AndroidArray(count, [](size_t i) {
    return R"({"AdmobBannerId":"banner-)" + std::to_string(i) + R"(","ad_provider":"bogus"})";
  }));
  // Indexes start at 0, so the last element applied is number kMaxElements - 1. A higher number
  // here would mean that the limit was passed.
  EXPECT_EQ(AddIds::AdmobBannerId, "banner-" + std::to_string(AdsProvider::kMaxElements - 1));
  EXPECT_EQ(AdCalls("AppLovinAdsManager.LoadAds"), 1u);
  // One line per element read for its unknown word, then one for what was ignored.
  std::vector<std::string> lines = LogTexts();
  ASSERT_EQ(lines.size(), AdsProvider::kMaxElements + 1);
  EXPECT_EQ(lines.back(), "The ad-id file's \"Android\" array has " + std::to_string(count) +
                              " elements; the first " + std::to_string(AdsProvider::kMaxElements) +
                              " were read and the other 50 ignored");
}

// Element 5 is the only object, placed among arrays and out-of-range numbers. PrefKey starts at
// IronSource, so Max proves that skipping the elements before it did not stop the reading.
TEST_F(AdIdsDownload, ElementsThatAreNotObjectsAreWarnedAboutAFewAtATimeThenCounted) {
  adds.PrefKey = Pref::IronSource;
  Load(AndroidArray(1000, [](size_t i) {
    return std::string(i == 5 ? R"({"ad_provider":"max"})" : i % 2 ? "1e400" : "[\"is\"]");
  }));
  EXPECT_EQ(adds.PrefKey, Pref::Max);
  EXPECT_EQ(AdCalls("AppLovinAdsManager.LoadAds"), 1u);
  std::vector<std::string> lines = LogTexts();
  const size_t warned = AdsProvider::kMaxWarnedElements;
  // There is one line for each of the first kMaxWarnedElements bad elements, one that counts the
  // remaining bad ones, and one for the elements beyond the limit, hence warned + 2.
  ASSERT_EQ(lines.size(), warned + 2);
  // The message counts from 1, so this is the element written for i = 0.
  EXPECT_EQ(lines[0],
            "Element 1 of the ad-id file's \"Android\" array is not an object; it was skipped");
  // Of the kMaxElements elements read, one is the valid object and `warned` were already named,
  // which leaves kMaxElements - 1 - warned for the summary.
  EXPECT_EQ(lines[warned],
            std::to_string(AdsProvider::kMaxElements - 1 - warned) +
                " more elements of the ad-id file's \"Android\" array are not objects; they "
                "were skipped too");
  EXPECT_NE(lines[warned + 1].find("the other " + std::to_string(1000 - AdsProvider::kMaxElements) +
                                   " ignored"),
            std::string::npos)
      << lines[warned + 1];
}

TEST_F(AdIdsDownload, AnHttpErrorResetsOnlyTheMainPreferenceAndEndsTheAttempt) {
  adds.PrefKey = adds.RussiaPrefKey = Pref::Max;
  adds.DisableAds = Status::Yes;
  AddIds::PrefKey = "is";
  // The body is a valid document naming "max", so ending at IronSource shows that the body of an
  // error reply is not applied.
  Load(R"({"Android":[{"ad_provider":"max"}]})", 500);
  EXPECT_EQ(adds.PrefKey, Pref::IronSource);
  EXPECT_EQ(adds.RussiaPrefKey, Pref::Max);
  EXPECT_EQ(adds.DisableAds, Status::Yes);
  EXPECT_EQ(AddIds::AdsMissCount, 1);
  EXPECT_TRUE(LogTexts().empty());
  // The last "http" event in the trace carries the outcome of the request.
  EXPECT_EQ(trace.OfKind("http").back()["result"], "protocol-error");
}

// Nothing is served here, so the test sets the link itself and calls Run instead of Load. The
// effect on the settings matches the HTTP error, but the recorded outcome is a different one.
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
  // Used as the suffix of the test name, so it must be unique and made of letters, digits or
  // underscores.
  const char* name;
  std::string body;
  // True when the load must write exactly one log line, false when it must write none.
  bool logged;
};

// A root object with more members than the document may hold values, "Android" the last.
std::string OverTheValueBudget() {
  std::string body = "{";
  for (size_t i = 0; i < AdsProvider::kMaxValues; ++i)
    body += "\"k" + std::to_string(i) + "\":" + std::to_string(i) + ",";
  // This section is valid and would select IronSource if it were read, so an unchanged preference
  // shows that the whole document was refused.
  return body + R"("Android":[{"ad_provider":"is"}]})";
}
// The fixture already derives from the gtest Test class, so only the parameter interface is added;
// TestWithParam would bring in a second Test base.
class AdIdsBadDocuments : public AdIdsDownload,
                          public ::testing::WithParamInterface<BadDocument> {};

// A reply that arrives but cannot be used leaves the main preference at Max, whereas a failed
// request resets it to IronSource.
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

// An "Android" member of the wrong type is logged, but a missing or empty one, or a root that is
// not an object, passes silently. BytesAfterANul gives its length explicitly: 34 characters of
// valid JSON, the NUL and the x make 36. Without the length the string would end at the NUL and
// leave a valid document.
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
                      BadDocument{"Empty", "", true},
                      BadDocument{"BytesAfterANul",
                                  std::string("{\"Android\":[{\"ad_provider\":\"is\"}]}\0x", 36),
                                  true},
                      BadDocument{"MoreValuesThanTheBudget", OverTheValueBudget(), true}),
    [](const auto& testCase) { return std::string(testCase.param.name); });

TEST_F(AdIdsDownload, NoLinkAppliesBothBuiltInWordsWithoutARequest) {
  AddIds::JsonLink = "";
  AddIds::PrefKey = "max";
  AddIds::RussiaPrefKey = "applovin";
  // Run cannot be used here, because without a link there is no attempt and Is_JsonLoaded stays
  // false.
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
  // Run also asserts that the attempt ends, so a refused link must still set Is_JsonLoaded.
  Run();
  EXPECT_EQ(adds.PrefKey, Pref::IronSource);  // treated as a failed request
}

}  // namespace
}  // namespace mt
