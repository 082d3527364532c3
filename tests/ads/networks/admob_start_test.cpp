// The adapter's start: every way the consent flow can end, and the SDK started only when ads may
// be requested; the start's status map, its failure and retry, and one start at a time.
#include <gtest/gtest.h>

#include "tests/ads/networks/admob_fixture.h"

namespace mt::testing {
namespace {

// One way the consent flow can end. The first fields set up the sandbox, with `plan` left empty
// where its default behaviour is wanted; the last three say what must be seen afterwards.
struct ConsentPath {
  const char* name;
  bool inEuropeanEconomicArea;
  std::function<void(ConsentSandbox&)> plan;
  std::string outcome;  // the line the consent completion logs
  bool formAsked;
  bool sdkStarted;
};

void PrintTo(const ConsentPath& path, std::ostream* out) {
  *out << path.name;
}

class ConsentPaths : public AdmobTest, public ::testing::WithParamInterface<ConsentPath> {};

TEST_P(ConsentPaths, StartTheSdkOnlyWhenAdsMayBeRequested) {
  const ConsentPath& path = GetParam();
  Start({.inEuropeanEconomicArea = path.inEuropeanEconomicArea,
         .plan = [&](AdNetworkSandbox&, ConsentSandbox& service) {
           // Calling an empty std::function throws std::bad_function_call, and the rows written
           // with {} carry one, so the plan is tested first.
           if (path.plan) path.plan(service);
         }});
  RunReal(3);

  Strings logs = Logs();
  // Gives the index of the first matching line, or logs.size() when there is none. The two
  // assertions below work together: the second proves that "Gathering consent." was logged at all,
  // and the first then that the other line was logged before it.
  auto at = [&](const std::string& line) {
    return std::find(logs.begin(), logs.end(), line) - logs.begin();
  };
  ASSERT_LT(at("Google Mobile Ads gathering consent."), at("Gathering consent."));
  ASSERT_LT(at("Gathering consent."), ptrdiff_t(logs.size()));
  EXPECT_TRUE(Logged(path.outcome)) << path.outcome;
  EXPECT_EQ(Sdk("call", "form", "consent").size(), path.formAsked ? 1u : 0u);
  EXPECT_EQ(Sdk("call", "init").size(), path.sdkStarted ? 1u : 0u);
  EXPECT_EQ(Logged("Google Mobile Ads initialization complete."), path.sdkStarted);
  // isInitialized() has three states in these tests: no value when no start has succeeded or is
  // running, false while one is under way, and true once it has finished. A refused start must
  // leave no value, not false.
  EXPECT_EQ(admob->isInitialized(), path.sdkStarted ? std::optional<bool>(true) : std::nullopt);
  EXPECT_EQ(Loads().empty(), !path.sdkStarted) << "no ad is loaded before the SDK starts";

  // The flow runs in normal mode: no debug geography, no test device.
  auto updates = Sdk("call", "update", "consent");
  ASSERT_EQ(updates.size(), 1u);
  EXPECT_EQ(updates[0]["under_age"], false);
  EXPECT_EQ(updates[0]["debug_geography"], "none");
  EXPECT_TRUE(updates[0]["test_devices"].empty());
}

// FormDismissedAdsAllowed and FormDismissedAdsStillRefused log the same Obtained status and differ
// only in the pinned answer. The second shows that the adapter goes by whether ads may be
// requested and not by the status, since its SDK stays unstarted.
INSTANTIATE_TEST_SUITE_P(
    Paths, ConsentPaths,
    ::testing::Values(
        ConsentPath{"UpdateError", false,
                    [](ConsentSandbox& consent) { consent.SetNextUpdate("Network down"); },
                    "Failed to gather consent with error: Network down", false, false},
        ConsentPath{"NoFormNeeded",
                    false,
                    {},
                    "Google Mobile Ads consent updated: NotRequired",
                    false,
                    true},
        ConsentPath{"FormDismissedAdsAllowed",
                    true,
                    {},
                    "Google Mobile Ads consent updated: Obtained",
                    true,
                    true},
        ConsentPath{"FormDismissedAdsStillRefused", true,
                    [](ConsentSandbox& consent) { consent.PinCanRequest(false); },
                    "Google Mobile Ads consent updated: Obtained", true, false},
        ConsentPath{"FormError", true,
                    [](ConsentSandbox& consent) { consent.SetNextForm("Form unavailable"); },
                    "Failed to gather consent with error: Form unavailable", true, false}),
    [](const auto& test) { return std::string(test.param.name); });

// The pinned answer already allows requests while the refresh is still pending, so the SDK call
// goes out in an earlier frame than the update's answer. The completion must then not start it a
// second time, which the count of one init checks.
TEST_F(AdmobTest, AnAnswerKeptFromAnEarlierRunStartsTheSdkBeforeTheRefreshEnds) {
  Start({.plan = [](AdNetworkSandbox&, ConsentSandbox& service) { service.PinCanRequest(true); }});
  RunReal(3);
  auto inits = Sdk("call", "init");
  auto updated = Sdk("event", "update", "consent");
  ASSERT_EQ(inits.size(), 1u) << "the consent completion finds the start under way";
  ASSERT_EQ(updated.size(), 1u);
  EXPECT_LT(inits[0]["frame"], updated[0]["frame"]);
  EXPECT_TRUE(Logged("Google Mobile Ads consent updated: NotRequired"));
}

TEST_F(AdmobTest, TheStartSetsBothOptionsAndLogsEveryAdaptersState) {
  Start({.plan = [this](AdNetworkSandbox&, ConsentSandbox&) {
    sandboxes.admob->SetAdapters({{"FirstMediation", true}, {"SecondMediation", false}});
  }});
  RunUntilStarted();
  EXPECT_TRUE(sandboxes.admob->options().pauseAppWhileShown);
  EXPECT_TRUE(sandboxes.admob->options().eventsOnMainThread);
  Strings logs = Logs();
  auto first = std::find(logs.begin(), logs.end(), "Google Mobile Ads Initializing.");
  ASSERT_NE(first, logs.end());
  // Four consecutive lines are compared, so a line logged in between fails the test as surely as a
  // wrong order. The adapter lines follow the order given to SetAdapters.
  EXPECT_EQ(Strings(first, first + 4),
            (Strings{"Google Mobile Ads Initializing.", "Adapter FirstMediation is Ready",
                     "Adapter SecondMediation is NotReady",
                     "Google Mobile Ads initialization complete."}));
}

TEST_F(AdmobTest, TheFirstLoadsComeInOrderAndTheAppOpenAdTwoGameSecondsLater) {
  Start();
  RunUntilStarted();
  EXPECT_EQ(Loads(),
            (Strings{"interstitial:" + AddIds::AdmobInterstitialId,
                     "interstitial:" + AddIds::AdmobInterstitialId, "rewarded:" + AddIds::AdmobRVId,
                     "rewarded-interstitial:" + AddIds::AdmobRVInt}));
  // The delay is measured from the SDK's init event, not from Start(), so the time taken by
  // consent does not enter into it.
  double started = Sdk("event", "init")[0]["t"];
  RunReal(2);
  auto loads = Sdk("call", "load");
  ASSERT_EQ(loads.size(), 5u);
  EXPECT_EQ(loads[4]["unit"], AddIds::AdmobAOId);
  EXPECT_NEAR(double(loads[4]["t"]) - started, 2.0, 0.05);
  EXPECT_TRUE(admob->isInterstitialLoaded());
  EXPECT_TRUE(admob->isSecondInterstitialLoaded());
  EXPECT_TRUE(admob->isRewardedLoaded());
  EXPECT_TRUE(admob->isRewardedInterstitialLoaded());
  EXPECT_TRUE(admob->IsAppOpenAdAvailable());
}

// The failed start goes back to having no value, and a later Initialize() can begin again. The
// planned failure covers one start only: the second is given no plan and succeeds.
TEST_F(AdmobTest, AFailedStartIsLoggedAndTriedAgainByTheNextInitialize) {
  Start({.plan = [](AdNetworkSandbox& sdk, ConsentSandbox&) { sdk.PlanInit(InitOutcome::Fail); }});
  RunReal(2);
  EXPECT_TRUE(Logged("Google Mobile Ads initialization failed."));
  EXPECT_EQ(admob->isInitialized(), std::nullopt);
  EXPECT_TRUE(Loads().empty());

  admob->Initialize();  // the facade's first request on a fresh install does this
  RunReal(1);
  EXPECT_EQ(Sdk("call", "init").size(), 2u);
  EXPECT_EQ(admob->isInitialized(), std::optional<bool>(true));
  // Only four after one second: the app-open ad, the fifth, comes two game seconds after the
  // start.
  EXPECT_EQ(Loads().size(), 4u);
}

// Hold leaves the init call unanswered, so isInitialized() is still false at the end. The three
// refreshes are the one from Start() plus the two explicit calls, yet the SDK sees a single init.
TEST_F(AdmobTest, AStartUnderWayIsNeverStartedAgain) {
  Start({.plan = [](AdNetworkSandbox& sdk, ConsentSandbox&) { sdk.PlanInit(InitOutcome::Hold); }});
  RunReal(1);
  admob->Initialize();
  admob->Initialize();
  RunReal(1);
  EXPECT_EQ(Sdk("call", "init").size(), 1u);
  EXPECT_EQ(Sdk("call", "update", "consent").size(), 3u) << "each Initialize refreshes consent";
  EXPECT_EQ(admob->isInitialized(), std::optional<bool>(false));
}

TEST_F(AdmobTest, ResetForgetsTheStoredConsent) {
  Start();
  RunUntilStarted();
  admob->ResetConsentInformation();
  EXPECT_EQ(Sdk("call", "reset", "consent").size(), 1u);
  EXPECT_EQ(consent->status(), ConsentStatus::Unknown);
  EXPECT_FALSE(consent->canRequest());
}

TEST_F(AdmobTest, WithoutShowDebugOnlyTheStartAndConsentLinesAreLogged) {
  Start({.showDebug = false});
  RunReal(3);
  for (const char* line : {"Google Mobile Ads Initializing.",
                           "Google Mobile Ads initialization complete.", "Gathering consent."})
    EXPECT_TRUE(Logged(line)) << line;
  EXPECT_FALSE(Logged("Interstitial ad loaded."));
  EXPECT_FALSE(Logged("App Open ad loaded. Please background the app and return."));
  EXPECT_TRUE(admob->isInterstitialLoaded()) << "the ads load all the same";
}

TEST_F(AdmobTest, APlayerWhoRefusedConsentGetsNoAdRequestsFromAdmob) {
  Start({.inEuropeanEconomicArea = true,
         .plan = [](AdNetworkSandbox&, ConsentSandbox& service) { service.PinCanRequest(false); }});
  RunReal(3);
  ASSERT_TRUE(Sdk("call", "init").empty()) << "the SDK is not started without consent";
  // The facade's reload after an in-house fallback, its banners and an app-open attempt.
  admob->LoadAds();
  admob->RequestBanner();
  admob->RequestNativeBanner();
  admob->ShowAppOpenAd();
  RunReal(2);
  EXPECT_TRUE(Loads().empty());
  EXPECT_TRUE(Sdk("call", "banner-create").empty());
  // Four requests were refused above, but the explanation is logged once, so repeated requests do
  // not fill the log.
  EXPECT_EQ(Count(Logs(), "AdMob: the player's consent does not allow ad requests; none is made"),
            1u);

  // Consent given later (the form answered again): requests go out once more.
  consent->PinCanRequest(true);
  // LoadAds() alone is enough once requests are allowed again; the test makes no further call to
  // Initialize().
  admob->LoadAds();
  RunReal(2);
  EXPECT_FALSE(Loads().empty());
}

}  // namespace
}  // namespace mt::testing
