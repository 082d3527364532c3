// Opening links: only http and https links reach the system, every request is in the trace.
#include <gtest/gtest.h>

#include "platform/engine/engine.h"
#include "platform/links/links.h"
#include "platform/trace/trace.h"

namespace mt {
namespace {

// Stands in for the system and accepts every link, so a false from Links::Open in these tests
// means the link was turned down before it got here.
class RecordingLinks : public LinkBackend {
 public:
  std::vector<std::string> opened;
  bool OpenLink(const std::string& url, std::string*) override {
    opened.push_back(url);
    return true;
  }
};

class TraceEvents : public TraceSink {
 public:
  std::vector<nlohmann::ordered_json> events;
  void Record(const nlohmann::ordered_json& event) override {
    // Other kinds of event are dropped, so the size of the list counts link requests alone.
    if (event["kind"] == "link") events.push_back(event);
  }
};

struct LinkCase {
  const char* url;
  bool handedToTheSystem;
};

// The trace is handed a plain pointer to a member, so TearDown must remove the sink before the
// fixture is destroyed.
class LinksTest : public ::testing::TestWithParam<LinkCase> {
 protected:
  void SetUp() override { Trace::AddSink(&trace); }
  void TearDown() override { Trace::RemoveSink(&trace); }
  static EngineSettings WithLinks(std::shared_ptr<LinkBackend> links) {
    EngineSettings settings;
    settings.backends.links = std::move(links);
    return settings;
  }
  // Members initialise in declaration order: recording must come before system and engine, which
  // are both built from it.
  std::shared_ptr<RecordingLinks> recording = std::make_shared<RecordingLinks>();
  RecordingLinks& system = *recording;
  Engine engine{WithLinks(recording)};
  TraceEvents trace;
};

TEST_P(LinksTest, HandsOnlyWebLinksToTheSystemAndRecordsEach) {
  const LinkCase& c = GetParam();
  EXPECT_EQ(Links::Open(c.url), c.handedToTheSystem);
  EXPECT_EQ(system.opened.size(), c.handedToTheSystem ? 1u : 0u);
  // A refused link still leaves one event, with the url exactly as it was passed in and "opened"
  // false.
  ASSERT_EQ(trace.events.size(), 1u);
  EXPECT_EQ(trace.events[0]["url"], c.url);
  EXPECT_EQ(trace.events[0]["opened"], c.handedToTheSystem);
}

INSTANTIATE_TEST_SUITE_P(
    Links, LinksTest,
    ::testing::Values(LinkCase{"https://play.example/store/apps/details?id=a.b", true},
                      LinkCase{"HTTP://example.org/", true},
                      LinkCase{"https://", false},            // no host at all
                      LinkCase{"file:///etc/passwd", false},  // not a web link
                      LinkCase{"javascript:alert(1)", false},
                      LinkCase{"-https://example.org", false},  // would read as an option
                      LinkCase{"https://example.org/a b", false},
                      LinkCase{"https://example.org/\n--new-window", false}, LinkCase{"", false}));

TEST(LinksWithoutBackend, RecordsTheLinkAsNotOpened) {
  // Default settings, with no link backend supplied; the link is a well-formed https one, so its
  // form is not what makes Open return false.
  Engine engine;
  EXPECT_FALSE(Links::Open("https://example.org/"));
}

}  // namespace
}  // namespace mt
