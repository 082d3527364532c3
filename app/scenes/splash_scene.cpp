#include "app/scenes/splash_scene.h"

#include <cmath>
#include <memory>
#include <numbers>

#include "ads/config/adds.h"
#include "ads/config/ads_provider.h"
#include "ads/config/get_region.h"
#include "ads/consent/app_tracking.h"
#include "ads/facade/adds_calling.h"
#include "ads/facade/native_ads_manager.h"
#include "ads/facade/popup_view.h"
#include "ads/networks/admob_ads_manager.h"
#include "ads/networks/app_lovin_ads_manager.h"
#include "ads/networks/iron_source_ads_manager.h"
#include "ads/notifications/tw_app_notifications.h"
#include "app/first_scene.h"
#include "app/scenes/in_house_units.h"
#include "frame/flow/preempt_anrs.h"
#include "frame/flow/splash.h"
#include "frame/ui/style.h"
#include "game/sound/music.h"
#include "game/sound/music_manager.h"
#include "platform/audio/audio.h"
#include "platform/engine/placement.h"
#include "platform/render/camera.h"
#include "platform/render/sprite.h"
#include "services/analytics/tw_analytics.h"

namespace mt {
namespace {

// A circle drawn `widen` times wider than high, so that a view squeezing it by as much shows
// it round.
Ring Circle(Vec2 centre, float radius, float widen) {
  Ring ring;
  constexpr int kPoints = 180;
  for (int i = 0; i < kPoints; ++i) {
    float angle = 2 * std::numbers::pi_v<float> * float(i) / kPoints;
    ring.push_back(
        {(centre.x + radius * std::cos(angle)) * widen, centre.y + radius * std::sin(angle)});
  }
  return ring;
}

// The splash picture: a disc of the game's main colour with three paint drops on it, one
// sprite so that the splash fades it as a whole.
std::shared_ptr<const SpriteShape> SplashPicture(float widen) {
  auto shape = std::make_shared<SpriteShape>();
  shape->rings.push_back(Circle({0, 0}, 2.2f, widen));
  // Holes through the disc, where the background shows: three drops in a triangle.
  shape->rings.push_back(Circle({0, 0.9f}, 0.55f, widen));
  shape->rings.push_back(Circle({-0.8f, -0.5f}, 0.55f, widen));
  shape->rings.push_back(Circle({0.8f, -0.5f}, 0.55f, widen));
  return shape;
}

}  // namespace

void BuildSplashScene(Engine& engine) {
  SceneObject& camera = engine.CreateObject("Main Camera");
  camera.Add<Placement>().SetPosition({0, 0, -10});
  camera.Add<Camera>().halfHeight = 5;

  SceneObject& splash = engine.CreateObject(scene::kSplash.name);
  splash.Add<Placement>();
  // The splash shows a 1.6:1 view whatever the screen's shape, which squeezes a portrait
  // screen's picture sideways; the picture is drawn wider by the same factor to look round.
  const Device& device = engine.device();
  float screenAspect =
      device.screenHeight > 0 ? float(device.screenWidth) / float(device.screenHeight) : 1.0f;
  Sprite& picture = splash.Add<Sprite>();
  picture.shape = SplashPicture(kSplashAspect / screenAspect);
  picture.color = style::kPrimary;
  splash.Add<Splash>().levelNum = scene::kMainMenu.buildNumber;

  // The ad kit's long-lived components share one object, which the ad settings keep across
  // scene loads; the switches are the deployment's (no purchases, every network, full-width
  // banners, the usual memory class).
  SceneObject& ads = engine.CreateObject("Adds");
  Adds& settings = ads.Add<Adds>();
  settings.DisableAds = Adds::Status::No;
  settings.DisableInhouse = Adds::Status::No;
  settings.DisableIAP = Adds::Status::No;
  settings.Banner = Adds::BannerType::SmartBanner;
  settings.Ads = Adds::AdsPercentage::P100;
  settings.PrefKey = Adds::AdPrefKey::IronSource;
  settings.RussiaPrefKey = Adds::AdPrefKey::IronSource;
  settings.LowMemoryDevice = Adds::Memory::_2GB;
  ads.Add<AddsCalling>();
  // The AdMob adapter writes its messages, which reach the trace once the log is off.
  ads.Add<AdmobAdsManager>().ShowDebug = true;
  ads.Add<AppLovinAdsManager>().ShowDebug = false;
  ads.Add<NativeAdsManager>();
  ads.Add<AdsProvider>();
  ads.Add<GetRegion>();
  ads.Add<IronSourceAdsManager>();
  ads.Add<TWAnalytics>();
  // The consent flow on demand (the ad test panel's buttons), and the native dialogs the facade
  // asks for, in every scene.
  ads.Add<AppTracking>();
  ads.Add<PopupView>().RateOnSceneStart = false;
  // The reminder when the player leaves; the sandbox facility needs no set-up object.
  ads.Add<NotificationController>();
  ads.Add<TWAppNotifications>().messeges.Notifications = {
      "Your picture is waiting for its colours",
      "A new picture is ready to paint",
      "Come back and finish your masterpiece",
  };
  BuildInHouseUnits(engine);

  engine.CreateObject("PreemptANRs").Add<PreemptANRs>();

  // The music player: its own source carries the music and is the one the sound panel
  // switches ("AudioObject"); it persists from its creation on.
  SceneObject& player = engine.CreateObject("MusicPlayer");
  player.SetTag("AudioObject");
  SoundSource& music = player.Add<SoundSource>();
  music.loop = true;
  MusicManager& manager = player.Add<MusicManager>();
  manager.m_audios = {{"music_menu", "sounds/music_menu.wav"},
                      {"music_gameplay", "sounds/music_gameplay.wav"}};
  manager.Onclick = {"click", "sounds/click.wav"};
  manager.background_audio = music.handle<SoundSource>();
  player.Add<Music>();
}

}  // namespace mt
