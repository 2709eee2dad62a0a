// Ambient sounds on the GL backend, opened from the selection screen on the three screen
// shapes: the first visit's layer shows its slider filled in the layer's colour, and the
// others show an empty track. CALMORA_RENDER_SHOTS=DIR keeps the pictures.
#include <algorithm>
#include <string>

#include <gtest/gtest.h>

#include "engine/app/App.h"
#include "engine/audio/Audio.h"
#include "engine/ui/Slider.h"
#include "shell/testkit/ToyTestKit.h"
#include "toys/ambient_sounds/Manager.h"
#include "toys/ambient_sounds/SleepTimer.h"

namespace {

TEST(AmbientSoundsRender, TheFirstLayersFillShowsInItsColour) {
  struct Shape {
    int w, h;
  };
  for (const Shape s : {Shape{1080, 2340}, Shape{1080, 1920}, Shape{1536, 2048}}) {
    SCOPED_TRACE(std::to_string(s.w) + "x" + std::to_string(s.h));
    AmbientSounds::SleepTimer::ResetForTest();
    auto app = toytest::MakeApp({.seed = 8, .width = s.w, .height = s.h, .acceptTerms = false, .nullDevices = false});
    if (!toytest::HasGpu(*app)) GTEST_SKIP() << "no GPU";
    ASSERT_TRUE(toytest::OpenFromSelection(*app, "AmbientSounds_scene_1"));
    app->Frames(40);
    auto* m = app->world().FindObjectOfType<AmbientSounds::Manager>();
    ASSERT_NE(m, nullptr);
    int first = -1;
    for (int i = 0; i < AmbientSounds::Manager::kLayers; ++i)
      if (m->Source(i)->volume > 0) first = i;
    ASSERT_GE(first, 0);
    AmbientSounds::SleepTimer::Cycle(app->world().time().realtimeSinceStartup);
    app->Frames(3);
    const std::string name = "ambient_" + std::to_string(s.w) + "x" + std::to_string(s.h) + ".png";
    const toytest::Shot shot = toytest::TakeShot(*app, name.c_str());
    ASSERT_FALSE(shot.rgba.empty());
    auto trackPoint = [&](int layer, float along) {
      engine::Vec4 r(0.0f);
      for (engine::EngineSystem* sys : app->world().systems())
        if (sys->ScreenRectOf(*m->soundsObj[static_cast<size_t>(layer)], r)) break;
      return engine::Vec2(r.x + r.z * along, r.y + r.w * 0.5f);
    };
    // Halfway along the track: the played layer's fill (bright, coloured); another layer's
    // empty track (dim).
    const engine::Vec3 filled = shot.At(trackPoint(first, 0.3f));
    const engine::Vec3 empty = shot.At(trackPoint((first + 1) % 6, 0.3f));
    EXPECT_GT(shot.Brightness(trackPoint(first, 0.3f)), shot.Brightness(trackPoint((first + 1) % 6, 0.3f)) + 0.25f)
        << filled.r << "," << filled.g << "," << filled.b << " against " << empty.r << "," << empty.g << "," << empty.b;
    // The fill carries its layer's colour; the empty track is a pale grey over the sky.
    auto chroma = [](engine::Vec3 c) { return std::max({c.r, c.g, c.b}) - std::min({c.r, c.g, c.b}); };
    EXPECT_GT(chroma(filled), 0.2f);
  }
}

}  // namespace
