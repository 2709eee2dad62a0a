// UI frame cost: a canvas of 300 elements (panels, buttons with labels, icons), laid out
// and turned into the overlay draw list, with and without 20 labels changing each frame.
// Reports microseconds per frame and heap allocations per frame.
#include <benchmark/benchmark.h>

#include <cstdio>
#include <memory>

#include "bench/common/AllocCounter.h"
#include "engine/core/World.h"
#include "engine/ui/Ui.h"

using namespace engine;
using namespace engine::ui;

namespace {

// Owns one canvas with its own world and UI system. The constructor builds the tree and draws it
// once; after that each Frame call lays it out again and refills the same batch.
struct Scene {
  std::unique_ptr<World> world;
  std::unique_ptr<UiSystem> ui;
  std::vector<Text*> changing;
  OverlayBatch batch;

  Scene() {
    world = std::make_unique<World>();
    World::SetCurrent(world.get());
    ui = std::make_unique<UiSystem>(*world);
    world->AddSystem(ui.get());
    GameObject* root = world->CreateObject("Canvas");
    root->AddComponent<Canvas>();
    auto rect = [&](const char* name, GameObject* parent, Vec2 pos, Vec2 size) {
      GameObject* g = world->CreateObject(name, parent);
      RectTransform* r = RectTransform::Require(g);
      r->SetAnchoredPosition(pos);
      r->SetSizeDelta(size);
      return g;
    };
    // 60 cards (panel + shadow), each with a button, a label and an icon: 5 elements.
    int made = 0;
    for (int i = 0; i < 60; ++i) {
      // Five columns and twelve rows around the centre: card 0 sits at (-400, 800), card 7 at (0,
      // 660) and card 59 at (400, -740).
      Vec2 at(-400.0f + (i % 5) * 200.0f, 800.0f - (i / 5) * 140.0f);
      GameObject* card = rect("Card", root, at, Vec2(180, 120));
      card->AddComponent<Image>()->SetCornerRadius(24);
      GameObject* shade = rect("Shade", card, Vec2(0, -6), Vec2(190, 130));
      Image* s = shade->AddComponent<Image>();
      s->SetSoftness(20);
      s->raycastTarget = false;
      GameObject* btn = rect("Btn", card, Vec2(0, -30), Vec2(150, 40));
      btn->AddComponent<Image>()->SetCornerRadius(20);
      btn->AddComponent<Button>();
      GameObject* label = rect("Label", card, Vec2(0, 20), Vec2(170, 50));
      Text* t = label->AddComponent<Text>();
      t->SetFontSize(34);
      t->SetText("Bubbles");
      // The first 20 cards, the top four rows, give the labels that Frame rewrites.
      if (changing.size() < 20) changing.push_back(t);
      GameObject* icon = rect("Icon", btn, Vec2(0), Vec2(36, 36));
      Text* it = icon->AddComponent<Text>();
      it->SetFont(FontFace::Icons);
      it->SetText("play_arrow");
      made += 5;
    }
    (void)made;  // 300 elements
    Frame(0);
  }
  // The system leaves the world before it is freed, and the world goes last because the system was
  // built on it.
  ~Scene() {
    world->RemoveSystem(ui.get());
    ui.reset();
    world.reset();
  }
  // With n = 0 the texts stay as they are. Otherwise label i shows n * 7 + i, so n = 31 gives 217
  // to 236 and the next frame changes every one of them.
  void Frame(int n) {
    if (n > 0) {
      char buf[32];
      for (size_t i = 0; i < changing.size(); ++i) {
        std::snprintf(buf, sizeof buf, "%d", n * 7 + int(i));
        changing[i]->SetText(buf);
      }
    }
    batch.Clear(1080, 1920);
    ui->Layout();
    ui->DrawInto(batch);
  }
};

void Run(benchmark::State& state, bool change) {
  Scene scene;
  for (int i = 1; i <= 30; ++i) scene.Frame(change ? i : 0);  // warm: glyphs, buffers
  // Read after the warm-up, so building the scene and the first 30 frames stay out of the count.
  uint64_t allocs = benchutil::AllocationCount();
  int frames = 0, n = 31;
  for (auto _ : state) {
    // The + 1 keeps the number in 1 to 1000: a 0 would leave the labels unchanged for that frame.
    scene.Frame(change ? n++ % 1000 + 1 : 0);
    ++frames;
  }
  double used = double(benchutil::AllocationCount() - allocs);
  state.counters["allocs/frame"] = used / frames;
  // Six indices make one quad, two triangles.
  state.counters["quads"] = double(scene.batch.indices().size() / 6);
}

void BM_UiFrameIdle(benchmark::State& s) { Run(s, false); }
void BM_UiFrame20LabelsChanging(benchmark::State& s) { Run(s, true); }

}  // namespace

BENCHMARK(BM_UiFrameIdle)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_UiFrame20LabelsChanging)->Unit(benchmark::kMicrosecond);
BENCHMARK_MAIN();
