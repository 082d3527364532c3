// The desktop backends come from the executable's module only when a run needs them, and a
// module that cannot be had is said in the log and fails what needed it (the window run, the
// screenshot step) without bringing the run down. The real module is loaded by the runs of the
// executable in tests/app/run_test.cpp (a window) and the demo's screenshots.
#include "app/desktop_module.h"

#include <dlfcn.h>
#include <gtest/gtest.h>

#include <cstdio>
#include <fstream>
#include <string>
#include <string_view>

#include "app/desktop/sdl_desktop.h"
#include "app/driver.h"
#include "tests/support/capture.h"
#include "tests/support/temp_folder.h"

namespace mt {
namespace {

using testing::TempFolder;
using testing::TraceCapture;

// The log's lines of a level ("error", "warning") that contain `part`, as the trace has them
// (the ad kit switches the ordinary log sinks off early in a run; the trace keeps every line).
int Lines(const TraceCapture& trace, const std::string& level, const std::string& part) {
  int count = 0;
  for (const auto& line : trace.OfKind("log"))
    if (line.value("level", "") == level && line.value("text", "").find(part) != std::string::npos)
      ++count;
  return count;
}

// A shared object that is surely there and surely not the module: the C library itself.
std::string CLibraryFile() {
  Dl_info info{};
  if (!dladdr(reinterpret_cast<void*>(&std::fopen), &info) || !info.dli_fname) return {};
  return info.dli_fname;
}

TEST(DesktopModule, AFileThatIsNoModuleIsRefusedWithTheLoadersReason) {
  TempFolder folder("module");
  std::ofstream(folder / "text.so") << "not a shared object\n";
  struct Case {
    const char* name;
    std::string file;
    std::string reason;  // part of the error after the file's name
  } cases[] = {
      {"missing", (folder / "missing.so").string(), "cannot open shared object file"},
      {"not a shared object", (folder / "text.so").string(), "text.so"},
      {"a library without the entry point", CLibraryFile(), "has no entry point"},
      // A bare name would be looked up in the library search path, which is not ours.
      {"a name without a folder", std::string(kDesktopModuleName), "not named by an absolute path"},
  };
  for (const Case& c : cases) {
    ASSERT_FALSE(c.file.empty()) << c.name;
    TraceCapture log;
    DesktopModule module{std::filesystem::path(c.file)};
    Result<DesktopFactory*> factory = module.Factory();
    ASSERT_FALSE(factory) << c.name;
    EXPECT_NE(factory.error().find("the desktop module '" + c.file + "' cannot be loaded: "),
              std::string::npos)
        << c.name << ": " << factory.error();
    EXPECT_NE(factory.error().find(c.reason), std::string::npos)
        << c.name << ": " << factory.error();
    // Said once: a second need has the same answer without another try or log line.
    Result<DesktopFactory*> again = module.Factory();
    ASSERT_FALSE(again) << c.name;
    EXPECT_EQ(again.error(), factory.error()) << c.name;
    EXPECT_EQ(Lines(log, "error", c.file), 1) << c.name;
  }
}

TEST(DesktopModule, IsLookedForBesideTheExecutable) {
  DesktopModule module;
  EXPECT_EQ(module.file(), ExecutableFile().parent_path() / kDesktopModuleName);
  EXPECT_TRUE(module.file().is_absolute());
}

// The executable's own list of the shared libraries it needs (readelf), which every run loads:
// none of the desktop libraries, which come with the module.
TEST(DesktopModule, TheExecutableNeedsNoneOfTheDesktopLibraries) {
  std::string command = "readelf --dynamic '" + std::string(MIROTALE_BINARY) + "'";
  std::FILE* pipe = popen(command.c_str(), "r");
  ASSERT_NE(pipe, nullptr);
  std::string needed;
  char line[512];
  while (std::fgets(line, sizeof line, pipe))
    if (std::string_view(line).find("(NEEDED)") != std::string_view::npos) needed += line;
  ASSERT_EQ(pclose(pipe), 0) << command;
  ASSERT_NE(needed.find("libc.so"), std::string::npos) << needed;
  for (const char* library : {"libSDL2", "libcairo", "libnotify"})
    EXPECT_EQ(needed.find(std::string("[") + library), std::string::npos) << library << "\n"
                                                                          << needed;
}

// Whole runs in this process, their desktop backends from the missing module, the linked-in
// ones or nowhere: only a window or a screenshot asks for them, and without them the window run
// ends with its exit code and the screenshot is not written (a warning that says why), the rest
// of the run unharmed, as a screenshot that cannot be written always is.
TEST(DesktopRuns, AskForTheBackendsOnlyWhenTheyNeedThemAndFailCleanlyWithout) {
  enum class From { MissingModule, Linked, Nowhere };
  struct Case {
    const char* name;
    bool headless;
    const char* script;
    From from;
    int exitCode;
    bool loadTried;   // the log says, once, that the missing module cannot be loaded
    bool shotFailed;  // a warning says why the screenshot is not written
    bool shotWritten;
  } cases[] = {
      {"headless, no screenshot: the module is never opened", true, "frames 3\nquit\n",
       From::MissingModule, kExitOk, false, false, false},
      {"headless screenshots, module missing: neither is written", true,
       "frames 2\nscreenshot shot.png\nscreenshot shot.png\nquit\n", From::MissingModule, kExitOk,
       true, true, false},
      {"headless screenshot, backends linked in: written", true,
       "frames 2\nscreenshot shot.png\nquit\n", From::Linked, kExitOk, false, false, true},
      {"headless screenshot, no backends at all: not written", true, "screenshot shot.png\nquit\n",
       From::Nowhere, kExitOk, false, true, false},
      {"window, module missing: the run ends before it starts", false, "quit\n",
       From::MissingModule, kExitNoDesktop, true, false, false},
      {"window, no backends at all", false, "quit\n", From::Nowhere, kExitNoDesktop, false, false,
       false},
  };
  for (const Case& c : cases) {
    TempFolder folder("run");
    std::ofstream(folder / "run.script") << c.script;
    DesktopModule missing(folder / "missing" / kDesktopModuleName);
    RunOptions options;
    options.headless = c.headless;
    options.scriptFile = (folder / "run.script").string();
    options.dataDir = (folder / "data").string();
    if (c.from == From::MissingModule) options.desktop = missing.Source();
    if (c.from == From::Linked) options.desktop = LinkedDesktop();
    // The screenshot's relative path is the working folder's.
    std::filesystem::path before = std::filesystem::current_path();
    std::filesystem::current_path(folder.path());
    TraceCapture log;
    int code = RunGame(options);
    std::filesystem::current_path(before);
    EXPECT_EQ(code, c.exitCode) << c.name;
    EXPECT_EQ(Lines(log, "error", missing.file().string()), c.loadTried ? 1 : 0) << c.name;
    EXPECT_EQ(Lines(log, "warning", "' not written: no screenshot can be drawn: ") > 0,
              c.shotFailed)
        << c.name;
    EXPECT_EQ(std::filesystem::exists(folder / "shot.png"), c.shotWritten) << c.name;
  }
}

}  // namespace
}  // namespace mt
