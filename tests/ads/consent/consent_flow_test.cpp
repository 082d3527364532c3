// The consent flow as AppTracking runs it, normal and debug, and the hashed test-device id the
// debug mode registers: the Android ID through the bridge, characters outside ASCII as '?',
// MD5 in upper case.
#include <gtest/gtest.h>

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "ads/consent/admob_utility.h"
#include "ads/consent/app_tracking.h"
#include "ads/consent/consent_flow.h"
#include "platform/ads/ads.h"
#include "platform/ads/consent/consent_sandbox.h"
#include "platform/android/android_system.h"
#include "platform/android/md5.h"
#include "platform/engine/engine.h"
#include "tests/support/capture.h"

namespace mt::testing {
namespace {

using Bytes = std::vector<uint8_t>;
using Strings = std::vector<std::string>;

// --- The bytes that are hashed ---------------------------------------------------------------

struct AsciiCase {
  // Names the row in the generated test's name, so it must be unique in the list and hold only
  // letters, digits or underscores.
  const char* name;
  std::string text;  // UTF-8
  Bytes bytes;
};

// GoogleTest finds this overload by argument-dependent lookup and uses it to print the parameter,
// so a failing row shows its name instead of a raw dump of the struct.
void PrintTo(const AsciiCase& row, std::ostream* out) {
  *out << row.name;
}

class AsciiBytes : public ::testing::TestWithParam<AsciiCase> {};

// The rows are written in UTF-8, but the expected length counts UTF-16 units: "a\xc3\xa9z" is four
// bytes in and three bytes out, because the two-byte character is a single unit and becomes a
// single '?'.
TEST_P(AsciiBytes, TakeOneBytePerSixteenBitUnitAndAQuestionMarkAbove127) {
  EXPECT_EQ(AdMobUtility::GetASCIIBytes(GetParam().text), GetParam().bytes);
}

// The character in OutsideSixteenBitsIsTwoUnits needs a surrogate pair, hence two question marks
// for one character. The last two rows fix what malformed input gives: a stray byte or a sequence
// cut short yields one '?' and is not dropped, so it still changes the hash.
INSTANTIATE_TEST_SUITE_P(
    Texts, AsciiBytes,
    ::testing::Values(AsciiCase{"Hexadecimal", "9f3a", {'9', 'f', '3', 'a'}},
                      AsciiCase{"Empty", "", {}}, AsciiCase{"HighestAsciiStays", "\x7f", {0x7f}},
                      AsciiCase{"TwoByteCharacter", "a\xc3\xa9z", {'a', '?', 'z'}},
                      AsciiCase{"ThreeByteCharacter", "\xe2\x82\xac", {'?'}},
                      AsciiCase{"OutsideSixteenBitsIsTwoUnits", "\xf0\x9f\x98\x80", {'?', '?'}},
                      AsciiCase{"ByteThatIsNotUtf8", "a\xff", {'a', '?'}},
                      AsciiCase{"CutShortSequence", "\xc3", {'?'}}),
    [](const auto& test) { return std::string(test.param.name); });

// The first value is the well-known MD5 of empty input, which pins both the algorithm and the
// lower case. The second check goes through the text overload: four UTF-8 bytes are reduced to the
// three bytes "ab?" before hashing.
TEST(AdMobUtility, HashesInLowerCaseAndTextAsItsAsciiBytes) {
  EXPECT_EQ(AdMobUtility::CalculateMD5Hash(Bytes{}), "d41d8cd98f00b204e9800998ecf8427e");
  EXPECT_EQ(AdMobUtility::CalculateMD5Hash(std::string_view("ab\xc3\xa9")), Md5Hex("ab?"));
}

// An Android system whose Android ID the test chooses.
class ChosenAndroidId : public AndroidSystemBackend {
 public:
  explicit ChosenAndroidId(std::string id) : id_(std::move(id)) {}
  // Has to be overridden for the class to be usable here; the device-id test only needs AndroidId,
  // so an empty answer is enough.
  LaunchIntentAnswer QueryLaunchIntent(const std::string&) override { return {}; }
  std::string AndroidId() override { return id_; }

 private:
  std::string id_;
};

// Keeps the id as the system reports it apart from the text that reaches MD5; the two differ only
// when the id holds a character above 127.
struct DeviceIdCase {
  const char* name;
  std::string androidId;
  std::string hashed;  // what is hashed
};

void PrintTo(const DeviceIdCase& row, std::ostream* out) {
  *out << row.name;
}

class TestDeviceId : public ::testing::TestWithParam<DeviceIdCase> {};

// The backend goes into the settings before the Engine is built from them. GetTestDeviceId takes
// no argument, so the chosen id can reach it only through the state that the living Engine
// provides; keep the engine in scope until the last check.
TEST_P(TestDeviceId, IsTheUpperCaseMd5OfTheAndroidIdThroughTheBridge) {
  EngineSettings settings;
  settings.backends.Set<AndroidSystemBackend>(
      std::make_shared<ChosenAndroidId>(GetParam().androidId));
  Engine engine(std::move(settings));
  std::string expected = Md5Hex(GetParam().hashed);
  // toupper is defined only for values that fit an unsigned char (or EOF), hence the cast before
  // the call.
  for (char& c : expected) c = char(std::toupper(static_cast<unsigned char>(c)));
  EXPECT_EQ(AdMobUtility::GetTestDeviceId(), expected);
  // Checks the expectation itself: after the loop it may hold nothing but upper-case hexadecimal
  // digits, so the comparison above cannot pass on a half-converted string.
  EXPECT_EQ(expected.find_first_not_of("0123456789ABCDEF"), std::string::npos);
}

// The second id is split into two literals because a hexadecimal escape takes every hex digit that
// follows it: written in one piece, "\xa9" would swallow the "4d".
INSTANTIATE_TEST_SUITE_P(Ids, TestDeviceId,
                         ::testing::Values(DeviceIdCase{"Ordinary", "9774d56d682e549c",
                                                        "9774d56d682e549c"},
                                           DeviceIdCase{"CharacterAbove127",
                                                        "97\xc3\xa9"
                                                        "4d",
                                                        "97?4d"}),
                         [](const auto& test) { return std::string(test.param.name); });

// --- The flow ------------------------------------------------------------------------------

class ConsentFlow : public ::testing::Test {
 protected:
  // Settings() runs while the members are still being initialized and reads consent and android,
  // so both must be declared before engine. Manual is set before the first frame, and the tests
  // then start each flow themselves.
  ConsentFlow() : engine(Settings()) {
    SceneObject& object = engine.CreateObject("Tracking");
    tracking = &object.Add<AppTracking>();
    tracking->Manual = true;
  }
  // The fixture's own consent and Android sandboxes are set after the general ones are installed,
  // so these are the ones the engine uses and the tests can steer and inspect them through the
  // shared pointers.
  EngineSettings Settings() {
    EngineSettings settings;
    AdSandboxes::Make().Install(settings.backends);
    settings.backends.Set<ConsentBackend>(consent);
    settings.backends.Set<AndroidSystemBackend>(android);
    return settings;
  }
  // Steps whole frames until the engine's real clock has moved on by the given time. The last
  // frame may overshoot a little, so tests should leave a margin around the moments they check.
  void RunReal(double seconds) {
    double until = engine.time().realTime + seconds;
    while (engine.time().realTime < until) engine.Frame();
  }
  // Returns the logged texts in the order they were traced; an event without a text gives an empty
  // string, which keeps the positions intact.
  Strings Logs() const {
    Strings texts;
    for (const auto& event : trace.OfKind("log")) texts.push_back(event.value("text", ""));
    return texts;
  }
  // Selects consent events by direction and operation: "call" with "update" or "form" for what was
  // asked of the service, "event" with "form-shown" for what it reported back. Events lacking one
  // of the fields are passed over.
  std::vector<nlohmann::ordered_json> Consent(const std::string& dir, const std::string& op) {
    std::vector<nlohmann::ordered_json> found;
    for (const auto& event : trace.OfKind("sdk"))
      if (event.value("net", "") == "consent" && event.value("dir", "") == dir &&
          event.value("op", "") == op)
        found.push_back(event);
    return found;
  }

  // The order of these members matters. The trace comes first so that it is already recording when
  // the engine is built and outlives it; the two sandboxes must exist before engine, whose
  // initializer reads them.
  TraceCapture trace;
  std::shared_ptr<ConsentSandbox> consent = std::make_shared<ConsentSandbox>();
  std::shared_ptr<AndroidSandbox> android = std::make_shared<AndroidSandbox>();
  Engine engine;
  AppTracking* tracking = nullptr;
};

// Each end of the flow appends one entry, so the vector shows both how often it ended and how:
// nullopt means it ended without an error.
TEST_F(ConsentFlow, NormalModeAsksWithoutDebugSettingsAndNeedsNoFormWhereAdsMayBeRequested) {
  std::vector<std::optional<std::string>> ends;
  tracking->GatherConsent([&](std::optional<std::string> error) { ends.push_back(error); }, false);
  RunReal(1);
  ASSERT_EQ(ends.size(), 1u);
  EXPECT_EQ(ends[0], std::nullopt);
  EXPECT_TRUE(Consent("call", "form").empty()) << "ads may be requested: no form";
  Strings logs = Logs();
  // Stops the test here if there are fewer than two lines, since the next check forms an iterator
  // two places past the beginning.
  ASSERT_GE(logs.size(), 2u);
  EXPECT_EQ(Strings(logs.begin(), logs.begin() + 2),
            (Strings{"Gathering consent. False", "Final Settings executing"}));
  auto update = Consent("call", "update");
  ASSERT_EQ(update.size(), 1u);
  EXPECT_EQ(update[0]["under_age"], false);
  EXPECT_EQ(update[0]["debug_geography"], "none");
  EXPECT_TRUE(update[0]["test_devices"].empty());
}

// The update request is examined before any frame has run, so GatherConsent has to send it during
// the call itself. The area "eea" takes effect only for a listed test device, which is why the
// list must hold exactly the id that GetTestDeviceId computes.
TEST_F(ConsentFlow, DebugModeDeclaresTheAreaForThisDeviceAndShowsTheForm) {
  std::vector<std::optional<std::string>> ends;
  tracking->GatherConsent([&](std::optional<std::string> error) { ends.push_back(error); }, true);
  auto update = Consent("call", "update");
  ASSERT_EQ(update.size(), 1u);
  EXPECT_EQ(update[0]["debug_geography"], "eea");
  EXPECT_EQ(update[0]["test_devices"], nlohmann::json::array({AdMobUtility::GetTestDeviceId()}));
  Strings logs = Logs();
  EXPECT_EQ(Strings(logs.begin(), logs.begin() + 2),
            (Strings{"Gathering consent. True", "debug Settings executing"}));
  // Two points in time bracket the form: after half a second it is showing and the callback has
  // not run; after two seconds in all it has closed and the callback has run once.
  RunReal(0.5);
  EXPECT_TRUE(ends.empty()) << "the form is open";
  EXPECT_EQ(Consent("event", "form-shown").size(), 1u)
      << "the sandbox took this device for a listed test device inside the area";
  RunReal(1.5);
  ASSERT_EQ(ends.size(), 1u);
  EXPECT_EQ(ends[0], std::nullopt);
  EXPECT_EQ(consent->status(), ConsentStatus::Obtained);
}

struct Outcome {
  const char* name;
  // Prepares the sandbox before the flow starts; left empty, the sandbox keeps its default
  // behaviour.
  std::function<void(ConsentSandbox&)> plan;
  std::string logged;
};

void PrintTo(const Outcome& row, std::ostream* out) {
  *out << row.name;
}

// ConsentFlow already derives from testing::Test, so the parameter comes in through
// WithParamInterface; TestWithParam would bring in a second Test base.
class ShowConsent : public ConsentFlow, public ::testing::WithParamInterface<Outcome> {};

TEST_P(ShowConsent, LogsHowTheFlowEndedAndNeverStartsAnAdSdk) {
  // Calling an empty std::function throws, and the "Obtained" row has no plan, so it is tested
  // first.
  if (GetParam().plan) GetParam().plan(*consent);
  tracking->Show_GDPR_Consent(true);
  RunReal(3);
  Strings logs = Logs();
  EXPECT_EQ(logs.front(), "Google Mobile Ads gathering consent.");
  // The closing line is searched for anywhere in the log because the flow writes other lines
  // between the opening one and this one.
  EXPECT_NE(std::find(logs.begin(), logs.end(), GetParam().logged), logs.end())
      << GetParam().logged;
  for (const auto& event : trace.OfKind("sdk"))
    EXPECT_EQ(event.value("net", ""), "consent") << event.dump();
}

// Covers the two places where the flow can fail, the update and the form. The error text planned
// in the sandbox must come out unchanged at the end of the logged line, the same wording serving
// both.
INSTANTIATE_TEST_SUITE_P(
    Ends, ShowConsent,
    ::testing::Values(
        Outcome{"Obtained", {}, "Google Mobile Ads consent updated: Obtained"},
        Outcome{"UpdateError", [](ConsentSandbox& consent) { consent.SetNextUpdate("Offline"); },
                "Failed to gather consent with error: Offline"},
        Outcome{"FormError",
                [](ConsentSandbox& consent) { consent.SetNextForm("No form configured"); },
                "Failed to gather consent with error: No form configured"}),
    [](const auto& test) { return std::string(test.param.name); });

// Two flows overlap on one component and must not replace each other's callback. The third belongs
// to an object destroyed before any frame has run, so its answer would arrive after its owner is
// gone and has to be dropped.
TEST_F(ConsentFlow, FlowsPendingTogetherEachEndOnceAndNoneAfterItsOwnerIsGone) {
  int first = 0, second = 0, orphan = 0;
  tracking->GatherConsent([&](std::optional<std::string>) { ++first; }, false);
  tracking->GatherConsent([&](std::optional<std::string>) { ++second; }, false);
  SceneObject& doomed = engine.CreateObject("Doomed");
  AppTracking& gone = doomed.Add<AppTracking>();
  gone.Manual = true;
  gone.GatherConsent([&](std::optional<std::string>) { ++orphan; }, false);
  engine.Destroy(doomed);
  RunReal(1);
  EXPECT_EQ(first, 1);
  EXPECT_EQ(second, 1);
  EXPECT_EQ(orphan, 0);
}

// Also passes an empty callback, which the flow must accept when it ends. The assertion before the
// reset makes sure there is a stored answer to forget; without it the final checks could pass on a
// fresh state.
TEST_F(ConsentFlow, ResetForgetsTheStoredAnswer) {
  tracking->GatherConsent({}, false);
  RunReal(1);
  ASSERT_TRUE(consent->canRequest());
  tracking->ResetConsentInformation();
  EXPECT_EQ(consent->status(), ConsentStatus::Unknown);
  EXPECT_FALSE(consent->canRequest());
}

// The engine is built without settings, so no consent backend is set. The callback must run inside
// GatherConsent: no frame follows, and the comparison demands exactly one end with the fixed error
// text.
TEST(ConsentWithoutAService, EndsAtOnceWithAnError) {
  Engine engine;
  AppTracking& tracking = engine.CreateObject("Tracking").Add<AppTracking>();
  std::vector<std::optional<std::string>> ends;
  tracking.GatherConsent([&](std::optional<std::string> error) { ends.push_back(error); }, false);
  EXPECT_EQ(ends, (std::vector<std::optional<std::string>>{std::string(kNoConsentService)}));
}

}  // namespace
}  // namespace mt::testing
