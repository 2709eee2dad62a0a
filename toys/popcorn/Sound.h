// Popcorn::Sound: one named sound of the scene's AudioManager (a plain record filled in
// the scene). `source` is the player the manager makes for it on creation.
#pragma once
#include <string>

#include "engine/audio/Audio.h"
#include "engine/core/Fields.h"

namespace Popcorn {

struct Sound {
  std::string name;
  engine::ClipAsset clip;
  float volume = 0.75f;
  float volumeVariance = 0.1f;  // relative spread of the volume at each play
  float pitch = 1.0f;
  float pitchVariance = 0.1f;  // relative spread of the pitch at each play
  bool loop = false;
  engine::Ref<engine::AudioSource> source;

  void Visit(engine::FieldVisitor& v) {
    v.Field("name", name);
    v.Field("clip", clip);
    v.Field("volume", volume);
    v.Field("volumeVariance", volumeVariance);
    v.Field("pitch", pitch);
    v.Field("pitchVariance", pitchVariance);
    v.Field("loop", loop);
  }
};

}  // namespace Popcorn
