// The engine layer's include structure, read from its sources: no file of platform/ includes a
// header from outside it, and its folders include one another without a cycle (the engine
// includes the device, the pointer and the preferences, which never include the engine; the
// user interface draws through the renderer, which never includes a widget), so that each folder
// can be read, built and tested on top of the ones it names.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <functional>
#include <map>
#include <regex>
#include <set>
#include <sstream>
#include <string>
#include <vector>

namespace mt {
namespace {

namespace fs = std::filesystem;

// For each folder of platform/ (its path below platform/, "render/sdl" its own), the folders
// its files include, each with one include that shows it.
using FolderGraph = std::map<std::string, std::map<std::string, std::string>>;

struct Includes {
  FolderGraph folders;
  std::vector<std::string> outside;  // "file -> header" of headers from outside platform/
};

Includes ReadIncludes(const fs::path& source) {
  Includes found;
  const std::regex include("#include \"([^\"]+)\"");
  for (const auto& entry : fs::recursive_directory_iterator(source / "platform")) {
    std::string ext = entry.path().extension().string();
    if (!entry.is_regular_file() || (ext != ".h" && ext != ".cpp")) continue;
    std::string file = fs::relative(entry.path(), source).generic_string();
    std::string folder = fs::path(file).parent_path().generic_string().substr(9);
    std::ifstream in(entry.path());
    std::stringstream text;
    text << in.rdbuf();
    std::string body = text.str();
    for (std::sregex_iterator it(body.begin(), body.end(), include), end; it != end; ++it) {
      std::string header = (*it)[1];
      if (header.rfind("platform/", 0) != 0) {
        if (fs::exists(source / header)) found.outside.push_back(file + " -> " + header);
        continue;
      }
      std::string to = fs::path(header).parent_path().generic_string().substr(9);
      if (to != folder) found.folders[folder].emplace(to, file + " -> " + header);
    }
  }
  return found;
}

// A cycle of folders, as the includes that close it; empty when there is none.
std::vector<std::string> FindCycle(const FolderGraph& graph) {
  std::map<std::string, int> state;  // 1: on the path being walked, 2: done
  std::vector<std::string> path;
  std::vector<std::string> cycle;
  std::function<bool(const std::string&)> walk = [&](const std::string& folder) {
    state[folder] = 1;
    path.push_back(folder);
    auto out = graph.find(folder);
    if (out != graph.end())
      for (const auto& [to, why] : out->second) {
        if (state[to] == 1) {
          for (size_t i = 0; i + 1 < path.size(); ++i)
            if (path[i] == to || !cycle.empty()) cycle.push_back(graph.at(path[i]).at(path[i + 1]));
          cycle.push_back(why);
          return true;
        }
        if (state[to] == 0 && walk(to)) return true;
      }
    state[folder] = 2;
    path.pop_back();
    return false;
  };
  for (const auto& [folder, out] : graph)
    if (state[folder] == 0 && walk(folder)) break;
  return cycle;
}

std::string Lines(const std::vector<std::string>& lines) {
  std::string text;
  for (const std::string& line : lines) text += "\n  " + line;
  return text;
}

TEST(PlatformLayers, NoIncludeLeavesThePlatformAndNoFoldersIncludeEachOtherInACycle) {
  Includes includes = ReadIncludes(MIROTALE_SOURCE_DIR);
  EXPECT_TRUE(includes.outside.empty()) << Lines(includes.outside);
  EXPECT_TRUE(includes.folders.contains("engine")) << "the sources were not found";
  std::vector<std::string> cycle = FindCycle(includes.folders);
  EXPECT_TRUE(cycle.empty()) << "the folders include one another in a cycle:" << Lines(cycle);
}

TEST(PlatformLayers, ACycleIsFoundAndShownByItsIncludes) {
  FolderGraph graph{
      {"engine", {{"device", "engine.h -> device.h"}}},
      {"device", {{"log", "links.cpp -> log.h"}, {"engine", "links.cpp -> engine.h"}}},
      {"log", {}}};
  EXPECT_EQ(FindCycle(graph),
            (std::vector<std::string>{"links.cpp -> engine.h", "engine.h -> device.h"}));
  graph["device"].erase("engine");
  EXPECT_TRUE(FindCycle(graph).empty());
}

}  // namespace
}  // namespace mt
