/*
 * Awake settles which object owns `Instance`, and PlaySound plays through the audio source found
 * then, doing nothing if there is none.
 */
#include "toys/rolling_balls/SFXBase.h"

#include "engine/assets/Registry.h"
#include "engine/core/Log.h"
#include "engine/core/World.h"

namespace CommonScripts {

ENGINE_REGISTER_COMPONENT(SFXBase);

engine::Ref<SFXBase> SFXBase::Instance;

void SFXBase::Awake() {
  // A duplicate returns before touching `Instance` or looking up its audio source.
  if (Instance && Instance.get() != this) {
    world().Destroy(gameObject());
    return;
  }
  Instance = this;
  // Only a root object can outlive its scene.
  if (gameObject()->parent()) gameObject()->SetParent(nullptr);
  world().DontDestroyOnLoad(gameObject());
  audioSource = gameObject()->GetComponent<engine::AudioSource>();
  if (!audioSource) engine::LogWarning("SFXBase '", gameObject()->Path(), "': no AudioSource; sounds are not played");
}

void SFXBase::OnDestroy() {
  // A destroyed duplicate must not release the claim of the player still in use.
  if (Instance.get() == this) Instance.Reset();
}

void SFXBase::PlaySound(const engine::ClipAsset& clip, float volumeScale) {
  if (engine::AudioSource* src = audioSource.get()) src->PlayOneShot(clip, volumeScale);
}

}  // namespace CommonScripts
