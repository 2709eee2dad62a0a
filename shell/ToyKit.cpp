/*
 * Holds the helpers that toys share: a gate on the app controller's start flag, counter output,
 * and a field check that logs and hands its condition back. RevealWhenPlaying asks StartPlaying
 * first, so a missing controller counts as not started.
 */
#include "shell/ToyKit.h"

#include <charconv>

#include "engine/ui/Text.h"
#include "shell/GameManager.h"

namespace toykit {

bool StartPlaying() {
  GameManager* gm = GameManager::instance.get();
  return gm && gm->startPlaying;
}

void ShowCount(engine::ui::Text* text, int count) {
  if (!text) return;
  char digits[16];
  // to_chars writes no terminator, so the length comes from end; the longest int, -2147483648,
  // fills 11 characters.
  auto [end, ec] = std::to_chars(digits, digits + sizeof digits, count);
  (void)ec;  // 16 characters hold every int
  text->SetText(std::string_view(digits, static_cast<size_t>(end - digits)));
}

void RevealWhenPlaying(engine::ui::Text* text) {
  if (!text || !StartPlaying()) return;
  engine::GameObject* panel = text->gameObject()->parent();
  if (panel && !panel->activeSelf()) panel->SetActive(true);
}

bool CheckField(const engine::Component& c, bool ok, std::string_view field, std::string_view problem,
                std::string_view consequence, Severity severity) {
  if (ok) return true;
  if (consequence.empty())
    Report(c, severity, "field '", field, "' ", problem);
  else
    Report(c, severity, "field '", field, "' ", problem, "; ", consequence);
  return false;
}

}  // namespace toykit
