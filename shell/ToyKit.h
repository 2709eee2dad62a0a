// The toy kit: what every toy repeats, in one place.
//
//   void PenManager::Awake() {
//     if (!toykit::ClaimInstance(instance, this)) return;  // a second copy removes itself
//   }
//   void PenManager::OnDestroy() { toykit::ReleaseInstance(instance, this); }
//   void PenManager::Start() {
//     toykit::RequireNotEmpty(*this, pens, "pens", "there is no pen to show");
//     toykit::RequireRef(*this, penClickCountText, "penClickCountText", "no counter is shown");
//   }
//   void PenManager::Update() { toykit::RevealWhenPlaying(penClickCountText.get()); }
//   void PenManager::CountClick() { toykit::ShowCount(penClickCountText.get(), ++penClickCounter); }
//   if (toykit::StartPlaying()) ...  // the loading screen has handed over: touches count
//
// Log lines have one form: "<Type> '<object path>': field '<field>' <problem>; <consequence>"
// for fields, "<Type> '<object path>': <text>" for anything else.
#pragma once
#include <string_view>

#include "engine/core/Handle.h"
#include "engine/core/Log.h"
#include "engine/core/Object.h"
#include "engine/core/World.h"

namespace engine::ui {
class Text;
}

namespace toykit {

// The scene's one live instance of a toy class (its static `instance` field). The first
// to call claims it; a later copy destroys its own object and gets false.
template <class T>
bool ClaimInstance(engine::Ref<T>& instance, T* self) {
  if (instance && instance.get() != self) {
    self->world().Destroy(self->gameObject());
    return false;
  }
  instance = self;
  return true;
}
// From OnDestroy: the instance is free again if `self` held it.
template <class T>
void ReleaseInstance(engine::Ref<T>& instance, const T* self) {
  if (instance.get() == self) instance.Reset();
}

// May the toy take input yet: the app controller exists and the loading screen has
// handed over (GameManager::startPlaying).
bool StartPlaying();

// The counter text: `count` in decimal digits, without allocating; nothing for null.
void ShowCount(engine::ui::Text* text, int count);
// The counter's panel (the text's parent) appears once play has started.
void RevealWhenPlaying(engine::ui::Text* text);

enum class Severity { Error, Warning };

// "<Type> '<path>': " + the parts, at the given severity.
template <class... Args>
void Report(const engine::Component& c, Severity severity, const Args&... parts) {
  std::string line = engine::Str(c.TypeName(), " '", c.gameObject()->Path(), "': ", parts...);
  if (severity == Severity::Error)
    engine::LogError(line);
  else
    engine::LogWarning(line);
}

// Logs "<Type> '<path>': field '<field>' <problem>[; <consequence>]" unless `ok`; returns ok.
bool CheckField(const engine::Component& c, bool ok, std::string_view field, std::string_view problem,
                std::string_view consequence = {}, Severity severity = Severity::Error);

// A reference field that must be set ("is missing").
template <class R>
bool RequireRef(const engine::Component& c, const R& ref, std::string_view field, std::string_view consequence,
                Severity severity = Severity::Error) {
  return CheckField(c, static_cast<bool>(ref), field, "is missing", consequence, severity);
}
// A list or text field that must not be empty ("is empty").
template <class L>
bool RequireNotEmpty(const engine::Component& c, const L& list, std::string_view field, std::string_view consequence,
                     Severity severity = Severity::Error) {
  return CheckField(c, !list.empty(), field, "is empty", consequence, severity);
}

}  // namespace toykit
