// Deployment settings that do not belong in the repository: passwords, logins, account keys,
// and links a developer points elsewhere for a local run.
//
// A setting is looked up in the environment first, then in the untracked file of local
// settings: the file named by MIROTALE_LOCAL_ENV, otherwise config/local.env in the source
// tree (ignored by git). The file holds NAME=value lines; '#' starts a comment line, blank lines
// are skipped, a value may be wrapped in double quotes. A malformed line is reported by its line
// number (never its text, which may hold a secret) and skipped.
#pragma once

#include <filesystem>
#include <map>
#include <optional>
#include <string>
#include <string_view>

#include "platform/result/result.h"

namespace mt::config {

// The value of a setting, or nullopt when neither the environment nor the file sets it.
// An empty value counts as not set.
std::optional<std::string> Setting(std::string_view name);

// The NAME=value pairs of a local settings file's text; `source` names it in warnings.
std::map<std::string, std::string, std::less<>> ParseSettings(std::string_view text,
                                                              std::string_view source);

// The NAME=value pairs of a local settings file: empty when there is no such file, a failure
// when it exists but cannot be read.
Result<std::map<std::string, std::string, std::less<>>> ReadSettingsFile(
    const std::filesystem::path& file);

// The file of local settings that Setting() reads.
std::filesystem::path LocalSettingsFile();

}  // namespace mt::config
