// Device services: the screen's sleep timeout, opening an address in the browser or the
// app store, the app's own package identifier, quitting, the operating-system
// description, the platform bridge (AndroidBridge.h) and the gallery picker.
//
// Opening an address always logs "Open URL: " and the address. The address is handed to
// the system only when launching is enabled (the windowed desktop app and phone builds;
// never headless runs or tests) and only for the schemes http, https and market.
//
// The "device" engine system (created by the app) applies the command line: headless
// and null-device runs never launch anything.
#pragma once
#include <memory>
#include <string>
#include <string_view>

#include "engine/device/AndroidBridge.h"
#include "engine/device/GalleryPicker.h"

namespace engine {

class World;

class Device {
 public:
  static constexpr int kSleepNever = -1;
  static constexpr int kSleepSystemSetting = -2;

  // Sets the world's screen sleep timeout; kSleepNever also keeps the host display awake.
  static void SetSleepTimeout(World& world, int timeout);

  // Logs "Open URL: <url>"; launches it when enabled and the scheme is allowed.
  // Returns true when the address was handed to the system.
  static bool OpenURL(std::string_view url);
  static void SetUrlLaunchEnabled(bool enabled);
  static bool urlLaunchEnabled();
  // Addresses the device would accept: http, https or market, without spaces or
  // control characters.
  static bool IsLaunchableUrl(std::string_view url);
  // The address a desktop opens for a link: a store link ("market://details?...") becomes
  // the store's web page; every other address stays as it is. Phones open links as given.
  static std::string DesktopAddress(std::string_view url);
  static constexpr std::string_view kStoreScheme = "market://details?";
  static constexpr std::string_view kStoreWebPage = "https://play.google.com/store/apps/details?";
  // Every address opened in this run, newest last (tests and the automation log).
  static const std::string& lastOpenedUrl();

  static const std::string& PackageIdentifier();
  static void SetPackageIdentifier(std::string id);

  // Ends the app after the current frame.
  static void Quit(World& world);

  static std::string OperatingSystemDescription();

  // The platform bridge; the desktop bridge unless a test or a phone build set another.
  static AndroidBridge& Bridge();
  static void SetBridge(std::unique_ptr<AndroidBridge> bridge);  // nullptr: back to desktop

  static GalleryPicker& Gallery();
  static void SetGallery(std::unique_ptr<GalleryPicker> picker);  // nullptr: back to desktop
};

}  // namespace engine
