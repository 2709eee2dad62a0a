/*
 * Forwards device requests to SDL, the platform bridge and the gallery picker, with one
 * process-wide state object behind the static methods. The registered factory turns the app config
 * into a launch switch and a desktop picker, and the system it returns polls the current picker in
 * every late frame. The bridge and the picker are built on first use and built again after a reset
 * to null. Swapping either one destroys its predecessor, so references taken earlier must not be
 * kept.
 */
#include "engine/device/Device.h"

#include <SDL.h>

#include "engine/core/Log.h"
#include "engine/core/Systems.h"
#include "engine/core/World.h"

namespace engine {

namespace {
struct DeviceState {
  bool launchUrls = false;  // off until the app says it runs with a real window
  std::string lastUrl;
  std::string packageId = "com.calmora.app";
  std::unique_ptr<AndroidBridge> bridge;
  std::unique_ptr<GalleryPicker> gallery;
};
DeviceState& State() {
  static DeviceState s;
  return s;
}

// substr clamps to the length of s, so a text shorter than the prefix simply compares unequal and
// an empty one is no special case.
bool StartsWith(std::string_view s, std::string_view p) { return s.substr(0, p.size()) == p; }

// The device system applies the command line to the device services.
class DeviceSystem final : public EngineSystem {
 public:
  int order() const override { return 5; }
  // Finished gallery choices reach their callbacks on the main thread, between frames.
  void LateFrame() override { Device::Gallery().Poll(); }
};

const SystemRegistrar deviceRegistrar{"device", 5,
                                      [](World&, const AppConfig& config) -> std::unique_ptr<EngineSystem> {
                                        Device::SetUrlLaunchEnabled(!config.headless && !config.nullDevices);
                                        DesktopGalleryOptions gallery;
                                        gallery.folder = config.galleryDir;
                                        // Without a data folder the fallback stays empty, which
                                        // the picker skips; joining anyway would make it search
                                        // "/gallery" at the file system root.
                                        if (!config.dataDir.empty())
                                          gallery.fallbackFolder = config.dataDir + "/gallery";
                                        gallery.allowChooser = !config.headless && !config.nullDevices;
                                        Device::SetGallery(MakeDesktopGalleryPicker(std::move(gallery)));
                                        return std::make_unique<DeviceSystem>();
                                      }};
}  // namespace

void Device::SetSleepTimeout(World& world, int timeout) {
  // The world gets the value before the SDL check, so a run without video still reports the
  // timeout it was given.
  world.screen().sleepTimeout = timeout;
  if (SDL_WasInit(SDL_INIT_VIDEO) == 0) return;
  if (timeout == kSleepNever)
    SDL_DisableScreenSaver();
  else
    SDL_EnableScreenSaver();
}

bool Device::IsLaunchableUrl(std::string_view url) {
  if (!(StartsWith(url, "https://") || StartsWith(url, "http://") || StartsWith(url, "market://"))) return false;
  // The cast matters where char is signed: UTF-8 bytes from 0x80 up would be negative there and
  // fail the test as if they were control characters.
  for (char c : url)
    if (static_cast<unsigned char>(c) <= 0x20 || c == 0x7f) return false;
  return true;
}

std::string Device::DesktopAddress(std::string_view url) {
  if (StartsWith(url, kStoreScheme)) return std::string(kStoreWebPage) + std::string(url.substr(kStoreScheme.size()));
  return std::string(url);
}

bool Device::OpenURL(std::string_view url) {
  DeviceState& s = State();
  LogInfo("Open URL: ", url);
  // Logging and recording come before both refusals, so a rejected or disabled request can still
  // be observed through lastOpenedUrl.
  s.lastUrl.assign(url);
  if (!IsLaunchableUrl(url)) {
    LogWarning("device: not opening an address of an unknown form");
    return false;
  }
  if (!s.launchUrls) return false;
#ifdef __ANDROID__
  std::string copy(url);
#else
  std::string copy = DesktopAddress(url);
#endif
  // SDL needs a terminated string, which a string_view doesn't promise, hence the copy. Zero means
  // success.
  if (SDL_OpenURL(copy.c_str()) != 0) {
    LogWarning("device: the system could not open the address: ", SDL_GetError());
    return false;
  }
  return true;
}

void Device::SetUrlLaunchEnabled(bool enabled) { State().launchUrls = enabled; }
bool Device::urlLaunchEnabled() { return State().launchUrls; }
const std::string& Device::lastOpenedUrl() { return State().lastUrl; }

const std::string& Device::PackageIdentifier() { return State().packageId; }
void Device::SetPackageIdentifier(std::string id) { State().packageId = std::move(id); }

void Device::Quit(World& world) { world.RequestQuit(); }

std::string Device::OperatingSystemDescription() { return Bridge().OperatingSystemDescription(); }

AndroidBridge& Device::Bridge() {
  DeviceState& s = State();
  if (!s.bridge) s.bridge = MakeDesktopAndroidBridge();
  return *s.bridge;
}
void Device::SetBridge(std::unique_ptr<AndroidBridge> bridge) { State().bridge = std::move(bridge); }

GalleryPicker& Device::Gallery() {
  DeviceState& s = State();
  // Default options name no folder and forbid the chooser, so until a picker is installed each
  // pick without a scripted answer ends as "".
  if (!s.gallery) s.gallery = MakeDesktopGalleryPicker({});
  return *s.gallery;
}
void Device::SetGallery(std::unique_ptr<GalleryPicker> picker) { State().gallery = std::move(picker); }

}  // namespace engine
