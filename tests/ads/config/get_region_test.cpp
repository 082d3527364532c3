/*
 * Checks the detection that stores whether the device is in Russia as a 0 or 1 preference. The
 * task waits two real seconds, asks one service for the device's address, checks that the reply is
 * an IP address, puts it into a second link and compares the country name in that answer. The
 * fixture directs both look-ups to a loopback server through environment variables, which must be
 * set before the component starts its task. A failure at any step tested here leaves the stored
 * flag as it was.
 */
#include "ads/config/get_region.h"

#include <gtest/gtest.h>

#include "frame/pref_keys.h"
#include "tests/ads/config/ad_config_fixture.h"
#include "tests/support/http_server.h"

namespace mt {
namespace {

using testing::AdConfigTest;

struct IpCase {
  const char* text;
  bool ip;
};
class IpAddresses : public ::testing::TestWithParam<IpCase> {};

TEST_P(IpAddresses, OnlyDottedIPv4AndIPv6Count) {
  EXPECT_EQ(GetRegion::IsIpAddress(GetParam().text), GetParam().ip) << GetParam().text;
}

// The whole text must be an address, because it becomes part of the geolocation link. Ports,
// paths, zone suffixes and leading spaces are therefore refused, as are an octet above 255 and one
// with a leading zero such as "01".
INSTANTIATE_TEST_SUITE_P(
    Texts, IpAddresses,
    ::testing::Values(
        IpCase{"203.0.113.7", true}, IpCase{"0.0.0.0", true}, IpCase{"255.255.255.255", true},
        IpCase{"2001:db8::1", true}, IpCase{"::1", true}, IpCase{"::ffff:192.0.2.1", true},
        IpCase{"2001:0db8:0000:0000:0000:ff00:0042:8329", true}, IpCase{"256.1.1.1", false},
        IpCase{"1.2.3", false}, IpCase{"1.2.3.4.5", false}, IpCase{"01.2.3.4", false},
        IpCase{"1.2.3.4/json", false}, IpCase{"1.2.3.4:80", false}, IpCase{"fe80::1%eth0", false},
        IpCase{"2001:db8:::1", false}, IpCase{"../../admin", false}, IpCase{"example.com", false},
        IpCase{"<html>", false}, IpCase{"", false}, IpCase{" 1.2.3.4", false}));

// The two look-ups against the loopback server: "/ip" answers the address, "/geo/<address>/json/"
// the geolocation.
class RegionDetection : public AdConfigTest {
 protected:
  // Members are initialised before the constructor body runs, so the server can already give its
  // URLs here.
  RegionDetection() {
    ::setenv("MIROTALE_IP_LOOKUP_URL", server.Url("/ip").c_str(), 1);
    ::setenv("MIROTALE_GEO_LOOKUP_URL", server.Url("/geo/").c_str(), 1);
  }
  // Clears the links so that later tests in the same process do not inherit the address of a
  // server that is gone.
  ~RegionDetection() override {
    ::unsetenv("MIROTALE_IP_LOOKUP_URL");
    ::unsetenv("MIROTALE_GEO_LOOKUP_URL");
  }

  // Runs the detection to its end with the stored flag starting at `before`.
  void Detect(int before) {
    engine.prefs().SetInt(pref::kIsRussia, before);
    engine.CreateObject("GetRegion").Add<GetRegion>();
    engine.Frame();  // scene start: the task begins with its 2 s wait
    // Proves that the task has started; without this check the wait below for a count of 0 would
    // succeed at once if no task ran.
    ASSERT_EQ(engine.tasks().RunningCount(), 1u);
    ASSERT_TRUE(testing::RunUntil(engine, [&] { return engine.tasks().RunningCount() == 0; }));
  }
  int Flag() { return engine.prefs().GetInt(pref::kIsRussia); }

  testing::TestHttpServer server;
};

struct GeoCase {
  const char* name;
  const char* reply;
  // Where the flag should change, it starts at the opposite value, so a detection that did nothing
  // would fail the case.
  int before;
  int after;
};
class RegionReplies : public RegionDetection, public ::testing::WithParamInterface<GeoCase> {};

TEST_P(RegionReplies, SetTheFlagFromTheCountryName) {
  server.Serve("/ip", "203.0.113.7", 200, "text/plain");
  server.Serve("/geo/203.0.113.7/json/", GetParam().reply);
  Detect(GetParam().before);
  EXPECT_EQ(Flag(), GetParam().after);
  EXPECT_EQ(server.Hits("/geo/203.0.113.7/json/"), 1);
  EXPECT_TRUE(log.lines.empty());
}

// Only the exact spelling "Russia" sets 1. A JSON object with another, missing or null
// country_name sets 0, while a reply that is not JSON keeps the previous flag, here 1. None of
// these replies is logged.
INSTANTIATE_TEST_SUITE_P(
    Replies, RegionReplies,
    ::testing::Values(GeoCase{"TheRegion",
                              R"({"ip":"203.0.113.7","country_name":"Russia","city":"X"})", 0, 1},
                      GeoCase{"AnotherCountry", R"({"country_name":"Germany"})", 1, 0},
                      GeoCase{"OtherLetterCase", R"({"country_name":"russia"})", 1, 0},
                      GeoCase{"CapitalsOnly", R"({"country_name":"RUSSIA"})", 1, 0},
                      GeoCase{"MissingMember", R"({"country":"Russia"})", 1, 0},
                      GeoCase{"NullMember", R"({"country_name":null})", 1, 0},
                      GeoCase{"NotJson", "Too many requests", 1, 1},
                      GeoCase{"NotAnObject", R"(["Russia"])", 0, 0}),
    [](const auto& testCase) { return std::string(testCase.param.name); });

TEST_F(RegionDetection, WaitsTwoRealSecondsBeforeTheFirstRequest) {
  server.Serve("/ip", "203.0.113.7", 200, "text/plain");
  engine.CreateObject("GetRegion").Add<GetRegion>();
  engine.SetTimeScale(0.0001);  // real time: the game clock does not matter
  // With frames of 1/60 s, 110 frames are about 1.83 s, still short of the wait, and the 15 that
  // follow bring the total to about 2.08 s. At this time scale the game clock has barely moved.
  testing::RunFrames(engine, 110);
  EXPECT_TRUE(trace.OfKind("http").empty());
  testing::RunFrames(engine, 15);
  // The address look-up is the first request, two seconds in; its loopback reply may already
  // have led to the second (the geolocation) within these frames.
  std::vector<nlohmann::ordered_json> requests;
  // The trace holds outcomes as well as requests, so only the requests are collected.
  for (const auto& event : trace.OfKind("http"))
    if (event["event"] == "request") requests.push_back(event);
  ASSERT_FALSE(requests.empty());
  EXPECT_EQ(requests[0]["url"], server.Url("/ip"));
  EXPECT_GE(requests[0]["rt"].get<double>(), 2.0 - 1e-6);
  // The wait can end only on a frame, so the request may come up to one frame late; 1e-6 absorbs
  // rounding.
  EXPECT_LE(requests[0]["rt"].get<double>(), 2.0 + 1.0 / 60 + 1e-6);
}

TEST_F(RegionDetection, AnIPv6AddressGoesIntoTheSecondLink) {
  // The reply ends in a newline but the link served below has none, so the flag can become 1 only
  // if the newline is dropped first.
  server.Serve("/ip", "2001:db8::7\n", 200, "text/plain");
  server.Serve("/geo/2001:db8::7/json/", R"({"country_name":"Russia"})");
  Detect(0);
  EXPECT_EQ(Flag(), 1);
}

// Pasted into the second link, this text would change its path and query. The reply is dropped
// without a log line, unlike a request that fails.
TEST_F(RegionDetection, AFirstReplyThatIsNotAnAddressMakesNoSecondRequest) {
  server.Serve("/ip", "../../admin?x=1", 200, "text/plain");
  Detect(1);
  EXPECT_EQ(Flag(), 1);
  EXPECT_EQ(trace.OfKind("http").size(), 2u);  // request and outcome of the first only
  EXPECT_TRUE(log.lines.empty());
}

TEST_F(RegionDetection, NoNetworkLogsAndKeepsThePreviousFlag) {
  testing::RefusedPort refused;
  ::setenv("MIROTALE_IP_LOOKUP_URL", refused.Url("/").c_str(), 1);
  // Detect creates the component only now, so it sees the link that replaced the one set by the
  // fixture.
  Detect(1);
  EXPECT_EQ(Flag(), 1);
  EXPECT_EQ(log.lines, std::vector<std::string>{"error: Failed to get IP address"});
}

TEST_F(RegionDetection, AnOfflineDeviceLogsTheSame) {
  server.Serve("/ip", "203.0.113.7", 200, "text/plain");
  // The server would answer, so the zero hits below show that an unreachable network stops the
  // task before it sends anything.
  engine.device().reachability = Reachability::NotReachable;
  Detect(0);
  EXPECT_EQ(Flag(), 0);
  EXPECT_EQ(server.Hits("/ip"), 0);
  EXPECT_EQ(log.lines, std::vector<std::string>{"error: Failed to get IP address"});
}

// The address look-up succeeds and only the geolocation fails, with status 429; the different
// message tells which of the two steps went wrong.
TEST_F(RegionDetection, AFailedSecondRequestLogsAndKeepsTheFlag) {
  server.Serve("/ip", "203.0.113.7", 200, "text/plain");
  server.Serve("/geo/203.0.113.7/json/", R"({"error":true})", 429);
  Detect(1);
  EXPECT_EQ(Flag(), 1);
  EXPECT_EQ(log.lines, std::vector<std::string>{"error: Failed to get country data"});
}

}  // namespace
}  // namespace mt
