/*
 * Keeps the process-wide current ad client, works out banner sizes and handles the extras of a
 * request. The client pointer is not owned: whoever installs a client must reset it before that
 * client is destroyed.
 */
#include "engine/services/AdClient.h"

#include <algorithm>
#include <cmath>

namespace engine::services {

namespace {
AdClient* gCurrentAds = nullptr;
}  // namespace

AdClient* AdClient::Current() { return gCurrentAds; }
void AdClient::SetCurrent(AdClient* client) { gCurrentAds = client; }

AdSize AdSize::AnchoredAdaptive(int screenWidth, int screenHeight, float dpi) {
  const float unit = (dpi > 0.0f ? dpi : 160.0f) / 160.0f;  // pixels per density-independent unit
  const float widthUnits = static_cast<float>(std::max(screenWidth, 1)) / unit;
  const bool portrait = screenHeight >= screenWidth;
  const float minUnits = portrait ? 50.0f : 32.0f;
  // On 1080 by 1920 pixels at 480 dpi a unit is 3 pixels, so the width is 360 units, the height 54
  // units and the result 162 pixels. On 1920 by 1080 the 96 units are cut to 90, giving 270
  // pixels.
  const float heightUnits = std::clamp(std::round(widthUnits * 0.15f), minUnits, 90.0f);
  return {std::max(screenWidth, 1), static_cast<int>(std::lround(heightUnits * unit))};
}

void AdRequest::AddExtra(std::string key, std::string value) {
  for (auto& [k, v] : extras)
    if (k == key) {
      // A repeated key replaces its value in place, so keys stay unique and keep their first
      // position.
      v = std::move(value);
      return;
    }
  extras.emplace_back(std::move(key), std::move(value));
}

const std::string* AdRequest::Extra(std::string_view key) const {
  for (const auto& [k, v] : extras)
    if (k == key) return &v;
  return nullptr;
}

std::string AdRequest::Describe() const {
  std::string out = "{";
  for (size_t i = 0; i < extras.size(); ++i) {
    if (i) out += ", ";
    out += extras[i].first + "=" + extras[i].second;
  }
  return out + "}";
}

}  // namespace engine::services
