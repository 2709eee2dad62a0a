/*
 * Joins the shell, the pointer and the balls. Awake arranges the scene from the banner setting,
 * Start checks the ball list and registers the reset callback, and Update turns a press into a ray
 * cast. The hit is only recorded on the TapHandler, which applies the pressure itself, while the
 * sound is started directly.
 */
#include "toys/sponge_ball/MouseInput.h"

#include "engine/assets/Registry.h"
#include "engine/audio/Audio.h"
#include "engine/core/Log.h"
#include "engine/core/World.h"
#include "engine/input/Input.h"
#include "engine/physics/Physics.h"
#include "engine/render/Camera.h"
#include "shell/ButtonClickScript.h"
#include "shell/GameContsants.h"
#include "shell/GameManager.h"
#include "toys/sponge_ball/BallManager.h"
#include "toys/sponge_ball/TapHandler.h"

namespace SpongeBall {

ENGINE_REGISTER_COMPONENT(MouseInput);

void MouseInput::Visit(engine::FieldVisitor& v) {
  v.Field("spongeBalls", spongeBalls);
  v.Field("bannerCollider", bannerCollider);
  v.Field("spongeBallHolder", spongeBallHolder);
}

void MouseInput::Awake() {
  // The shell sets the volume again from the sound setting once the scene is in.
  engine::AudioListener::SetVolume(0.0f);
  // Only the exact text "false" counts as no banner; another value, such as "maybe", selects the
  // banner layout.
  const bool banner = GameContsants::GetBannerLoaded() != "false";
  if (engine::GameObject* c = bannerCollider.get())
    c->SetActive(banner);
  else
    engine::LogWarning("SpongeBall::MouseInput '", gameObject()->Path(), "': field 'bannerCollider' is missing");
  if (engine::GameObject* h = spongeBallHolder.get())
    h->transform().SetPosition(engine::Vec3(0.0f, 0.0f, banner ? kBannerHolderZ : 0.0f));
  else
    engine::LogWarning("SpongeBall::MouseInput '", gameObject()->Path(), "': field 'spongeBallHolder' is missing");
}

void MouseInput::Start() {
  for (size_t i = 0; i < spongeBalls.size(); ++i) {
    engine::GameObject* ball = spongeBalls[i].get();
    if (!ball || !ball->GetComponent<BallManager>())
      engine::LogWarning("SpongeBall::MouseInput '", gameObject()->Path(), "': field 'spongeBalls' entry ", i,
                         " has no BallManager");
  }
  // The callback is held by the shell and may be called after this component is gone. It therefore
  // captures a Ref and looks it up at each call instead of keeping a raw pointer.
  engine::Ref<MouseInput> self(this);
  ButtonClickScript::SetOnResetButtonClick([self] {
    if (MouseInput* m = self.get()) m->Reset();
  });
}

void MouseInput::Update() {
  const engine::Input& in = world().input();
  GameManager* gm = GameManager::instance.get();
  if (!in.GetMouseButtonDown() || !gm || !gm->startPlaying) return;
  engine::Camera* cam = engine::Camera::main(world());
  if (!cam) return;
  mouseRay = cam->ScreenPointToRay(in.mousePosition());
  // Starting from an empty result keeps the previous tap's hit from being taken for this one.
  raycastHit = engine::RaycastHit{};
  if (!engine::physics::Raycast(world(), mouseRay, 1e30f, raycastHit) || !raycastHit.gameObject) return;
  engine::GameObject* ball = raycastHit.gameObject;
  if (!ball->CompareTag("Player")) return;
  if (auto* tap = ball->GetComponent<TapHandler>()) {
    tap->isHitting = true;
    tap->raycastHit = TapHandler::Hit{engine::Ref<engine::GameObject>(ball), raycastHit.point, raycastHit.normal};
  }
  // The sound depends on the BallManager alone, so a tagged object without a TapHandler can still
  // be heard.
  if (auto* manager = ball->GetComponent<BallManager>()) manager->PlaySound();
}

void MouseInput::Reset() {
  for (const engine::Ref<engine::GameObject>& ref : spongeBalls)
    if (engine::GameObject* ball = ref.get())
      if (auto* manager = ball->GetComponent<BallManager>()) manager->SetBall();
}

}  // namespace SpongeBall
