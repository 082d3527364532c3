// An event: callbacks that code adds and removes, raised with the event's arguments.
//
//   Event<bool> paused;
//   EventToken token = paused.Add([](bool isPaused) { ... });
//   paused.Raise(true);
//   paused.Remove(token);
//
// Raising calls the callbacks in the order they were added. A callback may add or remove
// callbacks while the event is raised: one removed before its turn is not called, one added is
// called from the next raise on. Main thread only.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <utility>
#include <vector>

namespace mt {

// Names one added callback, for its removal; 0 names none.
using EventToken = uint64_t;

template <class... Args>
class Event {
 public:
  using Callback = std::function<void(Args...)>;

  EventToken Add(Callback callback) {
    if (!callback) return 0;
    entries_.push_back({++lastToken_, std::make_shared<const Callback>(std::move(callback))});
    return lastToken_;
  }
  // Removes the callback; false when the token names none (already removed, or 0).
  bool Remove(EventToken token) {
    for (auto it = entries_.begin(); it != entries_.end(); ++it)
      if (it->token == token) {
        entries_.erase(it);
        return true;
      }
    return false;
  }
  void Clear() { entries_.clear(); }
  bool empty() const { return entries_.empty(); }
  size_t size() const { return entries_.size(); }

  void Raise(Args... args) const {
    // A copy of the tokens, so that callbacks may change the list while it is raised.
    std::vector<EventToken> tokens;
    tokens.reserve(entries_.size());
    for (const Entry& entry : entries_) tokens.push_back(entry.token);
    for (EventToken token : tokens)
      for (const Entry& entry : entries_)
        if (entry.token == token) {
          std::shared_ptr<const Callback> callback = entry.callback;  // it may go while it runs
          (*callback)(args...);
          break;
        }
  }

 private:
  struct Entry {
    EventToken token;
    std::shared_ptr<const Callback> callback;
  };
  std::vector<Entry> entries_;
  EventToken lastToken_ = 0;
};

}  // namespace mt
