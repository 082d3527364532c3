// HTTP GET requests over libcurl's multi interface, polled once per frame.
//
//   HttpRequest request = Http::Get(engine(), url);
//   co_await request.Completion();                    // from a task: resumes once it is over
//   if (request.result() == HttpResult::Success) Use(request.text());
//   request.Release();                                 // frees the transfer and the body now
//
// The engine's network phase (FramePhase::Network) drives every transfer on the main thread and
// finishes the ones that are over. On the desktop's clock it takes one non-blocking step per
// frame. On a headless run's virtual clock, which moves one fixed step per frame however fast
// frames run, a frame with transfers in flight waits for them (curl_multi_poll) until one step
// of wall time has passed since the previous such frame, or until they are all over: while the
// network is awaited the run's clock follows the wall clock, so a reply that takes X seconds
// arrives X seconds (plus at most a frame) later on it, and one that comes within a step in the
// frame after the request, on every run. The poller is one of the engine's services, made with
// the first request of an engine; it ends with the engine, after every object, and ends what is
// still in flight.
//
// Every request is checked the same way: only http and https links are fetched (a link from a
// remote document can name no other scheme), redirects are followed at most `maxRedirects`
// times and only to http or https, HTTPS peers are verified against the system's certificates,
// and a body larger than `maxBodyBytes` ends the transfer (announced length or not). While the
// device reads as offline (Device::reachability) a request fails at once as a connection error.
// Every request and its outcome go to the trace as kind "http".
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <span>
#include <string>
#include <string_view>

#include "platform/engine/task.h"

namespace mt {

class Engine;

enum class HttpResult {
  InProgress,
  Success,              // a reply with a status below 400, body complete
  ConnectionError,      // no connection, refused, timed out, cut off, unsupported link
  ProtocolError,        // the server answered with status 400 or above (see status())
  DataProcessingError,  // the body could not be taken in (too large)
};

std::string_view HttpResultName(HttpResult result);  // "success", "connection-error", ...

struct HttpSettings {
  long timeoutSeconds = 30;  // whole transfer, connection included
  long connectTimeoutSeconds = 10;
  long maxRedirects = 5;
  size_t maxBodyBytes = 4u * 1024u * 1024u;
};

struct HttpState;

// A started request. Copies share it; dropping every copy of one still in flight cancels it.
class HttpRequest {
 public:
  HttpRequest() = default;
  explicit HttpRequest(std::shared_ptr<HttpState> state) : state_(std::move(state)) {}

  bool valid() const { return state_ != nullptr; }
  bool done() const;
  HttpResult result() const;
  long status() const;  // the reply's HTTP status; 0 when none arrived
  const std::string& url() const;
  // The body as text and as bytes; empty until done, and after Release().
  const std::string& text() const;
  std::span<const std::byte> bytes() const;
  const std::string& error() const;  // why it failed; empty on success

  // Something a task can co_await: over once the request is done.
  Wait Completion() const;

  // Ends the transfer if still running (as a connection error) and frees it and its body.
  void Release();

 private:
  std::shared_ptr<HttpState> state_;
};

class Http {
 public:
  static HttpRequest Get(Engine& engine, std::string url, HttpSettings settings = {});
  // Whether the text is an absolute http or https link with a host.
  static bool IsWebLink(std::string_view url);
};

}  // namespace mt
