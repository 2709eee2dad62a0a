/*
 * Checks address filtering and translation, the effects on the world, bridge replacement and the
 * order of gallery answers. The device tests share process-wide state, so they set the launch
 * switch or bridge they depend on themselves. The gallery tests build their own pickers over
 * temporary folders and collect the answers through callbacks.
 */
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "engine/core/Log.h"
#include "engine/core/World.h"
#include "engine/device/Device.h"
#include "engine/device/FakeAndroidBridge.h"

namespace engine {
namespace {

TEST(Device, OpenUrlLogsTheAddressAndNeverLaunchesWhenDisabled) {
  Device::SetUrlLaunchEnabled(false);
  // Emptying the recent log first means the search below can only match what this call wrote.
  LogClearRecent();
  EXPECT_FALSE(Device::OpenURL("https://example.org/privacy/"));
  EXPECT_NE(LogRecent().find("Open URL: https://example.org/privacy/"), std::string::npos);
  EXPECT_EQ(Device::lastOpenedUrl(), "https://example.org/privacy/");
}

// Covers both halves of the rule: the file and javascript addresses and the empty one fail on the
// prefix, while the space (0x20) and the newline (0x0a) fail the character check behind a valid
// prefix.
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

TEST(Device, ADesktopOpensStoreLinksAsTheStoresWebPage) {
  struct Case {
    const char* link;
    const char* opened;
  };
  const Case cases[] = {
      {"market://details?id=com.example.app", "https://play.google.com/store/apps/details?id=com.example.app"},
      {"market://details?id=a.b&referrer=utm_source%3Dx",
       "https://play.google.com/store/apps/details?id=a.b&referrer=utm_source%3Dx"},
      {"https://example.com/terms", "https://example.com/terms"},
      {"market://search?q=x", "market://search?q=x"},  // only details pages have a web twin
  };
  for (const Case& c : cases) EXPECT_EQ(Device::DesktopAddress(c.link), c.opened) << c.link;
}

TEST(Device, QuitAsksTheWorldToEndAndSleepTimeoutIsKept) {
  World world;
  EXPECT_FALSE(world.quitRequested());
  Device::Quit(world);
  EXPECT_TRUE(world.quitRequested());
  Device::SetSleepTimeout(world, Device::kSleepNever);
  // Compares with the plain number, which also pins the value of kSleepNever.
  EXPECT_EQ(world.screen().sleepTimeout, -1);
}

TEST(Device, DesktopBridgeHasNoAndroidObjects) {
  // Drops any bridge set earlier, so the next Bridge call builds the desktop one.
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
  // The fake must be set up before the move, since the local pointer is null afterwards.
  fake->osDescription = "Android OS 7.1 / API-25 (X)";
  Device::SetBridge(std::move(fake));
  EXPECT_EQ(Device::OperatingSystemDescription(), "Android OS 7.1 / API-25 (X)");
  // Puts the shared state back, so later tests don't meet the fake, and checks that null really
  // restores a desktop bridge.
  Device::SetBridge(nullptr);
  EXPECT_FALSE(Device::Bridge().IsAndroid());
}

}  // namespace
}  // namespace engine

namespace engine {
namespace {

// Collects the answers a picker hands out.
struct Answers {
  std::vector<std::string> got;
  // The callback holds a pointer to this object, so it must stay alive and in place until the last
  // answer has been polled.
  GalleryPicker::Callback Take() {
    return [this](const std::string& p) { got.push_back(p); };
  }
};

std::filesystem::path GalleryDir(const char* name) {
  // The process id keeps test processes running at the same time out of each other's folders;
  // clearing the folder first removes leftovers if an id comes round again.
  auto dir = std::filesystem::temp_directory_path() / (std::string(name) + "-" + std::to_string(::getpid()));
  std::filesystem::remove_all(dir);
  std::filesystem::create_directories(dir);
  return dir;
}

TEST(GalleryPicker, AnswersArriveOnlyFromPollScriptedFirstThenTheFolderInNameOrderRoundAndRound) {
  const auto dir = GalleryDir("gallery-folder");
  // The mix tests the filter: a.PNG counts despite its capitals, the text and jpg files don't, and
  // the folder named sub.png is skipped because it is not a regular file.
  for (const char* f : {"b.png", "a.PNG", "c.png", "notes.txt", "d.jpg"}) std::ofstream(dir / f) << "x";
  std::filesystem::create_directories(dir / "sub.png");
  auto picker = MakeDesktopGalleryPicker({.folder = dir.string()});
  Answers a;
  picker->QueueAnswer("/scripted.png");
  picker->QueueAnswer("");
  // Six picks use up the two scripted answers, then take a.PNG, b.png and c.png, and the last
  // wraps round to a.PNG.
  for (int i = 0; i < 6; ++i) EXPECT_EQ(picker->PickImage(a.Take(), "Select a PNG image", "image/png"), "Granted");
  EXPECT_TRUE(a.got.empty()) << "nothing is answered before the main thread polls";
  // A single Poll delivers all six waiting answers in the order of their picks.
  picker->Poll();
  const std::vector<std::string> want = {"/scripted.png",          "",
                                         (dir / "a.PNG").string(), (dir / "b.png").string(),
                                         (dir / "c.png").string(), (dir / "a.PNG").string()};
  EXPECT_EQ(a.got, want);
  std::filesystem::remove_all(dir);
}

// An empty given folder gets its own warning, whereas a missing fallback folder leaves only the
// general line. The chooser is off by default in these options, so no dialog can open.
TEST(GalleryPicker, WithNothingToOfferItAnswersACancelledChoiceAndSaysWhy) {
  const auto empty = GalleryDir("gallery-empty");
  struct Case {
    DesktopGalleryOptions options;
    const char* logged;
  } cases[] = {
      {{.folder = empty.string()}, "no .png picture in"},
      {{.folder = "", .fallbackFolder = (empty / "missing").string()}, "nothing to choose from"},
  };
  for (const Case& c : cases) {
    auto picker = MakeDesktopGalleryPicker(c.options);
    Answers a;
    LogClearRecent();
    picker->PickImage(a.Take(), "Select a PNG image", "image/png");
    picker->Poll();
    // Exactly one empty answer is expected: a pick with nothing to offer must still call back, and
    // only once.
    EXPECT_EQ(a.got, std::vector<std::string>{""});
    EXPECT_NE(LogRecent().find(c.logged), std::string::npos) << LogRecent();
  }
  std::filesystem::remove_all(empty);
}

}  // namespace
}  // namespace engine
