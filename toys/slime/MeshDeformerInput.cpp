/*
 * Turns held presses into dents and a looping touch sound. Update starts and stops the loop and,
 * while the game is playing, passes the mouse or each finger to HandleInput. That casts a ray into
 * the scene and pushes the MeshDeformer it hits, again in each frame the press lasts. force and
 * forceOffset are read at every push, so MaterialChanger can replace them through instance between
 * frames.
 */
#include "toys/slime/MeshDeformerInput.h"

#include "engine/assets/Registry.h"
#include "engine/audio/Audio.h"
#include "engine/core/Log.h"
#include "engine/core/World.h"
#include "engine/input/Input.h"
#include "engine/physics/Physics.h"
#include "shell/GameManager.h"
#include "toys/slime/MeshDeformer.h"

namespace Slime {

ENGINE_REGISTER_COMPONENT(MeshDeformerInput);

engine::Ref<MeshDeformerInput> MeshDeformerInput::instance;

void MeshDeformerInput::Visit(engine::FieldVisitor& v) {
  v.Field("force", force);
  v.Field("forceOffset", forceOffset);
  v.Field("touchClip", touchClip);
  v.Field("audSource", audSource);
}

void MeshDeformerInput::Awake() {
  if (!instance) instance = this;
}

void MeshDeformerInput::OnDestroy() {
  if (instance.get() == this) instance.Reset();
}

void MeshDeformerInput::Start() {
  if (auto* collider = gameObject()->GetComponent<engine::Collider>()) collider->SetEnabled(true);
  // A source set in the scene wins over one on the same object.
  if (!audSource) audSource = gameObject()->GetComponent<engine::AudioSource>();
  if (!audSource)
    engine::LogWarning("Slime::MeshDeformerInput '", gameObject()->Path(), "': no AudioSource; presses are silent");
  if (!touchClip)
    engine::LogWarning("Slime::MeshDeformerInput '", gameObject()->Path(), "': field 'touchClip' is missing");
}

void MeshDeformerInput::StartLoop() {
  engine::AudioSource* src = audSource.get();
  if (!src) return;
  src->Stop();
  src->loop = true;
  src->SetClip(touchClip);
  src->Play();
}

void MeshDeformerInput::StopLoop() {
  engine::AudioSource* src = audSource.get();
  if (!src) return;
  src->loop = false;
  src->Stop();
}

void MeshDeformerInput::Update() {
  const engine::Input& in = world().input();
  GameManager* gm = GameManager::instance.get();
  const bool playing = gm && gm->startPlaying;
  const bool mouseOverUi = in.IsPointerOverUI(-1);
  if (!mouseOverUi && in.GetMouseButtonDown() && playing) StartLoop();
  // Comes before the playing and UI checks, so a release over a button or after play has ended
  // still silences the loop.
  if (in.GetMouseButtonUp()) StopLoop();
  if (!(in.GetMouseButton() || in.touchCount() > 0) || !playing || mouseOverUi) return;
  if (in.touchCount() == 0) {
    HandleInput(0);
    return;
  }
  for (int i = 0; i < in.touchCount(); ++i) {
    const engine::Touch& t = in.GetTouch(i);
    if (t.phase == engine::TouchPhase::Began) {
      StartLoop();
    } else if (t.phase == engine::TouchPhase::Moved) {
      if (engine::AudioSource* src = audSource.get()) src->loop = true;
    } else if (t.phase == engine::TouchPhase::Ended || t.phase == engine::TouchPhase::Canceled) {
      StopLoop();
    }
    // Runs whatever the phase, so a finger also dents in the frame it lifts. Each finger is
    // checked against the UI by its own id.
    if (!in.IsPointerOverUI(t.fingerId)) HandleInput(i);
  }
}

// Index 0 reads the mouse position, both for a real mouse and for the first touch. Returns true
// only when a deformer was pushed.
bool MeshDeformerInput::HandleInput(int index) {
  const engine::Input& in = world().input();
  engine::Vec2 screen = in.mousePosition();
  if (index != 0) {
    if (index < 0 || index >= in.touchCount()) return false;
    screen = in.GetTouch(index).position;
  }
  engine::RaycastHit hit;
  if (!engine::physics::RaycastFromScreen(world(), screen, hit) || !hit.gameObject) return false;
  MeshDeformer* deformer = hit.gameObject->GetComponent<MeshDeformer>();
  if (!deformer) return false;
  // Lifts the point off the surface along the normal, so the vertices below are pushed inwards and
  // not just sideways. With offset 0.15 and force 350, the vertex right under it gets 350 / (1 +
  // 0.0225), about 342.
  deformer->AddDeformingForce(hit.point + hit.normal * forceOffset, force);
  return true;
}

}  // namespace Slime
