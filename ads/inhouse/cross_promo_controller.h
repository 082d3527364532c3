// CrossPromoController: one in-house ad unit, a promotion window that shows one of the maker's
// other apps at a time (its picture, one or two buttons to its store page, and for the app-open
// kind the game's own title).
//
// Loading, once when its scene starts: the window is hidden; a unit that shows itself at start
// (ShowAdOnStart) while in-house ads are off removes itself instead (destroyed inside the level
// list, "Scroll", else deactivated). Otherwise it downloads its descriptor from DescriptorUrl
// (or, with UseOldFile, reads the stored one of its kind, downloading when there is none or it
// is unreadable), then fetches the listed apps' pictures strictly one after another into the
// data folder's cache (in_house.h), and appends each app whose picture arrived as a PNG and that
// is not installed on the device to Apps. A picture's header and chunks are checked when it
// arrives; its pixels are decoded by the run's shared PromoPictures (promo_pictures.h), in
// pieces over the next frames and once for every unit that fetched the same bytes, before the
// app is added and the file kept. The first unit to start in a run sweeps the data folder of an
// earlier run's leftovers first (Utils::SweepLeftovers). An Icon unit stores the descriptor
// text it downloaded. The pictures this run wrote are deleted when the application quits
// (those of a unit already gone with its scene, when the engine ends).
//
// Showing: ShowAd() puts an app in the window (a random one; for a level-list slot, the entry
// at the slot's number) and, except for a LevelAd, shows another after RefreshTime real seconds,
// and so on. It does nothing while the facade is missing, ads or in-house ads are off, Apps is
// empty, or the chosen app's picture cannot be had. The picture is the one decoded when it
// arrived; one not decoded in this run (a stored descriptor's app, or one dropped to save
// memory) is read from its file and shown once decoded, over the next frames. A button click
// opens the app's store page and shows an app again. HideInhouseAd() stops the refresh and
// closes the window.
//
// Outside input is checked: a descriptor that is not a JSON object loads nothing; a picture
// link that is not http or https, or a picture that is not a PNG of at most 2048x2048 pixels,
// leaves its app out (with a warning); ids are made safe for file names and percent-encoded in
// store links. Every step goes to the trace as kind "inhouse" (`unit`, `op`, `app`).
//
// Main thread only; at most one request in flight and one refresh pending per unit.
#pragma once

#include <filesystem>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "ads/inhouse/cross_promo_descriptor.h"
#include "ads/inhouse/in_house.h"
#include "platform/engine/engine.h"
#include "platform/engine/operations.h"

namespace mt {

class Button;
class Image;

class CrossPromoController : public Component {
 public:
  bool ShowAdOnStart = false;  // show as soon as the list is ready; remove at start when off
  float RefreshTime = 5;       // real seconds between two apps while shown
  std::string DescriptorUrl;   // this unit's descriptor
  bool LogOn = false;          // the diagnostic lines; off in the game, tests switch them on
  Handle<SceneObject> PromoWindow;
  Handle<Button> PlayBtn;  // either may be absent
  Handle<Button> OkBtn;
  Handle<Image> PromoImage;
  // The app-open kind's title line: a Text (platform/ui/text.h). Held as a component so that
  // this header, which every caller of the registry includes, declares no widget type.
  Handle<Component> AppName;
  std::vector<AppItem> Apps;
  InHouse inHouse = InHouse::InhouseAd;
  bool UseOldFile = false;
  std::string GAString;  // "Scroll": the unit lives in the level list
  std::vector<std::filesystem::path> downloadedFiles;
  std::string parsedjson;  // the last descriptor downloaded
  TaskHandle refreshTask;
  CrossPromoDescriptor descriptor;

  // Virtual so that tests of the callers can stand in for a unit.
  virtual void ShowAd();
  virtual void HideInhouseAd();
  // Asks the facade for a network banner (a scene button may be bound to it).
  void ShowBanner();
  // Whether in-house ads are switched off (false when the facade or the settings are missing).
  bool Inhouse_Diabled() const;
  // The click action for the app `id`: its store page, then another app at once.
  std::function<void()> getBtnAction(const std::string& id);
  // Whether the device has the app; false when the query fails.
  bool isAppInstalled(const std::string& bundleID);

  Task DownloadJsonDescriptor();
  Task HandleResponse(std::string responseJson);
  Task HandleResponseFromOldFile();
  // Yields true when entry `index`'s picture was stored.
  Task downloadImage(int index);
  Task RefreshAd();

  // Whether the unit has yet to load its list or is loading it (its scene has not started, or
  // downloads are in flight or pictures to come).
  bool Loading() const { return !sceneStarted_ || loadTask_.Running(); }

  static void RegisterOperations();
  // The pictures this run wrote that the engine's end deletes (each file once).
  static size_t RunFilesToDelete(const Engine& engine);

 protected:
  void OnSceneStart() override;
  void OnAppQuit() override;
  void OnDestroying() override;

 private:
  void Note(const std::string& op, const std::string& app = {}) const;
  // The Android bridge is there; when not, loading ends (logged once).
  bool BridgeAvailable();
  void AddUnlessInstalled(const AppItem& item);
  // Puts the app with its decoded picture in the window.
  void Present(const AppItem& app, std::shared_ptr<const Bitmap> picture);
  // Shows the app at `index` once the picture `key` is decoded.
  Task ShowWhenDecoded(int index, std::string key);

  TaskHandle loadTask_;
  bool sceneStarted_ = false;
  bool bridgeMissing_ = false;
  std::map<std::string, std::string> pictureKeys_;  // app id -> its picture in PromoPictures
};

}  // namespace mt
