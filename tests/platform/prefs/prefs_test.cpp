// The preference store: values, types, the file, and damaged files.
#include <gtest/gtest.h>

#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <functional>
#include <limits>

#include "platform/engine/engine.h"
#include "platform/prefs/prefs.h"
#include "platform/trace/trace.h"

namespace mt {
namespace {

namespace fs = std::filesystem;

// The tests run PreferenceStore on a file in a temporary folder and check what a later store reads
// back, what is on disk and what was logged. The fixture adds its trace sink before a store is
// opened, so messages from loading are counted too, and tests clear the events when only a later
// step matters. Values are set in memory and reach the file on a flush, called by the test or by
// the engine at the end of a frame. KeptFile covers files that must stay untouched, DamagedFile
// those that are read as far as possible, copied aside and then replaced.
class PrefsFile : public ::testing::Test {
 protected:
  fs::path folder;
  fs::path file;
  TraceMemory trace;

  void SetUp() override {
    // The process id and test name keep runs apart. For a parameterised test the name contains a
    // slash, so this path is nested and needs create_directories below.
    folder = fs::temp_directory_path() /
             ("mirotale-prefs-" + std::to_string(::getpid()) + "-" +
              ::testing::UnitTest::GetInstance()->current_test_info()->name());
    fs::remove_all(folder);
    fs::create_directories(folder);
    file = folder / "preferences.txt";
    Trace::AddSink(&trace);
  }
  void TearDown() override {
    // The trace was given the address of a member, so it must let go of it before the fixture is
    // destroyed.
    Trace::RemoveSink(&trace);
    fs::remove_all(folder);
  }
  // The temporary stream closes at the end of the statement, so the text is in the file before a
  // store opens it. Binary mode keeps the bytes as given, which the exact comparisons rely on.
  void WriteFile(const std::string& text) { std::ofstream(file, std::ios::binary) << text; }
  static std::string ReadFile(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
  }
  int LogLines(const char* level) const {
    // Each comparison adds 0 or 1. The kind is tested first, so the level is looked up only in log
    // events.
    int count = 0;
    for (const auto& event : trace.events)
      count += event["kind"] == "log" && event["level"] == level;
    return count;
  }
  // Log lines of a level whose text contains `part`.
  int LogLinesWith(const char* level, const std::string& part) const {
    int count = 0;
    for (const auto& event : trace.events)
      count += event["kind"] == "log" && event["level"] == level &&
               event["text"].get<std::string>().find(part) != std::string::npos;
    return count;
  }
};

TEST_F(PrefsFile, ValuesSurviveAReopenWithTheirTypes) {
  {
    // The inner scope destroys this store before the second one opens, so the values below can
    // come only from the file.
    PreferenceStore store(file);
    store.SetInt("Coins", 500);
    store.SetInt("coins", -7);  // keys are case-sensitive
    store.SetInt("Max", std::numeric_limits<int32_t>::max());
    store.SetFloat("Volume", 0.1f);
    // The file holds one record per line, so the newline in this key must be escaped, and infinity
    // has no JSON number form; both have to come back unchanged.
    store.SetFloat("Odd key \"with\" quotes\n", std::numeric_limits<float>::infinity());
    store.SetInt("Changed", 3);
    store.SetFloat("Changed", 2.5f);  // a key holds the type written last
    ASSERT_TRUE(store.Flush());
  }
  PreferenceStore store(file);
  EXPECT_EQ(store.GetInt("Coins"), 500);
  EXPECT_EQ(store.GetInt("coins"), -7);
  EXPECT_EQ(store.GetInt("Max"), std::numeric_limits<int32_t>::max());
  // Compared exactly: the text written for 0.1f must read back as the same float, not a near one.
  EXPECT_EQ(store.GetFloat("Volume"), 0.1f);
  EXPECT_EQ(store.GetFloat("Odd key \"with\" quotes\n"), std::numeric_limits<float>::infinity());
  EXPECT_EQ(store.GetFloat("Changed"), 2.5f);
  // The key now holds a float, and asking for it as an int gives 0 instead of a converted 2.
  EXPECT_EQ(store.GetInt("Changed"), 0);
  EXPECT_EQ(LogLines("warning") + LogLines("error"), 0);
}

TEST_F(PrefsFile, AbsentKeysReadZero) {
  PreferenceStore store(file);
  EXPECT_EQ(store.GetInt("Activity"), 0);
  EXPECT_EQ(store.GetFloat("Volume"), 0.0f);
  // Asked after the two reads, so it also shows that reading an absent key does not create it.
  EXPECT_FALSE(store.HasKey("Activity"));
  EXPECT_FALSE(fs::exists(file));  // reading writes nothing
}

TEST_F(PrefsFile, WritesAreTracedAndTheEngineFlushesAtTheEndOfTheFrame) {
  EngineSettings settings;
  settings.device.dataFolder = folder;
  Engine engine(std::move(settings));
  engine.prefs().SetInt("UnlockLevel", 4);
  // SetInt has changed only memory so far; the frame below is what writes the file.
  EXPECT_FALSE(fs::exists(file));
  engine.Frame();
  EXPECT_EQ(PreferenceStore(file).GetInt("UnlockLevel"), 4);
  ASSERT_FALSE(trace.events.empty());
  // The write is the first event of all, so building the engine on an empty folder traced nothing
  // before it.
  const auto& write = trace.events.front();
  EXPECT_EQ(write["kind"], "pref");
  EXPECT_EQ(write["key"], "UnlockLevel");
  EXPECT_EQ(write["value"], 4);
}

TEST_F(PrefsFile, AFailedWriteIsReportedAndRetried) {
  fs::path blocked = folder / "blocked" / "preferences.txt";
  // A regular file takes the folder's name, so no file can be created beneath it and the flush has
  // to fail.
  std::ofstream(folder / "blocked") << "a file where the folder should be";
  PreferenceStore store(blocked);
  store.SetInt("Coins", 1);
  EXPECT_FALSE(store.Flush());
  // The store still counts as changed, which leaves the value due for a later flush.
  EXPECT_TRUE(store.changed());
  // The one error covers opening the store as well as the failed flush.
  EXPECT_EQ(LogLines("error"), 1);
  EXPECT_EQ(store.GetInt("Coins"), 1);  // the value is kept for the next try
}

// A flush that keeps failing (a run whose folder went away) is one error line with the count
// of failures, not one a frame; a flush that works again says how many failed before it.
TEST_F(PrefsFile, AFlushThatKeepsFailingIsLoggedOnceWithACount) {
  fs::path blocked = folder / "blocked" / "preferences.txt";
  std::ofstream(folder / "blocked") << "a file where the folder should be";
  {
    PreferenceStore store(blocked);
    store.SetInt("Coins", 1);
    for (int frame = 0; frame < 50; ++frame) EXPECT_FALSE(store.Flush());
    EXPECT_EQ(store.failedFlushes(), 50);
    EXPECT_EQ(LogLines("error"), 1);
    fs::remove(folder / "blocked");
    EXPECT_TRUE(store.Flush());
    EXPECT_EQ(LogLinesWith("info", "after 50 failed attempts"), 1);
    EXPECT_EQ(store.GetInt("Coins"), 1);
  }
  EXPECT_EQ(PreferenceStore(blocked).GetInt("Coins"), 1);
  trace.events.clear();
  fs::remove_all(folder / "blocked");
  std::ofstream(folder / "blocked") << "in the way again";
  {
    PreferenceStore store(blocked);
    store.SetInt("Coins", 2);
    for (int frame = 0; frame < 10; ++frame) EXPECT_FALSE(store.Flush());
  }
  EXPECT_EQ(LogLines("error"), 2) << "the first failure, then the count when the store ends";
  EXPECT_EQ(LogLinesWith("error", "10 times in a row"), 1);
}

// A damaged file is copied aside once: the store rewrites it clean at its first flush even when
// no value changes, so the next start finds nothing to report.
TEST_F(PrefsFile, ADamagedFileIsCopiedAsideOnceNotAtEveryStart) {
  WriteFile(
      "{\"format\":\"mirotale-preferences\",\"version\":1}\n{\"key\":\"Coins\",\"int\":7}"
      "\ngarbage\n");
  fs::path aside = file;
  aside += ".corrupt";
  {
    PreferenceStore store(file);
    EXPECT_TRUE(fs::exists(aside));
    EXPECT_TRUE(store.Flush());
  }
  fs::remove(aside);
  trace.events.clear();
  PreferenceStore again(file);
  EXPECT_EQ(again.GetInt("Coins"), 7);
  EXPECT_FALSE(fs::exists(aside));
  EXPECT_EQ(LogLines("warning") + LogLines("error"), 0);
}

TEST_F(PrefsFile, AKeyThatIsNotUtf8IsRefusedAndNothingIsStored) {
  // A stray byte, a cut sequence, an overlong slash, a surrogate half, beyond U+10FFFF.
  for (const char* key : {"\xff", "Coins\xc3", "\xc0\xaf", "\xed\xa0\x80", "\xf4\x90\x80\x80"}) {
    trace.events.clear();
    PreferenceStore store(file);
    EXPECT_FALSE(store.SetInt(key, 5));
    EXPECT_FALSE(store.SetFloat(key, 0.5f));
    EXPECT_FALSE(store.HasKey(key));
    EXPECT_FALSE(store.changed());
    // One error for SetInt and one for SetFloat; HasKey adds none of these.
    EXPECT_EQ(LogLinesWith("error", "not valid UTF-8"), 2) << key;
    for (const auto& event : trace.events) EXPECT_NE(event["kind"], "pref");
  }
  // Text beyond ASCII is a key like any other.
  {
    PreferenceStore store(file);
    // The key mixes ASCII with a two-byte and a four-byte sequence, and it must survive the file
    // as well as memory.
    EXPECT_TRUE(store.SetInt("M\xc3\xbcnzen \xf0\x9f\xaa\x99", 12));
    ASSERT_TRUE(store.Flush());
  }
  EXPECT_EQ(PreferenceStore(file).GetInt("M\xc3\xbcnzen \xf0\x9f\xaa\x99"), 12);
}

TEST_F(PrefsFile, ManyDamagedLinesAreSummedUpAfterTheFirstFew) {
  struct Count {
    int damaged;   // junk lines in the file
    int warnings;  // warning lines about them
  };
  // Up to five damaged lines get a warning each, and the rest share one summary. Five give 5
  // warnings and no summary, six give 5 + 1, and a thousand also give 5 + 1, the summary then
  // speaking of 995 more.
  for (Count count : {Count{5, 5}, Count{6, 6}, Count{1000, 6}}) {
    std::string text = "{\"format\":\"mirotale-preferences\",\"version\":1}\n";
    for (int i = 0; i < count.damaged; ++i) text += "junk " + std::to_string(i) + "\n";
    // Placed after the junk, so it is found only if reading goes on past all of the damaged lines.
    text += "{\"key\":\"Coins\",\"int\":40}\n";
    WriteFile(text);
    trace.events.clear();
    PreferenceStore store(file);
    EXPECT_EQ(store.GetInt("Coins"), 40);
    EXPECT_EQ(LogLines("warning"), count.warnings) << count.damaged;
    EXPECT_EQ(LogLinesWith("warning", "is unreadable"), std::min(count.damaged, 5));
    std::string summary =
        std::to_string(count.damaged - 5) + " more damaged lines of '" + file.string() + "'";
    EXPECT_EQ(LogLinesWith("warning", summary), count.damaged > 5 ? 1 : 0);
    // The error is logged once per opened file, however many lines are damaged.
    EXPECT_EQ(LogLines("error"), 1);
  }
}

// Ways to find a preferences file that the store must leave as it is.
struct KeptCase {
  // Becomes part of the test's name, so it must be unique and made of letters, digits or
  // underscores.
  const char* name;
  const char* text;  // the file's text; null: a folder stands in the file's place
  bool unreadable;   // the file has no read permission
  bool copyBlocked;  // a folder stands where the damaged file's copy would go
  int32_t coins;     // what "Coins" reads in memory
};

// PrefsFile already derives from Test, so only the parameter interface is added here;
// TestWithParam would bring in a second Test base.
class KeptFile : public PrefsFile, public ::testing::WithParamInterface<KeptCase> {
 protected:
  // Opens the store, writes a value and flushes it twice, as two frames would. Returns a set of
  // faults: 1 a flush failed, 2 a value was not kept, 4 not exactly one error line naming the
  // file and saying that the run goes on in memory, 8 a copy was reported as saved.
  int OpenAndWrite() {
    PreferenceStore store(file);
    // Faults are collected as bits instead of EXPECT failures because this may run in a child
    // process, whose failures the parent would not see. The sum is at most 15, so it fits an exit
    // status and cannot be mistaken for 77.
    int faults = 0;
    // Bit 1 also covers this: the store must know from opening that it will not write the file.
    if (store.writesFile()) faults |= 1;
    store.SetInt("Activity", 2);
    // In memory-only mode a flush has nothing to write and must still report success.
    if (!store.Flush()) faults |= 1;
    store.SetInt("Activity", 3);
    if (!store.Flush()) faults |= 1;
    if (store.GetInt("Activity") != 3 || store.GetInt("Coins") != GetParam().coins) faults |= 2;
    // Counted after opening and two flushes, so the error may not be repeated. As there is exactly
    // one error line, the other two counts show that this same line holds both texts.
    if (LogLines("error") != 1 || LogLinesWith("error", "in memory only") != 1 ||
        LogLinesWith("error", "'" + file.string() + "'") != 1)
      faults |= 4;
    if (LogLinesWith("error", "copy saved") != 0) faults |= 8;
    return faults;
  }

  // Runs OpenAndWrite in a child process that permissions stop: as "nobody" when the tests run
  // as root, whom they do not stop. 77 when the child could not leave root.
  int OpenAndWriteWithoutRoot() {
    // The child gets its own copy of the trace, so it has to count its log lines itself and can
    // hand back only the fault bits.
    pid_t child = ::fork();
    if (child == 0) {
      // The group is changed first, since a process that has given up root may no longer change
      // it. Leaving through _exit keeps the child from running the parent's teardown and deleting
      // the folder.
      if (::geteuid() == 0 && (::setgid(65534) != 0 || ::setuid(65534) != 0)) ::_exit(77);
      ::_exit(OpenAndWrite());
    }
    int status = 0;
    ::waitpid(child, &status, 0);
    // A child killed by a signal gives -1, which is not 0 and so fails the caller's check.
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  }
};

TEST_P(KeptFile, IsLeftAsItIsAndTheRunGoesOnInMemory) {
  const KeptCase& param = GetParam();
  fs::path aside = file;
  // Appends to the file name, giving "preferences.txt.corrupt" beside the original; the slash
  // operator would have made it a path below the file.
  aside += ".corrupt";
  if (param.text)
    WriteFile(param.text);
  else
    fs::create_directory(file);
  if (param.copyBlocked) fs::create_directory(aside);
  int faults = 0;
  if (param.unreadable) {
    fs::permissions(file, fs::perms::none);
    fs::permissions(folder, fs::perms::all);  // the file could be replaced, but not read
    faults = OpenAndWriteWithoutRoot();
    // Access is restored before the skip below can return, and before this process reads the file
    // back to compare it.
    fs::permissions(file, fs::perms::owner_read | fs::perms::owner_write);
    if (faults == 77) GTEST_SKIP() << "cannot leave root to test a missing permission";
  } else {
    faults = OpenAndWrite();
  }
  EXPECT_EQ(faults, 0) << "1 a flush failed, 2 a value was lost, 4 the error lines, 8 a copy "
                          "reported as saved";
  if (param.text)
    EXPECT_EQ(ReadFile(file), param.text);
  else
    EXPECT_TRUE(fs::is_directory(file));
  // A folder that blocked the copy must still be there, and no folder may appear in the other
  // cases.
  EXPECT_EQ(fs::is_directory(aside), param.copyBlocked);
  fs::path temporary = file;
  temporary += ".new";
  EXPECT_FALSE(fs::exists(temporary));
}

// In the last case "Coins" is readable and gives 40, but the garbage line makes the file damaged.
// With no place for a copy, rewriting the file would lose that line, so the store stays in memory.
// In the first case the stored 500 cannot be read, so 0 is expected.
INSTANTIATE_TEST_SUITE_P(
    Cases, KeptFile,
    ::testing::Values(KeptCase{"NoReadPermission",
                               "{\"format\":\"mirotale-preferences\",\"version\":1}\n"
                               "{\"key\":\"Coins\",\"int\":500}\n",
                               true, false, 0},
                      KeptCase{"AFolderInItsPlace", nullptr, false, false, 0},
                      KeptCase{"DamagedAndItsCopyBlocked",
                               "{\"format\":\"mirotale-preferences\",\"version\":1}\n"
                               "{\"key\":\"Coins\",\"int\":40}\ngarbage\n",
                               false, true, 40}),
    [](const auto& test) { return std::string(test.param.name); });

struct DamageCase {
  const char* name;
  const char* text;
  int32_t coins;  // what "Coins" reads afterwards
  float volume;   // what "Volume" reads afterwards
};

// Takes the folder and log counters from PrefsFile and one damaged text per test from the
// parameter.
class DamagedFile : public PrefsFile, public ::testing::WithParamInterface<DamageCase> {};

TEST_P(DamagedFile, OpensWithWhatCanBeReadAndKeepsACopy) {
  WriteFile(GetParam().text);
  std::string original = GetParam().text;
  PreferenceStore store(file);
  EXPECT_EQ(store.GetInt("Coins"), GetParam().coins);
  EXPECT_EQ(store.GetFloat("Volume"), GetParam().volume);
  EXPECT_GE(LogLinesWith("error", file.string()), 1);
  fs::path aside = file;
  aside += ".corrupt";
  // Checked before anything is set or flushed, so the copy must be made while the store is
  // opening.
  ASSERT_TRUE(fs::exists(aside));
  std::ifstream in(aside, std::ios::binary);
  EXPECT_EQ(std::string(std::istreambuf_iterator<char>(in), {}), original);

  // The next write leaves a clean file that opens without complaint.
  store.SetInt("Activity", 2);
  ASSERT_TRUE(store.Flush());
  // Drops the messages about the damaged original, so the final count covers only the reopened
  // file.
  trace.events.clear();
  PreferenceStore reopened(file);
  // The flush must write the rescued values along with the new one, or "Coins" would be lost here.
  EXPECT_EQ(reopened.GetInt("Coins"), GetParam().coins);
  EXPECT_EQ(reopened.GetInt("Activity"), 2);
  EXPECT_EQ(LogLines("warning") + LogLines("error"), 0);
}

// A damaged line costs only its own value: the cut "Volume" line reads 0 while "Coins" before it
// stays 40. Values are refused, not converted: the text "40" reads 0, and so does
// 18446744073709551615, which cut to 32 bits would be -1. A missing or malformed header counts as
// damage, yet the lines after it are still read. 0.5 is exact in binary, so the float comparisons
// can be exact too.
INSTANTIATE_TEST_SUITE_P(
    Cases, DamagedFile,
    ::testing::Values(
        DamageCase{"TruncatedLastLine",
                   "{\"format\":\"mirotale-preferences\",\"version\":1}\n"
                   "{\"key\":\"Coins\",\"int\":40}\n{\"key\":\"Volume\",\"flo",
                   40, 0.0f},
        DamageCase{"GarbageInTheMiddle",
                   "{\"format\":\"mirotale-preferences\",\"version\":1}\n"
                   "{\"key\":\"Coins\",\"int\":40}\n\x01\x02\xff garbage\n"
                   "{\"key\":\"Volume\",\"float\":0.5}\n",
                   40, 0.5f},
        DamageCase{"IntegerOutOfRange",
                   "{\"format\":\"mirotale-preferences\",\"version\":1}\n"
                   "{\"key\":\"Coins\",\"int\":4294967296}\n{\"key\":\"Volume\",\"float\":0.5}\n",
                   0, 0.5f},
        DamageCase{"IntegerBeyond63Bits",
                   "{\"format\":\"mirotale-preferences\",\"version\":1}\n"
                   "{\"key\":\"Coins\",\"int\":18446744073709551615}\n"
                   "{\"key\":\"Volume\",\"float\":0.5}\n",
                   0, 0.5f},
        DamageCase{"WrongValueTypes",
                   "{\"format\":\"mirotale-preferences\",\"version\":1}\n"
                   "{\"key\":\"Coins\",\"int\":\"40\"}\n{\"key\":7,\"int\":1}\n"
                   "{\"key\":\"Volume\",\"float\":[1]}\n",
                   0, 0.0f},
        DamageCase{"NestedBrackets",
                   "{\"format\":\"mirotale-preferences\",\"version\":1}\n"
                   "{\"key\":\"Coins\",\"int\":40}\n[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[\n"
                   "{\"key\":{\"key\":\"Volume\"},\"float\":0.5}\n",
                   40, 0.0f},
        DamageCase{"NoHeader", "{\"key\":\"Coins\",\"int\":40}\n", 40, 0.0f},
        DamageCase{"HeaderFormatNotText",
                   "{\"format\":1,\"version\":1}\n{\"key\":\"Coins\",\"int\":40}\n", 40, 0.0f},
        DamageCase{"HeaderVersionAsText",
                   "{\"format\":\"mirotale-preferences\",\"version\":\"1\"}\n"
                   "{\"key\":\"Coins\",\"int\":40}\n",
                   40, 0.0f},
        DamageCase{"HeaderVersionNull",
                   "{\"format\":\"mirotale-preferences\",\"version\":null}\n"
                   "{\"key\":\"Volume\",\"float\":0.5}\n",
                   0, 0.5f},
        DamageCase{"HeaderWithoutVersion",
                   "{\"format\":\"mirotale-preferences\"}\n{\"key\":\"Coins\",\"int\":40}\n", 40,
                   0.0f},
        DamageCase{"HeaderFormatNull",
                   "{\"format\":null,\"version\":1}\n{\"key\":\"Coins\",\"int\":40}\n", 40, 0.0f},
        DamageCase{"HeaderNull", "null\n{\"key\":\"Coins\",\"int\":40}\n", 40, 0.0f},
        DamageCase{"NotText", "\x89PNG\r\n\x1a\n\x00\x00", 0, 0.0f}),
    [](const auto& test) { return std::string(test.param.name); });

}  // namespace
}  // namespace mt
