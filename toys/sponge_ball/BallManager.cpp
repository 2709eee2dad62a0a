/*
 * Start caches the audio source and makes the first draw through SetBall, which can be called
 * again at any later time. Each draw stores its clip in emotionSoundClip, where PlaySound picks it
 * up. With an empty list the matching half of the draw is skipped, and the position is reset
 * regardless.
 */
#include "toys/sponge_ball/BallManager.h"

#include "engine/assets/Registry.h"
#include "engine/audio/Audio.h"
#include "engine/core/Log.h"
#include "engine/core/World.h"
#include "engine/render/Renderers.h"

namespace SpongeBall {

ENGINE_REGISTER_COMPONENT(BallManager);

void BallManager::Visit(engine::FieldVisitor& v) {
  v.Field("materials", materials);
  v.Field("emotionSounds", emotionSounds);
}

void BallManager::Start() {
  audSource = gameObject()->GetComponent<engine::AudioSource>();
  if (!audSource)
    engine::LogWarning("SpongeBall::BallManager '", gameObject()->Path(), "': no AudioSource; it is mute");
  if (materials.empty())
    engine::LogWarning("SpongeBall::BallManager '", gameObject()->Path(), "': field 'materials' is empty");
  if (emotionSounds.empty())
    engine::LogWarning("SpongeBall::BallManager '", gameObject()->Path(), "': field 'emotionSounds' is empty");
  SetBall();
}

void BallManager::SetBall() {
  transform().SetLocalPosition(engine::Vec3(0.0f));
  meshRenderer = gameObject()->GetComponent<engine::MeshRenderer>();
  engine::Random& rng = world().random();
  if (engine::MeshRenderer* r = meshRenderer.get(); r && !materials.empty()) {
    // The index is stored before the entry is checked. If that material is empty, the renderer
    // keeps its previous one although lookIndex_ has already moved on.
    lookIndex_ = rng.Range(0, static_cast<int>(materials.size()));
    const engine::MaterialAsset& look = materials[static_cast<size_t>(lookIndex_)];
    if (look) r->SetSharedMaterial(engine::MaterialById(look.id));
  }
  if (!emotionSounds.empty())
    emotionSoundClip = emotionSounds[static_cast<size_t>(rng.Range(0, static_cast<int>(emotionSounds.size())))];
}

void BallManager::PlaySound() {
  engine::AudioSource* src = audSource.get();
  // Without a source or a drawn clip the call does nothing.
  if (!src || !emotionSoundClip) return;
  src->Stop();
  src->PlayOneShot(emotionSoundClip);
}

}  // namespace SpongeBall
