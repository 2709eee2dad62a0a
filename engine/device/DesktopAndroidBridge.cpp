// The desktop side of the platform bridge: no Android objects exist, so object calls
// answer null; a vibration goes to the first SDL haptic device that can rumble, or to a
// log line when the machine has none.
#include <SDL.h>
#include <sys/utsname.h>

#include "engine/core/Log.h"
#include "engine/device/AndroidBridge.h"

namespace engine {

namespace {
class DesktopAndroidBridge final : public AndroidBridge {
 public:
  ~DesktopAndroidBridge() override {
    if (haptic_) SDL_HapticClose(haptic_);
  }
  bool IsMobilePlatform() const override { return false; }
  bool IsAndroid() const override { return false; }
  std::string OperatingSystemDescription() const override {
    utsname u{};
    if (uname(&u) != 0) return SDL_GetPlatform();
    return std::string(u.sysname) + " " + u.release + " (" + SDL_GetPlatform() + ")";
  }
  BridgeObject CurrentActivity() override { return 0; }
  BridgeObject FindClass(std::string_view) override { return 0; }
  BridgeObject CallObject(BridgeObject, std::string_view, std::span<const BridgeArg>) override { return 0; }
  BridgeObject CallStaticObject(BridgeObject, std::string_view, std::span<const BridgeArg>) override { return 0; }
  void CallVoid(BridgeObject, std::string_view, std::span<const BridgeArg>) override {}
  bool CallBool(BridgeObject, std::string_view, std::span<const BridgeArg>) override { return false; }
  int32_t GetStaticInt(BridgeObject, std::string_view) override { return 0; }

  void HostVibrate(int64_t milliseconds) override {
    if (!probed_) Probe();
    if (haptic_ && SDL_HapticRumblePlay(haptic_, 0.75f, static_cast<Uint32>(milliseconds)) == 0) return;
    LogDebug("vibrate ", milliseconds, " ms (no haptic device)");
  }

 private:
  void Probe() {
    probed_ = true;
    if (SDL_InitSubSystem(SDL_INIT_HAPTIC) != 0) return;
    for (int i = 0; i < SDL_NumHaptics() && !haptic_; ++i) {
      SDL_Haptic* h = SDL_HapticOpen(i);
      if (h && SDL_HapticRumbleSupported(h) == SDL_TRUE && SDL_HapticRumbleInit(h) == 0)
        haptic_ = h;
      else if (h)
        SDL_HapticClose(h);
    }
  }
  bool probed_ = false;
  SDL_Haptic* haptic_ = nullptr;
};
}  // namespace

std::unique_ptr<AndroidBridge> MakeDesktopAndroidBridge() { return std::make_unique<DesktopAndroidBridge>(); }

}  // namespace engine
