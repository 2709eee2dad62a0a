// AndroidManager: the haptic key-press pulse on the host activity's view, through the
// platform bridge. HapticFeedback() returns whether feedback was performed (always
// false off a phone).
#pragma once
#include <memory>

#include "engine/core/Object.h"
#include "engine/device/AndroidBridge.h"

class AndroidManager : public engine::Component {
  ENGINE_COMPONENT(AndroidManager)

 public:
  class HapticFeedbackManager {
   public:
    HapticFeedbackManager();
    bool Execute();

    int HapticFeedbackConstantsKey = 0;   // "VIRTUAL_KEY" of android.view.HapticFeedbackConstants
    engine::BridgeObject playerView = 0;  // the activity's view that performs the feedback
  };

  static bool HapticFeedback();
  static void ResetForTests() { mHapticFeedbackManager.reset(); }

  static std::unique_ptr<HapticFeedbackManager> mHapticFeedbackManager;
};
