#pragma once

#include <functional>
#include <utility>
#include <vector>

namespace qr {

// A multicast event. Listeners are identified by the id AddListener returns, since std::function has no equality.
// Raising is safe against listeners that add or remove listeners (also all of them) while being called: each raise
// calls the listeners present when it began and still present when their turn comes.
template <class... Args>
class Event {
 public:
  using Listener = std::function<void(Args...)>;

  int AddListener(Listener listener) {
    int id = nextId_++;
    listeners_.push_back({id, std::move(listener)});
    return id;
  }
  void RemoveListener(int id) {
    for (auto& l : listeners_)
      if (l.id == id) l.fn = nullptr;
    Compact();
  }
  void RemoveAllListeners() {
    for (auto& l : listeners_) l.fn = nullptr;
    Compact();
  }
  bool HasListeners() const {
    for (auto& l : listeners_)
      if (l.fn) return true;
    return false;
  }
  int ListenerCount() const {
    int n = 0;
    for (auto& l : listeners_) n += l.fn ? 1 : 0;
    return n;
  }

  void Invoke(Args... args) {
    ++raising_;
    const int lastId = nextId_;
    for (size_t i = 0; i < listeners_.size(); ++i) {
      if (listeners_[i].id >= lastId || !listeners_[i].fn) continue;
      auto fn = listeners_[i].fn;  // a copy: the listener may remove itself
      fn(args...);
    }
    --raising_;
    Compact();
  }

 private:
  struct Entry {
    int id;
    Listener fn;
  };
  void Compact() {
    if (raising_ > 0) return;
    std::erase_if(listeners_, [](const Entry& e) { return !e.fn; });
  }
  std::vector<Entry> listeners_;
  int nextId_ = 1;
  int raising_ = 0;
};

}  // namespace qr
