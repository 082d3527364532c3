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

namespace mt {

// False with an error text when the file could not be written; the old file is then untouched.
bool ReplaceFileDurably(const std::filesystem::path& file, std::string_view contents,
                        std::string* error);

// The whole file; nullopt when it does not exist (error left empty) or cannot be read (error
// set).
std::optional<std::string> ReadWholeFile(const std::filesystem::path& file, std::string* error);

// Makes a rename in `folder` durable (flushes the folder to the disk).
void SyncFolder(const std::filesystem::path& folder);

// Copies the file to "<file>.corrupt" (replacing an older copy) and returns that path.
std::filesystem::path KeepDamagedCopy(const std::filesystem::path& file);

}  // namespace mt
