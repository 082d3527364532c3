// LevelsAdsHandler: turns an entry of the scrolling level list into an in-house ad slot.
//
// The slot object sits in the list's content and carries this component and a unit
// (CrossPromoController) of kind LevelAd that shows itself at start, labelled "Scroll". When
// created, the slot is numbered (0, 1, 2 in creation order; a fourth slot is destroyed), hides
// its unit's window and leaves the list, which closes up over it. Once the unit's window opens
// (its descriptor and pictures arrived, and entry `InhouseIndex` of its apps exists), the slot
// goes back to its old place in the list at scale 1, and stays there. Its place is in front of
// the entry that followed it (other slots passed over), so that slots which leave one after
// another, and come back in any order, each return between the same two entries; only when that
// entry has gone does the slot go back to its old index. A slot whose unit never
// shows stays out of the list, invisible. With ads switched off, slots are destroyed at once.
#pragma once

#include "platform/engine/engine.h"

namespace mt {

class CrossPromoController;
class ScrollView;

class LevelsAdsHandler : public Component {
 public:
  static constexpr int kMaxSlots = 3;

  Handle<ScrollView> m_ScrollRect;               // the nearest scroll view above the slot
  Handle<CrossPromoController> m_ScrollViewAdd;  // the unit on the same object
  int SiblingIndex = 0;   // the slot's place in the list's content when created
  int InhouseIndex = -1;  // the slot's number; -1 while unassigned

  // Numbers the slot, or destroys it when three slots exist.
  void AssignIndex();
  // One more than the largest number among the active slots (0 when there are none).
  int GetUniqueIndex() const;
  int GetIndex() const { return InhouseIndex; }
  Task AdsLoadCheck();

 protected:
  void OnCreated() override;

 private:
  Handle<SceneObject> content_;  // the list's content the slot came from
  Handle<SceneObject> before_;   // the entry (not a slot) that followed the slot there
};

}  // namespace mt
