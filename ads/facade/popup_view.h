// PopupView: the platform's native dialogs as the ad kit uses them: the rating prompt the facade
// asks for (AddsCalling::ShowNativeRating), a rating prompt of its own 3 seconds after its scene
// starts (from the second time on: the first only stores "CanShowRate"), and, once per run, a
// message when the device has no network connection (never with "SubscriptionOffer").
//
// The dialogs come from the engine's dialog backend (platform/dialogs); an engine without one
// (not an Android device) shows none. The answers are only logged, and only while the component
// is enabled: its handlers are registered with the package while it is enabled. An answer to a
// dialog whose view went with its scene is handled by the registered view.
//
// The first one created registers as Instance(); a later one is neither registered nor
// destroyed. The ad kit's persistent object holds the registered one, without the scene-start
// prompt, so that the facade's prompt and the offline message reach the player in every scene;
// the main menu holds one with the prompt.
#pragma once

#include <string>

#include "frame/singleton.h"
#include "platform/engine/engine.h"

namespace mt {

class PopupView : public Component {
 public:
  static PopupView* Instance() { return _instance.get(); }
  // The offline message may still be shown in this run.
  static inline bool internet = true;

  // Schedule the rate-now step 3 seconds after the scene starts (a view that lives across
  // scenes asks for no prompt of its own).
  bool RateOnSceneStart = true;

  // The rating prompt; a failure while building or showing it is swallowed.
  virtual void ShowNativeRating();
  // The rate-now step: the prompt when "CanShowRate" is set, else only sets it.
  void ShowRNow();
  void OnRatePopUp();
  void OnMessagePopUp();

  // The rating prompt's link: the Amazon store form when "AmazonAds" is 1, else the store's
  // details page of this app.
  std::string RatingLink() const;

  static void RegisterOperations();

 protected:
  void OnCreated() override;
  void OnSceneStart() override;
  void OnFrame() override;

 private:
  static inline FirstInstance<PopupView> _instance;
};

}  // namespace mt
