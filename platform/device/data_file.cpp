/*
 * Reads and replaces small files whole, and tests whether a folder takes writes. Both writing
 * paths share WriteAll and count as successful only after fsync and close succeed too. Replacement
 * goes through a temporary file and a rename, with SyncFolder last, because the folder entry can
 * be flushed only once it has changed.
 */
#include "platform/device/data_file.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <fstream>
#include <sstream>

namespace mt {
namespace {

bool WriteAll(int fd, std::string_view data) {
  size_t written = 0;
  // write may take only part of the data, so each pass continues from `written`; a call
  // interrupted by a signal is repeated. Empty data succeeds without a write.
  while (written < data.size()) {
    ssize_t n = ::write(fd, data.data() + written, data.size() - written);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return false;
    written += size_t(n);
  }
  return true;
}

}  // namespace

// Makes a rename in `folder` durable.
void SyncFolder(const std::filesystem::path& folder) {
  // A bare file name has an empty parent path, which stands for the current folder.
  int fd = ::open(folder.empty() ? "." : folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (fd < 0) return;
  ::fsync(fd);
  ::close(fd);
}

Result<void> ReplaceFileDurably(const std::filesystem::path& file, std::string_view contents) {
  std::error_code folderError;
  if (file.has_parent_path()) std::filesystem::create_directories(file.parent_path(), folderError);
  // The temporary file is in the same folder, since rename cannot cross file systems.
  std::filesystem::path temporary = file;
  temporary += ".new";
  int fd = ::open(temporary.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
  // The data must reach the disk before the rename, or a power cut could leave the final name on
  // incomplete contents.
  bool ok = fd >= 0 && WriteAll(fd, contents) && ::fsync(fd) == 0;
  // Kept now because close and unlink may overwrite errno.
  int saved = errno;
  if (fd >= 0) ok = (::close(fd) == 0) && ok;
  if (ok && ::rename(temporary.c_str(), file.c_str()) != 0) {
    ok = false;
    saved = errno;
  }
  if (!ok) {
    ::unlink(temporary.c_str());
    return Failure(std::strerror(saved));
  }
  SyncFolder(file.parent_path());
  return {};
}

Result<std::optional<std::string>> ReadWholeFile(const std::filesystem::path& file) {
  std::error_code missing;
  if (!std::filesystem::exists(file, missing)) return std::optional<std::string>();
  std::ifstream in(file, std::ios::binary);
  std::stringstream text;
  if (in) text << in.rdbuf();
  // An empty file sets the fail bit on `text`, not on `in`, so it yields an empty string and no
  // failure.
  if (!in || in.bad()) return Failure("cannot read '" + file.string() + "'");
  return std::optional<std::string>(text.str());
}

Result<void> CheckWritableFolder(const std::filesystem::path& folder) {
  std::string shown = "'" + folder.string() + "'";
  std::error_code error;
  std::filesystem::create_directories(folder, error);
  if (error) return Failure("the data folder " + shown + " cannot be made: " + error.message());
  if (!std::filesystem::is_directory(folder, error))
    return Failure("the data folder " + shown + " is not a folder");
  std::filesystem::path probe = folder / ".write-check";
  int fd = ::open(probe.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
  // Writing and flushing real bytes also reveals a full disk, which permissions alone would not
  // show.
  bool ok = fd >= 0 && WriteAll(fd, "ok\n") && ::fsync(fd) == 0;
  int saved = errno;
  if (fd >= 0) ok = (::close(fd) == 0) && ok;
  ::unlink(probe.c_str());
  if (!ok)
    return Failure("the data folder " + shown + " cannot be written: " + std::strerror(saved));
  return {};
}

std::filesystem::path KeepDamagedCopy(const std::filesystem::path& file) {
  std::filesystem::path aside = file;
  aside += ".corrupt";
  std::error_code error;
  std::filesystem::copy_file(file, aside, std::filesystem::copy_options::overwrite_existing, error);
  return aside;
}

}  // namespace mt
