#include "platform/net/net.h"

#include <curl/curl.h>

#include <sys/socket.h>

#include <algorithm>
#include <chrono>
#include <vector>

#include "platform/engine/engine.h"
#include "platform/log/log.h"
#include "platform/net/request_ids.h"
#include "platform/trace/trace.h"

namespace mt {

class HttpPoller;

struct HttpState {
  int id = 0;
  std::string url;
  HttpSettings settings;
  CURL* easy = nullptr;
  HttpResult result = HttpResult::InProgress;
  long status = 0;
  std::string body;
  std::string error;
  bool overCap = false;
  bool framingError = false;         // the reply ran past its announced length
  bool retried = false;              // asked again on a fresh connection
  std::weak_ptr<HttpPoller> poller;  // the poller running the transfer, to end it early
  char errorBuffer[CURL_ERROR_SIZE] = {};

  ~HttpState() { FreeTransfer(); }
  void FreeTransfer() {
    if (easy) curl_easy_cleanup(std::exchange(easy, nullptr));
  }
};

namespace {

const std::string kEmpty;
void EnsureCurl() {
  static const bool ready = [] {
    if (curl_global_init(CURL_GLOBAL_DEFAULT) != CURLE_OK)
      Log::Error("HTTP: libcurl could not be initialised; every request will fail");
    return true;
  }();
  (void)ready;
}

void TraceRequest(const HttpState& state) {
  Trace::Emit("http",
              {{"event", "request"}, {"id", state.id}, {"method", "GET"}, {"url", state.url}});
}

void TraceOutcome(const HttpState& state) {
  Trace::Emit("http", {{"event", "done"},
                       {"id", state.id},
                       {"url", state.url},
                       {"result", HttpResultName(state.result)},
                       {"status", state.status},
                       {"bytes", state.body.size()},
                       {"error", state.error}});
}

void Finish(HttpState& state, HttpResult result, std::string error) {
  state.result = result;
  state.error = std::move(error);
  state.FreeTransfer();
  TraceOutcome(state);
}

size_t WriteBody(char* data, size_t size, size_t count, void* user) {
  auto& state = *static_cast<HttpState*>(user);
  size_t bytes = size * count;
  if (bytes >
      state.settings.maxBodyBytes - std::min(state.body.size(), state.settings.maxBodyBytes)) {
    state.overCap = true;
    return 0;  // makes libcurl end the transfer with a write error
  }
  state.body.append(data, bytes);
  return bytes;
}

// libcurl's notes on a transfer: a reply that ran past its Content-Length ("Excess found")
// leaves its connection unfit for another request, so the connection is closed when the
// transfer ends instead of going back to the pool.
int OnCurlNote(CURL* easy, curl_infotype type, char* data, size_t size, void* user) {
  if (type != CURLINFO_TEXT) return 0;
  std::string_view note(data, size);
  if (note.find("Excess found") != std::string_view::npos) {
    static_cast<HttpState*>(user)->framingError = true;
    curl_easy_setopt(easy, CURLOPT_FORBID_REUSE, 1L);
  }
  return 0;
}

// Bytes already waiting on a connection whose reply is complete are the surplus of a reply
// longer than announced (a server answers only what is asked): the connection is shut, so that
// libcurl finds it dead and opens a new one for the next request instead of reading the
// surplus as the start of the next reply.
void ShutFramingErrorConnection(HttpState& state) {
  curl_socket_t socket = CURL_SOCKET_BAD;
  if (curl_easy_getinfo(state.easy, CURLINFO_ACTIVESOCKET, &socket) != CURLE_OK ||
      socket == CURL_SOCKET_BAD)
    return;
  char byte = 0;
  if (state.framingError || ::recv(socket, &byte, 1, MSG_PEEK | MSG_DONTWAIT) > 0) {
    state.framingError = true;
    ::shutdown(socket, SHUT_RDWR);
  }
}

std::string CurlError(const HttpState& state, CURLcode code) {
  return state.errorBuffer[0] ? std::string(state.errorBuffer) : curl_easy_strerror(code);
}

}  // namespace

// Owns the multi handle of one engine and steps its transfers in the network phase. It is one
// of the engine's services, so transfers end with their engine.
class HttpPoller : public EngineService<HttpPoller> {
 public:
  explicit HttpPoller(Engine& engine) : engine_(engine), multi_(curl_multi_init()) {
    engine.AddPhaseHook(FramePhase::Network, [this] { RunPhase(); });
  }
  HttpPoller(const HttpPoller&) = delete;
  HttpPoller& operator=(const HttpPoller&) = delete;
  ~HttpPoller() {
    CancelAll("the request was cancelled: the engine shut down");
    if (multi_) curl_multi_cleanup(multi_);
  }

  void Start(const std::shared_ptr<HttpState>& state) {
    CURL* easy = curl_easy_init();
    if (!easy || !multi_) {
      if (easy) curl_easy_cleanup(easy);
      Finish(*state, HttpResult::ConnectionError, "libcurl could not start a transfer");
      return;
    }
    state->easy = easy;
    state->poller = self_;
    const HttpSettings& s = state->settings;
    curl_easy_setopt(easy, CURLOPT_URL, state->url.c_str());
    curl_easy_setopt(easy, CURLOPT_HTTPGET, 1L);
    curl_easy_setopt(easy, CURLOPT_PROTOCOLS_STR, "http,https");
    curl_easy_setopt(easy, CURLOPT_REDIR_PROTOCOLS_STR, "http,https");
    curl_easy_setopt(easy, CURLOPT_FOLLOWLOCATION, 1L);
    curl_easy_setopt(easy, CURLOPT_MAXREDIRS, s.maxRedirects);
    curl_easy_setopt(easy, CURLOPT_SSL_VERIFYPEER, 1L);
    curl_easy_setopt(easy, CURLOPT_SSL_VERIFYHOST, 2L);
    curl_easy_setopt(easy, CURLOPT_TIMEOUT, s.timeoutSeconds);
    curl_easy_setopt(easy, CURLOPT_CONNECTTIMEOUT, s.connectTimeoutSeconds);
    curl_easy_setopt(easy, CURLOPT_NOSIGNAL, 1L);
    curl_easy_setopt(easy, CURLOPT_MAXFILESIZE_LARGE, static_cast<curl_off_t>(s.maxBodyBytes));
    curl_easy_setopt(easy, CURLOPT_WRITEFUNCTION, WriteBody);
    curl_easy_setopt(easy, CURLOPT_WRITEDATA, state.get());
    curl_easy_setopt(easy, CURLOPT_ERRORBUFFER, state->errorBuffer);
    curl_easy_setopt(easy, CURLOPT_PRIVATE, state.get());
    curl_easy_setopt(easy, CURLOPT_DEBUGFUNCTION, OnCurlNote);
    curl_easy_setopt(easy, CURLOPT_DEBUGDATA, state.get());
    curl_easy_setopt(easy, CURLOPT_VERBOSE, 1L);  // the notes go to OnCurlNote, not stderr
    // Ending a transfer never waits for its name lookup: a resolver that does not answer must
    // not hold up a release, or the engine's end (the lookup's thread is left to finish alone).
    curl_easy_setopt(easy, CURLOPT_QUICK_EXIT, 1L);
    if (curl_multi_add_handle(multi_, easy) != CURLM_OK) {
      Finish(*state, HttpResult::ConnectionError, "libcurl could not start a transfer");
      return;
    }
    active_.push_back(state);
    fresh_ = true;
  }

  // Ends one transfer before its time (Release, or every handle dropped).
  void Abort(HttpState& state, const std::string& why) {
    if (state.easy && multi_) curl_multi_remove_handle(multi_, state.easy);
    std::erase_if(active_, [&state](const auto& s) { return s.get() == &state; });
    state.body.clear();
    Finish(state, HttpResult::ConnectionError, why);
  }

  // The network phase. On a clock that follows the system's (the desktop): one non-blocking step
  // of every transfer, then the finished ones. On a virtual clock (headless), which moves one
  // step per frame however fast frames run, a frame with transfers in flight waits for them
  // until one step of wall time has passed since the previous such frame (or they are all
  // over): the run's clock then follows the wall clock while it waits for the network, so a
  // reply that takes X seconds arrives X seconds (plus at most a frame) later on it, and one
  // that comes within a step in the frame after the request, on every run.
  void RunPhase() {
    if (active_.empty()) {
      pacing_ = false;
      return;
    }
    // A request nobody holds any more is not worth finishing.
    std::vector<std::shared_ptr<HttpState>> orphans;
    for (const auto& state : active_)
      if (state.use_count() == 1) orphans.push_back(state);
    for (const auto& state : orphans) Abort(*state, "the request was dropped before it finished");

    double step = engine_.realClock().virtualStep();
    if (step <= 0) {
      Perform();
      CompleteFinished();
      return;
    }
    using Clock = std::chrono::steady_clock;
    auto stepDuration =
        std::chrono::duration_cast<Clock::duration>(std::chrono::duration<double>(step));
    // Frames that ran longer than a step leave the deadline behind the wall clock; the next
    // frames then wait less (or not at all) until the run's clock has caught up.
    if (!pacing_) deadline_ = Clock::now();
    pacing_ = true;
    deadline_ += stepDuration;
    // A transfer asked for since the last such frame gets its whole step even when earlier slow
    // frames left the deadline behind, so that a prompt reply lands in the same frame on every
    // run, however loaded the machine.
    if (fresh_) deadline_ = std::max(deadline_, Clock::now() + stepDuration);
    fresh_ = false;
    for (;;) {
      Perform();
      if (active_.empty()) break;
      auto left = std::chrono::ceil<std::chrono::milliseconds>(deadline_ - Clock::now());
      if (left.count() <= 0) break;
      curl_multi_poll(multi_, nullptr, 0, static_cast<int>(left.count()), nullptr);
    }
    CompleteFinished();
  }

 private:
  // The transfers that finished in this phase, told in the order they were asked for: the
  // order libcurl ends simultaneous transfers in varies from run to run, the trace must not.
  void CompleteFinished() {
    std::vector<std::pair<std::shared_ptr<HttpState>, CURLcode>> finished = std::move(finished_);
    finished_.clear();
    std::stable_sort(finished.begin(), finished.end(),
                     [](const auto& a, const auto& b) { return a.first->id < b.first->id; });
    for (auto& [state, code] : finished) Complete(*state, code);
  }

  // One non-blocking step of every transfer; the finished ones are kept for CompleteFinished.
  void Perform() {
    int running = 0;
    curl_multi_perform(multi_, &running);
    int queued = 0;
    while (CURLMsg* message = curl_multi_info_read(multi_, &queued)) {
      if (message->msg != CURLMSG_DONE) continue;
      CURL* easy = message->easy_handle;
      CURLcode code = message->data.result;
      auto found = std::find_if(active_.begin(), active_.end(),
                                [easy](const auto& s) { return s->easy == easy; });
      if (found == active_.end()) continue;
      std::shared_ptr<HttpState> state = *found;
      active_.erase(found);
      curl_easy_getinfo(easy, CURLINFO_RESPONSE_CODE, &state->status);
      if (code == CURLE_OK) ShutFramingErrorConnection(*state);
      curl_multi_remove_handle(multi_, easy);
      if (RetryOnFreshConnection(*state, code)) {
        active_.push_back(state);
        continue;
      }
      finished_.emplace_back(std::move(state), code);
    }
  }

  void Complete(HttpState& state, CURLcode code) {
    if (code == CURLE_OK) {
      if (state.status >= 400)
        Finish(state, HttpResult::ProtocolError, "HTTP status " + std::to_string(state.status));
      else
        Finish(state, HttpResult::Success, {});
      return;
    }
    state.body.clear();
    if ((code == CURLE_WRITE_ERROR && state.overCap) || code == CURLE_FILESIZE_EXCEEDED)
      Finish(state, HttpResult::DataProcessingError,
             "the body is larger than " + std::to_string(state.settings.maxBodyBytes) + " bytes");
    else if (code == CURLE_TOO_MANY_REDIRECTS)
      Finish(state, HttpResult::ProtocolError, CurlError(state, code));
    else
      Finish(state, HttpResult::ConnectionError, CurlError(state, code));
  }

  // A reply that does not read as HTTP on a connection kept from an earlier transfer is most
  // likely that transfer's surplus (a reply longer than it announced, whose excess arrived
  // after its body): libcurl has closed the connection, and the request is asked once more
  // on a new one. A GET asks for nothing to change, so asking again is safe.
  bool RetryOnFreshConnection(HttpState& state, CURLcode code) {
    if (state.retried || !multi_ ||
        (code != CURLE_UNSUPPORTED_PROTOCOL && code != CURLE_WEIRD_SERVER_REPLY &&
         code != CURLE_GOT_NOTHING && code != CURLE_RECV_ERROR))
      return false;
    long connects = 0;
    if (curl_easy_getinfo(state.easy, CURLINFO_NUM_CONNECTS, &connects) != CURLE_OK || connects > 0)
      return false;  // a connection of its own: the server's reply itself is broken
    state.retried = true;
    state.body.clear();
    state.status = 0;
    state.overCap = false;
    state.errorBuffer[0] = '\0';
    curl_easy_setopt(state.easy, CURLOPT_FRESH_CONNECT, 1L);
    if (curl_multi_add_handle(multi_, state.easy) != CURLM_OK) return false;
    Trace::Emit("http", {{"event", "retry"},
                         {"id", state.id},
                         {"url", state.url},
                         {"error", CurlError(state, code)}});
    return true;
  }

  void CancelAll(const std::string& why) {
    std::vector<std::shared_ptr<HttpState>> pending = std::move(active_);
    active_.clear();
    for (const auto& state : pending) {
      if (state->easy && multi_) curl_multi_remove_handle(multi_, state->easy);
      state->body.clear();
      Finish(*state, HttpResult::ConnectionError, why);
    }
  }

  Engine& engine_;
  CURLM* multi_ = nullptr;
  std::vector<std::shared_ptr<HttpState>> active_;
  std::vector<std::pair<std::shared_ptr<HttpState>, CURLcode>> finished_;  // this phase's
  // Headless pacing: the wall time by which the current frame's wait ends; set while frames
  // with transfers in flight follow one another.
  bool pacing_ = false;
  bool fresh_ = false;  // a transfer was added since the last network phase
  std::chrono::steady_clock::time_point deadline_;
  // Owns nothing: it expires with the poller, so a request released later finds no poller.
  std::shared_ptr<HttpPoller> self_{this, [](HttpPoller*) {}};
};

std::string_view HttpResultName(HttpResult result) {
  switch (result) {
    case HttpResult::InProgress:
      return "in-progress";
    case HttpResult::Success:
      return "success";
    case HttpResult::ConnectionError:
      return "connection-error";
    case HttpResult::ProtocolError:
      return "protocol-error";
    case HttpResult::DataProcessingError:
      return "data-processing-error";
  }
  return "in-progress";
}

bool Http::IsWebLink(std::string_view url) {
  EnsureCurl();
  CURLU* parsed = curl_url();
  if (!parsed) return false;
  bool ok = false;
  std::string text(url);
  if (text.find('\0') == std::string::npos &&
      curl_url_set(parsed, CURLUPART_URL, text.c_str(), 0) == CURLUE_OK) {
    char* scheme = nullptr;
    char* host = nullptr;
    if (curl_url_get(parsed, CURLUPART_SCHEME, &scheme, 0) == CURLUE_OK &&
        curl_url_get(parsed, CURLUPART_HOST, &host, 0) == CURLUE_OK) {
      std::string_view s(scheme);
      ok = (s == "http" || s == "https") && host[0] != '\0';
    }
    curl_free(scheme);
    curl_free(host);
  }
  curl_url_cleanup(parsed);
  return ok;
}

HttpRequest Http::Get(Engine& engine, std::string url, HttpSettings settings) {
  EnsureCurl();
  auto state = std::make_shared<HttpState>();
  state->id = NextRequestId(engine);
  state->url = std::move(url);
  state->settings = settings;
  TraceRequest(*state);
  if (!IsWebLink(state->url)) {
    Finish(*state, HttpResult::ConnectionError, "only http and https links are fetched");
  } else if (engine.device().reachability == Reachability::NotReachable) {
    Finish(*state, HttpResult::ConnectionError, "the device is offline");
  } else {
    HttpPoller::Of(engine).Start(state);
  }
  return HttpRequest(state);
}

bool HttpRequest::done() const {
  return !state_ || state_->result != HttpResult::InProgress;
}
HttpResult HttpRequest::result() const {
  return state_ ? state_->result : HttpResult::ConnectionError;
}
long HttpRequest::status() const {
  return state_ ? state_->status : 0;
}
const std::string& HttpRequest::url() const {
  return state_ ? state_->url : kEmpty;
}
const std::string& HttpRequest::text() const {
  return state_ && done() ? state_->body : kEmpty;
}
std::span<const std::byte> HttpRequest::bytes() const {
  const std::string& body = text();
  return std::as_bytes(std::span<const char>(body.data(), body.size()));
}
const std::string& HttpRequest::error() const {
  return state_ ? state_->error : kEmpty;
}

Wait HttpRequest::Completion() const {
  return WaitUntil([state = state_] { return !state || state->result != HttpResult::InProgress; });
}

void HttpRequest::Release() {
  if (!state_) return;
  if (state_->result == HttpResult::InProgress) {
    if (auto poller = state_->poller.lock())
      poller->Abort(*state_, "the request was released before it finished");
  }
  state_->body.clear();
  state_->body.shrink_to_fit();
  state_->FreeTransfer();
}

}  // namespace mt
