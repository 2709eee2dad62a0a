// Drawing benchmarks on SDL's offscreen driver (Mesa software rendering: times are only
// indicative; draw calls and bytes are the figures that carry to a phone).
#include <benchmark/benchmark.h>

#include <cstdlib>
#include <memory>

#include "engine/core/World.h"
#include "engine/render/Camera.h"
#include "engine/render/Effects.h"
#include "engine/render/RenderSystem.h"
#include "engine/render/Renderers.h"

using namespace engine;

namespace {

// Measures whole frames: each benchmark fills a Scene with objects, then calls World::Frame, which
// reaches the renderer because the Scene registered it as a system of its world. The counters are
// read from the renderer's stats. Scenes that would otherwise stand still switch idle skipping off
// so that frames are really drawn; the selection-screen benchmark compares both settings instead.
// Each benchmark function owns a fresh Scene, so no objects or stats carry over between runs.
struct Scene {
  std::unique_ptr<World> world = std::make_unique<World>();
  std::unique_ptr<RenderSystem> render;
  explicit Scene(int w = 540, int h = 960) {
    // The last argument replaces a value already in the environment, and the call comes before the
    // renderer is created so that the driver choice is in place by then.
    setenv("SDL_VIDEODRIVER", "offscreen", 1);
    AppConfig cfg;
    cfg.headless = true;
    cfg.screenWidth = w;
    cfg.screenHeight = h;
    render = RenderSystem::Create(*world, cfg);
    world->AddSystem(render.get());
  }
  ~Scene() {
    // The world was given a plain pointer to the renderer, so it is unregistered before the
    // renderer is freed; the world goes last because the renderer was created from it.
    world->RemoveSystem(render.get());
    render.reset();
    world.reset();
  }
  Camera* AddCamera(bool ortho, Vec3 pos, Vec3 euler) {
    GameObject* o = world->CreateObject("Main Camera");
    o->SetTag("MainCamera");
    o->transform().SetPosition(pos);
    o->transform().SetEulerAngles(euler);
    auto* c = o->AddComponent<Camera>();
    c->orthographic = ortho;
    c->orthographicSize = 5.0f;
    return c;
  }
};

// A blade is a quad tapering from 0.06 wide at the ground to 0.04 at half height, with one
// triangle up to the tip: five vertices, three triangles. All three wind the same way, so their
// normals agree. Normals and bounds are derived from the vertices and indices, so they are
// computed last.
MeshPtr BladeMesh() {
  auto m = std::make_shared<Mesh>();
  m->SetVertices({{-0.03f, 0, 0}, {0.03f, 0, 0}, {-0.02f, 0.25f, 0}, {0.02f, 0.25f, 0}, {0, 0.5f, 0}});
  m->SetIndices({0, 2, 1, 1, 2, 3, 2, 4, 3});
  m->RecalculateNormals();
  m->RecalculateBounds();
  return m;
}

void BM_GrassField(benchmark::State& state) {
  Scene s;
  s.AddCamera(false, Vec3(0, 8, -14), Vec3(30, 0, 0));
  s.world->CreateObject("Sun")->AddComponent<Light>();
  GameObject* ground = s.world->CreateObject("Ground");
  ground->AddComponent<MeshFilter>()->SetMesh(Mesh::Plane(30, 30, 1, 1));
  ground->AddComponent<MeshRenderer>()->material()->SetColor(ColorRGBA8(90, 70, 40));
  auto mat = Material::Create(ShaderKind::Lit);
  mat->SetColor(ColorRGBA8(80, 180, 60));
  // All the blades share this mesh and one material, so drawCalls shows how far the renderer
  // merges identical objects.
  MeshPtr blade = BladeMesh();
  for (int i = 0; i < 4860; ++i) {  // 90 x 54 patch grid
    GameObject* b = s.world->CreateObject("blade");
    b->transform().SetPosition(Vec3(float(i % 90) * 0.3f - 13.5f, 0, float(i / 90) * 0.45f - 12.0f));
    // 37 and 360 have no common factor, so a heading repeats only after 360 blades; blade 10 gets
    // 370 % 360 = 10 degrees.
    b->transform().SetEulerAngles(Vec3(0, float(i * 37 % 360), 0));
    b->AddComponent<MeshFilter>()->SetMesh(blade);
    b->AddComponent<MeshRenderer>()->SetSharedMaterial(mat);
  }
  s.render->SetIdleSkip(false);  // every frame submitted: the cost of a moving scene
  for (auto _ : state) s.world->Frame(1.0f / 60.0f);
  state.counters["drawCalls"] = s.render->stats().drawCalls;
  state.counters["triangles"] = s.render->stats().triangles;
}
BENCHMARK(BM_GrassField)->Unit(benchmark::kMillisecond);

void BM_Sprites2000ThreeLayers(benchmark::State& state) {
  Scene s;
  s.AddCamera(true, Vec3(0, 0, -10), Vec3(0));
  const char* layers[] = {"Background", "Default", "Foreground"};
  SpritePtr sprites[3];
  for (int l = 0; l < 3; ++l)
    sprites[l] =
        CreateSprite(Texture::Create(64, 64, HSVToRGB(float(l) / 3.0f, 0.6f, 1.0f)), Vec4(0.0f), Vec2(0.5f), 100.0f);
  for (int i = 0; i < 2000; ++i) {
    GameObject* o = s.world->CreateObject("s");
    o->transform().SetPosition(Vec3(float(i % 40) * 0.25f - 5.0f, float(i / 40) * 0.2f - 5.0f, 0));
    auto* sr = o->AddComponent<SpriteRenderer>();
    // Sprite and layer both cycle with i % 3, so neighbours in creation order never share a
    // texture or a layer. Sprites that could be drawn together are brought side by side only by
    // sorting.
    sr->SetSprite(sprites[i % 3]);
    sr->sortingLayerName = layers[i % 3];
  }
  // Nothing here moves, so with skipping on the loop could time frames that draw nothing.
  s.render->SetIdleSkip(false);
  for (auto _ : state) s.world->Frame(1.0f / 60.0f);
  state.counters["drawCalls"] = s.render->stats().drawCalls;
}
BENCHMARK(BM_Sprites2000ThreeLayers)->Unit(benchmark::kMillisecond);

void BM_TextureRegionPerFrame(benchmark::State& state) {
  Scene s(512, 512);
  s.AddCamera(true, Vec3(0, 0, -10), Vec3(0));
  TexturePtr tex = Texture::Create(1024, 1024, Color(1, 1, 1, 1));
  GameObject* o = s.world->CreateObject("canvas");
  o->AddComponent<SpriteRenderer>()->SetSprite(CreateSprite(tex, Vec4(0.0f), Vec2(0.5f), 102.4f));
  s.world->Frame(1.0f / 60.0f);  // first upload of the whole texture
  // A block is 64 x 64 x 4 = 16,384 bytes, against 4,194,304 for the whole texture;
  // textureBytesPerFrame shows which of the two an edit costs.
  std::vector<uint32_t> block(64 * 64);
  size_t bytes = 0, frames = 0;
  uint32_t k = 0;
  for (auto _ : state) {
    ++k;
    std::fill(block.begin(), block.end(), PackRGBA8(HSVToRGB(float(k % 64) / 64.0f, 1, 1)));
    // Both offsets are multiples of 64 below 960, so at most 896, and the block always ends inside
    // the 1024-pixel texture. Frame 8 writes at x = 512, y = 1024 % 960 = 64.
    tex->SetPixels32(int(k * 64 % 960), int(k * 128 % 960), 64, 64, block.data());
    s.world->Frame(1.0f / 60.0f);
    bytes += s.render->stats().textureBytesUploaded;
    ++frames;
  }
  state.counters["textureBytesPerFrame"] = double(bytes) / double(std::max<size_t>(frames, 1));
}
BENCHMARK(BM_TextureRegionPerFrame)->Unit(benchmark::kMillisecond);

// A selection-screen-like idle frame: a backdrop, 16 toy tiles and their labels in the
// overlay; nothing moves. Arg 1 = idle skip on, 0 = off. 600 frames per iteration.
void BM_IdleSelectionScreen(benchmark::State& state) {
  Scene s;
  s.AddCamera(true, Vec3(0, 0, -10), Vec3(0));
  GameObject* bg = s.world->CreateObject("backdrop");
  bg->AddComponent<SpriteRenderer>()->SetSprite(
      CreateSprite(Texture::Create(256, 256, ColorRGBA8(250, 235, 220)), Vec4(0.0f), Vec2(0.5f), 20.0f));
  TexturePtr tile = Texture::Create(128, 128, Color(1, 1, 1, 1));
  s.render->SetIdleSkip(state.range(0) != 0);
  for (auto _ : state) {
    for (int f = 0; f < 600; ++f) {
      OverlayBatch& ov = s.render->overlay();
      for (int i = 0; i < 16; ++i) {
        // Two columns of eight: the last tile, i = 15, starts at (290, 830) and ends at (510,
        // 930), inside the 540 x 960 screen. The same quads are added again every frame, so
        // filling the overlay is part of the time in both modes.
        Vec2 p(40.0f + float(i % 2) * 250.0f, 60.0f + float(i / 2) * 110.0f);
        ov.AddQuad(tile.get(), p, p + Vec2(220, 100), Vec4(0, 0, 1, 1), HSVToRGB(float(i) / 16.0f, 0.3f, 1.0f));
        ov.AddRect(p + Vec2(20, 20), p + Vec2(200, 40), Color(0.2f, 0.2f, 0.3f, 1));
      }
      s.world->Frame(1.0f / 60.0f);
    }
  }
  // The inverted rate is in seconds per frame, printed with an SI prefix: 1.2 s for 600 frames
  // shows as 2m.
  state.counters["msPerFrame"] =
      benchmark::Counter(double(state.iterations()) * 600.0, benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
  state.counters["framesSubmitted"] = double(s.render->stats().framesDrawn);
  state.counters["framesSkipped"] = double(s.render->stats().framesSkipped);
}
// One fixed iteration gives both modes the same 600 frames, so their submitted and skipped counts
// compare directly.
BENCHMARK(BM_IdleSelectionScreen)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond)->Iterations(1);

}  // namespace

BENCHMARK_MAIN();
