// Vibrator: one-shot vibrations through the platform bridge (engine/device). The app
// controller calls Init() once at start; the stored "VibrationOn" setting does not gate
// these calls: a caller that respects the user's choice reads GameContsants first.
//
// Toy-facing API (static, main thread, after Init):
//   VibrateSmall() 15 ms, VibrateAvg() 50 ms, VibrateBig() 75 ms, Vibrate(ms),
//   Vibrate() (the platform's short vibration), Cancel().
// Off a phone the Android calls are skipped; the desktop bridge rumbles an SDL haptic
// device when one exists.
#pragma once
#include <cstdint>

#include "engine/device/AndroidBridge.h"

class Vibrator {
 public:
  Vibrator() = delete;

  static void Init();
  // The device's Android API level, 0 off Android.
  static int AndroidVersion();

  static void VibrateSmall();
  static void VibrateAvg();
  static void VibrateBig();
  static void Vibrate(long milliseconds);
  static void Vibrate();
  static void Cancel();

  static bool initialized();
  static void ResetForTests();  // back to uninitialised, handles dropped

 private:
  static engine::BridgeObject currentActivity;
  static engine::BridgeObject vibrator;
  static engine::BridgeObject vibrationEffect;
  static bool initialized_;
};
