#include "platform/prefs/prefs.h"

#include "platform/device/data_file.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <limits>
#include <sstream>

#include <nlohmann/json.hpp>

#include "platform/device/data_file.h"
#include "platform/log/log.h"
#include "platform/trace/trace.h"

namespace mt {
namespace {

constexpr const char* kFormat = "mirotale-preferences";
constexpr int kVersion = 1;
// Damaged lines warned of one by one; the rest are counted in one line, so that a file of junk
// does not flood the log.
constexpr int kLinesWarned = 5;

nlohmann::json FloatToJson(float value) {
  if (std::isnan(value)) return "nan";
  if (std::isinf(value)) return value > 0 ? "inf" : "-inf";
  return value;
}

// Accepts a line only if no object or array is nested in it, the shape of every line the store
// writes. Checked before a line is parsed into values: parsing a line of nested brackets would
// take memory many times its length (gigabytes for a damaged file of 100 MB); the check stops
// at the first nested bracket.
class FlatLine : public nlohmann::json_sax<nlohmann::json> {
 public:
  static bool Check(std::string_view line) {
    FlatLine check;
    return nlohmann::json::sax_parse(line, &check);
  }

  bool null() override { return true; }
  bool boolean(bool) override { return true; }
  bool number_integer(number_integer_t) override { return true; }
  bool number_unsigned(number_unsigned_t) override { return true; }
  bool number_float(number_float_t, const string_t&) override { return true; }
  bool string(string_t&) override { return true; }
  bool binary(binary_t&) override { return true; }
  bool start_object(std::size_t) override { return ++depth_ == 1; }
  bool key(string_t&) override { return true; }
  bool end_object() override {
    --depth_;
    return true;
  }
  bool start_array(std::size_t) override { return false; }
  bool end_array() override { return false; }
  bool parse_error(std::size_t, const std::string&, const nlohmann::detail::exception&) override {
    return false;
  }

 private:
  int depth_ = 0;
};

// A whole number from the file, if it fits 32 bits. The parser keeps numbers from 0 up as
// unsigned 64-bit values, which are compared as such: read as signed, 2^64 - 1 would be -1.
bool IntFromJson(const nlohmann::json& json, int32_t* value) {
  if (json.is_number_unsigned()) {
    auto number = json.get<uint64_t>();
    if (number > uint64_t(std::numeric_limits<int32_t>::max())) return false;
    *value = static_cast<int32_t>(number);
    return true;
  }
  auto number = json.get<int64_t>();
  if (number < std::numeric_limits<int32_t>::min() || number > std::numeric_limits<int32_t>::max())
    return false;
  *value = static_cast<int32_t>(number);
  return true;
}

bool FloatFromJson(const nlohmann::json& json, float* value) {
  if (json.is_number()) {
    double number = json.get<double>();
    if (std::fabs(number) > std::numeric_limits<float>::max()) return false;
    *value = static_cast<float>(number);
    return true;
  }
  if (json == "nan")
    *value = std::numeric_limits<float>::quiet_NaN();
  else if (json == "inf")
    *value = std::numeric_limits<float>::infinity();
  else if (json == "-inf")
    *value = -std::numeric_limits<float>::infinity();
  else
    return false;
  return true;
}

// A value from the file as JSON text for a log line, cut short when long.
std::string Shown(const nlohmann::json& value) {
  constexpr size_t kLongest = 40;
  std::string text = value.dump(-1, ' ', false, nlohmann::json::error_handler_t::replace);
  if (text.size() > kLongest) text = text.substr(0, kLongest) + "...";
  return text;
}

// Copies a file and flushes the copy to the disk; the reason when it could not.
Result<void> CopyDurably(const std::filesystem::path& from, const std::filesystem::path& to) {
  std::error_code error;
  if (!std::filesystem::copy_file(from, to, std::filesystem::copy_options::overwrite_existing,
                                  error))
    return Failure(error ? error.message() : "not copied");
  int fd = ::open(to.c_str(), O_RDONLY | O_CLOEXEC);
  bool synced = fd >= 0 && ::fsync(fd) == 0;
  int syncError = errno;
  if (fd >= 0) ::close(fd);
  if (!synced) return Failure(std::strerror(syncError));
  SyncFolder(to.parent_path());
  return {};
}

}  // namespace

PreferenceStore::PreferenceStore(std::filesystem::path file) : file_(std::move(file)) {
  if (!file_.empty()) Load();
}

int32_t PreferenceStore::GetInt(std::string_view key) const {
  auto found = values_.find(key);
  if (found == values_.end()) return 0;
  const int32_t* value = std::get_if<int32_t>(&found->second);
  return value ? *value : 0;
}

float PreferenceStore::GetFloat(std::string_view key) const {
  auto found = values_.find(key);
  if (found == values_.end()) return 0.0f;
  const float* value = std::get_if<float>(&found->second);
  return value ? *value : 0.0f;
}

bool PreferenceStore::HasKey(std::string_view key) const {
  return values_.contains(key);
}

bool PreferenceStore::IsFloat(std::string_view key) const {
  auto found = values_.find(key);
  return found != values_.end() && std::holds_alternative<float>(found->second);
}

bool PreferenceStore::IsStorableKey(std::string_view key) {
  // The file is written by the JSON writer, whose strict mode refuses exactly the text that is
  // not valid UTF-8 (stray or cut sequences, overlong forms, surrogates, beyond U+10FFFF).
  try {
    (void)nlohmann::json(key).dump();
    return true;
  } catch (const nlohmann::json::type_error&) {
    return false;
  }
}

bool PreferenceStore::Refuses(const std::string& key) {
  if (IsStorableKey(key)) return false;
  std::string shown;
  for (unsigned char byte : key) {
    if (byte >= 0x20 && byte < 0x7f && byte != '\\') {
      shown += char(byte);
    } else {
      char escaped[8];
      std::snprintf(escaped, sizeof escaped, "\\x%02x", byte);
      shown += escaped;
    }
  }
  Log::Error("Preferences: the key \"" + shown + "\" is not valid UTF-8 text; nothing stored");
  return true;
}

bool PreferenceStore::SetInt(const std::string& key, int32_t value) {
  if (Refuses(key)) return false;
  values_[key] = value;
  changed_ = true;
  Trace::Emit("pref", {{"key", key}, {"value", value}, {"type", "int"}});
  return true;
}

bool PreferenceStore::SetFloat(const std::string& key, float value) {
  if (Refuses(key)) return false;
  values_[key] = value;
  changed_ = true;
  Trace::Emit("pref", {{"key", key}, {"value", FloatToJson(value)}, {"type", "float"}});
  return true;
}

void PreferenceStore::Load() {
  std::FILE* in = std::fopen(file_.c_str(), "rbe");
  if (!in) {
    // No file (or no folder) yet: the store starts empty, and its first flush makes the file.
    if (errno == ENOENT || errno == ENOTDIR) return;
    KeepFile("cannot read '" + file_.string() + "': " + std::strerror(errno));
    return;
  }
  long long badLines = 0;  // counts of a file of any size
  long long lineNumber = 0;
  bool headerSeen = false;
  char* buffer = nullptr;
  size_t capacity = 0;
  ssize_t length = 0;
  while ((length = ::getline(&buffer, &capacity, in)) >= 0) {
    std::string_view line(buffer, size_t(length));
    if (line.ends_with('\n')) line.remove_suffix(1);
    ++lineNumber;
    if (line.empty()) continue;
    nlohmann::json entry = FlatLine::Check(line)
                               ? nlohmann::json::parse(line, nullptr, false)
                               : nlohmann::json(nlohmann::json::value_t::discarded);
    if (lineNumber == 1 && entry.is_object() && entry.contains("format")) {
      // The header line. Its members are checked for their types before they are read: the
      // file is stored data, and any line of it may be damaged.
      headerSeen = true;
      const nlohmann::json& format = entry["format"];
      const nlohmann::json* version = entry.contains("version") ? &entry["version"] : nullptr;
      if (format != kFormat) {
        ++badLines;  // the first line: always among those warned of
        Log::Warning("Preferences: line 1 of '" + file_.string() + "' has format " + Shown(format) +
                     ", not \"" + kFormat + "\"");
      } else if (!version || !version->is_number_integer()) {
        ++badLines;
        Log::Warning("Preferences: line 1 of '" + file_.string() + "' has version " +
                     (version ? Shown(*version) : std::string("missing")) + ", not a whole number");
      } else if (*version != kVersion) {
        Log::Warning("Preferences: '" + file_.string() + "' has version " + Shown(*version) +
                     "; reading it as version 1");
      }
      continue;
    }
    std::string_view problem = "is unreadable";
    if (entry.is_object() && entry.contains("key") && entry["key"].is_string()) {
      std::string key = entry["key"].get<std::string>();
      int32_t number = 0;
      float value = 0;
      if (entry.contains("int") && entry["int"].is_number_integer()) {
        if (IntFromJson(entry["int"], &number)) {
          values_[key] = number;
          problem = {};
        } else {
          problem = "holds an integer beyond 32 bits";
        }
      } else if (entry.contains("float") && FloatFromJson(entry["float"], &value)) {
        values_[key] = value;
        problem = {};
      }
    }
    if (!problem.empty() && ++badLines <= kLinesWarned)
      Log::Warning("Preferences: line " + std::to_string(lineNumber) + " of '" + file_.string() +
                   "' " + std::string(problem) + "; skipped");
  }
  if (badLines > kLinesWarned)
    Log::Warning("Preferences: ... " + std::to_string(badLines - kLinesWarned) +
                 " more damaged lines of '" + file_.string() + "' skipped");
  int readError = std::ferror(in) ? (errno != 0 ? errno : EIO) : 0;
  std::free(buffer);
  std::fclose(in);
  if (readError) {
    // The values read so far are kept; the rest of the file may hold more, so it is not replaced.
    KeepFile("cannot read '" + file_.string() + "': " + std::strerror(readError));
    return;
  }
  if (!headerSeen && lineNumber > 0) {
    ++badLines;
    Log::Warning("Preferences: '" + file_.string() + "' has no header line");
  }
  if (badLines > 0) {
    // Keep the damaged file for inspection: the next flush replaces it with what was read, so
    // it is replaced only once its copy is safely on the disk.
    std::filesystem::path aside = file_;
    aside += ".corrupt";
    std::string damaged =
        "'" + file_.string() + "' is damaged; kept " + std::to_string(values_.size()) + " values";
    if (Result<void> copied = CopyDurably(file_, aside); copied) {
      Log::Error("Preferences: " + damaged + ", copy saved as '" + aside.string() + "'");
      changed_ = true;  // the next flush writes the values read, so the damage is seen once
    } else {
      KeepFile(damaged + ", but its copy '" + aside.string() + "' could not be made (" +
               copied.error() + ")");
    }
  }
}

void PreferenceStore::KeepFile(const std::string& why) {
  writesFile_ = false;
  Log::Error("Preferences: " + why +
             "; the file is left as it is, and this run keeps its preferences in memory only");
}

PreferenceStore::~PreferenceStore() {
  if (failedFlushes_ > 1)
    Log::Error("Preferences: '" + file_.string() + "' could not be written " +
               std::to_string(failedFlushes_) +
               " times in a row; the values changed since its last write are lost");
}

Result<void> PreferenceStore::Flush() {
  if (!changed_) return {};
  if (!writesFile()) {
    changed_ = false;
    return {};
  }
  std::ostringstream text;
  text << nlohmann::json{{"format", kFormat}, {"version", kVersion}}.dump() << '\n';
  for (const auto& [key, value] : values_) {
    nlohmann::json entry = {{"key", key}};
    if (const int32_t* number = std::get_if<int32_t>(&value))
      entry["int"] = *number;
    else
      entry["float"] = FloatToJson(std::get<float>(value));
    text << entry.dump(-1, ' ', false, nlohmann::json::error_handler_t::replace) << '\n';
  }

  Result<void> written = ReplaceFileDurably(file_, text.str());
  if (!written) {
    if (++failedFlushes_ == 1)
      Log::Error("Preferences: cannot write '" + file_.string() + "': " + written.error() +
                 "; trying again at the end of every frame that follows (the failures are "
                 "counted, not logged)");
    return Failure("cannot write '" + file_.string() + "': " + written.error());
  }
  if (failedFlushes_ > 0)
    Log::Info("Preferences: '" + file_.string() + "' written again after " +
              std::to_string(failedFlushes_) + " failed attempts");
  failedFlushes_ = 0;
  changed_ = false;
  return {};
}

}  // namespace mt
