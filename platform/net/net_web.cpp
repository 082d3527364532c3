// HTTP GET in the WebAssembly build, through emscripten's fetch (the browser's own requests): the
// same interface and checks as the libcurl backend, but redirects and certificates are the
// browser's, and a page may read only replies that CORS lets it read (a refused one is a
// connection error). Replies arrive in the browser's event loop, between frames, on the main
// thread; the network phase finishes them in the next frame.
#include <emscripten/fetch.h>

#include <algorithm>
#include <cctype>
#include <cstring>
#include <vector>

#include "platform/engine/engine.h"
#include "platform/log/log.h"
#include "platform/net/net.h"
#include "platform/net/request_ids.h"
#include "platform/trace/trace.h"

namespace mt {

class HttpPoller;

// One request's shared state: the HttpRequest copies and the poller's active list own it, while
// the browser's fetch holds only a raw pointer to it in userData. The fetch must therefore be
// closed, or that pointer cleared, before the state dies.
struct HttpState {
  int id = 0;
  std::string url;
  HttpSettings settings;
  emscripten_fetch_t* fetch = nullptr;
  bool arrived = false;  // the browser is done with the transfer; the phase finishes it
  HttpResult result = HttpResult::InProgress;
  long status = 0;
  std::string body;
  std::string error;
  std::weak_ptr<HttpPoller> poller;

  ~HttpState() { FreeTransfer(); }
  // Clears userData before closing, so a callback that the close sets off finds no state. The
  // exchange leaves fetch null, which makes a second call do nothing; Finish, Release and the
  // destructor can all call it.
  void FreeTransfer() {
    if (fetch) {
      fetch->userData = nullptr;
      emscripten_fetch_close(std::exchange(fetch, nullptr));
    }
  }
};

namespace {

// The accessors return references, so an empty handle needs a string that outlives the call.
const std::string kEmpty;
void TraceOutcome(const HttpState& state) {
  Trace::Emit("http", {{"event", "done"},
                       {"id", state.id},
                       {"url", state.url},
                       {"result", HttpResultName(state.result)},
                       {"status", state.status},
                       {"bytes", state.body.size()},
                       {"error", state.error}});
}

// The body must be set or cleared before this call, because the trace reports its size. Anything
// still needed from the fetch must be copied first, since the fetch is closed here.
void Finish(HttpState& state, HttpResult result, std::string error) {
  state.result = result;
  state.error = std::move(error);
  state.FreeTransfer();
  TraceOutcome(state);
}

// Serves success and failure alike: it only marks the state, and Complete later tells the two
// apart by the status.
void Arrived(emscripten_fetch_t* fetch) {
  if (auto* state = static_cast<HttpState*>(fetch->userData)) state->arrived = true;
}

// A reply larger than allowed is cut off as soon as its announced length or its first bytes
// say so.
void Progress(emscripten_fetch_t* fetch) {
  auto* state = static_cast<HttpState*>(fetch->userData);
  if (!state) return;
  // The announced total may be 0 when unknown, so the bytes received count too. With the default
  // cap of 4194304, an announced 5000000 is cut at the first report, and an unannounced body once
  // 4200000 bytes are in.
  uint64_t size = std::max(fetch->totalBytes, fetch->dataOffset + fetch->numBytes);
  if (size > state->settings.maxBodyBytes) {
    // Lets the next network phase take the request off the active list and trace it. The result
    // set below already makes done() true before then.
    state->arrived = true;
    // Both pointers are cleared ahead of the close, so that Arrived does nothing if the close
    // calls it and FreeTransfer cannot close the fetch again.
    fetch->userData = nullptr;
    state->fetch = nullptr;
    emscripten_fetch_close(fetch);
    state->body.clear();
    state->error =
        "the body is larger than " + std::to_string(state->settings.maxBodyBytes) + " bytes";
    state->result = HttpResult::DataProcessingError;
  }
}

}  // namespace

// The requests of one engine; finishes the ones the browser is done with in the network phase.
class HttpPoller : public EngineService<HttpPoller> {
 public:
  explicit HttpPoller(Engine& engine) {
    engine.AddPhaseHook(FramePhase::Network, [this] { RunPhase(); });
  }
  HttpPoller(const HttpPoller&) = delete;
  HttpPoller& operator=(const HttpPoller&) = delete;
  ~HttpPoller() {
    // Requests still held by the program outlive the poller; finishing them here means that nobody
    // waits on one forever.
    std::vector<std::shared_ptr<HttpState>> pending = std::move(active_);
    for (const auto& state : pending) {
      state->body.clear();
      Finish(*state, HttpResult::ConnectionError,
             "the request was cancelled: the engine shut down");
    }
  }

  void Start(const std::shared_ptr<HttpState>& state) {
    emscripten_fetch_attr_t attr;
    emscripten_fetch_attr_init(&attr);
    std::strcpy(attr.requestMethod, "GET");
    attr.attributes = EMSCRIPTEN_FETCH_LOAD_TO_MEMORY;
    // At least one second: a setting of 0 becomes 1000 ms, the default 30 becomes 30000.
    attr.timeoutMSecs = static_cast<uint32_t>(std::max(1L, state->settings.timeoutSeconds) * 1000);
    attr.userData = state.get();
    attr.onsuccess = Arrived;
    attr.onerror = Arrived;
    attr.onprogress = Progress;
    state->poller = self_;
    state->fetch = emscripten_fetch(&attr, state->url.c_str());
    if (!state->fetch) {
      // The state never joined the active list, so it is finished on the spot.
      Finish(*state, HttpResult::ConnectionError, "the browser could not start a request");
      return;
    }
    active_.push_back(state);
  }

  // The caller must hold its own shared pointer to the state, because the erase drops the list's.
  void Abort(HttpState& state, const std::string& why) {
    std::erase_if(active_, [&state](const auto& s) { return s.get() == &state; });
    state.body.clear();
    Finish(state, HttpResult::ConnectionError, why);
  }

 private:
  void RunPhase() {
    // Collected first and handled afterwards, since handling removes entries from the list being
    // walked. The copies also keep each state alive once it is erased.
    std::vector<std::shared_ptr<HttpState>> finished;
    for (const auto& state : active_)
      if (state->arrived || state.use_count() == 1) finished.push_back(state);
    for (const auto& state : finished) {
      std::erase(active_, state);
      if (!state->arrived) {
        Abort(*state, "the request was dropped before it finished");
      } else if (state->result == HttpResult::DataProcessingError) {
        // Progress has already set the result and error and closed the fetch; Complete would read
        // through a null pointer.
        TraceOutcome(*state);
      } else {
        Complete(*state);
      }
    }
  }

  // Needs a fetch that is still open. A 404 ends as a protocol error with an empty body; a 200
  // within the cap has its body copied.
  void Complete(HttpState& state) {
    emscripten_fetch_t* fetch = state.fetch;
    state.status = fetch->status;
    if (fetch->status == 0) {
      // The browser says no more than that: refused, unreachable, timed out, or kept from the
      // page by CORS.
      Finish(state, HttpResult::ConnectionError,
             std::string("the browser's request failed: ") + fetch->statusText);
    } else if (fetch->status >= 400) {
      Finish(state, HttpResult::ProtocolError, "HTTP status " + std::to_string(fetch->status));
    } else if (fetch->numBytes > state.settings.maxBodyBytes) {
      Finish(state, HttpResult::DataProcessingError,
             "the body is larger than " + std::to_string(state.settings.maxBodyBytes) + " bytes");
    } else {
      // Copied before Finish, which closes the fetch that owns the data.
      state.body.assign(fetch->data, static_cast<size_t>(fetch->numBytes));
      Finish(state, HttpResult::Success, {});
    }
  }

  std::vector<std::shared_ptr<HttpState>> active_;
  // The deleter does nothing, so this only lets requests hold a weak pointer that expires with the
  // poller.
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

// An absolute http or https link (the scheme in any case) with a host:
// "scheme://host[:port][/...]", no spaces or control characters.
bool Http::IsWebLink(std::string_view url) {
  // Only the link's characters are lowered, so the scheme passed in must be lower case. The size
  // check keeps the comparison inside the link.
  auto startsWith = [url](std::string_view scheme) {
    return url.size() >= scheme.size() &&
           std::equal(scheme.begin(), scheme.end(), url.begin(), [](char a, char b) {
             return a == std::tolower(static_cast<unsigned char>(b));
           });
  };
  std::string_view rest;
  if (startsWith("http://"))
    rest = url.substr(7);
  else if (startsWith("https://"))
    rest = url.substr(8);
  else
    return false;
  if (std::any_of(url.begin(), url.end(), [](char c) { return c <= ' ' || c == 0x7f; }))
    return false;
  std::string_view authority = rest.substr(0, rest.find_first_of("/?#"));
  if (auto at = authority.rfind('@'); at != std::string_view::npos) authority.remove_prefix(at + 1);
  // From "u:p@host:80/a" the authority is "host:80" and the host "host". A bracketed "[::1]:80"
  // keeps its colons and gives "[::1]"; without the closing bracket the host comes out empty and
  // the link is refused.
  std::string_view host = authority.starts_with('[') ? authority.substr(0, authority.find(']') + 1)
                                                     : authority.substr(0, authority.find(':'));
  return !host.empty();
}

HttpRequest Http::Get(Engine& engine, std::string url, HttpSettings settings) {
  auto state = std::make_shared<HttpState>();
  state->id = NextRequestId(engine);
  state->url = std::move(url);
  state->settings = settings;
  // Traced ahead of the checks, so a refused request also leaves both a request and an outcome.
  Trace::Emit("http",
              {{"event", "request"}, {"id", state->id}, {"method", "GET"}, {"url", state->url}});
  if (!IsWebLink(state->url)) {
    Finish(*state, HttpResult::ConnectionError, "only http and https links are fetched");
  } else if (engine.device().reachability == Reachability::NotReachable) {
    Finish(*state, HttpResult::ConnectionError, "the device is offline");
  } else {
    HttpPoller::Of(engine).Start(state);
  }
  return HttpRequest(state);
}

// An empty handle counts as done, so waiting on it ends at once.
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
// The view points into the shared body: it holds until Release or until the last copy goes.
std::span<const std::byte> HttpRequest::bytes() const {
  const std::string& body = text();
  return std::as_bytes(std::span<const char>(body.data(), body.size()));
}
const std::string& HttpRequest::error() const {
  return state_ ? state_->error : kEmpty;
}

Wait HttpRequest::Completion() const {
  // The captured state counts as a holder, so an awaited request is not dropped when its handles
  // are gone.
  return WaitUntil([state = state_] { return !state || state->result != HttpResult::InProgress; });
}

// Acts on the state that all copies share; the result, status and error stay readable.
void HttpRequest::Release() {
  if (!state_) return;
  if (state_->result == HttpResult::InProgress) {
    if (auto poller = state_->poller.lock())
      poller->Abort(*state_, "the request was released before it finished");
  }
  state_->body.clear();
  // Clearing alone would keep the string's capacity.
  state_->body.shrink_to_fit();
  state_->FreeTransfer();
}

}  // namespace mt
