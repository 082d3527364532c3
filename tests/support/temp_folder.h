// A fresh, empty folder for one test (a data folder, a scratch area), removed with the object.
#pragma once

#include <unistd.h>

#include <atomic>
#include <filesystem>
#include <string>

#include <gtest/gtest.h>

namespace mt::testing {

// Makes an empty folder whose name is built from the test, label, process and a running number,
// and deletes the whole tree when the object ends.
class TempFolder {
 public:
  explicit TempFolder(const std::string& label = "data") {
    static std::atomic<int> counter = 0;
    const auto* test = ::testing::UnitTest::GetInstance()->current_test_info();
    // The process id separates test processes running in parallel, the counter folders of one
    // process.
    std::string name = std::string("mirotale-") + (test ? test->name() : "test") + "-" + label +
                       "-" + std::to_string(::getpid()) + "-" + std::to_string(counter++);
    // Parameterized test names contain slashes: "Reads/0" would otherwise become nested folders.
    for (char& c : name)
      if (c == '/') c = '_';
    path_ = std::filesystem::temp_directory_path() / name;
    std::filesystem::remove_all(path_);
    std::filesystem::create_directories(path_);
  }
  ~TempFolder() {
    std::error_code error;
    // The error code overload keeps a failed removal from throwing out of the destructor.
    std::filesystem::remove_all(path_, error);
  }
  TempFolder(const TempFolder&) = delete;
  TempFolder& operator=(const TempFolder&) = delete;

  const std::filesystem::path& path() const { return path_; }
  std::filesystem::path operator/(const std::string& name) const { return path_ / name; }

 private:
  std::filesystem::path path_;
};

}  // namespace mt::testing
