#include "services/analytics/tw_analytics.h"

#include "platform/log/log.h"
#include "platform/trace/trace.h"

namespace mt {
namespace {

bool IsIdentifierChar(char c) {
  return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '_';
}

}  // namespace

void TWAnalytics::OnCreated() {
  instance_.Register(*this);
}

// A loop rather than std::regex: three fixed rewrites of a short name, byte by byte, so that
// every byte of a multi-byte letter belongs to one replaced run.
std::string TWAnalytics::Filter(std::string_view str) {
  size_t start = 0;
  while (start < str.size() &&
         (str[start] == '.' || str[start] == ' ' || (str[start] >= '0' && str[start] <= '9')))
    ++start;
  std::string spaced(str.substr(start));
  for (char& c : spaced)
    if (c == ' ') c = '_';
  std::string cleaned;
  bool inRun = false;
  for (char c : spaced) {
    if (IsIdentifierChar(c)) {
      cleaned += c;
      inRun = false;
    } else if (!inRun) {
      cleaned += '_';
      inRun = true;
    }
  }
  return cleaned;
}

void TWAnalytics::LogScreen(const std::string& str) {
  std::string name = Filter(str);
  Trace::Emit("screen", {{"name", name}});
  Log::Info(name);
}

}  // namespace mt
