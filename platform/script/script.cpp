#include "platform/script/script.h"

#include <charconv>
#include <cmath>
#include <limits>
#include <map>

namespace mt {
namespace {

struct Tokens {
  std::vector<std::string> words;
  std::vector<bool> quoted;
};

// Splits a line into words; "double quoted" words may hold spaces, \" and \\.
// Returns an error text for an unterminated quote.
std::optional<std::string> Tokenize(std::string_view line, Tokens& out, std::string& source) {
  size_t i = 0;
  size_t end = line.size();
  while (i < line.size()) {
    char c = line[i];
    if (c == '#') {
      end = i;
      break;
    }
    if (c == ' ' || c == '\t' || c == '\r') {
      ++i;
      continue;
    }
    std::string word;
    if (c == '"') {
      ++i;
      bool closed = false;
      while (i < line.size()) {
        char d = line[i++];
        if (d == '\\' && i < line.size() && (line[i] == '"' || line[i] == '\\')) {
          word += line[i++];
        } else if (d == '"') {
          closed = true;
          break;
        } else {
          word += d;
        }
      }
      if (!closed) return "unterminated quoted text";
      out.words.push_back(word);
      out.quoted.push_back(true);
      continue;
    }
    while (i < line.size() && line[i] != ' ' && line[i] != '\t' && line[i] != '\r' &&
           line[i] != '#')
      word += line[i++];
    out.words.push_back(word);
    out.quoted.push_back(false);
  }
  source = std::string(line.substr(0, end));
  while (!source.empty() &&
         (source.back() == ' ' || source.back() == '\t' || source.back() == '\r'))
    source.pop_back();
  return std::nullopt;
}

std::optional<std::string> ParseCondition(const std::vector<std::string>& words, size_t from,
                                          size_t to, ScriptCondition& condition) {
  if (from < to && words[from] == "not") {
    condition.negated = true;
    ++from;
  }
  if (from >= to) return "a condition is missing";
  const std::string& kind = words[from];
  size_t count = to - from - 1;
  auto need = [&](size_t n) -> std::optional<std::string> {
    if (count != n)
      return "condition '" + kind + "' takes " + std::to_string(n) + " value" + (n == 1 ? "" : "s");
    return std::nullopt;
  };
  using Kind = ScriptCondition::Kind;
  std::optional<std::string> error;
  if (kind == "scene") {
    condition.kind = Kind::Scene;
    error = need(1);
  } else if (kind == "pref") {
    condition.kind = Kind::Pref;
    error = need(2);
    if (!error && !ParseNumber(words[from + 2])) return "pref value must be a number";
  } else if (kind == "active") {
    condition.kind = Kind::Active;
    error = need(1);
  } else if (kind == "text") {
    condition.kind = Kind::Text;
    error = need(2);
  } else if (kind == "trace") {
    condition.kind = Kind::Trace;
    error = need(2);
  } else {
    return "unknown condition '" + kind + "'";
  }
  if (error) return error;
  condition.subject = words[from + 1];
  if (count == 2) condition.value = words[from + 2];
  return std::nullopt;
}

std::optional<std::string> ParseStep(const Tokens& tokens, ScriptStep& step) {
  using Kind = ScriptStep::Kind;
  const auto& w = tokens.words;
  const std::string& verb = w[0];
  size_t args = w.size() - 1;
  auto need = [&](size_t n) -> std::optional<std::string> {
    if (args != n)
      return "'" + verb + "' takes " + std::to_string(n) + " argument" + (n == 1 ? "" : "s");
    return std::nullopt;
  };
  auto nonNegative = [&](const std::string& text, double& out) -> std::optional<std::string> {
    auto number = ParseNumber(text);
    if (!number || *number < 0) return "'" + text + "' is not a number of 0 or more";
    out = *number;
    return std::nullopt;
  };

  static const std::map<std::string, Kind> kBare = {{"pause", Kind::Pause},
                                                    {"resume", Kind::Resume},
                                                    {"focus-lost", Kind::FocusLost},
                                                    {"focus-gained", Kind::FocusGained},
                                                    {"offline", Kind::Offline},
                                                    {"online", Kind::Online},
                                                    {"quit", Kind::Quit}};
  if (auto bare = kBare.find(verb); bare != kBare.end()) {
    step.kind = bare->second;
    return need(0);
  }
  if (verb == "wait" || verb == "wait-real" || verb == "timescale") {
    step.kind = verb == "wait"        ? Kind::Wait
                : verb == "wait-real" ? Kind::WaitReal
                                      : Kind::TimeScale;
    if (auto e = need(1)) return e;
    return nonNegative(w[1], step.number);
  }
  if (verb == "frames") {
    step.kind = Kind::Frames;
    if (auto e = need(1)) return e;
    auto frames = ParseInt32(w[1]);
    if (!frames || *frames < 0) return "'" + w[1] + "' is not a whole number of 0 or more";
    step.number = *frames;
    return std::nullopt;
  }
  if (verb == "tap") {
    step.kind = Kind::Tap;
    if (auto e = need(2)) return e;
    double x = 0, y = 0;
    if (auto e = nonNegative(w[1], x)) return e;
    if (auto e = nonNegative(w[2], y)) return e;
    step.x = float(x);
    step.y = float(y);
    return std::nullopt;
  }
  if (verb == "click" || verb == "screenshot") {
    step.kind = verb == "click" ? Kind::Click : Kind::Screenshot;
    if (auto e = need(1)) return e;
    step.text = w[1];
    return std::nullopt;
  }
  if (verb == "pref" || verb == "pref-float") {
    if (auto e = need(2)) return e;
    step.text = w[1];
    if (verb == "pref") {
      step.kind = Kind::Pref;
      auto value = ParseInt32(w[2]);
      if (!value) return "'" + w[2] + "' is not a 32-bit integer";
      step.intValue = *value;
    } else {
      step.kind = Kind::PrefFloat;
      auto value = ParseNumber(w[2]);
      if (!value || std::fabs(*value) > std::numeric_limits<float>::max())
        return "'" + w[2] + "' is not a number";
      step.floatValue = float(*value);
    }
    return std::nullopt;
  }
  if (verb == "clock") {
    if (auto e = need(1)) return e;
    if (w[1][0] == '+' || w[1][0] == '-') {
      step.kind = Kind::ClockMove;
      auto move = ParseClockMove(w[1]);
      if (!move) return "'" + w[1] + "' is not a clock move such as +3h, -30m, +45s or +2d";
      step.moveSeconds = *move;
    } else {
      step.kind = Kind::Clock;
      auto when = LocalDateTime::Parse(w[1]);
      if (!when) return "'" + w[1] + "' is not a date and time such as 2027-01-01T09:00";
      step.when = *when;
    }
    return std::nullopt;
  }
  if (verb == "expect") {
    step.kind = Kind::Expect;
    return ParseCondition(w, 1, w.size(), step.condition);
  }
  if (verb == "until") {
    step.kind = Kind::Until;
    auto timeout = args >= 2 ? ParseNumber(w.back()) : std::nullopt;
    if (!timeout || *timeout < 0) return "'until' needs a condition, then a timeout in seconds";
    step.number = *timeout;
    return ParseCondition(w, 1, w.size() - 1, step.condition);
  }
  return "unknown step '" + verb + "'";
}

}  // namespace

std::optional<int32_t> ParseInt32(std::string_view text) {
  int32_t value = 0;
  const char* begin = text.data();
  const char* end = begin + text.size();
  if (begin != end && *begin == '+') ++begin;
  auto [ptr, error] = std::from_chars(begin, end, value);
  if (text.empty() || error != std::errc() || ptr != end) return std::nullopt;
  return value;
}

std::optional<double> ParseNumber(std::string_view text) {
  double value = 0;
  const char* begin = text.data();
  const char* end = begin + text.size();
  if (begin != end && *begin == '+') ++begin;
  auto [ptr, error] = std::from_chars(begin, end, value);
  if (text.empty() || error != std::errc() || ptr != end || !std::isfinite(value))
    return std::nullopt;
  return value;
}

ParsedScript ParseScript(std::string_view text) {
  ParsedScript parsed;
  int lineNumber = 0;
  size_t start = 0;
  if (text.substr(0, 3) == "\xEF\xBB\xBF") start = 3;  // a byte-order mark
  while (start <= text.size()) {
    size_t newline = text.find('\n', start);
    std::string_view line = text.substr(
        start, newline == std::string_view::npos ? std::string_view::npos : newline - start);
    ++lineNumber;
    Tokens tokens;
    ScriptStep step;
    step.line = lineNumber;
    std::optional<std::string> error = Tokenize(line, tokens, step.source);
    if (!error && !tokens.words.empty()) {
      if (tokens.quoted[0])
        error = "a step cannot start with quoted text";
      else
        error = ParseStep(tokens, step);
      if (!error) parsed.steps.push_back(std::move(step));
    }
    if (error) {
      parsed.error = "line " + std::to_string(lineNumber) + ": " + *error;
      parsed.steps.clear();
      return parsed;
    }
    if (newline == std::string_view::npos) break;
    start = newline + 1;
  }
  return parsed;
}

}  // namespace mt
