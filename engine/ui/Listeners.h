// Listener lists for UI events (a button's taps, a slider's value changes).
//
//   uint32_t id = button->onClick.AddListener([] { ... });
//   button->onClick.RemoveListener(id);
//
// Listeners may be added or removed while the list is being invoked: a listener added
// during an invocation first runs on the next one; a removed one does not run again.
#pragma once
#include <cstdint>
#include <functional>
#include <memory>
#include <utility>
#include <vector>

namespace engine::ui {

template <class... Args>
class Listeners {
 public:
  using Fn = std::function<void(Args...)>;

  // Returns an id for RemoveListener (never 0).
  uint32_t AddListener(Fn fn) {
    entries_.push_back(std::make_unique<Entry>(Entry{++lastId_, std::move(fn)}));
    return lastId_;
  }
  // False when no listener has this id.
  bool RemoveListener(uint32_t id) {
    for (auto& e : entries_)
      if (e->id == id) {
        e->id = 0;
        hasGaps_ = true;
        if (depth_ == 0) Compact();
        return true;
      }
    return false;
  }
  void RemoveAllListeners() {
    for (auto& e : entries_) e->id = 0;
    hasGaps_ = true;
    if (depth_ == 0) Compact();
  }
  size_t listenerCount() const {
    size_t n = 0;
    for (const auto& e : entries_) n += e->id != 0;
    return n;
  }

  void Invoke(Args... args) {
    ++depth_;
    for (size_t i = 0, n = entries_.size(); i < n; ++i) {
      Entry* e = entries_[i].get();  // stays put while the list grows; removal only marks it
      if (e->id != 0) e->fn(args...);
    }
    if (--depth_ == 0 && hasGaps_) Compact();
  }

 private:
  struct Entry {
    uint32_t id;
    Fn fn;
  };
  void Compact() {
    std::erase_if(entries_, [](const std::unique_ptr<Entry>& e) { return e->id == 0; });
    hasGaps_ = false;
  }
  std::vector<std::unique_ptr<Entry>> entries_;
  uint32_t lastId_ = 0;
  int depth_ = 0;
  bool hasGaps_ = false;
};

}  // namespace engine::ui
