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
//
// Raising copies nothing: the callbacks are kept in the order of their tokens, in a list whose
// entries stay where they are while it grows; a callback removed during a raise is only marked
// (it may be the one running) and leaves the list when the outermost raise ends.
#pragma once

#include <algorithm>
#include <cstdint>
#include <deque>
#include <functional>
#include <utility>

namespace mt {

// Names one added callback, for its removal; 0 names none.
using EventToken = uint64_t;

template <class... Args>
class Event {
 public:
  using Callback = std::function<void(Args...)>;

  Event() = default;
  // A copy holds the callbacks not removed, and is not being raised.
  Event(const Event& other) : lastToken_(other.lastToken_) { other.CopyLiveTo(entries_, live_); }
  // Not while this event is raised (the running raise walks its list).
  Event& operator=(const Event& other) {
    if (this != &other) {
      entries_.clear();
      other.CopyLiveTo(entries_, live_);
      lastToken_ = other.lastToken_;
      marked_ = false;
    }
    return *this;
  }
  Event(Event&& other) noexcept
      : entries_(std::move(other.entries_)),
        live_(std::exchange(other.live_, 0)),
        lastToken_(other.lastToken_),
        marked_(std::exchange(other.marked_, false)) {
    other.entries_.clear();
  }
  // Not while this event is raised.
  Event& operator=(Event&& other) noexcept {
    if (this != &other) {
      entries_ = std::move(other.entries_);
      live_ = std::exchange(other.live_, 0);
      lastToken_ = other.lastToken_;
      marked_ = std::exchange(other.marked_, false);
      other.entries_.clear();
    }
    return *this;
  }

  EventToken Add(Callback callback) {
    if (!callback) return 0;
    entries_.push_back({++lastToken_, std::move(callback), false});
    ++live_;
    return lastToken_;
  }
  // Removes the callback; false when the token names none (already removed, or 0).
  bool Remove(EventToken token) {
    auto it = std::lower_bound(entries_.begin(), entries_.end(), token,
                               [](const Entry& entry, EventToken t) { return entry.token < t; });
    if (it == entries_.end() || it->token != token || it->removed) return false;
    --live_;
    if (raising_.depth > 0) {
      it->removed = true;  // it may be running: it leaves the list after the raise
      marked_ = true;
    } else {
      entries_.erase(it);
    }
    return true;
  }
  void Clear() {
    live_ = 0;
    if (raising_.depth == 0) {
      entries_.clear();
      return;
    }
    for (Entry& entry : entries_) entry.removed = true;
    marked_ = true;
  }
  bool empty() const { return live_ == 0; }
  size_t size() const { return live_; }

  void Raise(Args... args) const {
    // Callbacks added from here on have later tokens: this raise stops before them.
    const EventToken last = lastToken_;
    struct Raising {
      const Event& event;
      explicit Raising(const Event& e) : event(e) { ++event.raising_.depth; }
      ~Raising() {
        if (--event.raising_.depth == 0 && event.marked_) event.Sweep();
      }
    } raising(*this);
    for (size_t i = 0; i < entries_.size(); ++i) {
      const Entry& entry = entries_[i];
      if (entry.token > last) break;
      if (!entry.removed) entry.callback(args...);
    }
  }

 private:
  struct Entry {
    EventToken token;
    Callback callback;
    bool removed;
  };
  // How many raises of this event are running; a copy or a move is not being raised.
  struct Depth {
    int depth = 0;
    Depth() = default;
    Depth(const Depth&) {}
    Depth& operator=(const Depth&) { return *this; }
  };

  void CopyLiveTo(std::deque<Entry>& entries, size_t& live) const {
    for (const Entry& entry : entries_)
      if (!entry.removed) entries.push_back(entry);
    live = entries.size();
  }
  void Sweep() const {
    std::erase_if(entries_, [](const Entry& entry) { return entry.removed; });
    marked_ = false;
  }

  mutable std::deque<Entry> entries_;  // in the order of their tokens
  size_t live_ = 0;                    // entries not removed
  EventToken lastToken_ = 0;
  mutable bool marked_ = false;  // an entry is marked removed
  mutable Depth raising_;
};

}  // namespace mt
