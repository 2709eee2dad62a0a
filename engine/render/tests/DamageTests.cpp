// Damaged-region redraw: a frame that redraws only what changed must show exactly what a
// whole redraw of the same scene shows, frame after frame, with and without
// post-processing, for every kind of change a piece can make.
#include <functional>

#include "engine/render/tests/RenderFixture.h"

namespace engine::test {

namespace {

// What the steps may change. Run fills one by Build, hands it to every step in turn and drops it
// at the end, so the pointers must not be kept beyond that run.
struct Scene {
  SpriteRenderer* mover = nullptr;
  SpriteRenderer* tinted = nullptr;
  SpriteRenderer* under = nullptr;
  SpriteRenderer* over = nullptr;
  GameObject* late = nullptr;
  GameObject* cube = nullptr;
  LineRenderer* stroke = nullptr;  // one width and colour: kept in the line store
  TexturePtr canvas;
  TexturePtr atlas;         // two sprites cut from one picture
  Vec2 card{20.0f, 20.0f};  // the overlay card's corner
};

// One named change to the scene. Changes add up: each step starts from the scene that the steps
// before it left behind.
struct Step {
  const char* what;
  std::function<void(Scene&)> change;
  bool small;  // a change of a few pixels: the frame must not redraw everything
};

}  // namespace

class DamageTest : public RenderFixture {
 protected:
  // At 20 px per unit the picture shows 8 by 12 world units, 38400 pixels in all.
  static constexpr int kW = 160, kH = 240;

  void Build(Scene& s, bool post) {
    Start(kW, kH);
    OrthoCamera(6.0f, Color(0.1f, 0.1f, 0.2f, 1));  // 20 px per unit
    s.mover = AddSprite("mover", SolidSprite(Color(1, 0.9f, 0.2f, 1), 40), Vec3(-1.5f, 3.0f, 0.0f));
    s.tinted = AddSprite("tinted", SolidSprite(Color(1, 1, 1, 1), 40), Vec3(1.5f, 3.0f, 0.0f));
    s.under = AddSprite("under", SolidSprite(Color(1, 0, 0, 1), 60), Vec3(-1.0f, -1.0f, 0.0f));
    s.over = AddSprite("over", SolidSprite(Color(0, 1, 0, 1), 60), Vec3(-0.6f, -1.3f, 0.0f));
    // The two overlap, with the green one on top at first; a later step raises the red one to 3
    // and so turns the order round without moving either.
    s.under->sortingOrder = 1;
    s.over->sortingOrder = 2;
    s.late = AddSprite("late", SolidSprite(Color(0.2f, 0.6f, 1, 1), 40), Vec3(2.0f, -3.5f, 0.0f))->gameObject();
    // Built with the rest but inactive, so that the step which shows it changes nothing except its
    // visibility.
    s.late->SetActive(false);
    s.canvas = Texture::Create(32, 32, Color(1, 1, 1, 1));
    s.canvas->filter = TextureFilter::Nearest;
    AddSprite("canvas", CreateSprite(s.canvas, Vec4(0.0f), Vec2(0.5f), 32.0f), Vec3(2.0f, 0.5f, 0.0f));
    // The left sprite takes texels x 0 to 31 and the right one 32 to 63. They stand in opposite
    // corners of the view, so redrawing both for a change in one half would cover needless area.
    s.atlas = Texture::Create(64, 32, Color(0.9f, 0.9f, 0.3f, 1));
    s.atlas->filter = TextureFilter::Nearest;
    AddSprite("left", CreateSprite(s.atlas, Vec4(0, 0, 32, 32), Vec2(0.5f), 32.0f), Vec3(-3.0f, -2.5f, 0.0f));
    AddSprite("right", CreateSprite(s.atlas, Vec4(32, 0, 32, 32), Vec2(0.5f), 32.0f), Vec3(3.0f, 5.0f, 0.0f));
    s.cube = world->CreateObject("cube");
    s.cube->AddComponent<MeshFilter>()->SetMesh(Mesh::Builtin("cube"));
    auto mat = Material::Create(ShaderKind::Lit);
    mat->SetColor("_BaseColor", Color(0.9f, 0.3f, 1.0f, 1));
    s.cube->AddComponent<MeshRenderer>()->SetSharedMaterial(mat);
    s.cube->transform().SetPosition(Vec3(-2.0f, -4.0f, 0.0f));
    s.cube->transform().SetRotation(glm::angleAxis(0.6f, glm::normalize(Vec3(1, 1, 0))));
    s.stroke = world->CreateObject("stroke")->AddComponent<LineRenderer>();
    s.stroke->startWidth = s.stroke->endWidth = 0.3f;
    s.stroke->SetPositions({Vec3(-3.0f, 1.0f, 0.0f), Vec3(-2.0f, 1.5f, 0.0f), Vec3(-1.0f, 1.0f, 0.0f)});
    GameObject* light = world->CreateObject("light");
    light->transform().SetRotation(glm::angleAxis(0.5f, Vec3(1, 0, 0)));
    light->AddComponent<Light>();
    if (post) {
      PostProcessProfile p;
      p.bloom.enabled = true;
      p.bloom.threshold = 0.4f;
      p.bloom.intensity = 1.5f;
      p.colorGrading.enabled = true;
      p.colorGrading.contrast = 20.0f;
      p.colorGrading.saturation = 15.0f;
      p.colorGrading.hueShift = 10.0f;
      p.vignette.enabled = true;
      p.vignette.intensity = 0.6f;
      world->CreateObject("volume")->AddComponent<PostProcessVolume>()->SetProfile(p);
    }
  }

  // Submits the overlay again for every frame, from the card position the steps may have moved,
  // then draws and reads the picture back into pixels.
  void Draw(Scene& s) {
    // Translucent on purpose of the comparison: blending it a second time over pixels that already
    // show it would give another colour than a whole redraw.
    render->overlay().AddRect(s.card, s.card + Vec2(30.0f, 16.0f), Color(1, 1, 1, 0.7f));
    render->overlay().AddRect({0, 0}, {float(kW), 10}, Color(0, 0, 0, 0.5f));
    Frame();
    Grab();
  }

  // The order matters. The late sprite has to appear before the step that moves it, and the step
  // without a change must stay last, because the test expects the final frame to redraw nothing.
  static std::vector<Step> Steps() {
    return {
        {"a sprite moves", [](Scene& s) { s.mover->transform().SetPosition(Vec3(-1.2f, 3.3f, 0.0f)); }, true},
        {"a sprite changes colour", [](Scene& s) { s.tinted->color = Color(0.3f, 1, 0.5f, 1); }, true},
        {"overlapping sprites swap order", [](Scene& s) { s.under->sortingOrder = 3; }, true},
        {"a sprite appears", [](Scene& s) { s.late->SetActive(true); }, true},
        {"a sprite goes", [](Scene& s) { s.mover->gameObject()->SetActive(false); }, true},
        {"texture pixels change",
         [](Scene& s) {
           std::vector<uint32_t> block(8 * 8, PackRGBA8(Color(1, 0, 0, 1)));
           s.canvas->SetPixels32(4, 4, 8, 8, block.data());
         },
         true},
        {"one sprite's half of a shared picture changes",
         [](Scene& s) {
           // Covers texels x 40 to 45 and y 10 to 15, wholly inside the right sprite's half.
           std::vector<uint32_t> block(6 * 6, PackRGBA8(Color(0, 0.4f, 1, 1)));
           s.atlas->SetPixels32(40, 10, 6, 6, block.data());
         },
         true},
        {"the overlay card moves", [](Scene& s) { s.card += Vec2(7.0f, 5.0f); }, true},
        {"a kept line grows", [](Scene& s) { s.stroke->AddPosition(Vec3(0.0f, 1.6f, 0.0f)); }, true},
        {"a line gets wider", [](Scene& s) { s.stroke->startWidth = s.stroke->endWidth = 0.5f; }, true},
        {"a lit cube turns",
         [](Scene& s) { s.cube->transform().SetRotation(glm::angleAxis(0.9f, glm::normalize(Vec3(1, 1, 0)))); }, true},
        {"two distant things change at once",
         [](Scene& s) {
           // The two sprites are about 6.3 units apart in height, some 126 of the 240 rows, so one
           // rectangle around both would take in much that did not change.
           s.late->transform().SetPosition(Vec3(2.2f, -3.3f, 0.0f));
           s.tinted->color = Color(1, 0.2f, 0.2f, 1);
         },
         true},
        {"nothing changes", [](Scene&) {}, true},
    };
  }

  // The picture after each step: drawn by damaged regions, or whole every frame.
  std::vector<std::vector<uint8_t>> Run(bool post, bool partial, std::vector<uint64_t>* redrawn) {
    Scene s;
    Build(s, post);
    // The one setting that differs between the two runs being compared.
    render->SetIdleSkip(partial);
    // The first picture is drawn but not recorded: it is the state that the first step's change is
    // measured against.
    Draw(s);
    std::vector<std::vector<uint8_t>> shots;
    for (const Step& step : Steps()) {
      step.change(s);
      Draw(s);
      shots.push_back(pixels);
      // A skipped frame counts as 0 pixels, whatever the statistics hold for it.
      if (redrawn) redrawn->push_back(render->stats().skipped ? 0 : render->stats().pixelsRedrawn);
    }
    // Called by hand because one test body goes through Run four times, each with its own Start.
    // GoogleTest calls it once more after the test, so it has to bear being repeated.
    TearDown();
    return shots;
  }
};

TEST_F(DamageTest, PartialFramesShowWhatWholeFramesShow) {
  for (bool post : {false, true}) {
    std::vector<uint64_t> redrawn;
    const auto partial = Run(post, true, &redrawn);
    const auto whole = Run(post, false, nullptr);
    const std::vector<Step> steps = Steps();
    // Both lists are indexed by step below, so a length mismatch must stop the test here.
    ASSERT_EQ(partial.size(), steps.size());
    ASSERT_EQ(whole.size(), steps.size());
    for (size_t i = 0; i < steps.size(); ++i) {
      ASSERT_EQ(partial[i].size(), size_t(kW) * kH * 4);
      // Counts bytes, not pixels, and lets each channel differ by one level for rounding. The
      // first bad byte is turned into a pixel: byte 1000 is pixel 250, reported as x 90, y 1.
      int differing = 0, firstAt = -1;
      for (size_t p = 0; p < partial[i].size(); ++p)
        if (std::abs(int(partial[i][p]) - int(whole[i][p])) > 1) {
          if (firstAt < 0) firstAt = int(p / 4);
          ++differing;
        }
      EXPECT_EQ(differing, 0) << (post ? "post-processed, " : "plain, ") << steps[i].what << ": first at x "
                              << (firstAt % kW) << " y " << (firstAt / kW);
      // Small changes redraw a part of the picture (the bloom spreads them further).
      if (steps[i].small) {
        // Fewer than 11520 of the 38400 pixels for a plain frame, and fewer than 34560 with
        // post-processing.
        EXPECT_LT(redrawn[i], uint64_t(kW) * kH * (post ? 9 : 3) / 10)
            << (post ? "post-processed, " : "plain, ") << steps[i].what;
      }
    }
    EXPECT_EQ(redrawn.back(), 0u) << "an unchanged frame is not drawn";
  }
}

}  // namespace engine::test
