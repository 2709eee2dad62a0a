#include "toys/bubble_wrap/BubblePop.h"

#include "engine/assets/Registry.h"
#include "engine/audio/Audio.h"
#include "engine/core/Log.h"
#include "engine/core/World.h"
#include "engine/render/Renderers.h"
#include "toys/bubble_wrap/BubbleManager.h"
#include "shell/ToyKit.h"

ENGINE_REGISTER_COMPONENT(BubblePop);

namespace {
// Burst bubbles draw in a sorting order of their own, so the sheet stays two sprite
// batches (whole and burst) however the pops are scattered.
constexpr int kWholeOrder = 1;
constexpr int kBurstOrder = 0;
}  // namespace

void BubblePop::Visit(engine::FieldVisitor& v) { v.Field("bubblePoped", bubblePoped); }

void BubblePop::Start() {
  _audSrc = gameObject()->GetComponent<engine::AudioSource>();
  renderer_ = gameObject()->GetComponent<engine::SpriteRenderer>();
  BubbleManager* manager = BubbleManager::instance.get();
  soundCount = manager ? static_cast<int>(manager->popSound.size()) : 0;
  if (!_audSrc) toykit::Report(*this, toykit::Severity::Warning, "no AudioSource; it pops silently");
}

void BubblePop::OnPointerDown() {
  if (!bubblePoped) Pop();
}

void BubblePop::Pop() {
  if (bubblePoped) return;
  bubblePoped = true;
  BubbleManager* manager = BubbleManager::instance.get();
  // With no clips there is no valid index: the bubble still bursts and counts, silently.
  const int clips = manager ? std::min(soundCount, static_cast<int>(manager->popSound.size())) : 0;
  if (clips > 0 && _audSrc) {
    const int index = world().random().Range(0, clips);
    _audSrc->PlayOneShot(manager->popSound[static_cast<size_t>(index)]);
  }
  ShowSprite(1);
  // Each bubble crumples its own way: the burst picture lands at a random turn.
  transform().SetLocalEulerAngles(engine::Vec3(0.0f, 0.0f, world().random().Range(0.0f, 360.0f)));
  if (manager) manager->CountBurst();
}

void BubblePop::ResetBubble() {
  bubblePoped = false;
  transform().SetLocalEulerAngles(engine::Vec3(0.0f));  // whole bubbles all catch the light alike
  ShowSprite(0);
}

void BubblePop::ShowSprite(size_t index) {
  engine::SpriteRenderer* sr = renderer_.get();
  BubbleManager* manager = BubbleManager::instance.get();
  if (!sr) return;
  sr->sortingOrder = index == 0 ? kWholeOrder : kBurstOrder;
  if (manager && index < manager->bubbleSprites.size()) sr->SetSprite(manager->bubbleSprites[index].id);
}
