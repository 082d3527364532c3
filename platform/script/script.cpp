/*
 * Turns script text into steps that are ready to run. Parse cuts each line into words, looks the
 * first one up among the step kinds and lets that kind's parse function fill the step. A step that
 * holds a condition can reach ParseCondition through its words, and condition kinds are looked up
 * the same way. Errors travel up as an optional text, and the first one ends the parse. Kinds have
 * to be added beforehand, since Parse only reads the maps.
 */
#include "platform/script/script.h"

#include <charconv>
#include <cmath>

#include "platform/log/log.h"
#include "platform/script/core_steps.h"

namespace mt {
namespace {

// Splits a line into words; "double quoted" words may hold spaces, \" and \\. `source` gets the
// line without its comment. Returns an error text for an unterminated quote.
ScriptError Tokenize(std::string_view line, std::vector<ScriptWord>& out, std::string& source) {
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
    ScriptWord word;
    if (c == '"') {
      ++i;
      bool closed = false;
      while (i < line.size()) {
        char d = line[i++];
        if (d == '\\' && i < line.size() && (line[i] == '"' || line[i] == '\\')) {
          word.text += line[i++];
        } else if (d == '"') {
          closed = true;
          break;
        } else {
          word.text += d;
        }
      }
      if (!closed) return "unterminated quoted text";
      word.quoted = true;
      out.push_back(std::move(word));
      // The next word may follow the closing quote without a space: "a"b gives two words, the
      // quoted a and the plain b.
      continue;
    }
    // Inside a plain word a quote is ordinary text, so a"b is one word, while # ends the word and
    // begins the comment.
    while (i < line.size() && line[i] != ' ' && line[i] != '\t' && line[i] != '\r' &&
           line[i] != '#')
      word.text += line[i++];
    out.push_back(std::move(word));
  }
  source = std::string(line.substr(0, end));
  while (!source.empty() &&
         (source.back() == ' ' || source.back() == '\t' || source.back() == '\r'))
    source.pop_back();
  return std::nullopt;
}

// A kind's name is one word as the tokenizer reads it, so that a line can name it.
bool UsableName(std::string_view name) {
  if (name.empty() || name[0] == '"') return false;
  for (char c : name)
    if (c == ' ' || c == '\t' || c == '\r' || c == '\n' || c == '#') return false;
  return true;
}

std::string Counted(size_t n, const char* noun) {
  return std::to_string(n) + " " + noun + (n == 1 ? "" : "s");
}

template <class Map>
std::vector<std::string> Names(const Map& map) {
  std::vector<std::string> names;
  names.reserve(map.size());
  for (const auto& [name, parse] : map) names.push_back(name);
  return names;
}

// Adds a kind by name to one of the language's maps; false, with a logged error, when it cannot.
template <class Map, class Parse>
bool AddKind(Map& map, const char* what, std::string& name, Parse& parse) {
  // ParseCondition strips a leading `not`, so a condition of that name could not be reached; an
  // empty std::function would throw when called.
  if (!UsableName(name) || (std::string_view(what) == "condition" && name == "not") || !parse) {
    Log::Error(ShowControls(std::string("Script ") + what + " '" + name +
                            "' cannot be added: not a usable name"));
    return false;
  }
  if (map.contains(name)) {
    Log::Error(ShowControls(std::string("Script ") + what + " '" + name +
                            "' is added twice; the first one stays"));
    return false;
  }
  map.emplace(std::move(name), std::move(parse));
  return true;
}

}  // namespace

ScriptError ScriptWords::NeedArguments(size_t n) const {
  if (arguments() == n) return std::nullopt;
  return "'" + name() + "' takes " + Counted(n, "argument");
}

ScriptError ScriptWords::NeedValues(size_t n) const {
  if (arguments() == n) return std::nullopt;
  return "condition '" + name() + "' takes " + Counted(n, "value");
}

bool ScriptLanguage::AddStep(std::string name, StepParser parse) {
  return AddKind(steps_, "step", name, parse);
}

bool ScriptLanguage::AddCondition(std::string name, ConditionParser parse) {
  return AddKind(conditions_, "condition", name, parse);
}

std::vector<std::string> ScriptLanguage::StepNames() const {
  return Names(steps_);
}

std::vector<std::string> ScriptLanguage::ConditionNames() const {
  return Names(conditions_);
}

ScriptError ScriptLanguage::ParseCondition(const ScriptWords& words,
                                           ScriptCondition& condition) const {
  size_t from = 0;
  // Only one `not` is taken: in `not not x` the second is looked up as a kind, which AddKind
  // refuses to add, so the condition is unknown. `negated` is not reset here, so the caller passes
  // a fresh condition.
  if (from < words.size() && words[from] == "not") {
    condition.negated = true;
    ++from;
  }
  if (from >= words.size()) return "a condition is missing";
  ScriptWords own = words.Slice(from, words.size());
  auto kind = conditions_.find(own.name());
  if (kind == conditions_.end()) return "unknown condition '" + own.name() + "'";
  if (auto error = kind->second(own, condition)) return error;
  // ScriptCondition::Prepare and Holds use `check` without testing it, so a parse function that
  // succeeds without setting it is stopped here.
  if (!condition.check) return "condition '" + own.name() + "' gave nothing to check";
  return std::nullopt;
}

ParsedScript ScriptLanguage::Parse(std::string_view text) const {
  ParsedScript parsed;
  int lineNumber = 0;
  size_t start = 0;
  if (text.substr(0, 3) == "\xEF\xBB\xBF") start = 3;  // a byte-order mark
  std::vector<ScriptWord> words;
  // With <= a text that is empty or ends in a newline still gets one last, empty line; find then
  // gives npos and the loop ends.
  while (start <= text.size()) {
    size_t newline = text.find('\n', start);
    std::string_view line = text.substr(
        start, newline == std::string_view::npos ? std::string_view::npos : newline - start);
    ++lineNumber;
    // ScriptWords is a view into this buffer, which the next line overwrites, so a parse function
    // copies what its step keeps.
    words.clear();
    ScriptStep step;
    step.line = lineNumber;
    ScriptError error = Tokenize(line, words, step.source);
    if (!error && !words.empty()) {
      auto kind = steps_.find(words[0].text);
      if (words[0].quoted) {
        error = "a step cannot start with quoted text";
      } else if (kind == steps_.end()) {
        error = "unknown step '" + words[0].text + "'";
      } else {
        error = kind->second(ScriptWords(words, *this), step);
        if (!error && !step.action) error = "step '" + words[0].text + "' gave nothing to run";
      }
      if (!error) parsed.steps.push_back(std::move(step));
    }
    if (error) {
      parsed.error = ShowControls("line " + std::to_string(lineNumber) + ": " + *error);
      parsed.steps.clear();
      return parsed;
    }
    if (newline == std::string_view::npos) break;
    start = newline + 1;
  }
  return parsed;
}

ParsedScript ParseScript(std::string_view text) {
  static const ScriptLanguage core = [] {
    ScriptLanguage language;
    AddCoreScriptSteps(language);
    return language;
  }();
  return core.Parse(text);
}

std::string ShowControls(std::string_view text) {
  static constexpr char kHex[] = "0123456789abcdef";
  std::string shown;
  shown.reserve(text.size());
  for (char c : text) {
    // Where char is signed, UTF-8 bytes from 0x80 up would be negative and count as below 0x20; as
    // unsigned they pass through unchanged.
    auto byte = static_cast<unsigned char>(c);
    if (byte == 0) {
      shown += "\\0";
    } else if ((byte < 0x20 && byte != '\t') || byte == 0x7f) {
      shown += "\\x";
      shown += kHex[byte >> 4];
      shown += kHex[byte & 0xf];
    } else {
      shown += c;
    }
  }
  return shown;
}

std::optional<int32_t> ParseInt32(std::string_view text) {
  int32_t value = 0;
  const char* begin = text.data();
  const char* end = begin + text.size();
  // from_chars takes a minus sign but no plus, so the plus is skipped here. A lone + leaves
  // nothing to parse and fails, 12x fails because reading stops before the end, and 2147483648 is
  // out of range.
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
  // from_chars also reads inf and nan, which isfinite refuses; 1e3 is good and gives 1000.
  if (text.empty() || error != std::errc() || ptr != end || !std::isfinite(value))
    return std::nullopt;
  return value;
}

}  // namespace mt
