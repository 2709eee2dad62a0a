/*
 * Runs one popcorn kernel from drop to return. Awake notes its start pose and the two children's
 * own materials, Update moves it through its stages by timer, and OnCollisionEnter records a touch
 * of the pan or ends the run. Returning means SetActive(false), and OnDisable then puts the start
 * state back, so a new way of ending needs just that call. Velocities are left to
 * spawner::DropOne, which zeroes them at the next drop.
 */
#include "toys/popcorn/pop.h"

#include <map>
#include <utility>

#include "engine/assets/Registry.h"
#include "engine/core/Log.h"
#include "engine/core/World.h"
#include "engine/physics/Collision.h"
#include "engine/physics/Rigidbody.h"
#include "engine/render/Camera.h"
#include "engine/render/Renderers.h"
#include "toys/popcorn/AudioManager.h"

namespace Popcorn {

ENGINE_REGISTER_COMPONENT(pop);

using engine::Color;
using engine::Vec3;

namespace {

const Color kGrey(147 / 255.0f, 147 / 255.0f, 147 / 255.0f, 1.0f);
const Color kDark(116 / 255.0f, 116 / 255.0f, 116 / 255.0f, 1.0f);

// One shared tinted copy per (material, colour): the copies are made once and kept for
// the run, so tinting never allocates once every look has been seen.
engine::MaterialPtr Tinted(const engine::MaterialPtr& base, const Color& c) {
  static std::map<std::pair<uint64_t, uint32_t>, engine::MaterialPtr> cache;
  const auto byte = [](float f) { return uint32_t(glm::clamp(f, 0.0f, 1.0f) * 255.0f + 0.5f); };
  // The colour is packed into one integer so it can be part of the key: kGrey gives 147 per
  // channel and full alpha, 0x939393FF.
  const uint32_t packed = byte(c.r) << 24 | byte(c.g) << 16 | byte(c.b) << 8 | byte(c.a);
  auto key = std::make_pair(base->uid(), packed);
  auto it = cache.find(key);
  if (it != cache.end()) return it->second;
  engine::MaterialPtr m = base->Clone();
  m->SetColor(base->color() * c);
  cache.emplace(key, m);
  return m;
}

engine::Renderer* RendererOf(engine::GameObject* obj) {
  return obj ? obj->GetComponentInChildren<engine::Renderer>(true) : nullptr;
}

}  // namespace

void pop::Visit(engine::FieldVisitor& v) {
  v.Field("isPoppable", isPoppable);
  v.Field("seed", seed);
  v.Field("lowerLimit", lowerLimit);
  v.Field("upperLimit", upperLimit);
}

void pop::Dump(engine::DumpSink& sink) const {
  sink.Set("timer", timer);
  sink.Set("poped", poped);
  sink.Set("inPan", inPan);
}

engine::GameObject* pop::corn() const {
  const auto& ch = gameObject()->children();
  return ch.size() > 0 ? ch[0] : nullptr;
}

engine::GameObject* pop::kernel() const {
  const auto& ch = gameObject()->children();
  return ch.size() > 1 ? ch[1] : nullptr;
}

void pop::Awake() {
  initPos = transform().localPosition();
  initAngle = transform().localRotation();
  if (!corn() || !kernel())
    engine::LogWarning("pop '", gameObject()->Path(), "': needs two children (the popped corn, the kernel)");
  renderers_[0] = RendererOf(corn());
  renderers_[1] = RendererOf(kernel());
  for (int i = 0; i < 2; ++i)
    if (renderers_[i]) own_[i] = renderers_[i]->sharedMaterial();
  // A template that names no seed gets the jolt on its own body.
  if (!seed) seed = gameObject();
}

Color pop::TintOf(int child) const { return child == 0 || child == 1 ? tint_[child] : Color(1.0f); }

// Update calls this on each frame past a threshold, so an unchanged colour returns at once. White
// puts the child's own material back instead of making a copy.
void pop::Tint(int child, const Color& c) {
  if (tint_[child] == c) return;
  tint_[child] = c;
  engine::Renderer* r = renderers_[child];
  if (!r || !own_[child]) return;
  r->SetSharedMaterial(c == Color(1.0f) ? own_[child] : Tinted(own_[child], c));
}

bool pop::SeenByCamera() const {
  engine::Camera* cam = engine::Camera::main(world());
  if (!cam) return true;
  const Vec3 v = cam->WorldToViewportPoint(transform().position());
  constexpr float kMargin = 0.05f;  // a kernel half out of the picture is still seen
  // The z test is needed because a point behind the camera can also project into the 0 to 1 range.
  return v.z > 0.0f && v.x > -kMargin && v.x < 1.0f + kMargin && v.y > -kMargin && v.y < 1.0f + kMargin;
}

void pop::Update() {
  timer += world().time().deltaTime;
  const float t = timer;
  if (isPoppable) {
    if (t > kPopFrom && t < kPopUntil) {
      if (engine::GameObject* c = corn()) c->SetActive(true);
      if (engine::GameObject* k = kernel()) k->SetActive(false);
      // The window spans many frames, and this flag keeps the sound and the jolt to the first of
      // them.
      if (!poped) {
        if (AudioManager* audio = AudioManager::Active(world())) audio->Play("pop");
        engine::Random& rnd = world().random();
        lastJolt_ = Vec3(float(rnd.Range(50, 100)), rnd.Range(lowerLimit, upperLimit), float(rnd.Range(-250, 350)));
        if (engine::GameObject* s = seed.get())
          if (auto* rb = s->GetComponent<engine::Rigidbody>()) rb->AddForce(lastJolt_);
        poped = true;
      }
    }
    if (t > kGreyAfter && inPan) Tint(0, kGrey);
    if (t > kGoneAfter) {
      gameObject()->SetActive(false);
      // OnDisable has already cleared the state. Running on could set seen_ again on a kernel that
      // is back in the pool.
      return;
    }
  } else {
    if (t > kDarkAfter) Tint(1, kDark);
    if (t > kDudGoneAfter) {
      gameObject()->SetActive(false);
      return;
    }
  }
  if (transform().localPosition().y < kLowestY) {
    gameObject()->SetActive(false);
    return;
  }
  const bool seen = SeenByCamera();
  // Leaving needs an earlier sighting, so a kernel dropped from above the picture is not put back
  // before it falls into view.
  if (seen_ && !seen) {
    gameObject()->SetActive(false);
    return;
  }
  seen_ = seen_ || seen;
}

void pop::OnCollisionEnter(const engine::Collision& collision) {
  if (!collision.gameObject) return;
  if (collision.gameObject->CompareTag("Player")) {
    // A touch made before the pop does not count, so greying needs a contact that begins
    // afterwards.
    if (poped) inPan = true;
  } else if (collision.gameObject->CompareTag("Respawn")) {
    engine::LogInfo("Respawn");
    gameObject()->SetActive(false);
  }
}

void pop::OnDisable() {
  timer = 0.0f;
  transform().SetLocalPosition(initPos);
  transform().SetLocalRotation(initAngle);
  poped = false;
  inPan = false;
  seen_ = false;
  if (engine::GameObject* c = corn()) {
    c->SetActive(false);
    // The jolt or the physics may have shifted the corn away from its parent, and the next pop
    // must start at the centre.
    c->transform().SetLocalPosition(Vec3(0.0f));
  }
  if (engine::GameObject* k = kernel()) k->SetActive(true);
  Tint(0, Color(1.0f));
  Tint(1, Color(1.0f));
}

}  // namespace Popcorn
