// The preference store: 32-bit integers and floats under case-sensitive text keys, kept in one
// file in the data folder.
//
// Reading an absent key gives 0 (or 0.0); a key holds one value, of the type last written.
// The engine flushes the store at the end of every frame in which it changed, by writing a new
// file, flushing it to the disk and renaming it over the old one, so nothing written is lost
// once its frame has ended, even if the process is killed. A corrupt or truncated file is
// reported in the log, kept aside as "<file>.corrupt", and the store starts from the lines it
// can read; the first flush then rewrites the file from them (whether or not a value changed),
// so that the damage is reported and copied aside once, not at every start. A file that exists but
// cannot be read, or a damaged one that cannot be copied aside, is never replaced: the run goes on
// with its values in memory only, and says so in the log.
//
// File format: UTF-8 text, one JSON object per line. The first line is the header
// {"format":"mirotale-preferences","version":1}; each further line is one entry,
// {"key":"Coins","int":500} or {"key":"Volume","float":0.5} ("nan", "inf" or "-inf" as text
// for floats that JSON cannot hold).
#pragma once

#include <cstdint>
#include <filesystem>
#include <map>
#include <string>
#include <string_view>
#include <variant>

#include "platform/result/result.h"

namespace mt {

class PreferenceStore {
 public:
  // An empty path keeps the store in memory only.
  explicit PreferenceStore(std::filesystem::path file = {});

  int32_t GetInt(std::string_view key) const;
  float GetFloat(std::string_view key) const;
  // Store a value; false, with an error line in the log and nothing stored, when the key is not
  // valid UTF-8 text, which the file cannot hold.
  bool SetInt(const std::string& key, int32_t value);
  bool SetFloat(const std::string& key, float value);
  static bool IsStorableKey(std::string_view key);
  bool HasKey(std::string_view key) const;
  // Whether the key holds a float (its last write was a float write).
  bool IsFloat(std::string_view key) const;

  // Writes the file if anything changed since the last flush; the reason when the file could
  // not be written, in which case the next flush tries again. A flush that keeps failing is
  // logged once, at its first failure; the failures that follow are counted and reported in
  // one line when a flush succeeds again, or when the store ends.
  Result<void> Flush();
  ~PreferenceStore();
  PreferenceStore(const PreferenceStore&) = delete;
  PreferenceStore& operator=(const PreferenceStore&) = delete;
  long long failedFlushes() const { return failedFlushes_; }
  bool changed() const { return changed_; }
  const std::filesystem::path& file() const { return file_; }
  // Whether flushes write the file: not for a store in memory only, nor once the file could not
  // be read, or was damaged and could not be copied aside. The file is then left as it is, and
  // the run goes on with the values in memory, so that nothing stored in it is lost.
  bool writesFile() const { return !file_.empty() && writesFile_; }
  size_t size() const { return values_.size(); }

 private:
  using Value = std::variant<int32_t, float>;
  void Load();
  // True, with an error line naming the key, when the key cannot be stored.
  static bool Refuses(const std::string& key);
  // Leaves the file as it is for the rest of the run, with an error line saying why.
  void KeepFile(const std::string& why);
  std::filesystem::path file_;
  std::map<std::string, Value, std::less<>> values_;
  bool changed_ = false;
  bool writesFile_ = true;
  long long failedFlushes_ = 0;  // in a row, since the last flush that wrote the file
};

}  // namespace mt
