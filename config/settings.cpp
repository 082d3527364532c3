/*
 * Resolves a setting's name to its text, from the environment or else from a parsed NAME=value
 * file. Nothing is cached: each lookup that the environment does not answer reads and parses the
 * file again, so edits show at the next call and a malformed line is warned about each time.
 */
#include "config/settings.h"

#include <cctype>
#include <cstdlib>
#include <fstream>
#include <sstream>

#include "platform/log/log.h"

namespace mt::config {
namespace {

// Returns a view into the caller's text, not a copy. It also drops the '\r' that a CRLF file
// leaves at the end of each line.
std::string_view Trim(std::string_view text) {
  while (!text.empty() && std::isspace(static_cast<unsigned char>(text.front())))
    text.remove_prefix(1);
  while (!text.empty() && std::isspace(static_cast<unsigned char>(text.back())))
    text.remove_suffix(1);
  return text;
}

bool IsName(std::string_view name) {
  if (name.empty() || std::isdigit(static_cast<unsigned char>(name.front()))) return false;
  for (char c : name)
    if (!std::isalnum(static_cast<unsigned char>(c)) && c != '_') return false;
  return true;
}

}  // namespace

std::map<std::string, std::string, std::less<>> ParseSettings(std::string_view text,
                                                              std::string_view source) {
  std::map<std::string, std::string, std::less<>> values;
  int lineNumber = 0;
  while (!text.empty()) {
    size_t end = text.find('\n');
    std::string_view line = text.substr(0, end);
    // The last line may lack a newline; emptying the text then ends the loop.
    text = end == std::string_view::npos ? std::string_view{} : text.substr(end + 1);
    ++lineNumber;
    line = Trim(line);
    if (line.empty() || line.front() == '#') continue;
    // Splits at the first '=', so A=b=c gives A the value "b=c".
    size_t equals = line.find('=');
    std::string_view name = equals == std::string_view::npos ? line : Trim(line.substr(0, equals));
    if (equals == std::string_view::npos || !IsName(name)) {
      Log::Warning(std::string(source) + " line " + std::to_string(lineNumber) +
                   " is not NAME=value; it is ignored");
      continue;
    }
    std::string_view value = Trim(line.substr(equals + 1));
    // The size check keeps a lone quote as it is. Trimming came first, so spaces inside the quotes
    // survive.
    if (value.size() >= 2 && value.front() == '"' && value.back() == '"')
      value = value.substr(1, value.size() - 2);
    // When a name is repeated, the last line wins.
    values[std::string(name)] = std::string(value);
  }
  return values;
}

std::filesystem::path LocalSettingsFile() {
  // Asks getenv directly, because Setting calls this function and would recurse without end.
  if (const char* file = std::getenv("MIROTALE_LOCAL_ENV"); file && *file) return file;
  return std::filesystem::path(MIROTALE_CONFIG_DIR) / "local.env";
}

Result<std::map<std::string, std::string, std::less<>>> ReadSettingsFile(
    const std::filesystem::path& file) {
  std::error_code error;
  if (!std::filesystem::exists(file, error))
    return std::map<std::string, std::string, std::less<>>();
  std::ifstream in(file, std::ios::binary);
  std::stringstream text;
  if (in) text << in.rdbuf();
  // An empty file passes: inserting nothing marks the string stream as failed, not the file stream
  // tested here.
  if (!in || in.bad() || std::filesystem::is_directory(file, error))
    return Failure("cannot read the settings file '" + file.string() + "'");
  return ParseSettings(text.str(), file.filename().string());
}

std::optional<std::string> Setting(std::string_view name) {
  std::string key(name);
  // An empty environment variable falls through to the file, so it cannot hide a value set there.
  if (const char* value = std::getenv(key.c_str()); value && *value) return std::string(value);
  // A file that cannot be read sets nothing, as a missing one: settings are asked for often,
  // and each value falls back to its default.
  auto values = ReadSettingsFile(LocalSettingsFile());
  if (!values) return std::nullopt;
  auto found = values->find(name);
  if (found == values->end() || found->second.empty()) return std::nullopt;
  return found->second;
}

}  // namespace mt::config
