#include <gtest/gtest.h>

#include "engine/core/Log.h"
#include "engine/core/World.h"
#include "engine/device/Device.h"
#include "engine/device/FakeAndroidBridge.h"

namespace engine {
namespace {

TEST(Device, OpenUrlLogsTheAddressAndNeverLaunchesWhenDisabled) {
  Device::SetUrlLaunchEnabled(false);
  LogClearRecent();
  EXPECT_FALSE(Device::OpenURL("https://example.org/privacy/"));
  EXPECT_NE(LogRecent().find("Open URL: https://example.org/privacy/"), std::string::npos);
  EXPECT_EQ(Device::lastOpenedUrl(), "https://example.org/privacy/");
}

TEST(Device, OnlyWebAndStoreAddressesAreLaunchable) {
  struct Case {
    const char* url;
    bool ok;
  } cases[] = {
      {"https://example.org/termsofservice/", true},
      {"http://example.org/", true},
      {"market://details?id=com.calmora.app", true},
      {"file:///etc/passwd", false},
      {"javascript:alert(1)", false},
      {"https://example.org/a b", false},
      {"https://example.org/\n--flag", false},
      {"", false},
  };
  for (const Case& c : cases) EXPECT_EQ(Device::IsLaunchableUrl(c.url), c.ok) << c.url;
}

TEST(Device, QuitAsksTheWorldToEndAndSleepTimeoutIsKept) {
  World world;
  EXPECT_FALSE(world.quitRequested());
  Device::Quit(world);
  EXPECT_TRUE(world.quitRequested());
  Device::SetSleepTimeout(world, Device::kSleepNever);
  EXPECT_EQ(world.screen().sleepTimeout, -1);
}

TEST(Device, DesktopBridgeHasNoAndroidObjects) {
  Device::SetBridge(nullptr);
  AndroidBridge& b = Device::Bridge();
  EXPECT_FALSE(b.IsMobilePlatform());
  EXPECT_FALSE(b.IsAndroid());
  EXPECT_EQ(b.CurrentActivity(), 0u);
  EXPECT_EQ(Device::OperatingSystemDescription().find("API-"), std::string::npos);
  b.HostVibrate(15);  // no haptic device here: a log line, no crash
}

TEST(Device, BridgeCanBeReplacedByAFake) {
  auto fake = std::make_unique<FakeAndroidBridge>();
  fake->osDescription = "Android OS 7.1 / API-25 (X)";
  Device::SetBridge(std::move(fake));
  EXPECT_EQ(Device::OperatingSystemDescription(), "Android OS 7.1 / API-25 (X)");
  Device::SetBridge(nullptr);
  EXPECT_FALSE(Device::Bridge().IsAndroid());
}

}  // namespace
}  // namespace engine
