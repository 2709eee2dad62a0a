/*
 * While the finger is held, Update refreshes the target through SetTargatePosition, and move()
 * drives toward it as long as moving is set. Trigger entries hide blades and flower heads, raise
 * the static count that Grassgo raises too, and schedule Reset when that count stands at kBlades.
 * Reset also runs from the reset button, and it draws a new rock and new flower groups while it
 * brings the grass back.
 */
#include "toys/grass_mowing/harvest.h"

#include <algorithm>

#include "engine/assets/Registry.h"
#include "engine/audio/Audio.h"
#include "engine/core/Log.h"
#include "engine/core/World.h"
#include "engine/physics/Physics.h"
#include "engine/render/Effects.h"
#include "shell/ButtonClickScript.h"
#include "shell/GameManager.h"
#include "toys/grass_mowing/GrassChildHandler.h"
#include "toys/grass_mowing/flowerManager.h"

ENGINE_REGISTER_COMPONENT(harvest);

bool harvest::startGame = false;
int harvest::count = 0;

void harvest::Visit(engine::FieldVisitor& v) {
  v.Field("ps", ps);
  v.Field("rotSpeed", rotSpeed);
  v.Field("Speed", Speed);
  v.Field("grassParent", grassParent);
  v.Field("grasses", grasses);
  v.Field("wheels", wheels);
  v.Field("CuttingSound", CuttingSound);
  v.Field("tractorSound", tractorSound);
  v.Field("rock1", rock1);
  v.Field("flowers", flowers);
  v.Field("Cam2", Cam2);
  v.Field("Cam1", Cam1);
}

void harvest::Awake() {
  // A new visit starts a new field: the intro runs again and the count starts from 0.
  startGame = false;
  count = 0;
  rockIns();
  flowerIns();
  // The shell's hooks are static and can outlast this component, so they capture a Ref and test it
  // at each press instead of holding a bare pointer.
  engine::Ref<harvest> self(this);
  ButtonClickScript::SetOnResetButtonClick([self] {
    if (harvest* h = self.get()) h->Reset();
  });
  ButtonClickScript::SetOnAbstractButtonClick([self] {
    if (harvest* h = self.get()) h->SwitchCamera();
  });
}

// Only reports what is missing; the methods that use these fields test them again and carry on
// without them.
void harvest::Start() {
  const std::string path = gameObject()->Path();
  if (!grassParent) engine::LogError("harvest '", path, "': field 'grassParent' is missing; the field cannot regrow");
  if (grasses.empty()) engine::LogError("harvest '", path, "': field 'grasses' is empty; there is no grass to regrow");
  if (!ps) engine::LogWarning("harvest '", path, "': field 'ps' is missing; cutting shows no particles");
  if (!Cam1 || !Cam2)
    engine::LogWarning("harvest '", path, "': field 'Cam1' or 'Cam2' is missing; the view cannot switch");
}

void harvest::rockIns() {
  for (auto& r : rock1)
    if (engine::GameObject* g = r.get()) g->SetActive(false);
  if (rock1.empty()) return;
  rock = rock1[static_cast<size_t>(world().random().Range(0, static_cast<int>(rock1.size())))];
  if (engine::GameObject* g = rock.get()) g->SetActive(true);
}

void harvest::flowerIns() {
  for (auto& f : flowers)
    if (engine::GameObject* g = f.get()) g->SetActive(false);
  // Three distinct groups; with fewer groups than that every group shows (the draw for
  // a fourth could never end).
  const int groups = static_cast<int>(flowers.size());
  const int shown = std::min(3, groups);
  for (int n = 0; n < shown; ++n) {
    engine::GameObject* g = nullptr;
    // All groups were hidden above and each chosen one is switched on below, so an active group is
    // one already drawn and the draw repeats. With five groups, the third round refuses two of
    // them. An empty reference ends the loop and uses up its round.
    do {
      flower = flowers[static_cast<size_t>(world().random().Range(0, groups))];
      g = flower.get();
    } while (g && g->activeSelf());
    if (!g) continue;
    if (auto* fm = g->GetComponent<flowerManager>()) fm->EnableFlower();
    g->SetActive(true);
  }
}

void harvest::grassins() {
  for (auto& patch : grasses)
    if (engine::GameObject* g = patch.get())
      if (auto* handler = g->GetComponent<GrassChildHandler>()) handler->EnableGrass();
}

void harvest::Update() {
  GameManager* gm = GameManager::instance.get();
  const bool playing = gm && gm->startPlaying;
  if (engine::GameObject* engineSound = tractorSound.get(); playing && engineSound && !engineSound->activeSelf())
    engineSound->SetActive(true);
  engine::Input& in = world().input();
  if (in.GetMouseButton(0) && startGame && !in.IsPointerOverUI() && playing) {
    SetTargatePosition();
    for (auto& w : wheels)
      if (engine::GameObject* wheel = w.get()) wheel->transform().Rotate(engine::Vec3(30.0f, 0.0f, 0.0f));
  }
  if (in.GetMouseButtonUp(0) && !in.IsPointerOverUI()) {
    moving = false;
    StopCuttingSound();
  }
  // A release has already cleared moving above, so the mower takes no further step in the frame
  // the finger lifts.
  if (moving) move();
  // Each cut plays the particles again, so the sound lasts until they run out after the last cut.
  if (engine::ParticleSystem* p = ps.get(); p && p->isStopped()) StopCuttingSound();
}

void harvest::SetTargatePosition() {
  engine::Input& in = world().input();
  if (in.IsPointerOverUI()) return;
  engine::RaycastHit hit;
  // The mower's own volumes (on kIgnoreRaycastLayer) are looked through, or it would
  // chase a point on itself.
  if (!engine::physics::RaycastFromScreen(world(), in.mousePosition(), hit, kRayLength, ~(1 << kIgnoreRaycastLayer)))
    return;
  // A ray that hits nothing has returned before this, leaving the old target and moving as they
  // were, so the mower carries on to the last point.
  targatePosition = hit.point;
  const engine::Vec3 p = transform().position();
  // The height is left out so that the mower turns level and does not tip toward the ground.
  lookAtTarget = engine::Vec3(hit.point.x - p.x, 0.0f, hit.point.z - p.z);
  // Straight below the mower there is no direction to turn to: keep the heading.
  if (glm::length(lookAtTarget) > 1e-4f) playerROT = engine::LookRotation(lookAtTarget, engine::Vec3(0, 1, 0));
  moving = true;
}

void harvest::move() {
  engine::Transform& t = transform();
  const float dt = world().time().deltaTime;
  // Each frame covers a share of the angle that is left, 3 / 60 = 5% at the default rotSpeed and
  // 1/60 s; the cap keeps a long frame from turning past the target.
  t.SetRotation(glm::slerp(t.rotation(), playerROT, std::min(rotSpeed * dt, 1.0f)));
  const engine::Vec3 goal(targatePosition.x, kDriveHeight, targatePosition.z);
  const engine::Vec3 p = t.position();
  const engine::Vec3 d = goal - p;
  const float dist = glm::length(d), step = Speed * dt;
  // Landing on the goal when it is within one step prevents overshoot, and the second test keeps
  // the division away from a near-zero distance when the step is zero.
  t.SetPosition(dist <= step || dist < 1e-6f ? goal : p + d * (step / dist));
  if (glm::length(t.position() - targatePosition) < 1e-5f) moving = false;
}

void harvest::OnTriggerEnter(engine::Collider& other) {
  if (other.CompareTag("Flower")) {
    if (engine::GameObject* head = other.gameObject()->parent()) head->SetActive(false);
    CuttingEffect();
  }
  if (other.CompareTag("Finish")) {
    other.gameObject()->SetActive(false);
    ++count;
    CuttingEffect();
  }
  // The check follows each entry, whatever its tag. That lets the mower's next contact schedule
  // the regrowth when Grassgo took the last blade, and each further entry at this count calls
  // Invoke again.
  if (count == kBlades) {
    engine::Ref<harvest> self(this);
    Invoke(
        "Reset",
        [self] {
          if (harvest* h = self.get()) h->Reset();
        },
        kRegrowDelay);
  }
}

void harvest::CuttingEffect() {
  // The flag lets a run of cuts share one playing sound instead of restarting it at each blade;
  // StopCuttingSound clears it.
  if (!isCuttingSoundOn) {
    isCuttingSoundOn = true;
    if (engine::GameObject* s = CuttingSound.get())
      if (auto* src = s->GetComponent<engine::AudioSource>()) src->Play();
  }
  if (engine::ParticleSystem* p = ps.get()) p->Play();
}

void harvest::StopCuttingSound() {
  if (engine::GameObject* s = CuttingSound.get())
    if (auto* src = s->GetComponent<engine::AudioSource>(); src && src->isPlaying()) src->Stop();
  isCuttingSoundOn = false;
}

void harvest::Reset() {
  count = 0;
  engine::GameObject* parent = grassParent.get();
  // The parent stays off while the blades below it are switched on, so they all come back together
  // when it is shown at the end.
  if (parent) parent->SetActive(false);
  grassins();
  rockIns();
  flowerIns();
  if (parent) parent->SetActive(true);
}

void harvest::SwitchCamera() {
  engine::GameObject* c1 = Cam1.get();
  engine::GameObject* c2 = Cam2.get();
  // With one view missing, a switch could leave no camera on, so nothing is changed.
  if (!c1 || !c2) return;
  if (c1->activeSelf()) {
    c2->SetActive(true);
    c1->SetActive(false);
  } else {
    c2->SetActive(false);
    c1->SetActive(true);
  }
}
