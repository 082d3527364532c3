// The set-up of the in-house units' tests: an engine with a data folder and the Android
// stand-in, the ad settings and the facade on one object (the units ask them whether to show),
// a loopback server for descriptors and pictures, and units built as a scene would build them:
// the unit's object, its window (a child) with the picture and two buttons.
#pragma once

#include <gtest/gtest.h>

#include <cairo.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <memory>
#include <string>
#include <vector>

#include "ads/config/add_ids.h"
#include "ads/config/adds.h"
#include "ads/facade/adds_calling.h"
#include "ads/inhouse/ih_ads_manager.h"
#include "platform/android/android_system.h"
#include "platform/engine/engine.h"
#include "platform/log/log.h"
#include "platform/ui/button.h"
#include "platform/ui/image.h"
#include "platform/ui/text.h"
#include "platform/ui/ui_rect.h"
#include "tests/support/capture.h"
#include "tests/support/http_server.h"
#include "tests/support/temp_folder.h"

namespace mt::testing {

// A small PNG picture of the given size, drawn with cairo.
inline std::string MakePng(int width, int height, double red = 0.2) {
  cairo_surface_t* surface = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, width, height);
  cairo_t* cr = cairo_create(surface);
  cairo_set_source_rgb(cr, red, 0.5, 0.8);
  cairo_paint(cr);
  cairo_destroy(cr);
  std::string bytes;
  cairo_surface_write_to_png_stream(
      surface,
      [](void* out, const unsigned char* data, unsigned int length) {
        static_cast<std::string*>(out)->append(reinterpret_cast<const char*>(data), length);
        return CAIRO_STATUS_SUCCESS;
      },
      &bytes);
  cairo_surface_destroy(surface);
  return bytes;
}

inline std::string ReadFile(const std::filesystem::path& file) {
  std::ifstream in(file, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

struct PromoApp {
  std::string id;
  std::string title = "An app";
  std::string iconUrl = {};  // empty: the server's /pictures/<id>.png
};

class PromoTest : public ::testing::Test {
 protected:
  static EngineSettings Settings(const std::filesystem::path& folder,
                                 const std::shared_ptr<AndroidSandbox>& android) {
    EngineSettings settings;
    settings.device.dataFolder = folder;
    settings.backends.Set<AndroidSystemBackend>(android);
    return settings;
  }

  PromoTest() : engine(Settings(data.path(), android)) {
    Log::SetEnabled(true);
    AddIds::Reset();
    SceneObject& ads = engine.CreateObject("Adds");
    ads.SetActive(false);
    adds = &ads.Add<Adds>();
    adds->DisableAds = Adds::Status::No;
    adds->DisableInhouse = Adds::Status::No;
    facade = &ads.Add<AddsCalling>();
    ads.SetActive(true);
    engine.Frame();
  }
  ~PromoTest() override { Log::SetEnabled(true); }

  // A descriptor listing the apps, each picture served as a PNG unless the test serves it.
  std::string Descriptor(const std::vector<PromoApp>& apps) {
    nlohmann::json list = nlohmann::json::array();
    for (const PromoApp& app : apps)
      list.push_back({{"AppTitle", app.title},
                      {"IconUrl", app.iconUrl.empty() ? PictureUrl(app.id) : app.iconUrl},
                      {"Id", app.id}});
    return nlohmann::json{{"Version", 2}, {"AppsList-Android", list}, {"AppsList-iOS", {}}}.dump();
  }
  std::string PictureUrl(const std::string& id) { return server.Url("/pictures/" + id + ".png"); }
  void ServePictures(const std::vector<std::string>& ids) {
    for (const std::string& id : ids)
      server.Serve("/pictures/" + id + ".png", MakePng(40, 30), 200, "image/png");
  }
  // Serves a descriptor of these apps with their pictures at /promo.json.
  void ServeApps(const std::vector<std::string>& ids) {
    std::vector<PromoApp> apps;
    for (const std::string& id : ids) apps.push_back({id});
    server.Serve("/promo.json", Descriptor(apps));
    ServePictures(ids);
  }

  struct UnitOptions {
    InHouse kind = InHouse::InhouseAd;
    bool showAdOnStart = false;
    bool useOldFile = false;
    std::string label = {};
    std::string path = "/promo.json";
    SceneObject* parent = nullptr;
  };
  // A unit with its window, picture, buttons and title, configured before it is created.
  CrossPromoController& MakeUnit(const UnitOptions& options) {
    SceneObject& object = engine.CreateObject("Unit", options.parent);
    object.SetActive(false);
    object.Add<UiRect>();
    CrossPromoController& unit = object.Add<CrossPromoController>();
    unit.inHouse = options.kind;
    unit.ShowAdOnStart = options.showAdOnStart;
    unit.UseOldFile = options.useOldFile;
    unit.GAString = options.label;
    unit.DescriptorUrl = server.Url(options.path);
    unit.LogOn = true;
    SceneObject& window = engine.CreateObject("Window", &object);
    window.Add<UiRect>();
    SceneObject& picture = engine.CreateObject("Picture", &window);
    picture.Add<UiRect>();
    unit.PromoImage = picture.Add<Image>().handle<Image>();
    SceneObject& play = engine.CreateObject("Play", &window);
    play.Add<UiRect>();
    unit.PlayBtn = play.Add<Button>().handle<Button>();
    SceneObject& ok = engine.CreateObject("Ok", &window);
    ok.Add<UiRect>();
    unit.OkBtn = ok.Add<Button>().handle<Button>();
    SceneObject& title = engine.CreateObject("Title", &window);
    title.Add<UiRect>();
    unit.AppName = title.Add<Text>().handle();
    unit.PromoWindow = window.handle();
    object.SetActive(true);
    return unit;
  }

  // Runs frames until the unit's loading is over (its scene start has run by then).
  void Load(CrossPromoController& unit) {
    ASSERT_TRUE(RunUntil(engine, [&unit] { return !unit.Loading(); }));
    RunFrames(engine, 2);
  }

  static std::vector<std::string> Ids(const std::vector<AppItem>& apps) {
    std::vector<std::string> ids;
    for (const AppItem& app : apps) ids.push_back(app.Id);
    return ids;
  }
  static bool Showing(const CrossPromoController& unit) {
    return unit.PromoWindow && unit.PromoWindow->activeSelf();
  }
  // The app shown last, from the trace.
  std::string LastShown() const {
    std::string app;
    for (const auto& event : trace.OfKind("inhouse"))
      if (event.value("op", "") == "show") app = event.value("app", "");
    return app;
  }
  size_t Shows() const {
    size_t count = 0;
    for (const auto& event : trace.OfKind("inhouse")) count += event.value("op", "") == "show";
    return count;
  }
  // Every log line's text, suppressed or not (the ad settings switch the log off at start).
  bool Logged(const std::string& part) const {
    for (const auto& event : trace.OfKind("log"))
      if (event.value("text", "").find(part) != std::string::npos) return true;
    return false;
  }
  void RunRealSeconds(double seconds) {
    double until = engine.time().realTime + seconds;
    while (engine.time().realTime < until - 1e-9) engine.Frame();
  }

  TempFolder data;
  std::shared_ptr<AndroidSandbox> android = std::make_shared<AndroidSandbox>();
  TraceCapture trace;
  TestHttpServer server;
  Engine engine;
  Adds* adds = nullptr;
  AddsCalling* facade = nullptr;
};

}  // namespace mt::testing
