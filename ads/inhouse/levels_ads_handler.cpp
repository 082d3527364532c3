/*
 * Takes a slot out of the level list when it is created and puts it back once its unit's window is
 * open. OnCreated records what the return needs (index, content, following entry, scroll view,
 * unit) before it detaches the object, then starts AdsLoadCheck, which waits for the window and
 * restores the place. The records are handles, since the objects may be destroyed during the wait.
 */
#include "ads/inhouse/levels_ads_handler.h"

#include <algorithm>

#include "ads/facade/adds_calling.h"
#include "ads/inhouse/cross_promo_controller.h"
#include "platform/ui/scroll_view.h"
#include "platform/ui/ui_rect.h"

namespace mt {

void LevelsAdsHandler::OnCreated() {
  AddsCalling* facade = AddsCalling::Instance();
  if (facade && facade->NoAdsPurchased()) {
    engine().Destroy(object());
    return;
  }
  SiblingIndex = object().SiblingIndex();
  if (SceneObject* parent = object().parent()) {
    content_ = parent->handle();
    const auto& siblings = parent->children();
    for (size_t i = size_t(SiblingIndex) + 1; i < siblings.size(); ++i)
      if (!siblings[i]->Get<LevelsAdsHandler>()) {
        before_ = siblings[i]->handle();
        break;
      }
  }
  AssignIndex();
  for (SceneObject* up = object().parent(); up; up = up->parent())
    if (ScrollView* scroll = up->Get<ScrollView>()) {
      m_ScrollRect = scroll->handle<ScrollView>();
      break;
    }
  if (CrossPromoController* unit = object().Get<CrossPromoController>()) {
    m_ScrollViewAdd = unit->handle<CrossPromoController>();
    if (SceneObject* window = unit->PromoWindow.get()) window->SetActive(false);
  }
  // The searches above walk up from the slot's parent, so detaching has to come after them.
  object().SetParent(nullptr);
  StartTask(AdsLoadCheck());
}

void LevelsAdsHandler::AssignIndex() {
  // A number that was set beforehand is kept.
  if (InhouseIndex != -1) return;
  int next = GetUniqueIndex();
  if (next >= kMaxSlots)
    engine().Destroy(object());  // at the end of the frame; the set-up goes on meanwhile
  else
    InhouseIndex = next;
}

int LevelsAdsHandler::GetUniqueIndex() const {
  // Starting from -1 gives the first slot 0; an unassigned slot, this one included, also holds -1
  // and so does not count.
  int largest = -1;
  for (const LevelsAdsHandler* slot : engine().FindAll<LevelsAdsHandler>())
    largest = std::max(largest, slot->InhouseIndex);
  return largest + 1;
}

Task LevelsAdsHandler::AdsLoadCheck() {
  co_await WaitUntil([this] {
    CrossPromoController* unit = m_ScrollViewAdd.get();
    SceneObject* window = unit ? unit->PromoWindow.get() : nullptr;
    return window && window->ActiveInHierarchy();
  });
  // The list's content: the scroll view's, else the one the slot was taken from.
  SceneObject* content = nullptr;
  if (ScrollView* scroll = m_ScrollRect.get()) content = scroll->content.get();
  if (!content) content = content_.get();
  if (!content) co_return;
  object().SetParent(content);
  SceneObject* next = before_.get();
  // An index means something only under the same parent, so an entry that has moved elsewhere is
  // not used as the mark.
  if (next && next->parent() == content)
    object().SetSiblingIndex(next->SiblingIndex());
  else
    object().SetSiblingIndex(SiblingIndex);
  if (UiRect* rect = object().Get<UiRect>()) rect->scale = {1, 1, 1};
}

}  // namespace mt
