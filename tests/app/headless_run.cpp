/*
 * Runs the game's binary as a child process and turns the files it leaves into values a test can
 * check. Play adds the trace and data paths and hands over to Run, which writes the script, waits
 * for one shell command and parses the trace line by line. The data folder lasts from SetUp to
 * TearDown, so a second Play in the same test continues from the progress the first one saved.
 */
#include "tests/app/headless_run.h"

#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <fstream>
#include <sstream>

namespace mt::testing {

namespace fs = std::filesystem;

// Each event must carry "kind", because indexing a const JSON object by an absent key is
// undefined; the field may be absent and is tested first. The number 100 and the text "100" both
// come out as 100.
Strings Values(const Events& events, const std::string& kind, const std::string& field) {
  Strings values;
  for (const auto& event : events)
    if (event["kind"] == kind && event.contains(field))
      values.push_back(event[field].is_string() ? event[field].get<std::string>()
                                                : event[field].dump());
  return values;
}

Events HeadlessRun::Where(const std::string& kind, const std::string& field,
                          const std::string& value) const {
  Events found;
  for (const auto& event : trace)
    if (event["kind"] == kind && event.contains(field) && event[field].is_string() &&
        event[field] == value)
      found.push_back(event);
  return found;
}

Events HeadlessRun::From(const std::string& kind, const std::string& field,
                         const std::string& value) const {
  // With no match this is the end of the trace, and the result is empty.
  auto first = std::find_if(trace.begin(), trace.end(), [&](const nlohmann::json& event) {
    return event["kind"] == kind && event.contains(field) && event[field] == value;
  });
  return Events(first, trace.end());
}

const nlohmann::json& HeadlessRun::End() const {
  // Static, so that the reference returned for an empty trace outlives the call.
  static const nlohmann::json none;
  for (auto event = trace.rbegin(); event != trace.rend(); ++event)
    if ((*event)["kind"] == "run" && (*event)["event"] == "end") return *event;
  return trace.empty() ? none : trace.back();
}

void HeadlessGame::SetUp() {
  folder = fs::temp_directory_path() /
           ("mirotale-run-" + std::to_string(::getpid()) + "-" +
            ::testing::UnitTest::GetInstance()->current_test_info()->test_suite_name() + "-" +
            ::testing::UnitTest::GetInstance()->current_test_info()->name());
  fs::remove_all(folder);
  fs::create_directories(folder / "data");
}

void HeadlessGame::TearDown() {
  fs::remove_all(folder);
}

std::string HeadlessGame::Read(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  std::stringstream text;
  text << in.rdbuf();
  return text.str();
}

HeadlessRun HeadlessGame::Play(const std::string& script, const std::string& extra) {
  return Run(script, "--trace '" + (folder / "trace.jsonl").string() + "' --data-dir '" +
                         (folder / "data").string() + "' " + extra);
}

HeadlessRun HeadlessGame::Run(const std::string& script, const std::string& arguments) {
  // The unnamed stream closes at the end of the statement, so the script is on disk before the
  // child reads it.
  std::ofstream(folder / "run.script") << script;
  // Otherwise a run that writes no trace would hand back the previous run's events.
  fs::remove(folder / "trace.jsonl");
  // Run in the test's folder, so that relative paths (screenshots) land there.
  std::string command = "cd '" + folder.string() + "' && XDG_DATA_HOME='" +
                        (folder / "user-data").string() + "' MIROTALE_AD_IDS_LINK='" + adIdsLink +
                        "' MIROTALE_IP_LOOKUP_URL='" + ipLookupUrl + "' MIROTALE_GEO_LOOKUP_URL='" +
                        geoLookupUrl + "' MIROTALE_PROMO_LINK='" + promoLink +
                        "' MIROTALE_LOCAL_ENV=/nonexistent/mirotale-local.env "
                        "MIROTALE_APPLOVIN_SDK_KEY= " +
                        environment + " " + std::string(MIROTALE_BINARY) +
                        " --headless --script '" + (folder / "run.script").string() + "' " +
                        arguments + " 2>'" + (folder / "stderr.txt").string() + "'";
  int status = std::system(command.c_str());
  HeadlessRun run;
  // A wait status packs the exit code: on Linux, exit 3 arrives as 768.
  run.exitCode = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  std::istringstream lines(Read(folder / "trace.jsonl"));
  for (std::string line; std::getline(lines, line);) {
    // Without exceptions a bad line comes back discarded: it fails the test, yet the remaining
    // lines are still read.
    nlohmann::json event = nlohmann::json::parse(line, nullptr, false);
    EXPECT_FALSE(event.is_discarded()) << "not JSON: " << line;
    if (!event.is_discarded()) run.trace.push_back(event);
  }
  run.errors = Read(folder / "stderr.txt");
  return run;
}

}  // namespace mt::testing
