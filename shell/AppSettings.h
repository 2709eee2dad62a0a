// The app's build settings, read from assets/app_settings.json at the first use:
// the terms and privacy pages, the four sibling apps' store listings, the package
// identifier, the ad unit ids ("TestAd" for the published test units) and the analytics
// agent key. A file that is missing or broken gives the built-in defaults with a log
// line; a single missing or malformed value gives that value's default with a log line.
// The analytics key is never logged.
#pragma once
#include <string>
#include <string_view>

struct AppSettings {
  std::string termsOfServiceUrl;  // path "/termsofservice/"
  std::string privacyUrl;         // path "/privacy/"
  std::string tarvoListing;       // store listings, each carrying the app id as its query
  std::string pemmelListing;
  std::string zundleListing;
  std::string orifaListing;
  std::string packageIdentifier;
  std::string bannerAdUnit;
  std::string interstitialAdUnit;
  std::string analyticsKey;  // 20 upper-case letters and digits

  static AppSettings Defaults();
  // Parses a settings document; never fails (see above). `label` names it in log lines.
  static AppSettings Parse(std::string_view text, std::string_view label);
  static AppSettings LoadFile(const std::string& path);

  // The settings of this run: AssetsDir()/app_settings.json, read once. Reading also
  // hands the package identifier to the device services.
  static const AppSettings& Current();
  static void SetCurrent(const AppSettings& settings);  // tests
};
