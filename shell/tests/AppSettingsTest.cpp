/*
 * Feeds settings text and files to AppSettings and checks the resulting values together with the
 * log lines they leave. Text that does not parse falls back to the defaults, while in text that
 * does parse a malformed field falls back by itself. The log is shared by the whole process, so
 * tests that look for or rule out a line clear it first. The last test follows the settings a step
 * further, from SetCurrent to the package identifier that Device reports.
 */
#include <gtest/gtest.h>

#include "engine/assets/Registry.h"
#include "engine/core/Log.h"
#include "engine/device/Device.h"
#include "shell/AppSettings.h"

namespace {

TEST(AppSettings, TheShippedFileIsCompleteAndValid) {
  engine::LogClearRecent();
  // The log was cleared just before this call, so any "app settings" line found afterwards comes
  // from loading the shipped file.
  AppSettings s = AppSettings::LoadFile(engine::AssetsDir() + "/app_settings.json");
  EXPECT_EQ(engine::LogRecent().find("app settings"), std::string::npos) << engine::LogRecent();
  EXPECT_NE(s.termsOfServiceUrl.find("/termsofservice/"), std::string::npos);
  EXPECT_NE(s.privacyUrl.find("/privacy/"), std::string::npos);
  for (const std::string* listing : {&s.tarvoListing, &s.pemmelListing, &s.zundleListing, &s.orifaListing})
    EXPECT_NE(listing->find("?id="), std::string::npos) << *listing;
  EXPECT_EQ(s.bannerAdUnit, "TestAd");
  EXPECT_EQ(s.interstitialAdUnit, "TestAd");
  EXPECT_FALSE(s.packageIdentifier.empty());
}

TEST(AppSettings, ABrokenOrMissingFileFallsBackToTheDefaultsWithALogLine) {
  const AppSettings d = AppSettings::Defaults();
  for (const char* text : {"", "{", "[1,2]", "\"text\"", "{\"termsOfServiceUrl\": }"}) {
    // Cleared for each text. Otherwise the "broken.json" line of the previous round would satisfy
    // the check even if this text logged nothing.
    engine::LogClearRecent();
    AppSettings s = AppSettings::Parse(text, "broken.json");
    EXPECT_EQ(s.privacyUrl, d.privacyUrl) << text;
    EXPECT_EQ(s.packageIdentifier, d.packageIdentifier) << text;
    EXPECT_NE(engine::LogRecent().find("broken.json"), std::string::npos) << text;
  }
  engine::LogClearRecent();
  AppSettings s = AppSettings::LoadFile("/nonexistent/app_settings.json");
  EXPECT_EQ(s.termsOfServiceUrl, d.termsOfServiceUrl);
  EXPECT_NE(engine::LogRecent().find("cannot be read"), std::string::npos);
}

TEST(AppSettings, AMalformedValueFallsBackAloneAndTheKeyIsNeverLogged) {
  engine::LogClearRecent();
  AppSettings s = AppSettings::Parse(R"js({
      "termsOfServiceUrl": "javascript:alert(1)",
      "privacyUrl": "https://example.org/privacy/",
      "packageIdentifier": "com.example;rm -rf",
      "bannerAdUnit": 12,
      "interstitialAdUnit": "ca-app-pub-1234/5678",
      "analyticsKey": "lowercase-secret-key"
    })js",
                                     "odd.json");
  const AppSettings d = AppSettings::Defaults();
  EXPECT_EQ(s.termsOfServiceUrl, d.termsOfServiceUrl);
  EXPECT_EQ(s.privacyUrl, "https://example.org/privacy/");
  EXPECT_EQ(s.packageIdentifier, d.packageIdentifier);
  EXPECT_EQ(s.bannerAdUnit, "") << "a malformed ad unit must not turn into test ads";
  EXPECT_EQ(s.interstitialAdUnit, "ca-app-pub-1234/5678");
  EXPECT_EQ(s.analyticsKey, d.analyticsKey);
  std::string log = engine::LogRecent();
  EXPECT_NE(log.find("'analyticsKey' is malformed"), std::string::npos);
  // The line names the field but leaves out its rejected value: 'analyticsKey' may appear in the
  // log, the text given for it may not.
  EXPECT_EQ(log.find("lowercase-secret-key"), std::string::npos);
  EXPECT_NE(log.find("'tarvoListing' is missing"), std::string::npos);
}

TEST(AppSettings, TheRunsSettingsGiveTheDevicesPackageIdentifier) {
  AppSettings s = AppSettings::Defaults();
  s.packageIdentifier = "org.example.calm";
  // Nothing here touches Device directly. Making the settings current is what passes the
  // identifier on.
  AppSettings::SetCurrent(s);
  EXPECT_EQ(engine::Device::PackageIdentifier(), "org.example.calm");
  EXPECT_EQ(AppSettings::Current().packageIdentifier, "org.example.calm");
}

}  // namespace
