/*
 * Screens a link by scheme and characters before the current engine's backend gets it; every
 * outcome, refusal included, leaves one trace event.
 */
#include "platform/links/links.h"

#include <cctype>

#include "platform/engine/engine.h"
#include "platform/log/log.h"
#include "platform/trace/trace.h"

namespace mt {
namespace {

// Only `text` is lowered, so `prefix` must be lower case to match.
bool StartsWithNoCase(const std::string& text, const std::string& prefix) {
  if (text.size() < prefix.size()) return false;
  for (size_t i = 0; i < prefix.size(); ++i)
    if (std::tolower(static_cast<unsigned char>(text[i])) != prefix[i]) return false;
  return true;
}

}  // namespace

bool Links::IsWebLink(const std::string& url) {
  size_t rest = 0;
  if (StartsWithNoCase(url, "https://"))
    rest = 8;
  else if (StartsWithNoCase(url, "http://"))
    rest = 7;
  else
    return false;
  if (url.size() == rest) return false;
  // Unsigned, so bytes from 0x80 up pass; as negative signed chars they would count as <= 0x20.
  for (unsigned char c : url)
    if (c <= 0x20 || c == 0x7f) return false;
  return true;
}

bool Links::Open(const std::string& url) {
  if (!IsWebLink(url)) {
    Log::Warning("Link not opened: only http and https links are opened ('" + url + "')");
    Trace::Emit("link", {{"url", url}, {"opened", false}});
    return false;
  }
  bool opened = false;
  Engine* engine = Engine::Current();
  // Without an engine or a backend, `opened` stays false and no warning is logged.
  if (LinkBackend* system = engine ? engine->backends().links.get() : nullptr) {
    std::string error;
    opened = system->OpenLink(url, &error);
    if (!opened) Log::Warning("Link '" + url + "' not opened: " + error);
  }
  Trace::Emit("link", {{"url", url}, {"opened", opened}});
  return opened;
}

}  // namespace mt
