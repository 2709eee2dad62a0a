// Ambient sounds' row in bench_toy_frames: a finger that keeps moving the sliders, one
// layer after another, each swept up and back down over two seconds.
#include <cmath>

#include "bench/toy_frames/ToyFrames.h"
#include "engine/core/World.h"

namespace {

const char* const kSliders[] = {
    "Canvas/Mixer/Sliders/rainSlider", "Canvas/Mixer/Sliders/fireSlider",  "Canvas/Mixer/Sliders/StarsSlider",
    "Canvas/Mixer/Sliders/SeaSlider",  "Canvas/Mixer/Sliders/DropsSlider", "Canvas/Mixer/Sliders/keySlider",
};

void MoveSliders(engine::App& app, int frame) {
  const int layer = (frame / 120) % 6, t = frame % 120;
  engine::GameObject* slider = app.world().Find(kSliders[layer]);
  engine::Vec4 r(0.0f);
  for (engine::EngineSystem* s : app.world().systems())
    if (slider && s->ScreenRectOf(*slider, r)) break;
  const float k = t < 60 ? float(t) / 60.0f : float(120 - t) / 60.0f;
  const engine::Vec2 p(r.x + r.z * (0.05f + 0.9f * k), r.y + r.w * 0.5f);
  if (t == 0)
    app.scripted().Press(p);
  else if (t == 119)
    app.scripted().Release(p);
  else
    app.scripted().Move(p);
}

}  // namespace

CALMORA_TOY_FRAMES(ambient_sounds, "AmbientSounds_scene_1", MoveSliders);
