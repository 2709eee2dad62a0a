#include "toys/bubble_wrap/BubbleManager.h"

#include "engine/assets/Registry.h"
#include "engine/core/Log.h"
#include "engine/core/World.h"
#include "engine/physics/Physics.h"
#include "engine/render/Camera.h"
#include "engine/ui/Text.h"
#include "engine/ui/UiSystem.h"
#include "shell/ButtonClickScript.h"
#include "shell/ToyKit.h"
#include "toys/bubble_wrap/BubblePop.h"

ENGINE_REGISTER_COMPONENT(BubbleManager);

engine::Ref<BubbleManager> BubbleManager::instance;

namespace {

constexpr float kRefillDelay = 1.5f;

}  // namespace

void BubbleManager::Visit(engine::FieldVisitor& v) {
  v.Field("bubbleSprites", bubbleSprites);
  v.Field("bubbleGameObjs", bubbleGameObjs);
  v.Field("popSound", popSound);
  v.Field("bubbleBurstText", bubbleBurstText);
}

void BubbleManager::Awake() {
  if (!toykit::ClaimInstance(instance, this)) return;
  toykit::CheckField(*this, bubbleSprites.size() >= 2, "bubbleSprites", "needs a whole and a burst sprite");
  toykit::RequireNotEmpty(*this, popSound, "popSound", "bubbles pop silently");
  toykit::RequireRef(*this, bubbleBurstText, "bubbleBurstText", "no counter is shown");
  FitCamera();
  ButtonClickScript::SetOnResetButtonClick([self = engine::Ref<BubbleManager>(this)] {
    if (BubbleManager* m = self.get()) m->Reset();
  });
}

void BubbleManager::Start() {
  // The sheet builder fills the list during creation; an empty sheet can never be
  // "all burst", so it is reported rather than refilled over and over.
  toykit::RequireNotEmpty(*this, bubbleGameObjs, "bubbleGameObjs", "there is nothing to pop");
}

void BubbleManager::OnDestroy() { toykit::ReleaseInstance(instance, this); }

float BubbleManager::OrthographicSizeFor(float screenHeight, float current) {
  struct Row {
    float height, size;
  };
  // The sizes do not grow with the height: each was tuned on a device of that height.
  static constexpr Row kTable[] = {{800, 5.2f},   {1280, 5.25f}, {1920, 5.23f},
                                   {2160, 5.75f}, {2560, 5.3f},  {2960, 5.95f}};
  for (const Row& r : kTable)
    if (screenHeight == r.height) return r.size;
  return current;
}

void BubbleManager::FitCamera() {
  engine::Camera* cam = engine::Camera::main(world());
  if (!cam || !cam->orthographic) return;
  cam->orthographicSize = OrthographicSizeFor(static_cast<float>(world().screen().height), cam->orthographicSize);
}

void BubbleManager::Update() {
  const bool playing = toykit::StartPlaying();
  toykit::RevealWhenPlaying(bubbleBurstText.get());

  engine::Input& input = world().input();
  // A finger that slides from the sheet onto the overlay or the banner bursts nothing
  // there: the bubbles under them are out of sight.
  if (playing && input.GetMouseButton(0) && !input.IsPointerOverUI()) {
    engine::RaycastHit hit;
    if (engine::physics::RaycastFromScreen(world(), input.mousePosition(), hit) && hit.gameObject &&
        hit.gameObject->CompareTag("Player")) {
      if (BubblePop* bubble = hit.gameObject->GetComponent<BubblePop>()) bubble->Pop();
    }
  }

  const bool checkNow = burstThisFrame_;
  burstThisFrame_ = false;
  if (!bubbleGameObjs.empty() && !resetDone && resetCounter > 0 &&
      (resetCounter >= static_cast<int>(bubbleGameObjs.size()) || (checkNow && AllInReachBurst()))) {
    resetDone = true;
    Invoke(
        "Reset", [this] { Reset(); }, kRefillDelay);
  }
}

void BubbleManager::Reset() {
  // Whoever calls, the sheet is refilled now: a refill still pending would otherwise run
  // on the fresh sheet and throw away what was popped since.
  CancelInvoke("Reset");
  for (const auto& ref : bubbleGameObjs)
    if (engine::GameObject* obj = ref.get())
      if (BubblePop* bubble = obj->GetComponent<BubblePop>()) bubble->ResetBubble();
  if (resetDone) {
    resetCounter = 0;
    resetDone = false;
  } else {
    Counter = 0;
    resetCounter = 0;
    ShowCounter();
  }
}

bool BubbleManager::InReach(const engine::GameObject& bubble) const {
  engine::Camera* cam = engine::Camera::main(world());
  if (!cam) return true;
  const engine::Vec3 s = cam->WorldToScreenPoint(bubble.transform().position());
  const engine::Screen& screen = world().screen();
  if (s.x < 0.0f || s.y < 0.0f || s.x >= static_cast<float>(screen.width) || s.y >= static_cast<float>(screen.height))
    return false;
  engine::ui::UiSystem* ui = engine::ui::UiSystem::Of(world());
  return !ui || ui->Raycast(engine::Vec2(s.x, s.y)) == nullptr;
}

bool BubbleManager::AllInReachBurst() const {
  for (const auto& ref : bubbleGameObjs) {
    const engine::GameObject* obj = ref.get();
    if (!obj) continue;
    const BubblePop* bubble = obj->GetComponent<BubblePop>();
    if (bubble && !bubble->bubblePoped && InReach(*obj)) return false;
  }
  return true;
}

void BubbleManager::CountBurst() {
  ++Counter;
  ++resetCounter;
  burstThisFrame_ = true;
  ShowCounter();
}

void BubbleManager::ShowCounter() { toykit::ShowCount(bubbleBurstText.get(), Counter); }
