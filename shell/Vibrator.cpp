/*
 * Sends vibration requests to the phone's vibrator service on mobile and to the bridge's
 * HostVibrate elsewhere. Init stores the platform handles in static fields that Vibrate and Cancel
 * use later, so on a phone it must run first. The API level chooses between a VibrationEffect
 * object and the plain millisecond call.
 */
#include "shell/Vibrator.h"

#include <charconv>
#include <string>

#include "engine/core/Log.h"
#include "engine/device/Device.h"

using engine::BridgeArg;

engine::BridgeObject Vibrator::currentActivity = 0;
engine::BridgeObject Vibrator::vibrator = 0;
engine::BridgeObject Vibrator::vibrationEffect = 0;
bool Vibrator::initialized_ = false;

namespace {
bool Mobile() { return engine::Device::Bridge().IsMobilePlatform(); }
constexpr long kPlatformShortMs = 40;
}  // namespace

bool Vibrator::initialized() { return initialized_; }

void Vibrator::ResetForTests() {
  currentActivity = vibrator = vibrationEffect = 0;
  initialized_ = false;
}

// Parses exactly two digits after "API-": "API-33" gives 33, while "API-9 " stops after one digit
// and gives 0. An unreadable level therefore sends Vibrate down the path for older systems.
int Vibrator::AndroidVersion() {
  engine::AndroidBridge& b = engine::Device::Bridge();
  if (!b.IsAndroid()) return 0;
  std::string os = b.OperatingSystemDescription();
  size_t at = os.find("API-");
  if (at == std::string::npos || at + 6 > os.size()) return 0;
  int level = 0;
  const char* first = os.data() + at + 4;
  auto [ptr, ec] = std::from_chars(first, first + 2, level);
  if (ec != std::errc() || ptr != first + 2) return 0;
  return level;
}

void Vibrator::Init() {
  if (initialized_) return;
  engine::AndroidBridge& b = engine::Device::Bridge();
  if (b.IsMobilePlatform()) {
    currentActivity = b.CurrentActivity();
    const BridgeArg service[] = {BridgeArg::String("vibrator")};
    vibrator = b.CallObject(currentActivity, "getSystemService", service);
    b.CallObject(currentActivity, "getApplicationContext", {});
    // VibrationEffect exists from API 26 on. Vibrate tests the same limit before using this
    // handle, so the two conditions must change together.
    if (AndroidVersion() >= 26) vibrationEffect = b.FindClass("android.os.VibrationEffect");
  }
  // Set off the phone too, where the handles stay 0; later calls return at once until
  // ResetForTests clears the flag.
  initialized_ = true;
}

void Vibrator::VibrateSmall() {
  engine::LogInfo("Small vibrate");
  Vibrate(15);
}
void Vibrator::VibrateAvg() {
  engine::LogInfo("Average vibrate");
  Vibrate(50);
}
void Vibrator::VibrateBig() {
  engine::LogInfo("Big vibrate");
  Vibrate(75);
}

void Vibrator::Vibrate(long milliseconds) {
  engine::AndroidBridge& b = engine::Device::Bridge();
  if (!b.IsMobilePlatform()) {
    b.HostVibrate(milliseconds);
    return;
  }
  if (AndroidVersion() >= 26) {
    const BridgeArg shot[] = {BridgeArg::Long(milliseconds), BridgeArg::Int(-1)};
    engine::BridgeObject effect = b.CallStaticObject(vibrationEffect, "createOneShot", shot);
    const BridgeArg arg[] = {BridgeArg::Object(effect)};
    b.CallVoid(vibrator, "vibrate", arg);
  } else {
    const BridgeArg arg[] = {BridgeArg::Long(milliseconds)};
    b.CallVoid(vibrator, "vibrate", arg);
  }
}

// The platform's built-in short vibration.
void Vibrator::Vibrate() { Vibrate(kPlatformShortMs); }

void Vibrator::Cancel() {
  if (Mobile()) engine::Device::Bridge().CallVoid(vibrator, "cancel", {});
  engine::LogInfo("Cancel Vibration");
}
