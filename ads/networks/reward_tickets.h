// Which rewarded request each shown ad pays, for an SDK whose reward event names the show it
// belongs to (the show's number in its ad info) but whose listeners hear every ad of the format.
//
// The networks promise no order of the reward and the close: a reward may come after the close,
// and after the next rewarded request has started. So the adapter takes the facade's ticket
// when it shows (Showing), binds it to the show once the SDK reports the show opened (Opened:
// one full-screen ad is up at a time, so the show that opens next is the one asked for), and
// claims with the ticket of the show that earned (Earned). A reward of an unknown show claims
// the pending reward, as a network without show numbers would.
#pragma once

#include <cstdint>
#include <map>
#include <string>

#include "ads/facade/adds_calling.h"
#include "ads/facade/kit_calls.h"

namespace mt {

class RewardTickets {
 public:
  explicit RewardTickets(const char* from) : from_(from) {}

  void Showing() {
    AddsCalling* facade = AddsCalling::Instance();
    asked_ = facade ? facade->RewardTicket() : 0;
  }
  void Opened(uint64_t show) {
    if (asked_ == 0) return;
    byShow_[show] = asked_;
    asked_ = 0;
    // A show closed without its reward keeps its ticket a while; the oldest go first.
    constexpr size_t kKept = 4;
    if (byShow_.size() > kKept) byShow_.erase(byShow_.begin());
  }
  void Earned(uint64_t show) {
    auto found = byShow_.find(show);
    if (found == byShow_.end()) {
      ToFacade(from_, "ClaimReward", [](AddsCalling& facade) { facade.ClaimReward(); });
      return;
    }
    uint64_t ticket = found->second;
    byShow_.erase(found);
    ToFacade(from_, "ClaimReward", [ticket](AddsCalling& facade) { facade.ClaimReward(ticket); });
  }

 private:
  const char* from_;
  uint64_t asked_ = 0;
  std::map<uint64_t, uint64_t> byShow_;  // show number -> ticket
};

}  // namespace mt
