/*
 * Dialog requests start from a scene timer, the frame step or the facade's call and go to the
 * engine's DialogBackend, whose answers come back to a logging callback. Stored preferences decide
 * whether the timed prompt appears and which store link it carries, while the static internet flag
 * limits the offline message for all views together. Without a backend the requests return
 * quietly.
 */
#include "ads/facade/popup_view.h"

#include "config/deployment.h"
#include "frame/pref_keys.h"
#include "platform/dialogs/dialogs.h"
#include "platform/engine/operations.h"
#include "platform/log/log.h"

namespace mt {
namespace {

// Logs a dialog's answer while a view handles answers: the one that asked, or, when the player
// left its scene while the dialog was open, the registered view (the persistent one).
DialogDone LogAnswer(Handle<PopupView> view) {
  // The handle is resolved when the answer arrives, not when the dialog opens, so a view destroyed
  // in between reads as null instead of a dangling pointer.
  return [view](DialogResult result) {
    auto handles = [](const PopupView* candidate) {
      return candidate != nullptr && candidate->IsActiveAndEnabled();
    };
    if (!handles(view.get()) && !handles(PopupView::Instance())) return;
    switch (result) {
      case DialogResult::Rated:
        Log::Info("Rate Button pressed");
        break;
      case DialogResult::Declined:
        Log::Info("Declined Button pressed");
        break;
      case DialogResult::Remind:
        Log::Info("Remind Button pressed");
        break;
      case DialogResult::Yes:
        Log::Info("Yes button pressed");
        break;
      case DialogResult::No:
        Log::Info("No button pressed");
        break;
      case DialogResult::Ok:
        Log::Info("Ok button Clicked");
        break;
    }
  };
}

}  // namespace

void PopupView::RegisterOperations() {
  // OnSceneStart passes this same string to CallLater, so the two must change together.
  Operations::Register<PopupView>("ShowRNow", &PopupView::ShowRNow);
}

void PopupView::OnCreated() {
  _instance.Register(*this);
}

void PopupView::OnSceneStart() {
  if (RateOnSceneStart) CallLater("ShowRNow", 3);
}

void PopupView::OnFrame() {
  // Reachability is read last, only while the message is still due and no subscription offer is
  // stored.
  if (internet && engine().prefs().GetInt(pref::kSubscriptionOffer) == 0 &&
      engine().device().reachability == Reachability::NotReachable) {
    OnMessagePopUp();
    // Cleared even when no backend took the message, so the request is not repeated every frame.
    internet = false;
  }
}

void PopupView::ShowRNow() {
  PreferenceStore& prefs = engine().prefs();
  // With nothing stored, the first call writes 1 and shows no prompt; the next call, in this run
  // or a later one, reads 1 and asks.
  if (prefs.GetInt(pref::kCanShowRate) != 0)
    OnRatePopUp();
  else
    prefs.SetInt(pref::kCanShowRate, 1);
}

void PopupView::ShowNativeRating() {
  try {
    OnRatePopUp();
  } catch (...) {
    // A failing prompt never stops the facade that asked for it.
  }
}

std::string PopupView::RatingLink() const {
  const config::Deployment& deployment = config::CurrentDeployment();
  // The package name is encoded because it becomes a query value in the link.
  if (engine().prefs().GetInt(pref::kAmazonAds) == 1)
    return "amzn://apps/android?p=" + config::EncodeQueryValue(deployment.ids.Package);
  return config::StoreDetailsLink(deployment);
}

void PopupView::OnRatePopUp() {
  DialogBackend* dialogs = engine().backends().Get<DialogBackend>();
  if (dialogs == nullptr) return;
  dialogs->ShowRatingPrompt({.title = "Like this game?",
                             .text = "Please take a moment to rate it. Thanks for your support!",
                             .rateButton = "Rate Now",
                             .remindButton = "Later",
                             .declineButton = "",
                             .link = RatingLink()},
                            LogAnswer(handle<PopupView>()));
}

void PopupView::OnMessagePopUp() {
  DialogBackend* dialogs = engine().backends().Get<DialogBackend>();
  if (dialogs == nullptr) return;
  dialogs->ShowMessage({.title = "No Internet!",
                        .text = "Please connect to internet and try again.",
                        .okButton = "OK"},
                       LogAnswer(handle<PopupView>()));
}

}  // namespace mt
