#include "toys/popcorn/spawner.h"

#include "engine/assets/Registry.h"
#include "engine/core/Log.h"
#include "engine/core/World.h"
#include "engine/physics/PhysicsWorld.h"
#include "engine/physics/Rigidbody.h"
#include "shell/ButtonClickScript.h"
#include "shell/GameManager.h"
#include "toys/popcorn/AudioManager.h"

namespace Popcorn {

ENGINE_REGISTER_COMPONENT(spawner);

using engine::Vec3;

namespace {
bool StartPlaying() { return GameManager::instance && GameManager::instance->startPlaying; }
}  // namespace

void spawner::Visit(engine::FieldVisitor& v) {
  v.Field("popableSeed", popableSeed);
  v.Field("unpopableSeed", unpopableSeed);
  v.Field("taptap", taptap);
  v.Field("seedHolder", seedHolder);
}

void spawner::Dump(engine::DumpSink& sink) const {
  sink.Set("down", down);
  sink.Set("drops", double(drops_));
  sink.Set("live", double(LiveKernels()));
}

void spawner::Start() {
  down = false;
  ButtonClickScript::SetOnResetButtonClick([self = engine::Ref<spawner>(this)] {
    if (spawner* s = self.get()) s->Delete();
  });
  BuildPool();
}

void spawner::BuildPool() {
  if (!popableSeed || !unpopableSeed) {
    engine::LogWarning("spawner '", gameObject()->Path(),
                       "': fields 'popableSeed' and 'unpopableSeed' are needed; no kernels to drop");
    return;
  }
  engine::Random& rnd = world().random();
  pool_.reserve(kPoolSize);
  // Every kernel may be out at once, each a body with its seed and puff colliders.
  if (engine::PhysicsWorld* physics = engine::PhysicsWorld::Of(world())) physics->Reserve(kPoolSize, 2 * kPoolSize);
  for (int i = 0; i < kPoolSize; ++i) {
    const bool unpoppable = i % kUnpoppableEvery == 0;
    const Vec3 at(rnd.Range(-1.8f, 1.8f), unpoppable ? rnd.Range(1.8f, 2.4f) : 1.8f, rnd.Range(0.0f, 0.375f));
    const engine::Quat turn = engine::Euler(Vec3(90.0f, float(rnd.Range(0, 360)), 0.0f));
    engine::GameObject* kernel =
        world().Instantiate(unpoppable ? unpopableSeed.get() : popableSeed.get(), at, turn, seedHolder.get());
    if (!kernel) continue;
    kernel->SetActive(false);
    if (auto* rb = kernel->GetComponent<engine::Rigidbody>()) rb->SetIsKinematic(true);
    pool_.emplace_back(kernel);
  }
}

engine::GameObject* spawner::PoolAt(size_t i) const {
  if (pool_.empty()) return nullptr;
  return pool_[(front_ + i) % pool_.size()].get();
}

int spawner::LiveKernels() const {
  int n = 0;
  for (const auto& k : pool_)
    if (k && k->activeSelf()) ++n;
  return n;
}

void spawner::Update() {
  const bool playing = StartPlaying();
  if (engine::GameObject* hint = taptap.get())
    if (engine::GameObject* panel = hint->parent(); panel && !panel->activeSelf() && playing) panel->SetActive(true);

  engine::Input& input = world().input();
  // A press the overlay took (or one over any UI element) is not a press on the pan.
  const bool onUi = input.IsPointerOverUI() || input.pointerConsumed();
  if (input.GetMouseButtonDown(0) && !onUi && playing) {
    down = true;
    StopAllRoutines();
    if (engine::GameObject* hint = taptap.get()) hint->SetActive(false);
    StartRoutine(DropRoutine());
  }
  // A finger that slid onto the overlay before letting go still ends the drops: kernels
  // never keep falling with no finger on the screen.
  if (input.GetMouseButtonUp(0) && (!onUi || down)) {
    down = false;
    StartRoutine(HintRoutine());
  }
}

void spawner::DropOne() {
  if (pool_.empty()) return;
  engine::GameObject* kernel = pool_[front_].get();
  front_ = (front_ + 1) % pool_.size();  // the front kernel goes to the back of the ring
  if (!kernel) return;
  if (kernel->activeSelf()) kernel->SetActive(false);  // still out: back to its start first
  kernel->SetActive(true);
  if (auto* rb = kernel->GetComponent<engine::Rigidbody>()) {
    rb->SetIsKinematic(false);
    rb->SetVelocity(Vec3(0.0f));
    rb->SetAngularVelocity(Vec3(0.0f));
  }
  ++drops_;
  if (AudioManager* audio = AudioManager::Active(world())) audio->Play("pop2");
}

engine::Routine spawner::DropRoutine() {
  while (down) {
    DropOne();
    co_await engine::WaitForSeconds{kDropInterval};
  }
}

engine::Routine spawner::HintRoutine() {
  co_await engine::WaitForSeconds{kHintDelay};
  if (engine::GameObject* hint = taptap.get()) hint->SetActive(true);
}

void spawner::Delete() {
  for (engine::GameObject* k : world().FindGameObjectsWithTag("Finish")) k->SetActive(false);
}

}  // namespace Popcorn
