// Small files that the stand-ins keep in the data folder (the consent state, the Android ID).
//
// ReplaceFileDurably writes the new contents beside the file ("<file>.new"), flushes them to the
// disk and renames them over the file, then flushes the folder: a reader finds the old contents
// or the new ones whole, even when the process is killed halfway. KeepDamagedCopy saves a file
// that could not be read as "<file>.corrupt" before its owner starts afresh, so that nothing is
// lost without a trace.
#pragma once

#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

#include "platform/result/result.h"

namespace mt {

// The reason when the file could not be written; the old file is then untouched.
Result<void> ReplaceFileDurably(const std::filesystem::path& file, std::string_view contents);

// The whole file, or nullopt when it does not exist; a failure when it cannot be read.
Result<std::optional<std::string>> ReadWholeFile(const std::filesystem::path& file);

// Whether files can be made in the folder (made first when missing): a file is written in it,
// flushed and removed. The failure names the folder and the system's reason.
Result<void> CheckWritableFolder(const std::filesystem::path& folder);

// Makes a rename in `folder` durable (flushes the folder to the disk).
void SyncFolder(const std::filesystem::path& folder);

// Copies the file to "<file>.corrupt" (replacing an older copy) and returns that path.
std::filesystem::path KeepDamagedCopy(const std::filesystem::path& file);

}  // namespace mt
