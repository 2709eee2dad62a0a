// The bridge to the host platform's system objects (an Android activity, its system
// services, static members of platform classes). On a phone build it is backed by JNI;
// on the desktop by DesktopAndroidBridge (no Android objects; vibration goes to an SDL
// haptic device when one exists, else to a log line); tests use FakeAndroidBridge.
//
// Objects cross the bridge as opaque ids (0 = null). Only the handful of call shapes
// that the shell's vibration and haptic code need are offered.
#pragma once
#include <cstdint>
#include <memory>
#include <span>
#include <string>
#include <string_view>

namespace engine {

using BridgeObject = uint32_t;  // opaque id of a platform object or class; 0 = null

// One argument of a bridged call, with the platform type it is passed as.
struct BridgeArg {
  enum class Kind : uint8_t { Int32, Int64, Object, String };
  Kind kind = Kind::Int32;
  int64_t number = 0;
  BridgeObject object = 0;
  std::string_view text;

  static BridgeArg Int(int32_t v) { return {Kind::Int32, v, 0, {}}; }
  static BridgeArg Long(int64_t v) { return {Kind::Int64, v, 0, {}}; }
  static BridgeArg Object(BridgeObject o) { return {Kind::Object, 0, o, {}}; }
  static BridgeArg String(std::string_view s) { return {Kind::String, 0, 0, s}; }
};

class AndroidBridge {
 public:
  virtual ~AndroidBridge() = default;

  // A phone or tablet build: the vibration operations talk to the platform.
  virtual bool IsMobilePlatform() const = 0;
  virtual bool IsAndroid() const = 0;
  // The operating-system description; on Android it contains "API-" and the API level.
  virtual std::string OperatingSystemDescription() const = 0;

  virtual BridgeObject CurrentActivity() = 0;
  virtual BridgeObject FindClass(std::string_view className) = 0;
  virtual BridgeObject CallObject(BridgeObject target, std::string_view method, std::span<const BridgeArg> args) = 0;
  virtual BridgeObject CallStaticObject(BridgeObject cls, std::string_view method, std::span<const BridgeArg> args) = 0;
  virtual void CallVoid(BridgeObject target, std::string_view method, std::span<const BridgeArg> args) = 0;
  virtual bool CallBool(BridgeObject target, std::string_view method, std::span<const BridgeArg> args) = 0;
  virtual int32_t GetStaticInt(BridgeObject cls, std::string_view field) = 0;

  // Off a phone: a host rumble of the given length, where the host has one.
  virtual void HostVibrate(int64_t /*milliseconds*/) {}
};

// The desktop bridge: no Android objects (every call returns null / false / 0).
std::unique_ptr<AndroidBridge> MakeDesktopAndroidBridge();

}  // namespace engine
