/*
 * Reads the app's settings document and turns it into a complete AppSettings, whatever state the
 * document is in. LoadFile reads the text and Parse starts from Defaults(), then overwrites a
 * field only with a value that passes that field's check. Current() caches the result in one
 * static slot, which SetCurrent replaces; both pass the package identifier on to the device
 * services, so the two stay in step.
 */
#include "shell/AppSettings.h"

#include <cctype>
#include <fstream>
#include <optional>
#include <sstream>

#include <nlohmann/json.hpp>

#include "engine/assets/Registry.h"
#include "engine/core/FileRead.h"
#include "engine/core/Log.h"
#include "engine/device/Device.h"

namespace {

// A function-local static is built at first use, so it does not depend on the initialization order
// of other source files.
std::optional<AppSettings>& CurrentSlot() {
  static std::optional<AppSettings> s;
  return s;
}

bool IsWebAddress(const std::string& s) { return engine::Device::IsLaunchableUrl(s); }
bool IsPackageId(const std::string& s) {
  // Needs 1 to 255 characters and a dot strictly inside: "app.calmora" passes, while "app" and
  // "app." are refused.
  if (s.empty() || s.size() > 255 || s.front() == '.' || s.back() == '.') return false;
  for (char c : s)
    if (!(std::isalnum(static_cast<unsigned char>(c)) || c == '.' || c == '_')) return false;
  return s.find('.') != std::string::npos;
}
bool IsAdUnit(const std::string& s) {
  // Either the literal "TestAd" or a "ca-app-pub-" id of at most 80 characters that contains a
  // slash: "ca-app-pub-12/34" passes, "ca-app-pub-12" does not.
  if (s == "TestAd") return true;
  if (s.rfind("ca-app-pub-", 0) != 0 || s.size() > 80) return false;
  for (char c : s)
    if (!(std::isalnum(static_cast<unsigned char>(c)) || c == '-' || c == '/')) return false;
  return s.find('/') != std::string::npos;
}
bool IsAnalyticsKey(const std::string& s) {
  if (s.size() != 20) return false;
  for (char c : s)
    if (!((c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9'))) return false;
  return true;
}

}  // namespace

AppSettings AppSettings::Defaults() {
  AppSettings s;
  s.termsOfServiceUrl = "https://calmora.app/termsofservice/";
  s.privacyUrl = "https://calmora.app/privacy/";
  s.tarvoListing = "https://store.calmora.app/details?id=app.calmora.tarvo";
  s.pemmelListing = "https://store.calmora.app/details?id=app.calmora.pemmel";
  s.zundleListing = "https://store.calmora.app/details?id=app.calmora.zundle";
  s.orifaListing = "https://store.calmora.app/details?id=app.calmora.orifa";
  s.packageIdentifier = "app.calmora.stressrelief";
  s.bannerAdUnit = "TestAd";
  s.interstitialAdUnit = "TestAd";
  s.analyticsKey = "CALMORADESKTOP000000";
  return s;
}

AppSettings AppSettings::Parse(std::string_view text, std::string_view label) {
  AppSettings out = Defaults();
  // With exceptions turned off, broken JSON comes back as a discarded value, which the next test
  // catches together with valid JSON that is no object.
  nlohmann::json root = nlohmann::json::parse(text.begin(), text.end(), nullptr, false);
  if (root.is_discarded() || !root.is_object()) {
    engine::LogError("app settings ", label, ": not a JSON object; using the built-in defaults");
    return out;
  }
  // Leaves the field untouched on failure, so what it held before the call is the fallback.
  auto take = [&](const char* key, std::string& field, bool (*valid)(const std::string&), bool secret) {
    auto it = root.find(key);
    if (it == root.end()) {
      engine::LogWarning("app settings ", label, ": '", key, "' is missing; using the default");
      return;
    }
    // The type test must come first: get_ref throws when the value is not a string.
    if (!it->is_string() || !valid(it->get_ref<const std::string&>())) {
      // A secret's rejected value is kept out of the log; other values are quoted in shortened
      // form.
      if (secret)
        engine::LogWarning("app settings ", label, ": '", key, "' is malformed; using the default");
      else
        engine::LogWarning("app settings ", label, ": '", key, "' is malformed (", engine::Abbreviate(it->dump()),
                           "); using the default");
      return;
    }
    field = it->get<std::string>();
  };
  take("termsOfServiceUrl", out.termsOfServiceUrl, IsWebAddress, false);
  take("privacyUrl", out.privacyUrl, IsWebAddress, false);
  take("tarvoListing", out.tarvoListing, IsWebAddress, false);
  take("pemmelListing", out.pemmelListing, IsWebAddress, false);
  take("zundleListing", out.zundleListing, IsWebAddress, false);
  take("orifaListing", out.orifaListing, IsWebAddress, false);
  take("packageIdentifier", out.packageIdentifier, IsPackageId, false);
  // A missing or malformed ad unit is left blank: the ad controller then treats it as an
  // unknown platform and requests nothing, rather than quietly serving test ads.
  for (auto [key, field] :
       {std::pair{"bannerAdUnit", &out.bannerAdUnit}, std::pair{"interstitialAdUnit", &out.interstitialAdUnit}}) {
    // Cleared before take(), which would otherwise leave "TestAd" standing when the value is
    // rejected.
    field->clear();
    take(key, *field, IsAdUnit, false);
  }
  take("analyticsKey", out.analyticsKey, IsAnalyticsKey, true);
  return out;
}

AppSettings AppSettings::LoadFile(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  if (!in) {
    engine::LogError("app settings ", path, ": cannot be read; using the built-in defaults");
    return Defaults();
  }
  std::stringstream ss;
  ss << in.rdbuf();
  return Parse(ss.str(), path);
}

const AppSettings& AppSettings::Current() {
  auto& slot = CurrentSlot();
  if (!slot) {
    // LoadFile returns the defaults on failure, so the slot is filled either way and a missing
    // file is not tried again on later calls.
    slot = LoadFile(engine::AssetsDir() + "/app_settings.json");
    engine::Device::SetPackageIdentifier(slot->packageIdentifier);
  }
  return *slot;
}

void AppSettings::SetCurrent(const AppSettings& settings) {
  CurrentSlot() = settings;
  engine::Device::SetPackageIdentifier(settings.packageIdentifier);
}
