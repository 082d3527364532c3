#include "ads/inhouse/cross_promo_controller.h"

#include <any>
#include <map>
#include <system_error>

#include "ads/facade/adds_calling.h"
#include "ads/inhouse/ih_ads_manager.h"
#include "ads/inhouse/levels_ads_handler.h"
#include "ads/inhouse/promo_pictures.h"
#include "config/deployment.h"
#include "platform/android/android_system.h"
#include "platform/device/data_file.h"
#include "platform/links/links.h"
#include "platform/log/log.h"
#include "platform/net/net.h"
#include "platform/trace/trace.h"
#include "platform/ui/button.h"
#include "platform/ui/image.h"
#include "platform/ui/text.h"

namespace mt {
namespace {

// Removes a picture this run wrote, when it is still there.
void DeleteRunFile(const std::filesystem::path& path, const char* unit) {
  std::error_code error;
  if (!std::filesystem::is_regular_file(path, error)) return;
  if (std::filesystem::remove(path, error)) {
    Log::Info("Deleted file: " + path.string());
    Trace::Emit("inhouse", {{"unit", unit}, {"op", "deleted"}, {"app", path.filename().string()}});
  }
}

// Every picture written in this run, by any unit: a unit that lives in one scene (a level-list
// slot) is gone before the application quits, so its files are deleted when the engine ends.
// Each path once, with the unit that wrote it first: the level list's slot writes the same
// pictures each time the list opens, which would otherwise add to this for as long as the game
// runs.
// The sweep of an earlier run's leftovers, once per engine, when the first unit starts: before
// any unit of this run has written a file.
class PromoLeftoverSweep : public EngineService<PromoLeftoverSweep> {
 public:
  explicit PromoLeftoverSweep(Engine& engine) { Utils::SweepLeftovers(engine); }
};

class PromoRunFiles : public EngineService<PromoRunFiles> {
 public:
  explicit PromoRunFiles(Engine& /*engine*/) {}
  ~PromoRunFiles() {
    for (const auto& [path, unit] : files) DeleteRunFile(path, unit);
  }
  PromoRunFiles(const PromoRunFiles&) = delete;
  PromoRunFiles& operator=(const PromoRunFiles&) = delete;
  std::map<std::filesystem::path, const char*> files;
};

}  // namespace

size_t CrossPromoController::RunFilesToDelete(const Engine& engine) {
  const PromoRunFiles* files = PromoRunFiles::Find(engine);
  return files ? files->files.size() : 0;
}

void CrossPromoController::RegisterOperations() {
  Operations::Register<CrossPromoController>("ShowAd", &CrossPromoController::ShowAd);
  Operations::Register<CrossPromoController>("HideInhouseAd", &CrossPromoController::HideInhouseAd);
  Operations::Register<CrossPromoController>("ShowBanner", &CrossPromoController::ShowBanner);
}

void CrossPromoController::Note(const std::string& op, const std::string& app) const {
  nlohmann::json fields = {{"unit", InHouseName(inHouse)}, {"op", op}};
  if (!app.empty()) fields["app"] = app;
  Trace::Emit("inhouse", std::move(fields));
}

// --- Loading ---------------------------------------------------------------------------------

void CrossPromoController::OnSceneStart() {
  sceneStarted_ = true;
  PromoLeftoverSweep::Of(engine());
  if (SceneObject* window = PromoWindow.get()) window->SetActive(false);
  if (ShowAdOnStart && Inhouse_Diabled()) {
    if (GAString == "Scroll")
      engine().Destroy(object());
    else
      object().SetActive(false);
    return;
  }
  loadTask_ = StartTask(UseOldFile ? HandleResponseFromOldFile() : DownloadJsonDescriptor());
}

Task CrossPromoController::DownloadJsonDescriptor() {
  HttpRequest request = Http::Get(engine(), DescriptorUrl);
  co_await request.Completion();
  if (request.result() != HttpResult::Success) {
    if (LogOn) Log::Error("CrossPromo: WWW error: " + request.error());
    Note("download-failed");
    co_return;
  }
  if (LogOn) Log::Info("CrossPromo: Descriptor downloaded");
  Note("download");
  parsedjson = request.text();
  request.Release();
  std::string text = parsedjson;
  co_await HandleResponse(std::move(text));
}

Task CrossPromoController::HandleResponse(std::string responseJson) {
  std::vector<std::string> notes;
  Result<CrossPromoDescriptor> parsed = CrossPromoDescriptors::ParseResponse(responseJson, &notes);
  std::string unit = InHouseName(inHouse);
  for (const std::string& note : notes)
    Log::Warning("CrossPromo: " + unit + " descriptor: " + note);
  if (!parsed) {
    // Parsing comes before the write, so a stored descriptor keeps its last good contents.
    Log::Warning("CrossPromo: " + unit + " descriptor refused: " + parsed.error());
    co_return;
  }
  descriptor = std::move(*parsed);
  if (inHouse == InHouse::Icon) {
    std::filesystem::path file = Utils::GetSettingsFilePath(engine(), inHouse);
    if (file.empty()) {
      Log::Warning("CrossPromo: no data folder; the descriptor is not stored");
    } else if (Result<void> stored = ReplaceFileDurably(file, responseJson); !stored) {
      Log::Warning("CrossPromo: the descriptor is not stored: " + stored.error());
    }
  }
  if (descriptor.AppsCount <= 0) co_return;
  for (int i = 0; i < descriptor.AppsCount; ++i) {
    TaskHandle download = StartTask(downloadImage(i));
    co_await download;
    const bool* stored = download.LastYielded<bool>();
    if (stored && *stored) {
      if (!BridgeAvailable()) co_return;
      AddUnlessInstalled(descriptor.Items[size_t(i)]);
    } else if (LogOn) {
      Log::Error("CrossPromo: Failded to load image");
    }
  }
  if (ShowAdOnStart) ShowAd();
}

Task CrossPromoController::HandleResponseFromOldFile() {
  std::filesystem::path file = Utils::GetSettingsFilePath(engine(), inHouse);
  Result<CrossPromoDescriptor> parsed = Failure("no stored descriptor");
  if (Utils::ConfigFileExists(engine(), inHouse)) {
    Result<std::optional<std::string>> text = ReadWholeFile(file);
    if (!text) {
      Log::Warning("CrossPromo: the stored descriptor cannot be read (" + text.error() +
                   "); downloading instead");
    } else if (*text) {
      parsed = CrossPromoDescriptors::ParseResponse(**text);
      if (!parsed) {
        // A damaged stored file is kept aside and the unit loads as if there were none.
        std::filesystem::path kept = KeepDamagedCopy(file);
        Log::Warning("CrossPromo: the stored descriptor '" + file.string() + "' is unusable (" +
                     parsed.error() + "); kept as '" + kept.string() + "', downloading instead");
      }
    }
  }
  if (!parsed) {
    co_await DownloadJsonDescriptor();
    co_return;
  }
  descriptor = std::move(*parsed);
  Note("stored-descriptor");
  if (descriptor.AppsCount < 1) co_return;
  for (const AppItem& item : descriptor.Items) {
    if (!BridgeAvailable()) co_return;
    AddUnlessInstalled(item);
  }
  if (ShowAdOnStart) ShowAd();
}

Task CrossPromoController::downloadImage(int index) {
  if (index < 0 || size_t(index) >= descriptor.Items.size()) {
    co_yield false;
    co_return;
  }
  AppItem item = descriptor.Items[size_t(index)];
  std::string unit = InHouseName(inHouse);
  if (!Http::IsWebLink(item.IconUrl)) {
    Log::Warning("CrossPromo: " + unit + " picture link of '" + item.Id +
                 "' is not an http or https link; the app is left out");
    co_yield false;
    co_return;
  }
  std::filesystem::path path = Utils::GetImagePath(engine(), inHouse, item.Id);
  if (path.empty()) {
    Log::Warning("CrossPromo: no data folder to keep pictures in; '" + item.Id + "' is left out");
    co_yield false;
    co_return;
  }
  HttpRequest request = Http::Get(engine(), item.IconUrl);
  co_await request.Completion();
  if (request.result() != HttpResult::Success) {
    if (LogOn) Log::Error("CrossPromo: WWW error: " + request.error());
    co_yield false;
    co_return;
  }
  // Checked before it is kept: a picture that is no PNG, is cut short or is too large would
  // only fail later, each time the app came up. The header and the chunks are checked at once;
  // the pixels are decoded in pieces over the next frames, once for every unit that shows the
  // same picture, and the picture is kept only once they all decoded.
  Result<PngHeader> checked = CheckPng(request.bytes(), Utils::kPictureLimits);
  std::string key;
  if (checked) {
    PromoPictures& pictures = PromoPictures::Of(engine());
    key = pictures.Add(request.bytes());
    co_await pictures.Decoded(key);
    if (BitmapResult decoded = pictures.Picture(key); !decoded) checked = Failure(decoded.error());
  }
  if (!checked) {
    Log::Warning("CrossPromo: " + unit + " picture of '" + item.Id +
                 "' refused: " + checked.error());
    co_yield false;
    co_return;
  }
  std::string_view body(reinterpret_cast<const char*>(request.bytes().data()),
                        request.bytes().size());
  if (Result<void> stored = Utils::WriteCacheFile(path, body); !stored) {
    Log::Warning("CrossPromo: picture of '" + item.Id + "' not stored: " + stored.error());
    co_yield false;
    co_return;
  }
  request.Release();
  pictureKeys_[item.Id] = key;
  downloadedFiles.push_back(path);
  PromoRunFiles::Of(engine()).files.emplace(path, InHouseName(inHouse));
  Note("cached", item.Id);
  co_yield true;
}

bool CrossPromoController::BridgeAvailable() {
  if (AndroidSystemOf(engine())) return true;
  if (!bridgeMissing_)
    Log::Warning("CrossPromo: the Android bridge is unavailable; the unit loads no more apps");
  bridgeMissing_ = true;
  return false;
}

void CrossPromoController::AddUnlessInstalled(const AppItem& item) {
  if (!isAppInstalled(item.Id)) Apps.push_back(item);
}

bool CrossPromoController::isAppInstalled(const std::string& bundleID) {
  AndroidSystemBackend* android = AndroidSystemOf(engine());
  if (!android) return false;
  if (LogOn) Log::Info(" ********LaunchOtherApp " + bundleID);
  LaunchIntentAnswer answer = android->QueryLaunchIntent(bundleID);
  if (!answer.error.empty()) {
    if (LogOn) Log::Info("exception" + answer.error);
    return false;
  }
  return answer.found;
}

bool CrossPromoController::Inhouse_Diabled() const {
  AddsCalling* facade = AddsCalling::Instance();
  return facade && facade->InhouseDisabled();
}

void CrossPromoController::OnAppQuit() {
  for (const std::filesystem::path& path : downloadedFiles)
    DeleteRunFile(path, InHouseName(inHouse));
}

void CrossPromoController::OnDestroying() {
  // The registry holds plain pointers to its units: a unit that goes takes itself out.
  if (IH_AdsManager* registry = IH_AdsManager::Instance())
    for (CrossPromoController** slot : {&registry->Big, &registry->Native, &registry->TopBanner,
                                        &registry->SmartBanner, &registry->InHouseAd})
      if (*slot == this) *slot = nullptr;
}

// --- Showing ---------------------------------------------------------------------------------

void CrossPromoController::ShowAd() {
  AddsCalling* facade = AddsCalling::Instance();
  if (!facade || facade->NoAdsPurchased() || Inhouse_Diabled() || Apps.empty()) return;
  int index = 0;
  if (inHouse == InHouse::LevelAd) {
    const LevelsAdsHandler* slot = object().Get<LevelsAdsHandler>();
    index = slot ? slot->GetIndex() : -1;
  } else {
    index = engine().random().Range(0, int(Apps.size()));
  }
  if (index < 0 || size_t(index) >= Apps.size()) return;
  const AppItem app = Apps[size_t(index)];
  // The picture decoded for every unit; one that is not decoded (a stored descriptor's, or one
  // dropped to save memory) is read from its file and shown once it is.
  PromoPictures& pictures = PromoPictures::Of(engine());
  auto known = pictureKeys_.find(app.Id);
  if (known == pictureKeys_.end() || !pictures.Has(known->second)) {
    Result<std::string> added = pictures.AddFile(Utils::GetImagePath(engine(), inHouse, app.Id));
    if (!added) {
      if (LogOn)
        Log::Warning("CrossPromo: " + std::string(InHouseName(inHouse)) + ": " + added.error());
      return;
    }
    known = pictureKeys_.insert_or_assign(app.Id, *added).first;
  }
  BitmapResult picture = pictures.Picture(known->second);
  if (!picture) {
    if (pictures.Pending(known->second)) {
      refreshTask.Stop();
      refreshTask = StartTask(ShowWhenDecoded(index, known->second));
    } else if (LogOn) {
      Log::Warning("CrossPromo: " + std::string(InHouseName(inHouse)) + ": " + picture.error());
    }
    return;
  }
  Present(app, *picture);
}

Task CrossPromoController::ShowWhenDecoded(int index, std::string key) {
  co_await PromoPictures::Of(engine()).Decoded(key);
  BitmapResult picture = PromoPictures::Of(engine()).Picture(key);
  if (!picture || size_t(index) >= Apps.size()) {
    if (LogOn && !picture)
      Log::Warning("CrossPromo: " + std::string(InHouseName(inHouse)) + ": " + picture.error());
    co_return;
  }
  AddsCalling* facade = AddsCalling::Instance();
  if (!facade || facade->NoAdsPurchased() || Inhouse_Diabled()) co_return;
  Present(Apps[size_t(index)], *picture);
}

void CrossPromoController::Present(const AppItem& app, std::shared_ptr<const Bitmap> picture) {
  std::function<void()> action = getBtnAction(app.Id);
  // Every listener goes first (also another unit's, or a second one the same button got as both
  // buttons), so that each button carries exactly one action, for the app shown now; the
  // scene's own bindings (a close button's) stay.
  Button* play = PlayBtn.get();
  Button* ok = OkBtn.get();
  for (Button* button : {play, ok})
    if (button) button->onClick.RemoveListeners();
  if (play) play->onClick.AddListener(action);
  if (ok && ok != play) ok->onClick.AddListener(action);
  if (inHouse == InHouse::AppOpen)
    if (auto* title = dynamic_cast<Text*>(AppName.get()))
      title->text = config::CurrentDeployment().ids.AppName;
  if (Image* image = PromoImage.get()) image->bitmap = std::move(picture);
  if (SceneObject* window = PromoWindow.get()) window->SetActive(true);
  Note("show", app.Id);
  if (inHouse != InHouse::LevelAd) {
    refreshTask.Stop();
    refreshTask = StartTask(RefreshAd());
  }
}

Task CrossPromoController::RefreshAd() {
  co_await WaitRealSeconds(RefreshTime);
  ShowAd();
}

void CrossPromoController::HideInhouseAd() {
  refreshTask.Stop();
  if (SceneObject* window = PromoWindow.get()) {
    if (window->activeSelf()) Note("hide");
    window->SetActive(false);
  }
}

std::function<void()> CrossPromoController::getBtnAction(const std::string& id) {
  return [unit = handle<CrossPromoController>(), id] {
    Links::Open(config::StoreDetailsLink(config::CurrentDeployment(), id));
    if (CrossPromoController* live = unit.get()) live->ShowAd();
  };
}

void CrossPromoController::ShowBanner() {
  if (AddsCalling* facade = AddsCalling::Instance()) facade->ShowBanner();
}

}  // namespace mt
