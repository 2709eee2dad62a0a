/*
 * Drives Vibrator and AndroidManager against a fake bridge that records calls as text, so the
 * tests can compare what would reach Android and in which order. UseFake puts the fake into Device
 * and then clears what both classes have cached. Init fetches the services, and the vibrate calls
 * then choose their form by the API level read from the system description. Tests that look at a
 * single vibrate or cancel call empty the recorded list after Init, which fills it with lookups.
 */
#include <gtest/gtest.h>

#include "engine/core/Log.h"
#include "engine/device/Device.h"
#include "engine/device/FakeAndroidBridge.h"
#include "shell/AndroidManager.h"
#include "shell/Vibrator.h"

namespace {

class VibratorFixture : public ::testing::Test {
 protected:
  // Device takes ownership of the fake, and the raw pointer kept here is for reading its records.
  // The resets come after the switch, so nothing fetched through an earlier bridge stays in use. A
  // reference from an earlier call should not be used once this has run again.
  engine::FakeAndroidBridge& UseFake(const std::string& os, bool mobile = true, bool android = true) {
    auto f = std::make_unique<engine::FakeAndroidBridge>();
    f->osDescription = os;
    f->mobile = mobile;
    f->android = android;
    fake = f.get();
    engine::Device::SetBridge(std::move(f));
    Vibrator::ResetForTests();
    AndroidManager::ResetForTests();
    return *fake;
  }
  void TearDown() override {
    Vibrator::ResetForTests();
    AndroidManager::ResetForTests();
    // A null bridge removes the fake, so later tests in the process do not run on it.
    engine::Device::SetBridge(nullptr);
  }
  engine::FakeAndroidBridge* fake = nullptr;
};

// The number comes from the text after "API-" and not from the Android version: "Android OS 14 /
// API-34" gives 34. Both characters must be digits, so "x1" gives 0, and a lone "9" is too short.
TEST_F(VibratorFixture, ApiLevelIsReadFromTheTwoCharactersAfterApiDash) {
  struct Case {
    const char* os;
    bool android;
    int level;
  } cases[] = {
      {"Android OS 8.0.0 / API-26 (OPR6.170623.013/4283548)", true, 26},
      {"Android OS 7.1.2 / API-25 (N2G47H/4079325)", true, 25},
      {"Android OS 14 / API-34 (UP1A)", true, 34},
      {"Android OS / API-9", true, 0},  // fewer than two characters after it
      {"Android OS / API-x1 (odd)", true, 0},
      {"Android OS without a level", true, 0},
      {"Linux 6.1 / API-26", false, 0},  // not Android: always 0
  };
  for (const Case& c : cases) {
    UseFake(c.os, true, c.android);
    EXPECT_EQ(Vibrator::AndroidVersion(), c.level) << c.os;
  }
}

TEST_F(VibratorFixture, Api26UsesTheOneShotEffectAndApi25TheLengthOnlyCall) {
  auto& f26 = UseFake("Android OS 8.0.0 / API-26 (X)");
  Vibrator::Init();
  // Init has already recorded its service lookups. Dropping them leaves the vibration's own calls
  // at positions 0 and 1.
  f26.calls.clear();
  engine::LogClearRecent();
  Vibrator::VibrateAvg();
  ASSERT_EQ(f26.calls.size(), 2u);
  // The effect object has to be created first, since the second call passes it to the vibrator.
  EXPECT_EQ(f26.calls[0], "CallStaticObject android.os.VibrationEffect.createOneShot(long 50, int -1)");
  EXPECT_EQ(f26.calls[1],
            "CallVoid activity.getSystemService.vibrate(object android.os.VibrationEffect.createOneShot)");
  EXPECT_NE(engine::LogRecent().find("Average vibrate"), std::string::npos);

  auto& f25 = UseFake("Android OS 7.1.2 / API-25 (X)");
  Vibrator::Init();
  // Below level 26 the effect class is not even looked up, and the vibration below goes out as a
  // single call with just its length.
  EXPECT_EQ(std::count_if(f25.calls.begin(), f25.calls.end(),
                          [](const std::string& c) { return c.find("FindClass") != std::string::npos; }),
            0);
  f25.calls.clear();
  Vibrator::VibrateBig();
  ASSERT_EQ(f25.calls.size(), 1u);
  EXPECT_EQ(f25.calls[0], "CallVoid activity.getSystemService.vibrate(long 75)");
}

TEST_F(VibratorFixture, InitFetchesTheServicesOnceOnly) {
  auto& f = UseFake("Android OS 8.0.0 / API-26 (X)");
  Vibrator::Init();
  std::vector<std::string> expected = {
      "CurrentActivity activity",
      "CallObject activity.getSystemService(String vibrator)",
      "CallObject activity.getApplicationContext()",
      "FindClass android.os.VibrationEffect",
  };
  EXPECT_EQ(f.calls, expected);
  Vibrator::Init();
  // The second Init adds nothing to the list. Comparing the whole list also pins the order of the
  // first lookups: the activity comes first because the later calls are made on it.
  EXPECT_EQ(f.calls, expected);
  EXPECT_TRUE(Vibrator::initialized());
}

TEST_F(VibratorFixture, OffAPhoneNothingReachesAndroidButTheLogLinesStay) {
  auto& f = UseFake("Linux 6.1", false, false);
  Vibrator::Init();
  EXPECT_TRUE(Vibrator::initialized());
  EXPECT_EQ(Vibrator::AndroidVersion(), 0);
  engine::LogClearRecent();
  Vibrator::VibrateSmall();
  Vibrator::Cancel();
  // Init still counts as done off a phone, but no Android call is recorded. The length of 15 goes
  // to the host's vibration list instead, and Cancel adds nothing there.
  EXPECT_TRUE(f.calls.empty());
  EXPECT_EQ(f.hostVibrations, std::vector<int64_t>{15});  // the desktop rumble, if any
  std::string log = engine::LogRecent();
  EXPECT_NE(log.find("Small vibrate"), std::string::npos);
  EXPECT_NE(log.find("Cancel Vibration"), std::string::npos);
}

TEST_F(VibratorFixture, CancelStopsTheVibratorOnAPhone) {
  auto& f = UseFake("Android OS 8.0.0 / API-26 (X)");
  Vibrator::Init();
  f.calls.clear();
  Vibrator::Cancel();
  EXPECT_EQ(f.calls, std::vector<std::string>{"CallVoid activity.getSystemService.cancel()"});
}

TEST_F(VibratorFixture, HapticFeedbackReadsTheConstantOnceAndReturnsTheCallsResult) {
  auto& f = UseFake("Android OS 8.0.0 / API-26 (X)");
  // The constant's value is chosen by the test, and it comes back as "int 1" in the last recorded
  // call, which shows that the value looked up is the one passed on.
  f.staticIntValue = 1;
  f.boolResult = true;
  engine::LogClearRecent();
  EXPECT_TRUE(AndroidManager::HapticFeedback());
  EXPECT_NE(engine::LogRecent().find("Haptic feedback"), std::string::npos);
  f.boolResult = false;
  EXPECT_FALSE(AndroidManager::HapticFeedback());
  int lookups = 0;
  // The comparison adds 1 for each matching call. Two feedback calls with one lookup mean that the
  // constant is kept after the first, while the result is still taken from each call.
  for (auto& c : f.calls) lookups += c == "GetStaticInt android.view.HapticFeedbackConstants.VIRTUAL_KEY";
  EXPECT_EQ(lookups, 1);
  EXPECT_EQ(f.calls.back(), "CallBool activity.getWindow.getDecorView.performHapticFeedback(int 1)");
}

}  // namespace
