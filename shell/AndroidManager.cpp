/*
 * Asks the activity's decor view, through the platform bridge, for a haptic pulse. The first
 * HapticFeedback() call builds a static helper that looks up the feedback constant and the view;
 * later calls reuse both until ResetForTests() drops the helper.
 */
#include "shell/AndroidManager.h"

#include "engine/assets/Registry.h"
#include "engine/core/Log.h"
#include "engine/device/Device.h"

ENGINE_REGISTER_COMPONENT(AndroidManager);

using engine::BridgeArg;

std::unique_ptr<AndroidManager::HapticFeedbackManager> AndroidManager::mHapticFeedbackManager;

AndroidManager::HapticFeedbackManager::HapticFeedbackManager() {
  engine::AndroidBridge& b = engine::Device::Bridge();
  engine::BridgeObject constants = b.FindClass("android.view.HapticFeedbackConstants");
  HapticFeedbackConstantsKey = b.GetStaticInt(constants, "VIRTUAL_KEY");
  // The activity's view: its window's decor view.
  engine::BridgeObject window = b.CallObject(b.CurrentActivity(), "getWindow", {});
  playerView = b.CallObject(window, "getDecorView", {});
}

bool AndroidManager::HapticFeedbackManager::Execute() {
  const BridgeArg arg[] = {BridgeArg::Int(HapticFeedbackConstantsKey)};
  return engine::Device::Bridge().CallBool(playerView, "performHapticFeedback", arg);
}

bool AndroidManager::HapticFeedback() {
  // Built at first use, not at start-up, because the constructor already calls the bridge and
  // needs the current activity.
  if (!mHapticFeedbackManager) mHapticFeedbackManager = std::make_unique<HapticFeedbackManager>();
  engine::LogInfo("Haptic feedback");
  return mHapticFeedbackManager->Execute();
}
