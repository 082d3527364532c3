/*
 * Simulates a consent service: calls from the game are answered later from a queue, and the
 * resulting status and ads permission are kept in a JSON file. Attach loads that file and adds a
 * Network-phase hook that runs due answers by the engine's real time. Update leads to Answer, and
 * a form call leads to CloseForm; both may change status_ and canRequest_, save through Store and
 * hand the game's callback to Complete. The outcome setters feed the same paths, each either
 * changing the state at once or leaving an outcome for the next answer to use up.
 */
#include "platform/ads/consent/consent_sandbox.h"

#include <algorithm>
#include <cctype>

#include <nlohmann/json.hpp>

#include "platform/android/android_system.h"
#include "platform/android/md5.h"
#include "platform/device/data_file.h"
#include "platform/engine/engine.h"
#include "platform/log/log.h"
#include "platform/trace/trace.h"

namespace mt {
namespace {

constexpr const char* kFormat = "mirotale-consent";
constexpr int kVersion = 1;

// StatusNamed searches this list, so a status left out of it could be written to the state file
// but not read back: Load would take the file for damaged.
constexpr ConsentStatus kStatuses[] = {ConsentStatus::Unknown, ConsentStatus::NotRequired,
                                       ConsentStatus::Required, ConsentStatus::Obtained};

// Inverts ConsentStatusName by trying each status, so the spelling lives in one place. Unknown
// text gives nullopt, which Load treats as damage.
std::optional<ConsentStatus> StatusNamed(const std::string& name) {
  for (ConsentStatus status : kStatuses)
    if (name == ConsentStatusName(status)) return status;
  return std::nullopt;
}

void Emit(const char* dir, const char* op, nlohmann::json fields = nlohmann::json::object()) {
  nlohmann::json event = {{"net", "consent"}, {"dir", dir}, {"op", op}};
  // On a key present in both objects the value from fields wins, so callers must not pass net, dir
  // or op as a field.
  event.update(fields);
  Trace::Emit("sdk", std::move(event));
}

std::string Upper(std::string text) {
  // toupper is undefined for negative values, which a plain char can hold, hence the cast first.
  for (char& c : text) c = char(std::toupper(static_cast<unsigned char>(c)));
  return text;
}

}  // namespace

void ConsentSandbox::Attach(Engine& engine) {
  engine_ = &engine;
  // An empty path means memory only: Load and Store both test for it before touching the disk.
  file_ = engine.device().dataFolder.empty() ? std::filesystem::path{}
                                             : engine.device().dataFolder / kStateFile;
  Load();
  // Taken after Load, so the restored state counts as already told and listeners hear only of
  // later changes.
  told_ = {status_, canRequest_};
  hook_ = engine.AddPhaseHook(FramePhase::Network, [this] { answers_.RunDue(Now()); });
}

void ConsentSandbox::Detach(Engine& engine) {
  engine.RemovePhaseHook(hook_);
  answers_.Clear();  // the game is gone: nobody is left to answer
  formDone_ = nullptr;
  engine_ = nullptr;
}

double ConsentSandbox::Now() const {
  return engine_ ? engine_->time().realTime : 0;
}

void ConsentSandbox::Update(const ConsentRequest& request, ConsentDone done) {
  nlohmann::json devices = request.debug.testDeviceIds;
  Emit("call", "update",
       {{"under_age", request.underAgeOfConsent},
        {"debug_geography", ConsentGeographyName(request.debug.geography)},
        {"test_devices", devices}});
  // Kept whether the update will succeed or fail.
  lastRequest_ = request;
  std::optional<std::string> error;
  // The outcome is taken when the call is made, not when it is answered, and only once. With two
  // updates in a row, the first gets the requested failure and the second succeeds.
  if (nextUpdate_) {
    error = *nextUpdate_;
    nextUpdate_.reset();
  }
  // The request is captured by copy, because the caller's reference may be gone by then. With the
  // default delay a call at 10.0 s is answered at 10.2 s.
  answers_.At(Now() + settings_.answerSeconds,
              [this, request, error, done = std::move(done)] { Answer(request, error, done); });
}

// A failed update leaves status, permission and file as they were; only the success branch reaches
// Store.
void ConsentSandbox::Answer(const ConsentRequest& request, std::optional<std::string> error,
                            ConsentDone done) {
  if (error) {
    Emit("event", "update", {{"result", "error"}, {"message", *error}});
  } else {
    bool required = RequiresConsent(request);
    // Obtained consent outlasts later updates, whatever the geography says. A pin can then still
    // change the ads permission but not the status.
    if (status_ == ConsentStatus::Obtained)
      canRequest_ = pinned_.value_or(true);
    else if (pinned_) {
      canRequest_ = *pinned_;
      status_ = *pinned_ ? ConsentStatus::NotRequired : ConsentStatus::Required;
    } else {
      status_ = required ? ConsentStatus::Required : ConsentStatus::NotRequired;
      canRequest_ = !required;
    }
    Store();
    Emit("event", "update",
         {{"result", "ok"}, {"status", ConsentStatusName(status_)}, {"can_request", canRequest_}});
  }
  Complete(std::move(done), error);
}

// Decides from the debug geography if it applies, else from the settings. Only the device's own id
// is put in upper case and the comparison is exact, so a listed id in lower case does not match.
bool ConsentSandbox::RequiresConsent(const ConsentRequest& request) {
  ConsentGeography geography = request.debug.geography;
  if (geography != ConsentGeography::None && engine_) {
    if (AndroidSystemBackend* android = AndroidSystemOf(*engine_)) {
      std::string thisDevice = Upper(Md5Hex(android->AndroidId()));
      const auto& listed = request.debug.testDeviceIds;
      if (std::find(listed.begin(), listed.end(), thisDevice) == listed.end()) {
        Log::Warning("Consent: the debug geography is ignored: this device's test id " +
                     thisDevice + " is not among the request's test devices");
        geography = ConsentGeography::None;
      }
    }
  }
  switch (geography) {
    case ConsentGeography::EuropeanEconomicArea:
      return true;
    case ConsentGeography::OutsideEuropeanEconomicArea:
      return false;
    case ConsentGeography::None:
      break;
  }
  return settings_.inEuropeanEconomicArea;
}

bool ConsentSandbox::CanRequestAds() {
  Emit("call", "can-request", {{"result", canRequest_}});
  return canRequest_;
}

ConsentStatus ConsentSandbox::Status() {
  Emit("call", "status", {{"result", ConsentStatusName(status_)}});
  return status_;
}

// The branch is chosen from the state at the time of the call. The answer follows after the usual
// delay, and the not-required event reports the status as it is by then.
void ConsentSandbox::LoadAndShowFormIfRequired(ConsentDone done) {
  Emit("call", "form");
  double at = Now() + settings_.answerSeconds;
  // formDone_ covers the wait before the form appears, formShown_ the time it is open. The second
  // caller gets an error and the first one's callback stays in place.
  if (formShown_ || formDone_) {
    answers_.At(at, [this, done = std::move(done)] {
      std::string message = "a consent form is already being shown";
      Emit("event", "form", {{"result", "error"}, {"message", message}});
      Complete(done, message);
    });
    return;
  }
  if (status_ != ConsentStatus::Required) {
    answers_.At(at, [this, done = std::move(done)] {
      Emit("event", "form",
           {{"result", "not-required"},
            {"status", ConsentStatusName(status_)},
            {"can_request", canRequest_}});
      Complete(done, std::nullopt);
    });
    return;
  }
  formDone_ = std::move(done);
  answers_.At(at, [this] {
    // Read when the form loads rather than at the call, so an outcome set during the delay still
    // applies to this form. The outer optional says an outcome was asked for, the inner one holds
    // the failure message.
    if (nextForm_ && *nextForm_) {  // the form fails to load: nothing is shown
      std::optional<std::string> error = *nextForm_;
      nextForm_.reset();
      CloseForm(error);
      return;
    }
    bool closeNow = nextForm_.has_value();
    nextForm_.reset();
    formShown_ = true;
    // Numbers each showing so that an old timer cannot close a newer form. Say showing 1 opens at
    // 5.2 s, is closed with an error at 5.3 s, and a new call opens showing 2 at 5.5 s: the timer
    // due at 6.2 s holds 1, finds 2 and does nothing.
    uint64_t showing = ++formShowing_;
    Emit("event", "form-shown");
    if (closeNow) {
      CloseForm(std::nullopt);
      return;
    }
    answers_.At(Now() + settings_.formSeconds, [this, showing] {
      if (formShown_ && formShowing_ == showing) CloseForm(std::nullopt);
    });
  });
}

// On an error the status stays Required, so the game can ask for the form again. A dismissed form
// counts as consent, though a pin of false still keeps ads off.
void ConsentSandbox::CloseForm(std::optional<std::string> error) {
  formShown_ = false;
  if (error) {
    Emit("event", "form", {{"result", "error"}, {"message", *error}});
  } else {
    status_ = ConsentStatus::Obtained;
    canRequest_ = pinned_.value_or(true);
    Store();
    Emit("event", "form",
         {{"result", "dismissed"},
          {"status", ConsentStatusName(status_)},
          {"can_request", canRequest_}});
  }
  ConsentDone done = std::move(formDone_);
  // Cleared explicitly because a move need not leave the source empty, and a leftover callback
  // would make later form calls answer that one is already shown.
  formDone_ = nullptr;
  Complete(std::move(done), error);
}

void ConsentSandbox::Complete(ConsentDone done, std::optional<std::string> error) {
  if (done && engine_) engine_->Post([done = std::move(done), error] { done(error); });
}

// Waiting answers and requested outcomes are left alone, so an update called before the reset
// still lands afterwards and sets the status anew.
void ConsentSandbox::Reset() {
  Emit("call", "reset");
  status_ = ConsentStatus::Unknown;
  canRequest_ = false;
  pinned_.reset();
  Store();
}

void ConsentSandbox::SetNextUpdate(std::optional<std::string> error) {
  // Assigning sets the outer optional even when error holds no message, which records success as
  // the outcome asked for.
  nextUpdate_ = std::move(error);
}

// The permission changes at once, while the status follows only at the next successful update.
void ConsentSandbox::PinCanRequest(bool answer) {
  pinned_ = answer;
  canRequest_ = answer;
  Store();
}

void ConsentSandbox::SetNextForm(std::optional<std::string> error) {
  if (formShown_) {
    CloseForm(std::move(error));
    return;
  }
  nextForm_ = std::move(error);
}

void ConsentSandbox::Load() {
  if (file_.empty()) return;
  Result<std::optional<std::string>> text = ReadWholeFile(file_);
  if (!text) {
    Log::Error("Consent: " + text.error() + "; starting as on a fresh install");
    return;
  }
  if (!*text) return;
  // Parsing without exceptions yields a discarded value for bad text. It is not an object, so the
  // chain below stops at its first test, before value(), which would throw on it.
  nlohmann::json state = nlohmann::json::parse(**text, nullptr, false);
  std::optional<ConsentStatus> status;
  bool good = state.is_object() && state.value("format", nlohmann::json()) == kFormat &&
              state.contains("status") && state["status"].is_string() &&
              state.contains("can_request") && state["can_request"].is_boolean() &&
              state.contains("pinned_can_request") &&
              (state["pinned_can_request"].is_null() || state["pinned_can_request"].is_boolean());
  if (good) status = StatusNamed(state["status"].get<std::string>());
  if (!status) {
    std::filesystem::path aside = KeepDamagedCopy(file_);
    Log::Error("Consent: '" + file_.string() +
               "' is damaged; starting as on a fresh install (the file is kept as '" +
               aside.string() + "')");
    return;
  }
  // A different version is only warned about. If the key is missing, the lookup in the message
  // inserts a null, which is then printed.
  if (state.value("version", nlohmann::json()) != kVersion)
    Log::Warning("Consent: '" + file_.string() + "' has version " + state["version"].dump() +
                 "; reading it as version 1");
  // Fields are set only after the checks have passed, so a rejected file leaves the defaults
  // whole.
  status_ = *status;
  canRequest_ = state["can_request"].get<bool>();
  if (state["pinned_can_request"].is_boolean()) pinned_ = state["pinned_can_request"].get<bool>();
}

uint64_t ConsentSandbox::AddChangeListener(ConsentChanged listener) {
  return changed_.Add(std::move(listener));
}

void ConsentSandbox::RemoveChangeListener(uint64_t id) {
  changed_.Remove(id);
}

void ConsentSandbox::Store() {
  // Compares with the last pair told, so setting a pin equal to the current permission rewrites
  // the file without notifying anyone.
  if (std::pair{status_, canRequest_} != told_ && engine_) {
    told_ = {status_, canRequest_};
    // On the main thread, after the call that changed it, with the answer as it is then.
    engine_->Post([this] {
      // Detach may have run between the posting and this call.
      if (engine_) changed_.Raise(status_, canRequest_);
    });
  }
  if (file_.empty()) return;
  // The ordered type keeps the keys in the order given here; plain json would sort them.
  nlohmann::ordered_json state = {{"format", kFormat},
                                  {"version", kVersion},
                                  {"status", ConsentStatusName(status_)},
                                  {"can_request", canRequest_},
                                  {"pinned_can_request", nullptr}};
  if (pinned_) state["pinned_can_request"] = *pinned_;
  if (Result<void> written = ReplaceFileDurably(file_, state.dump() + "\n"); !written)
    Log::Error("Consent: cannot write '" + file_.string() + "': " + written.error() +
               "; the state holds for this run only");
}

}  // namespace mt
