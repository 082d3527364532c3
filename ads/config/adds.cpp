/*
 * Turns loose text settings into the enum switches of one long-lived component and runs the timed
 * ad start. The network setters keep the current choice on missing or unknown words, while the
 * status and percentage setters fall back to No and P100, so a missing value there undoes an
 * earlier one. Creation has to come before the scene start, because it decides whether this object
 * is a duplicate and so whether the start-up task runs.
 */
#include "ads/config/adds.h"

#include <algorithm>
#include <cctype>

#include "ads/config/ad_calls.h"
#include "frame/pref_keys.h"
#include "platform/log/log.h"

namespace mt {
namespace {

std::string Lower(std::string text) {
  // std::tolower is undefined for a negative char, so each byte is passed as an unsigned char.
  std::transform(text.begin(), text.end(), text.begin(),
                 [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
  return text;
}

// The network a word names, or nullopt for a word that names none.
std::optional<Adds::AdPrefKey> NetworkOf(const std::string& word) {
  std::string lower = Lower(word);
  if (lower == "ironsource" || lower == "is") return Adds::AdPrefKey::IronSource;
  if (lower == "max" || lower == "applovin") return Adds::AdPrefKey::Max;
  return std::nullopt;
}

}  // namespace

void Adds::OnCreated() {
  // Unlike the other components with an instance of their own, a duplicate destroys itself.
  if (!_instance.Register(*this)) {
    // OnSceneStart tests this flag, so a duplicate starts no second task even if that hook still
    // reaches it.
    duplicate_ = true;
    engine().Destroy(object());
  }
  GetMemory();
}

void Adds::OnSceneStart() {
  if (!duplicate_) StartTask(StartUp());
}

// With _2GB the threshold is 2500, so a device reporting 1900 MB fails HaveMemory and one
// reporting 2800 MB passes.
int Adds::ThresholdMB(Memory memory) {
  switch (memory) {
    case Memory::None:
      return 0;
    case Memory::_1GB:
      return 1500;
    case Memory::_2GB:
      return 2500;
    case Memory::_3GB:
      return 3500;
    case Memory::_4GB:
      return 4500;
  }
  // Reached when the stored integer matches no enumerator; like None, it sets no memory
  // requirement.
  return 0;
}

// Both numbers are fixed here, so a later change of LowMemoryDevice does not move the threshold
// until this runs again.
void Adds::GetMemory() {
  deviceMem = engine().device().systemMemoryMB;
  deviceMemNeeded = ThresholdMB(LowMemoryDevice);
}

void Adds::SetPreference(const std::optional<std::string>& AdProvider) {
  if (!AdProvider || AdProvider->empty()) return;
  if (auto network = NetworkOf(*AdProvider))
    PrefKey = *network;
  else
    Log::Error("NO AD PREF KEY FOUND");
}

void Adds::SetRussiaPreference(const std::optional<std::string>& AdProvider) {
  if (!AdProvider || AdProvider->empty()) return;
  if (auto network = NetworkOf(*AdProvider))
    RussiaPrefKey = *network;
  else
    Log::Error("NO AD PREF KEY FOUND FOR RUSSIA");
}

void Adds::SetAdsPercentage(const std::optional<std::string>& Percentage) {
  Ads = Percentage && *Percentage == "50" ? AdsPercentage::P50 : AdsPercentage::P100;
}

bool Adds::CheckStatus(const std::optional<std::string>& Status) {
  return Status && !Status->empty() && Lower(*Status) == "yes";
}

void Adds::SetAdsStatus(const std::optional<std::string>& isActive) {
  bool disable = CheckStatus(isActive);
  DisableAds = disable ? Status::Yes : Status::No;
  // A later No only changes the switch; it brings nothing back on screen.
  if (disable) adcalls::HideAllAds("Adds.SetAdsStatus");
}

void Adds::SetInhouseAdsStatus(const std::optional<std::string>& isActive) {
  DisableInhouse = CheckStatus(isActive) ? Status::Yes : Status::No;
}

void Adds::SetIAPStatus(const std::optional<std::string>& isActive) {
  DisableIAP = CheckStatus(isActive) ? Status::Yes : Status::No;
}

bool Adds::IsPortrait() const {
  return engine().device().orientation == ScreenOrientation::Portrait;
}

Task Adds::StartUp() {
  Log::SetEnabled(false);
  engine().device().keepScreenOn = true;
  // Comes before the waits, so a scene load during the next nine seconds does not remove the
  // object before its ad requests.
  engine().MarkPersistent(object());
  PreferenceStore& prefs = engine().prefs();
  // A stored "Show_Ads" of 4 is cut to 1 here; when neither test holds, both keys keep their
  // values.
  if (prefs.GetInt(pref::kShowAds) > 0 || prefs.GetInt(pref::kAdsEnabled) == 1) {
    prefs.SetInt(pref::kShowAds, 1);
    prefs.SetInt(pref::kMissSecondAd, 1);
  }
  prefs.SetInt(pref::kLessAds, 0);
  co_await WaitGameSeconds(7);
  adcalls::ShowBanner("Adds.StartUp");
  co_await WaitGameSeconds(2);
  adcalls::ShowAppOpenAd("Adds.StartUp");
}

}  // namespace mt
