// The public conformance corpora beside the project (../shared/corpora from its root): the
// PngSuite pictures and the JSONTestSuite parsing cases. Tests that read them skip, saying
// where they looked, when the folder is not there.
#pragma once

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

namespace mt::testing {

inline std::filesystem::path CorporaFolder() {
  return std::filesystem::path(MIROTALE_SOURCE_DIR) / ".." / "shared" / "corpora";
}

// The files of one corpus folder with this extension, sorted by name.
inline std::vector<std::filesystem::path> CorpusFiles(const std::string& folder,
                                                      const std::string& extension) {
  std::vector<std::filesystem::path> files;
  std::error_code ignored;
  for (const auto& entry : std::filesystem::directory_iterator(CorporaFolder() / folder, ignored))
    if (entry.path().extension() == extension) files.push_back(entry.path());
  std::sort(files.begin(), files.end());
  return files;
}

inline std::string CorpusBytes(const std::filesystem::path& file) {
  std::ifstream in(file, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// A JSONTestSuite case: y_ must be accepted, n_ refused, i_ either way.
struct JsonSuiteCase {
  std::filesystem::path file;
  char verdict = 'i';
  friend void PrintTo(const JsonSuiteCase& c, std::ostream* out) {
    *out << c.file.filename().string();
  }
};

inline std::vector<JsonSuiteCase> JsonSuiteCases() {
  std::vector<JsonSuiteCase> cases;
  for (const auto& file : CorpusFiles("jsontestsuite/test_parsing", ".json"))
    cases.push_back({file, file.filename().string()[0]});
  if (cases.empty()) cases.push_back({});  // one case, which skips
  return cases;
}

}  // namespace mt::testing
