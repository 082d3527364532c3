// The consent sandbox: every outcome of the consent flow on demand (not required, required then
// obtained through the form, update and form errors), answers in later frames after their
// latency, and the state kept across runs in the data folder until reset.
#include <gtest/gtest.h>

#include <fstream>

#include "platform/ads/consent/consent_sandbox.h"
#include "platform/android/android_system.h"
#include "platform/android/md5.h"
#include "platform/engine/engine.h"
#include "tests/support/capture.h"
#include "tests/support/temp_folder.h"

namespace mt {
namespace {

using testing::LogCapture;
using testing::RunFrames;
using testing::TempFolder;
using testing::TraceCapture;

// What one run of the consent-gathering flow saw: update, then the form unless ads may be
// requested or the update failed.
struct FlowResult {
  // Set by whichever callback ends the flow: the update's when it failed or ads may be requested,
  // otherwise the form's.
  bool finished = false;
  // No value means the flow ended well. The text comes from the step that ended it, update or
  // form.
  std::optional<std::string> error;
  // Set just before the form call, so it stays true when the form then fails.
  bool formAsked = false;
};

// Fixture that simulates several runs of the app on one data folder. Members are destroyed in
// reverse order, so the engine goes first, while the sandboxes, the trace and the folder still
// exist. Keep `engine` last.
class Consent : public ::testing::Test {
 protected:
  TempFolder folder;
  TraceCapture trace;
  // The same object the engine holds as its backend. Tests steer and inspect it here and make the
  // game's calls through Service().
  std::shared_ptr<ConsentSandbox> consent;
  std::shared_ptr<AndroidSandbox> android;
  std::unique_ptr<Engine> engine;

  // A new run on the same data folder (the old engine ends first).
  void Start(bool withAndroid = true, ConsentSandboxSettings sandbox = {}) {
    engine.reset();
    EngineSettings settings;
    settings.device.dataFolder = folder.path();
    // A new sandbox object for each run, so whatever it knows about an earlier run has to come
    // from the data folder.
    consent = std::make_shared<ConsentSandbox>(sandbox);
    settings.backends.Set<ConsentBackend>(consent);
    // Null when the run has no Android backend. ThisDeviceTestId() and Debug() then have no device
    // to ask and must not be called.
    android = withAndroid ? std::make_shared<AndroidSandbox>() : nullptr;
    if (android) settings.backends.Set<AndroidSystemBackend>(android);
    engine = std::make_unique<Engine>(std::move(settings));
  }
  // Looked up again on each call, so it follows the latest Start(). Don't keep the reference
  // across a restart.
  ConsentBackend& Service() { return *engine->backends().Get<ConsentBackend>(); }

  // The form in which a request lists this device: the MD5 of its Android ID as upper-case hex.
  // The lower-case hash does not match, as the test device test shows.
  std::string ThisDeviceTestId() {
    std::string id = Md5Hex(AndroidSystemOf(*engine)->AndroidId());
    // toupper is undefined for negative values, hence the cast to unsigned char first.
    for (char& c : id) c = char(std::toupper(static_cast<unsigned char>(c)));
    return id;
  }
  // A request that makes consent required. It takes both halves: the geography counts here because
  // this device is on the list. Call it after Start(), since the ID is read from the running
  // engine.
  ConsentRequest Debug() {
    return {.debug = {.geography = ConsentGeography::EuropeanEconomicArea,
                      .testDeviceIds = {ThisDeviceTestId()}}};
  }

  // Starts the flow and returns at once; the result fills in as frames run. Both callbacks hold
  // the shared result, so a caller may drop it, as the pinned answer test does. They also reach
  // the service through the fixture, so the engine must be alive when they run.
  std::shared_ptr<FlowResult> Gather(const ConsentRequest& request = {}) {
    auto result = std::make_shared<FlowResult>();
    Service().Update(request, [this, result](std::optional<std::string> error) {
      // A failed update ends the flow without asking CanRequestAds, so that query is traced only
      // after a good update.
      if (error || Service().CanRequestAds()) {
        result->finished = true;
        result->error = error;
        return;
      }
      result->formAsked = true;
      Service().LoadAndShowFormIfRequired([result](std::optional<std::string> formError) {
        result->finished = true;
        result->error = formError;
      });
    });
    return result;
  }
  // Frames until the flow has finished (at most 10 virtual seconds).
  void Finish(const std::shared_ptr<FlowResult>& flow) {
    // The bound turns an answer that never comes into a failed assertion instead of an endless
    // loop: 600 frames of 1/60 s are 10 s.
    for (int i = 0; i < 600 && !flow->finished; ++i) engine->Frame();
    // A failure here returns from Finish() alone; the calling test goes on with its own checks.
    ASSERT_TRUE(flow->finished);
  }
  // The operations of one direction in the order they were traced: "call" for what the game asked,
  // "event" for what the sandbox answered.
  std::vector<std::string> Ops(const char* dir) const {
    std::vector<std::string> ops;
    for (const auto& event : trace.OfKind("sdk"))
      if (event["dir"] == dir) ops.push_back(event["op"]);
    return ops;
  }
};

TEST_F(Consent, ByDefaultNoConsentIsNeededAndTheAnswerComesAfterItsLatency) {
  Start();
  EXPECT_EQ(Service().Status(), ConsentStatus::Unknown) << "a fresh install";
  EXPECT_FALSE(Service().CanRequestAds());
  auto flow = Gather();
  RunFrames(*engine, 11);  // 0.183 s
  EXPECT_FALSE(flow->finished) << "the answer takes 0.2 real seconds";
  RunFrames(*engine, 2);
  EXPECT_TRUE(flow->finished);
  EXPECT_EQ(flow->error, std::nullopt);
  EXPECT_FALSE(flow->formAsked);
  EXPECT_EQ(consent->status(), ConsentStatus::NotRequired);
  EXPECT_TRUE(consent->canRequest());

  auto update = trace.OfKind("sdk")[2];  // after the two queries
  EXPECT_EQ(update["net"], "consent");
  EXPECT_EQ(update["op"], "update");
  EXPECT_EQ(update["debug_geography"], "none");
  EXPECT_EQ(update["test_devices"], nlohmann::ordered_json::array());
  EXPECT_EQ(update["under_age"], false);
}

TEST_F(Consent, RequiredThenObtainedThroughTheFormAndKeptForTheNextRun) {
  Start();
  auto flow = Gather(Debug());
  // 13 frames are 0.217 s, just past the update's latency, so its callback has run and asked for
  // the form.
  RunFrames(*engine, 13);
  EXPECT_EQ(consent->status(), ConsentStatus::Required);
  EXPECT_TRUE(flow->formAsked);
  // As long again for the form to load. It is now on screen, but the flow ends only when it
  // closes.
  RunFrames(*engine, 13);
  EXPECT_TRUE(consent->formShown());
  EXPECT_FALSE(flow->finished) << "the player is reading the form";
  Finish(flow);
  EXPECT_EQ(flow->error, std::nullopt);
  EXPECT_EQ(consent->status(), ConsentStatus::Obtained);
  EXPECT_TRUE(consent->canRequest());
  EXPECT_EQ(Ops("event"), (std::vector<std::string>{"update", "form-shown", "form"}));
  // Checked before the restart, because the trace outlives the engine and later calls add entries
  // behind this one.
  EXPECT_EQ(trace.OfKind("sdk").back()["result"], "dismissed");

  // The sandbox is a new object, so Obtained can only have come from the stored state. The next
  // flow then ends in its update callback, before the form.
  Start();  // the next run on this device
  EXPECT_EQ(Service().Status(), ConsentStatus::Obtained);
  EXPECT_TRUE(Service().CanRequestAds());
  auto again = Gather(Debug());
  Finish(again);
  EXPECT_FALSE(again->formAsked) << "consent is kept";
}

// Listeners hear each change of the answer once, on the main thread after the call that made
// it, and nothing while it stays the same: the update, the form, a pin and a reset each change it.
TEST_F(Consent, ListenersHearEveryChangeOfTheAnswerOnceAndLater) {
  Start();
  std::vector<std::string> heard;
  uint64_t id = Service().AddChangeListener([&](ConsentStatus status, bool canRequest) {
    heard.push_back(std::string(ConsentStatusName(status)) + (canRequest ? " yes" : " no"));
  });
  auto flow = Gather(Debug());
  Finish(flow);             // Required, then Obtained once the form is closed
  Finish(Gather(Debug()));  // the same answer again: nothing to hear
  consent->PinCanRequest(false);
  EXPECT_EQ(heard.size(), 2u) << "a change is heard in a later frame, not inside the call";
  engine->Frame();
  Service().Reset();
  engine->Frame();
  Service().RemoveChangeListener(id);
  consent->PinCanRequest(true);
  engine->Frame();
  EXPECT_EQ(heard,
            (std::vector<std::string>{"Required no", "Obtained yes", "Obtained no", "Unknown no"}));
}

TEST_F(Consent, DebugGeographyAppliesOnlyOnAListedTestDevice) {
  Start();
  ConsentRequest request = Debug();
  // Has the shape of a test device ID but belongs to another device, so the geography is dropped
  // with one log line and the default answer applies.
  request.debug.testDeviceIds = {"0123456789ABCDEF0123456789ABCDEF"};
  LogCapture log;
  Finish(Gather(request));
  EXPECT_EQ(consent->status(), ConsentStatus::NotRequired);
  ASSERT_EQ(log.lines.size(), 1u);
  EXPECT_NE(log.lines[0].find("debug geography is ignored"), std::string::npos) << log.lines[0];

  // The right hash in the wrong case: the comparison is exact, so the device still counts as
  // unlisted.
  request.debug.testDeviceIds = {Md5Hex(android->AndroidId())};  // lower case: not this device's
  Finish(Gather(request));
  EXPECT_EQ(consent->status(), ConsentStatus::NotRequired);

  Start(/*withAndroid=*/false);  // no device id to compare: taken as given
  request.debug.testDeviceIds = {};
  auto flow = Gather(request);
  Finish(flow);
  EXPECT_TRUE(flow->formAsked) << "consent was required";
}

TEST_F(Consent, EveryErrorIsReportedOnceWithItsMessage) {
  struct Case {
    const char* name;
    bool failUpdate;
    // Doubles as the error text passed to SetNextForm, where no value would mean a dismissed form.
    // `formError` tells whether to pass it at all.
    std::optional<std::string> formOutcome;  // none: no form outcome asked for
    bool formError;
  } cases[] = {{"update", true, std::nullopt, false}, {"form", false, "no form configured", true}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Start();
    // The case before ended with consent obtained, and that is kept in the folder. Without the
    // reset the next flow would end at its update and never reach the form.
    consent->Reset();
    if (c.failUpdate) consent->SetNextUpdate("network down");
    if (c.formError) consent->SetNextForm(c.formOutcome);
    auto flow = Gather(Debug());
    Finish(flow);
    // Two more seconds, so that a late change of status or a late form would show in the checks
    // below.
    RunFrames(*engine, 120);
    ASSERT_TRUE(flow->error.has_value());
    EXPECT_EQ(*flow->error, c.failUpdate ? "network down" : "no form configured");
    EXPECT_EQ(flow->formAsked, !c.failUpdate);
    // A failed update leaves the status at Unknown. A failed form leaves it at Required, which the
    // successful update before it had set.
    EXPECT_EQ(consent->status(), c.failUpdate ? ConsentStatus::Unknown : ConsentStatus::Required)
        << "an error changes nothing";
    EXPECT_FALSE(consent->canRequest());
    EXPECT_FALSE(consent->formShown());
    // Only the next call fails.
    auto next = Gather(Debug());
    Finish(next);
    EXPECT_EQ(next->error, std::nullopt);
    EXPECT_EQ(consent->status(), ConsentStatus::Obtained);
  }
}

TEST_F(Consent, APinnedAnswerIsKeptAcrossRunsUntilReset) {
  Start();
  // The request below carries no debug geography and would normally end as NotRequired. The pin
  // alone turns it into Required.
  consent->PinCanRequest(false);
  EXPECT_FALSE(Service().CanRequestAds());
  Gather();
  // Long enough for the update but not for the whole flow. The restart below drops the rest.
  RunFrames(*engine, 13);
  EXPECT_EQ(consent->status(), ConsentStatus::Required) << "no ads: consent is required";

  Start();
  EXPECT_FALSE(Service().CanRequestAds()) << "the next run keeps the answer";
  auto flow = Gather();
  Finish(flow);
  EXPECT_TRUE(flow->formAsked);
  EXPECT_EQ(consent->status(), ConsentStatus::Obtained);
  EXPECT_FALSE(consent->canRequest()) << "the pinned answer holds after the form too";

  Start();
  // Pinned and then restarted without an update in between, so the true read in the next run is
  // the stored pin and not a fresh answer.
  consent->PinCanRequest(true);
  Start();
  EXPECT_TRUE(Service().CanRequestAds());
  // Clears the status and the pin together. The restart after it shows that the cleared state was
  // written to the folder as well.
  Service().Reset();
  EXPECT_FALSE(Service().CanRequestAds());
  EXPECT_EQ(Service().Status(), ConsentStatus::Unknown);
  Start();
  EXPECT_EQ(consent->status(), ConsentStatus::Unknown) << "the reset is stored";
  Finish(Gather());
  EXPECT_TRUE(consent->canRequest()) << "without the pin the region decides again";
}

TEST_F(Consent, AFormOutcomeCanCloseTheShownForm) {
  // A reading time of 1000 s keeps the form from closing by itself, so what closes it below is the
  // outcome set by the test.
  Start(true, {.formSeconds = 1000});
  auto flow = Gather(Debug());
  // 30 frames are 0.5 s, enough for the update to answer and the form to load and appear.
  RunFrames(*engine, 30);
  ASSERT_TRUE(consent->formShown());
  consent->SetNextForm(std::nullopt);  // `consent form dismissed` while it is shown
  EXPECT_FALSE(flow->finished) << "the completion goes through the main-thread queue";
  RunFrames(*engine, 1);
  EXPECT_TRUE(flow->finished);
  EXPECT_EQ(consent->status(), ConsentStatus::Obtained);

  // Consent was just obtained, and with it the next flow would not ask for a form.
  consent->Reset();
  auto failing = Gather(Debug());
  RunFrames(*engine, 30);
  ASSERT_TRUE(consent->formShown());
  // Closing with an error reports the text and leaves the status at Required, where the dismissal
  // above moved it to Obtained.
  consent->SetNextForm("the player closed the app");
  RunFrames(*engine, 1);
  EXPECT_EQ(failing->error, "the player closed the app");
  EXPECT_EQ(consent->status(), ConsentStatus::Required);
}

TEST_F(Consent, ASecondFormWhileOneIsShownFails) {
  Start();
  auto first = Gather(Debug());
  // By 0.333 s the update has answered and the first form has been requested.
  RunFrames(*engine, 20);
  std::optional<std::string> second;
  // Goes straight to the service, since Gather() would start with another update. The refusal is
  // also awaited over later frames, and the first flow must still end normally.
  Service().LoadAndShowFormIfRequired([&](std::optional<std::string> error) { second = error; });
  RunFrames(*engine, 20);
  ASSERT_TRUE(second.has_value());
  EXPECT_NE(second->find("already"), std::string::npos);
  Finish(first);
  EXPECT_EQ(first->error, std::nullopt);
}

TEST_F(Consent, ADamagedStateFileIsKeptAsideAndTheServiceStartsFresh) {
  // In order: an empty file, text that is not JSON, an unknown status, a string where a boolean
  // belongs, another format name, and an array instead of an object.
  const char* damaged[] = {
      "",
      "not json",
      R"({"format":"mirotale-consent","version":1,"status":"Maybe","can_request":true,"pinned_can_request":null})",
      R"({"format":"mirotale-consent","version":1,"status":"Obtained","can_request":"yes","pinned_can_request":null})",
      R"({"format":"other","version":1,"status":"Obtained","can_request":true,"pinned_can_request":null})",
      R"([1,2,3])",
  };
  for (const char* text : damaged) {
    SCOPED_TRACE(text);
    // The stream is a temporary, closed at the end of the statement, so the text is on disk before
    // Start() reads it.
    std::ofstream(folder / ConsentSandbox::kStateFile, std::ios::binary) << text;
    // Must exist before Start(), because the error is logged while the engine starts.
    LogCapture log;
    Start();
    EXPECT_EQ(consent->status(), ConsentStatus::Unknown);
    EXPECT_FALSE(consent->canRequest());
    ASSERT_EQ(log.lines.size(), 1u);
    EXPECT_EQ(log.lines[0].rfind("error: Consent: ", 0), 0u) << log.lines[0];
    // The damaged text is kept byte for byte. The name is the same for each case, so a later
    // damaged file takes the place of an earlier one.
    std::ifstream aside(folder / "consent.json.corrupt", std::ios::binary);
    EXPECT_EQ(std::string((std::istreambuf_iterator<char>(aside)), {}), text);
  }
}

TEST_F(Consent, AnswersStillWaitingAtShutdownAreNeverCalled) {
  Start();
  auto flow = Gather();
  // Ends the engine before any frame has run, with the update still waiting. The result can still
  // be read because the test shares its ownership.
  engine.reset();
  EXPECT_FALSE(flow->finished);
}

TEST_F(Consent, CallsAndEventsAreTracedWithTheirFields) {
  Start();
  Finish(Gather(Debug()));
  std::vector<std::string> calls = Ops("call");
  EXPECT_EQ(calls, (std::vector<std::string>{"update", "can-request", "form"}));
  auto events = trace.OfKind("sdk");
  EXPECT_EQ(events[0]["debug_geography"], "eea");
  EXPECT_EQ(events[0]["test_devices"], nlohmann::ordered_json({ThisDeviceTestId()}));
  auto update =
      std::find_if(events.begin(), events.end(), [](const auto& e) { return e["dir"] == "event"; });
  EXPECT_EQ((*update)["status"], "Required");
  EXPECT_EQ((*update)["can_request"], false);
}

}  // namespace
}  // namespace mt
