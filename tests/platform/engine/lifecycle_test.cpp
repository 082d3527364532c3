// The lifecycle contract: creation before any scene start, deferred creation on inactive
// objects, enable and disable on activation changes, deferred destruction, persistence.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "platform/trace/trace.h"
#include "tests/platform/engine/recorder.h"

namespace mt::testing {
namespace {

using ::testing::ElementsAre;
using ::testing::IsEmpty;

class Lifecycle : public ::testing::Test {
 protected:
  Journal journal;
  Engine engine;

  Recorder& AddRecorder(SceneObject& object, const std::string& label) {
    return object.Add<Recorder>(&journal, label);
  }
  // Loads a scene built by `build` and runs the frame that builds it.
  void LoadAndBuild(const std::string& name, Engine::SceneBuilder build) {
    engine.RegisterScene(name, int(name.size()), std::move(build));
    engine.LoadScene(name);
    engine.Frame();
  }
};

TEST_F(Lifecycle, EveryComponentIsCreatedBeforeAnySceneStart) {
  LoadAndBuild("Scene", [this](Engine& e) {
    SceneObject& a = e.CreateObject("A");
    AddRecorder(a, "a1");
    AddRecorder(a, "a2");
    SceneObject& b = e.CreateObject("B", &a);
    AddRecorder(b, "b");
    // Nothing runs while the builder is still making objects.
    EXPECT_THAT(journal, IsEmpty());
  });
  EXPECT_THAT(journal, ElementsAre("a1:created", "a1:enabled", "a2:created", "a2:enabled",
                                   "b:created", "b:enabled"));
  journal.clear();
  engine.Frame();
  EXPECT_THAT(journal,
              ElementsAre("a1:start", "a2:start", "b:start", "a1:frame", "a2:frame", "b:frame"));
}

TEST_F(Lifecycle, CreationWaitsUntilAnInactiveObjectFirstBecomesActive) {
  SceneObject* hidden = nullptr;
  LoadAndBuild("Scene", [&](Engine& e) {
    hidden = &e.CreateObject("Hidden");
    hidden->SetActive(false);
    AddRecorder(*hidden, "h");
  });
  engine.Frame();
  EXPECT_THAT(journal, IsEmpty());

  hidden->SetActive(true);
  EXPECT_THAT(journal, ElementsAre("h:created", "h:enabled"));
  engine.Frame();
  EXPECT_THAT(StepsOf(journal, "h"), ElementsAre("created", "enabled", "start", "frame"));

  hidden->SetActive(false);
  hidden->SetActive(true);
  EXPECT_THAT(StepsOf(journal, "h"),
              ElementsAre("created", "enabled", "start", "frame", "disabled", "enabled"));
}

TEST_F(Lifecycle, ParentActivationEnablesAndDisablesTheWholeTree) {
  SceneObject& parent = engine.CreateObject("Parent");
  SceneObject& child = engine.CreateObject("Child", &parent);
  SceneObject& offChild = engine.CreateObject("OffChild", &parent);
  offChild.SetActive(false);
  AddRecorder(child, "c");
  AddRecorder(offChild, "off");
  engine.Frame();
  journal.clear();

  parent.SetActive(false);
  EXPECT_FALSE(child.ActiveInHierarchy());
  EXPECT_TRUE(child.activeSelf());
  EXPECT_THAT(journal, ElementsAre("c:disabled"));
  engine.Frame();
  EXPECT_THAT(journal, ElementsAre("c:disabled"));  // no frame step while inactive

  parent.SetActive(true);
  // The child whose own flag is off stays inactive and uncreated.
  EXPECT_THAT(journal, ElementsAre("c:disabled", "c:enabled"));
  EXPECT_FALSE(offChild.ActiveInHierarchy());
}

TEST_F(Lifecycle, DisabledComponentGetsNoStepsUntilEnabled) {
  SceneObject& object = engine.CreateObject("Object");
  Recorder& recorder = AddRecorder(object, "r");
  engine.Frame();
  recorder.SetEnabled(false);
  engine.Frame();
  recorder.SetEnabled(true);
  EXPECT_THAT(StepsOf(journal, "r"),
              ElementsAre("created", "enabled", "start", "frame", "disabled", "enabled"));
}

TEST_F(Lifecycle, ComponentAddedAtRunTimeStartsBeforeItsFirstFrameStep) {
  SceneObject& object = engine.CreateObject("Object");
  engine.Frame();
  AddRecorder(object, "late");
  EXPECT_THAT(journal, ElementsAre("late:created", "late:enabled"));
  engine.Frame();
  EXPECT_THAT(StepsOf(journal, "late"), ElementsAre("created", "enabled", "start", "frame"));
}

// A component without a step of its own leaves the frame's walk after its first frame; the
// steps of the others keep their attach order through later attachments and destructions.
class NoStep : public Component {};

TEST_F(Lifecycle, FrameStepsKeepAttachOrderAmongComponentsWithoutOne) {
  SceneObject& object = engine.CreateObject("Object");
  object.Add<NoStep>();
  AddRecorder(object, "a");
  object.Add<NoStep>();
  SceneObject& doomed = engine.CreateObject("Doomed");
  AddRecorder(doomed, "b");
  AddRecorder(object, "c");
  engine.Frame();
  engine.Frame();
  object.Add<NoStep>();
  AddRecorder(object, "d");
  engine.Destroy(doomed);
  journal.clear();
  engine.Frame();  // b is gone before it, d starts in it
  engine.Frame();
  std::vector<std::string> frames;
  for (const std::string& entry : journal)
    if (entry.ends_with(":frame")) frames.push_back(entry);
  EXPECT_THAT(frames,
              ElementsAre("a:frame", "c:frame", "d:frame", "a:frame", "c:frame", "d:frame"));
}

// The engine's roots follow objects made, moved under another and destroyed.
TEST_F(Lifecycle, RootsFollowParentChangesAndDestruction) {
  SceneObject& first = engine.CreateObject("First");
  SceneObject& second = engine.CreateObject("Second");
  EXPECT_THAT(engine.Roots(), ElementsAre(&first, &second));
  second.SetParent(&first);
  EXPECT_THAT(engine.Roots(), ElementsAre(&first));
  SceneObject& third = engine.CreateObject("Third", &second);
  EXPECT_THAT(engine.Roots(), ElementsAre(&first));
  third.SetParent(nullptr);
  EXPECT_THAT(engine.Roots(), ElementsAre(&first, &third));
  engine.Destroy(first);
  engine.Frame();
  EXPECT_THAT(engine.Roots(), ElementsAre(&third));
}

TEST_F(Lifecycle, DestructionIsDeferredToTheEndOfTheFrame) {
  // One component destroys its object in its frame step; a later component still runs its
  // step in that frame, and the handles read as absent only after the frame.
  struct SelfDestruct : Component {
    void OnFrame() override { engine().Destroy(object()); }
  };
  SceneObject& doomed = engine.CreateObject("Doomed");
  SceneObject& child = engine.CreateObject("Child", &doomed);
  doomed.Add<SelfDestruct>();
  AddRecorder(doomed, "d");
  AddRecorder(child, "c");
  Handle<SceneObject> handle = doomed.handle();
  Handle<Recorder> childRecorder = child.Get<Recorder>()->handle<Recorder>();
  engine.Frame();  // start, then the frame step that asks for destruction

  EXPECT_THAT(StepsOf(journal, "d"),
              ElementsAre("created", "enabled", "start", "frame", "disabled", "destroyed"));
  EXPECT_THAT(StepsOf(journal, "c"),
              ElementsAre("created", "enabled", "start", "frame", "disabled", "destroyed"));
  EXPECT_TRUE(handle == nullptr);
  EXPECT_FALSE(childRecorder);
  EXPECT_EQ(engine.FindByName("Child"), nullptr);
  EXPECT_EQ(engine.objectCount(), 0u);
}

// A component that destroys its own object when it is created, as a duplicate of a singleton
// does; the recorders beside it must not start a life of their own.
struct DestroysItsObjectOnCreation : Component {
  void OnCreated() override { engine().Destroy(object()); }
};

// When an object is marked for destruction outside the frame's per-frame pass.
enum class Marked { AtSceneBuild, AtRunTimeCreation, BetweenFrames, WhileDrawing };

struct MarkedCase {
  const char* name;
  Marked when;
};

class MarkedForDestruction : public Lifecycle, public ::testing::WithParamInterface<MarkedCase> {};

TEST_P(MarkedForDestruction, RunsNoFurtherSteps) {
  Handle<SceneObject> doomed;
  auto populate = [&](SceneObject& object, bool duplicate) {
    AddRecorder(object, "before");
    if (duplicate) object.Add<DestroysItsObjectOnCreation>();
    AddRecorder(object, "after");
    doomed = object.handle();
  };
  switch (GetParam().when) {
    case Marked::AtSceneBuild:
      LoadAndBuild("Scene", [&](Engine& e) { populate(e.CreateObject("Duplicate"), true); });
      break;
    case Marked::AtRunTimeCreation:
      engine.Frame();
      populate(engine.CreateObject("Duplicate"), true);
      break;
    case Marked::BetweenFrames:
      populate(engine.CreateObject("Popup"), false);
      engine.Frame();
      engine.Destroy(*doomed);  // as a script's click between two frames does
      break;
    case Marked::WhileDrawing: {
      populate(engine.CreateObject("Popup"), false);
      engine.Frame();
      int hook = engine.AddPhaseHook(FramePhase::Draw, [&] { engine.Destroy(*doomed); });
      engine.Frame();
      engine.RemovePhaseHook(hook);
      break;
    }
  }
  std::vector<std::string> before = StepsOf(journal, "before");
  std::vector<std::string> after = StepsOf(journal, "after");
  engine.Frame();
  engine.Frame();
  EXPECT_FALSE(doomed);
  if (GetParam().when == Marked::AtSceneBuild || GetParam().when == Marked::AtRunTimeCreation) {
    // Created before the mark, but never started; the one after the mark was never created.
    EXPECT_THAT(StepsOf(journal, "before"),
                ElementsAre("created", "enabled", "disabled", "destroyed"));
    EXPECT_THAT(StepsOf(journal, "after"), IsEmpty());
  } else {
    // From the mark on, only the destruction steps.
    auto since = [](const std::vector<std::string>& now, const std::vector<std::string>& then) {
      return std::vector<std::string>(now.begin() + std::ptrdiff_t(then.size()), now.end());
    };
    EXPECT_THAT(since(StepsOf(journal, "before"), before), ElementsAre("disabled", "destroyed"));
    EXPECT_THAT(since(StepsOf(journal, "after"), after), ElementsAre("disabled", "destroyed"));
  }
}

INSTANTIATE_TEST_SUITE_P(Moments, MarkedForDestruction,
                         ::testing::Values(MarkedCase{"AtSceneBuild", Marked::AtSceneBuild},
                                           MarkedCase{"AtRunTimeCreation",
                                                      Marked::AtRunTimeCreation},
                                           MarkedCase{"BetweenFrames", Marked::BetweenFrames},
                                           MarkedCase{"WhileDrawing", Marked::WhileDrawing}),
                         [](const auto& test) { return std::string(test.param.name); });

TEST_F(Lifecycle, AnObjectMarkedWhileItsSceneIsBuiltIsGoneBeforeTheScenesFirstFrame) {
  LoadAndBuild("Scene", [&](Engine& e) {
    SceneObject& duplicate = e.CreateObject("Duplicate");
    AddRecorder(duplicate, "d");
    duplicate.Add<DestroysItsObjectOnCreation>();
  });
  EXPECT_EQ(engine.FindPath("Duplicate"), nullptr);
  EXPECT_THAT(StepsOf(journal, "d"), ElementsAre("created", "enabled", "disabled", "destroyed"));
}

TEST_F(Lifecycle, DestroyingOneComponentLeavesTheObject) {
  SceneObject& object = engine.CreateObject("Object");
  Recorder& first = AddRecorder(object, "first");
  AddRecorder(object, "second");
  Handle<Recorder> handle = first.handle<Recorder>();
  engine.Destroy(first);
  EXPECT_TRUE(handle);  // still there until the frame ends
  engine.Frame();
  EXPECT_FALSE(handle);
  ASSERT_NE(object.Get<Recorder>(), nullptr);
  EXPECT_EQ(object.Get<Recorder>()->label(), "second");
}

TEST_F(Lifecycle, PersistentObjectSurvivesSceneChangeWhileTheRestGoes) {
  Handle<SceneObject> keeper, scenery;
  LoadAndBuild("First", [&](Engine& e) {
    SceneObject& kept = e.CreateObject("Keeper");
    AddRecorder(kept, "k");
    e.MarkPersistent(kept);
    keeper = kept.handle();
    SceneObject& other = e.CreateObject("Scenery");
    AddRecorder(other, "s");
    scenery = other.handle();
  });
  LoadAndBuild("Second", [](Engine& e) { e.CreateObject("New"); });

  EXPECT_EQ(engine.activeScene(), "Second");
  EXPECT_TRUE(keeper);
  EXPECT_FALSE(scenery);
  EXPECT_THAT(StepsOf(journal, "s"),
              ElementsAre("created", "enabled", "start", "frame", "disabled", "destroyed"));
  EXPECT_THAT(StepsOf(journal, "k"), ElementsAre("created", "enabled", "start", "frame"));
  EXPECT_NE(engine.FindByName("New"), nullptr);
}

TEST_F(Lifecycle, AsynchronousLoadReportsDoneAfterAtLeastOneFrame) {
  // A loader asks for the scene from its frame step and polls it frame after frame, as a
  // loading screen does; it sees the load unfinished at least once.
  struct Loader : Component {
    SceneLoad load;
    std::vector<bool>* polls = nullptr;
    void OnFrame() override {
      if (!load.valid())
        load = engine().LoadSceneAsync("Next");
      else
        polls->push_back(load.done());
    }
  };
  std::vector<bool> polls;
  engine.RegisterScene("Next", 1, [](Engine& e) { e.CreateObject("InNext"); });
  SceneObject& loader = engine.CreateObject("Loader");
  engine.MarkPersistent(loader);
  loader.Add<Loader>().polls = &polls;
  engine.Frame();  // asks
  engine.Frame();  // polls: not yet; the scene is replaced at the end of this frame
  EXPECT_EQ(engine.FindByName("InNext") != nullptr, true);
  engine.Frame();  // polls: done
  EXPECT_THAT(polls, ElementsAre(false, true));
}

TEST_F(Lifecycle, UnknownSceneChangesNothing) {
  engine.CreateObject("Stays");
  EXPECT_FALSE(engine.LoadScene("Nowhere"));
  EXPECT_FALSE(engine.LoadScene(42));
  engine.Frame();
  EXPECT_NE(engine.FindByName("Stays"), nullptr);
}

TEST_F(Lifecycle, ApplicationEventsReachLiveComponentsAndQuitDestroysEverything) {
  SceneObject& object = engine.CreateObject("Object");
  AddRecorder(object, "r");
  SceneObject& off = engine.CreateObject("Off");
  off.SetActive(false);
  AddRecorder(off, "off");
  engine.Frame();
  engine.SetAppPaused(true);
  engine.SetAppPaused(false);
  engine.SetAppFocus(false);
  engine.Quit();
  engine.Shutdown();
  EXPECT_THAT(StepsOf(journal, "r"),
              ElementsAre("created", "enabled", "start", "frame", "paused", "resumed", "unfocus",
                          "quit", "disabled", "destroyed"));
  EXPECT_THAT(StepsOf(journal, "off"), IsEmpty());  // never created, so never destroyed
}

TEST_F(Lifecycle, CopiedTreeGetsCreationDuringTheCopyAndStartBeforeTheNextFrame) {
  SceneObject& original = engine.CreateObject("Swatch");
  original.SetActive(false);  // a template kept out of play: its components never run
  original.SetTag("Palette");
  SceneObject& label = engine.CreateObject("Label", &original);
  AddRecorder(label, "label");
  engine.Frame();
  EXPECT_THAT(journal, IsEmpty());

  SceneObject& parent = engine.CreateObject("Palette");
  original.SetActive(true);  // copy an active tree, as a palette builder does
  SceneObject& copy = engine.CopyTree(original, &parent);
  original.SetActive(false);
  EXPECT_EQ(copy.tag(), "Palette");
  EXPECT_EQ(copy.parent(), &parent);
  ASSERT_NE(copy.Find("Label"), nullptr);
  // The template's own recorder ran when it was briefly active; the copy's ran during the copy.
  EXPECT_THAT(journal, ElementsAre("label:created", "label:enabled", "label:created",
                                   "label:enabled", "label:disabled"));
  journal.clear();
  engine.Frame();
  EXPECT_THAT(journal, ElementsAre("label:start", "label:frame"));
}

TEST_F(Lifecycle, LookupSeesActiveObjectsOnlyInCreationOrder) {
  SceneObject& first = engine.CreateObject("Same");
  first.SetTag("Part");
  SceneObject& second = engine.CreateObject("Same");
  second.SetTag("Part");
  SceneObject& hidden = engine.CreateObject("Hidden");
  hidden.SetTag("Part");
  AddRecorder(first, "1");
  AddRecorder(hidden, "h");
  AddRecorder(second, "2");
  hidden.SetActive(false);

  EXPECT_EQ(engine.FindByName("Same"), &first);
  EXPECT_EQ(engine.FindByName("Hidden"), nullptr);
  EXPECT_EQ(engine.FindAllByTag("Part").size(), 2u);
  EXPECT_EQ(engine.FindFirst<Recorder>()->label(), "1");
  ASSERT_EQ(engine.FindAll<Recorder>().size(), 2u);
  EXPECT_EQ(engine.FindAll<Recorder>()[1]->label(), "2");
  // Paths find inactive objects too, so that a script can say why a click failed.
  EXPECT_EQ(engine.FindPath("Hidden"), &hidden);
}

TEST_F(Lifecycle, ASiblingIndexMovesAChildAmongItsSiblingsWithinTheirRange) {
  SceneObject& list = engine.CreateObject("List");
  std::vector<SceneObject*> items;
  for (const char* name : {"a", "b", "c", "d"}) items.push_back(&engine.CreateObject(name, &list));
  auto names = [&list] {
    std::string text;
    for (const SceneObject* child : list.children()) text += child->name();
    return text;
  };
  struct Case {
    int item, index;
    const char* order;
  } cases[] = {{3, 1, "adbc"}, {0, 99, "dbca"}, {2, -5, "cdba"}, {1, 1, "cbda"}};
  for (const Case& c : cases) {
    items[size_t(c.item)]->SetSiblingIndex(c.index);
    EXPECT_EQ(names(), c.order) << "item " << c.item << " to " << c.index;
  }
  EXPECT_EQ(items[2]->SiblingIndex(), 0);
  EXPECT_EQ(items[0]->SiblingIndex(), 3);
  list.SetSiblingIndex(3);  // a root stays where it is
  EXPECT_EQ(list.SiblingIndex(), 0);
}

}  // namespace
}  // namespace mt::testing

namespace mt::testing {
namespace {

class Shape : public Component {};
class Round : public Shape {};
class Plain : public Component {};

// A lookup by a class finds the components of that class and of classes derived from it, and
// nothing else, whichever class is asked for first.
TEST_F(Lifecycle, LookupByClassFindsDerivedClassesToo) {
  Shape& shape = engine.CreateObject("Shape").Add<Shape>();
  engine.CreateObject("Plain").Add<Plain>();
  Round& round = engine.CreateObject("Round").Add<Round>();
  for (int pass = 0; pass < 2; ++pass) {
    SCOPED_TRACE(pass == 0 ? "base class first" : "derived class first");
    if (pass == 0) {
      EXPECT_EQ(engine.FindAll<Shape>(), (std::vector<Shape*>{&shape, &round}));
      EXPECT_EQ(engine.FindAll<Round>(), (std::vector<Round*>{&round}));
    } else {
      EXPECT_EQ(engine.FindFirst<Round>(), &round);
      EXPECT_EQ(engine.FindFirst<Shape>(), &shape);
    }
    EXPECT_EQ(engine.FindAll<Plain>().size(), 1u);
  }
  round.object().SetActive(false);
  EXPECT_EQ(engine.FindFirst<Round>(), nullptr);
  EXPECT_EQ(engine.FindAll<Shape>(), (std::vector<Shape*>{&shape}));
}

TEST(EngineShutdown, ServicesBehindPhaseHooksEndWhileTheEngineStillStampsTheTrace) {
  // A service that reports when it goes, as a download cancelled at the end of a run does.
  struct Service {
    ~Service() { Trace::Emit("service", {{"event", "gone"}}); }
  };
  TraceMemory trace;
  Trace::AddSink(&trace);
  {
    Engine engine;
    auto service = std::make_shared<Service>();
    engine.AddPhaseHook(FramePhase::Network, [service] {});
    service.reset();
    for (int i = 0; i < 3; ++i) engine.Frame();
    engine.Shutdown();
    ASSERT_EQ(trace.events.size(), 1u);
    engine.Frame();  // the engine still runs frames without its services
  }
  Trace::RemoveSink(&trace);
  EXPECT_EQ(trace.events[0]["kind"], "service");
  EXPECT_EQ(trace.events[0]["frame"], 3);
}

}  // namespace
}  // namespace mt::testing
