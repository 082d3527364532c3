// The singleton holders: the first instance wins, scene changes bring the next scene's
// instance, a missing one is created, and the persistent holder never resurrects.
#include <gtest/gtest.h>

#include "frame/singleton.h"
#include "platform/trace/trace.h"

namespace mt {
namespace {

// Each test uses its own types: the holders' members are static per type.
class Panel : public Singletonn<Panel> {
 public:
  int configured = 0;
};
class Loader : public Singletonn<Loader> {
 public:
  std::string scene;
};
class Bare : public Singletonn<Bare> {
 public:
  // A holder-made instance keeps this 0, as no scene builder has set it.
  int configured = 0;
};
// Found and Twice are separate types although one test uses both: an instance already held for the
// first lookup would otherwise answer the second.
class Keeper : public Singleton<Keeper> {};
class Found : public Singleton<Found> {};
class Twice : public Singleton<Twice> {};
class Reborn : public Singleton<Reborn> {};

class Holders : public ::testing::Test {
 protected:
  // Instance() takes no engine argument and works with the one that is running, so this member
  // must exist before a test asks a holder for anything.
  Engine engine;
  TraceMemory trace;
  // The trace is registered by address, so TearDown must remove it before the fixture's members
  // are destroyed.
  void SetUp() override { Trace::AddSink(&trace); }
  void TearDown() override { Trace::RemoveSink(&trace); }

  // Keeps only the log events, as pairs of level and text in the order they were traced.
  std::vector<std::pair<std::string, std::string>> LogLines() const {
    std::vector<std::pair<std::string, std::string>> lines;
    for (const auto& event : trace.events)
      if (event["kind"] == "log") lines.emplace_back(event["level"], event["text"]);
    return lines;
  }
  // The builder is used only the first time a name is seen; loading the same name again runs the
  // registered one. The scene's number is the length of its name, so "A" and "B" both get 1, and
  // the tests tell scenes apart by name.
  void Load(const std::string& name, Engine::SceneBuilder build) {
    if (!engine.HasScene(name)) engine.RegisterScene(name, int(name.size()), std::move(build));
    engine.LoadScene(name);
    engine.Frame();
  }
};

TEST_F(Holders, TwoInstancesInOneSceneTheFirstCreatedAnswersAndTheSecondStays) {
  Load("Two", [](Engine& e) {
    e.CreateObject("First").Add<Panel>().configured = 1;
    e.CreateObject("Second").Add<Panel>().configured = 2;
  });
  ASSERT_NE(Panel::Instance(), nullptr);
  EXPECT_EQ(Panel::Instance()->configured, 1);
  EXPECT_NE(engine.FindByName("Second"), nullptr);  // neither registered nor destroyed
  EXPECT_EQ(engine.FindAll<Panel>().size(), 2u);
}

TEST_F(Holders, AfterASceneChangeTheNewScenesInstanceAnswers) {
  Load("A", [](Engine& e) { e.CreateObject("Loading").Add<Loader>().scene = "A"; });
  // The handle turns false once its component is destroyed, where a plain pointer would be left
  // dangling. That makes it the way to show that the first loader went with its scene.
  Handle<Loader> first = Loader::Instance()->handle<Loader>();
  EXPECT_EQ(Loader::Instance()->scene, "A");
  // Both scenes name the object "Loading", so only the text stored in the component shows which
  // one answers.
  Load("B", [](Engine& e) { e.CreateObject("Loading").Add<Loader>().scene = "B"; });
  EXPECT_FALSE(first);
  ASSERT_NE(Loader::Instance(), nullptr);
  EXPECT_EQ(Loader::Instance()->scene, "B");
}

TEST_F(Holders, ASceneWithoutTheComponentGetsABareOneOnAnObjectNamedAfterTheType) {
  Load("Empty", [](Engine& e) { e.CreateObject("Nothing"); });
  Bare* bare = Bare::Instance();
  ASSERT_NE(bare, nullptr);
  // The object's name is the type name without its namespace, unlike the persistent holder's,
  // which has a tilde and the full name.
  EXPECT_EQ(bare->object().name(), "Bare");
  EXPECT_EQ(bare->configured, 0);
  EXPECT_FALSE(bare->object().persistent());
  EXPECT_EQ(Bare::Instance(), bare);  // once created it is the instance
  Load("Other", [](Engine& e) { e.CreateObject("Nothing"); });
  EXPECT_NE(Bare::Instance(), bare);  // went with its scene; a new one is made
}

TEST_F(Holders, PersistentHolderCreatesOnceLogsItAndNeverAgainAfterDestruction) {
  // No scene has been loaded at this point; a running engine is enough for the persistent holder
  // to create its object.
  Keeper* keeper = Keeper::Instance();
  ASSERT_NE(keeper, nullptr);
  EXPECT_TRUE(keeper->object().persistent());
  EXPECT_EQ(keeper->object().name(), "~mt::(anonymous namespace)::Keeper");
  Load("Next", [](Engine& e) { e.CreateObject("Scenery"); });
  EXPECT_EQ(Keeper::Instance(), keeper);  // survived the scene load

  engine.Destroy(keeper->object());
  // The frame lets the destruction take effect before the holder is asked again.
  engine.Frame();
  EXPECT_EQ(Keeper::Instance(), nullptr);
  EXPECT_EQ(Keeper::Instance(), nullptr);
  EXPECT_TRUE(engine.FindAll<Keeper>().empty());  // no second object

  const std::string name = "mt::(anonymous namespace)::Keeper";
  auto lines = LogLines();
  // The creation logs one line and each of the two calls after the destruction logs a warning. The
  // call that found the surviving instance logged nothing.
  ASSERT_EQ(lines.size(), 3u);
  EXPECT_EQ(lines[0].first, "info");
  // The message adds " (SceneObject)" to the name, which the object itself does not carry.
  EXPECT_EQ(lines[0].second, "[Singleton] An instance of " + name +
                                 " is needed in the scene, so '~" + name +
                                 " (SceneObject)' was created to survive scene loads.");
  const std::string warning = "[Singleton] Instance '" + name +
                              "' already destroyed on application quit. Won't create again - "
                              "returning null.";
  EXPECT_EQ(lines[1], std::make_pair(std::string("warning"), warning));
  EXPECT_EQ(lines[2], std::make_pair(std::string("warning"), warning));
}

TEST_F(Holders, PersistentHolderUsesAnExistingInstanceAndComplainsAboutDuplicates) {
  Load("One", [](Engine& e) { e.CreateObject("Existing").Add<Found>(); });
  Found* found = Found::Instance();
  ASSERT_NE(found, nullptr);
  EXPECT_EQ(found->object().name(), "Existing");
  // Only the newest line is compared, so earlier log output does not matter.
  EXPECT_EQ(LogLines().back().second, "[Singleton] Using instance already created: Existing");

  Load("Doubled", [](Engine& e) {
    e.CreateObject("One").Add<Twice>();
    e.CreateObject("Two").Add<Twice>();
  });
  // With duplicates the holder still answers with the first created and reports the rest as an
  // error, so callers get a usable instance.
  Twice* twice = Twice::Instance();
  ASSERT_NE(twice, nullptr);
  EXPECT_EQ(twice->object().name(), "One");
  EXPECT_EQ(LogLines().back(),
            std::make_pair(std::string("error"),
                           std::string("[Singleton] Something went really wrong  - there should "
                                       "never be more than 1 singleton! Reopenning the scene "
                                       "might fix it.")));
}

// This is a plain test without the fixture, whose own engine would be alive throughout and spoil
// the step that needs none.
TEST(PersistentHolderAcrossEngines, ANewEngineIsANewRunWhoseHolderCreatesAgain) {
  {
    Engine first;
    Reborn* reborn = Reborn::Instance();
    ASSERT_NE(reborn, nullptr);
    first.Destroy(reborn->object());
    first.Frame();
    // Destroying the instance blocks a new one for as long as this engine lives.
    EXPECT_EQ(Reborn::Instance(), nullptr);  // that run is quitting
  }
  // The block has ended the first engine, and without one the holder returns null instead of
  // creating an object.
  EXPECT_EQ(Reborn::Instance(), nullptr);  // no engine at all
  Engine second;
  Reborn* again = Reborn::Instance();
  ASSERT_NE(again, nullptr);
  EXPECT_TRUE(again->object().persistent());
  // Exactly one instance exists, so the block left by the first run is gone and the new run
  // created its object once.
  EXPECT_EQ(second.FindAll<Reborn>().size(), 1u);
}

}  // namespace
}  // namespace mt
