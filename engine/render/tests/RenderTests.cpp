// Render tests on SDL's offscreen driver: real screenshots, regions and colours.
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>

#include "engine/core/Log.h"

#include "engine/render/tests/RenderFixture.h"

namespace engine::test {

using RenderTest = RenderFixture;

TEST_F(RenderTest, SpriteLandsWhereTheCameraMathsPredicts) {
  Start(200, 400);
  Camera* cam = OrthoCamera(5.0f);  // 10 units tall over 400 px: 40 px per unit
  // A 0.5 unit red square up and to the right of the centre.
  AddSprite("red", SolidSprite(Color(1, 0, 0, 1), 50), Vec3(1.0f, 2.0f, 0.0f));
  Frame();
  Grab();
  Vec3 s = cam->WorldToScreenPoint(Vec3(1.0f, 2.0f, 0.0f));
  EXPECT_NEAR(s.x, 100.0f + 40.0f, 0.01f);
  EXPECT_NEAR(s.y, 200.0f + 80.0f, 0.01f);  // y up: above the centre
  EXPECT_TRUE(ColorNear(Pixel(int(s.x), int(s.y)), Color(1, 0, 0, 1)));
  // The square is 20 px wide: inside at +-8, background at +-12.
  EXPECT_TRUE(ColorNear(Pixel(int(s.x) + 8, int(s.y) - 8), Color(1, 0, 0, 1)));
  EXPECT_TRUE(ColorNear(Pixel(int(s.x) + 12, int(s.y)), Color(0, 0, 0, 1)));
  // Mirror position below the centre stays background (the picture is not upside down).
  EXPECT_TRUE(ColorNear(Pixel(int(s.x), 400 - int(s.y)), Color(0, 0, 0, 1)));
}

// Programs linked once are kept in the data folder and loaded on the next start; a kept
// binary the driver refuses (here: damaged) is compiled again, and the frame is the same.
TEST_F(RenderTest, ProgramBinariesAreKeptAndABadOneIsCompiledAgain) {
  const auto dir = std::filesystem::temp_directory_path() / ("calmora-programs-" + std::to_string(::getpid()));
  std::filesystem::remove_all(dir);
  auto drawRed = [&] {
    Start(100, 100, false, dir.string());
    OrthoCamera(5.0f);
    AddSprite("red", SolidSprite(Color(1, 0, 0, 1), 100), Vec3(0.0f));
    Frame();
    Grab();
    EXPECT_TRUE(ColorNear(Pixel(50, 50), Color(1, 0, 0, 1)));
    TearDown();
  };
  drawRed();
  std::vector<std::filesystem::path> kept;
  for (auto& f : std::filesystem::directory_iterator(dir / "shaders")) kept.push_back(f.path());
  if (kept.empty()) GTEST_SKIP() << "this driver offers no program binaries";
  for (const auto& f : kept) std::ofstream(f, std::ios::binary | std::ios::trunc) << std::string(64, '\x5a');
  LogClearRecent();
  drawRed();
  EXPECT_NE(LogRecent().find("refused"), std::string::npos) << LogRecent();
  for (const auto& f : kept) EXPECT_GT(std::filesystem::file_size(f), 64u) << "not replaced: " << f;
  LogClearRecent();
  drawRed();
  EXPECT_EQ(LogRecent().find("refused"), std::string::npos) << "the replaced binaries load";
  std::filesystem::remove_all(dir);
}

TEST_F(RenderTest, SortingOrderDecidesOverlap) {
  Start(200, 200);
  OrthoCamera(1.0f);  // 100 px per unit: the 1-unit squares span 100 px
  struct Case {
    int redOrder, greenOrder;
    Color top;
    const char* layerRed;
    const char* layerGreen;
  };
  const Case cases[] = {
      {0, 1, Color(0, 1, 0, 1), "Default", "Default"},
      {2, 1, Color(1, 0, 0, 1), "Default", "Default"},
      {5, 0, Color(0, 1, 0, 1), "Default", "Foreground"},  // the layer wins over the order
  };
  auto* red = AddSprite("red", SolidSprite(Color(1, 0, 0, 1)), Vec3(0, 0, 0));
  auto* green = AddSprite("green", SolidSprite(Color(0, 1, 0, 1)), Vec3(0.3f, 0, 0));
  for (const Case& c : cases) {
    red->sortingOrder = c.redOrder;
    green->sortingOrder = c.greenOrder;
    red->sortingLayerName = c.layerRed;
    green->sortingLayerName = c.layerGreen;
    Frame();
    Grab();
    // Red spans x 50..150, green 80..180: they overlap over 80..150.
    EXPECT_TRUE(ColorNear(Pixel(115, 100), c.top)) << "orders " << c.redOrder << " / " << c.greenOrder;
    EXPECT_TRUE(ColorNear(Pixel(65, 100), Color(1, 0, 0, 1)));   // red only
    EXPECT_TRUE(ColorNear(Pixel(165, 100), Color(0, 1, 0, 1)));  // green only
  }
}

TEST_F(RenderTest, InstanceMaterialChangesOneRendererSharedChangesAll) {
  Start(300, 100);
  Camera* cam = OrthoCamera(1.5f, Color(0, 0, 0, 1));
  (void)cam;
  auto shared = Material::Create(ShaderKind::Unlit);
  shared->SetColor("_BaseColor", Color(0, 0, 1, 1));
  MeshRenderer* rs[3];
  for (int i = 0; i < 3; ++i) {
    GameObject* o = world->CreateObject("cube" + std::to_string(i));
    o->transform().SetPosition(Vec3(float(i - 1) * 1.5f, 0, 0));
    o->AddComponent<MeshFilter>()->SetMesh(Mesh::Builtin("cube"));
    rs[i] = o->AddComponent<MeshRenderer>();
    rs[i]->SetSharedMaterial(shared);
  }
  auto centre = [&](int i) { return Vec2(cam->WorldToScreenPoint(Vec3(float(i - 1) * 1.5f, 0, 0))); };
  rs[1]->material()->SetColor("_BaseColor", Color(1, 0, 0, 1));  // instance: only the middle one
  Frame();
  Grab();
  EXPECT_TRUE(ColorNear(Pixel(int(centre(0).x), 50), Color(0, 0, 1, 1)));
  EXPECT_TRUE(ColorNear(Pixel(int(centre(1).x), 50), Color(1, 0, 0, 1)));
  EXPECT_TRUE(ColorNear(Pixel(int(centre(2).x), 50), Color(0, 0, 1, 1)));
  shared->SetColor("_BaseColor", Color(0, 1, 0, 1));  // shared: every user but the instance
  Frame();
  Grab();
  EXPECT_TRUE(ColorNear(Pixel(int(centre(0).x), 50), Color(0, 1, 0, 1)));
  EXPECT_TRUE(ColorNear(Pixel(int(centre(1).x), 50), Color(1, 0, 0, 1)));
  EXPECT_TRUE(ColorNear(Pixel(int(centre(2).x), 50), Color(0, 1, 0, 1)));
  EXPECT_EQ(render->stats().drawCalls, 2);  // two shared cubes instanced + the instance
}

TEST_F(RenderTest, PartialTextureUpdateShowsAndUploadsOnlyTheChangedRectangle) {
  Start(128, 128);
  OrthoCamera(0.64f);  // a 128 px texture at 100 ppu fills the screen
  TexturePtr tex = Texture::Create(128, 128, Color(1, 1, 1, 1));
  tex->filter = TextureFilter::Nearest;
  AddSprite("canvas", CreateSprite(tex, Vec4(0.0f), Vec2(0.5f), 100.0f), Vec3(0.0f));
  Frame();
  EXPECT_EQ(render->stats().textureBytesUploaded, 128u * 128u * 4u);  // first upload: all
  std::vector<uint32_t> block(16 * 8, PackRGBA8(Color(1, 0, 0, 1)));
  tex->SetPixels32(20, 40, 16, 8, block.data());
  Frame();
  EXPECT_EQ(render->stats().textureBytesUploaded, 8u * 16u * 4u);  // the 16 x 8 block only
  Grab();
  EXPECT_TRUE(ColorNear(Pixel(28, 44), Color(1, 0, 0, 1)));
  EXPECT_TRUE(ColorNear(Pixel(28, 52), Color(1, 1, 1, 1)));
  EXPECT_TRUE(ColorNear(Pixel(60, 44), Color(1, 1, 1, 1)));
}

// A picture from a file is drawn from its GPU copy alone; an alpha picture draws as
// white with its coverage; a second renderer (a new context) gets the file's pixels back.
TEST_F(RenderTest, DroppedCopiesAndAlphaPicturesDrawLikeTheirPixels) {
  const auto file = std::filesystem::temp_directory_path() / ("calmora-drop-" + std::to_string(::getpid()) + ".png");
  TexturePtr source = Texture::Create(64, 64, Color(0, 1, 0, 1));
  for (int y = 0; y < 32; ++y)
    for (int x = 0; x < 64; ++x) source->SetPixel(x, y, Color(1, 0, 0, 1));  // red bottom half
  ASSERT_TRUE(source->SavePNG(file.string()));
  TexturePtr tex = Texture::LoadPNG(file.string());
  ASSERT_NE(tex, nullptr);
  tex->DropPixelsAfterUpload();
  TexturePtr coverage = Texture::CreateAlpha8(4, 4);
  std::vector<uint8_t> half(16, 128);
  coverage->SetAlpha8(0, 0, 4, 4, half.data());
  for (int run = 0; run < 2; ++run) {
    Start(128, 128);
    OrthoCamera(0.64f);  // a 128 px picture at 100 ppu fills the screen
    AddSprite("picture", CreateSprite(tex, Vec4(0.0f), Vec2(0.5f), 50.0f), Vec3(0.0f));
    render->overlay().AddQuad(coverage.get(), {0, 100}, {20, 120}, Vec4(0, 0, 1, 1), Color(0, 0, 1, 1));
    Frame();
    EXPECT_EQ(tex->hasPixels(), run == 1) << "the first upload drops the copy; a read brings it back for good";
    Grab();
    EXPECT_TRUE(ColorNear(Pixel(64, 20), Color(1, 0, 0, 1))) << run;
    EXPECT_TRUE(ColorNear(Pixel(64, 90), Color(0, 1, 0, 1))) << run;
    EXPECT_TRUE(ColorNear(Pixel(10, 110), Color(0, 0.5f, 0.5f, 1), 0.02f)) << "blue at half over green " << run;
    TearDown();
  }
  EXPECT_EQ(tex->GetPixel32(5, 5), PackRGBA8(Color(1, 0, 0, 1)));
  std::filesystem::remove(file);
}

TEST_F(RenderTest, PostProcessProfileSwapChangesColourBalance) {
  Start(160, 160);
  OrthoCamera(5.0f, Color(0.5f, 0.5f, 0.5f, 1));
  GameObject* v = world->CreateObject("Post-process Volume");
  auto* vol = v->AddComponent<PostProcessVolume>();
  Frame();
  Grab();
  Color plain = Mean(60, 60, 100, 100);
  EXPECT_TRUE(ColorNear(plain, Color(0.5f, 0.5f, 0.5f, 1), 0.02f));
  PostProcessProfile warm;
  warm.colorGrading.enabled = true;
  warm.colorGrading.colorFilter = Color(1.0f, 0.6f, 0.4f, 1.0f);
  vol->SetProfile(warm);
  Frame();
  Grab();
  Color graded = Mean(60, 60, 100, 100);
  EXPECT_NEAR(graded.r, 0.5f, 0.03f);
  EXPECT_NEAR(graded.g, 0.3f, 0.03f);
  EXPECT_NEAR(graded.b, 0.2f, 0.03f);
  PostProcessProfile dark;
  dark.vignette.enabled = true;
  dark.vignette.intensity = 1.0f;
  vol->SetProfile(dark);
  Frame();
  Grab();
  EXPECT_LT(Pixel(2, 2).r, 0.2f);                                            // corners darkened
  EXPECT_TRUE(ColorNear(Pixel(80, 80), Color(0.5f, 0.5f, 0.5f, 1), 0.05f));  // centre kept
}

TEST_F(RenderTest, PerspectiveFieldOfViewScalesObject) {
  Start(200, 200);
  GameObject* camObj = world->CreateObject("Main Camera");
  camObj->SetTag("MainCamera");
  camObj->transform().SetPosition(Vec3(0, 0, -10));
  auto* cam = camObj->AddComponent<Camera>();
  cam->backgroundColor = Color(0, 0, 0, 1);
  GameObject* q = world->CreateObject("quad");
  q->AddComponent<MeshFilter>()->SetMesh(Mesh::Builtin("quad"));
  auto* mr = q->AddComponent<MeshRenderer>();
  auto mat = Material::Create(ShaderKind::Unlit);
  mat->SetColor("_BaseColor", Color(1, 1, 1, 1));
  mr->SetSharedMaterial(mat);
  q->transform().SetLocalScale(Vec3(2.0f));
  auto widthInPixels = [&]() {
    Grab();
    int n = 0;
    for (int x = 0; x < width; ++x) n += Pixel(x, 100).r > 0.5f;
    return n;
  };
  struct Case {
    float fov;
  };
  for (Case c : {Case{30.0f}, Case{60.0f}}) {
    cam->fieldOfView = c.fov;
    Frame();
    // A 2-unit quad 10 units away spans 2 / (2 * 10 * tan(fov / 2)) of the height.
    float expected = 2.0f / (20.0f * std::tan(c.fov * 0.5f * kDeg2Rad)) * 200.0f;
    EXPECT_NEAR(float(widthInPixels()), expected, 2.0f) << "fov " << c.fov;
  }
}

TEST_F(RenderTest, IdleFramesAreNotResubmittedAndScreenshotsStillWork) {
  Start(100, 100);
  OrthoCamera(5.0f, Color(0.2f, 0.4f, 0.6f, 1));
  auto* sr = AddSprite("s", SolidSprite(Color(1, 1, 0, 1)), Vec3(0.0f));
  Frame();
  EXPECT_FALSE(render->stats().skipped);
  Frame();
  Frame();
  EXPECT_TRUE(render->stats().skipped);
  EXPECT_EQ(render->stats().framesDrawn, 1u);
  sr->transform().SetPosition(Vec3(1, 0, 0));  // a move ends the idle run
  Frame();
  EXPECT_FALSE(render->stats().skipped);
  Frame();
  EXPECT_TRUE(render->stats().skipped);
  std::string path = (std::filesystem::temp_directory_path() / "calmora_render_idle.png").string();
  ASSERT_TRUE(render->CaptureScreenshot(path));
  TexturePtr shot = Texture::LoadPNG(path);
  ASSERT_NE(shot, nullptr);
  EXPECT_EQ(shot->width(), 100);
  EXPECT_TRUE(ColorNear(shot->GetPixel(60, 50), Color(1, 1, 0, 1)));          // the moved sprite
  EXPECT_TRUE(ColorNear(shot->GetPixel(5, 95), Color(0.2f, 0.4f, 0.6f, 1)));  // background, top left
  std::filesystem::remove(path);
}

TEST_F(RenderTest, OverlayDrawsOnTopInSubmissionOrderWithClip) {
  Start(200, 200);
  OrthoCamera(1.0f, Color(0, 0, 0, 1));
  AddSprite("world", SolidSprite(Color(0, 0, 1, 1), 500), Vec3(0.0f));  // covers the screen
  OverlayBatch& ov = render->overlay();
  ov.AddRect({10, 10}, {110, 110}, Color(1, 0, 0, 1));
  ov.AddRect({60, 60}, {160, 160}, Color(0, 1, 0, 1));  // later: on top
  ov.PushClip({150, 0, 50, 50});
  ov.AddRect({100, 0}, {200, 100}, Color(1, 1, 1, 1));  // only x >= 150, y < 50 shows
  ov.PopClip();
  Frame();
  Grab();
  EXPECT_TRUE(ColorNear(Pixel(30, 30), Color(1, 0, 0, 1)));
  EXPECT_TRUE(ColorNear(Pixel(80, 80), Color(0, 1, 0, 1)));
  EXPECT_TRUE(ColorNear(Pixel(180, 180), Color(0, 0, 1, 1)));  // scene below the overlay
  EXPECT_TRUE(ColorNear(Pixel(170, 20), Color(1, 1, 1, 1)));
  EXPECT_TRUE(ColorNear(Pixel(120, 20), Color(0, 0, 1, 1)));  // clipped away
  EXPECT_TRUE(ColorNear(Pixel(170, 80), Color(0, 0, 1, 1)));
  EXPECT_TRUE(render->overlay().commands().empty());  // cleared for the next frame
}

TEST_F(RenderTest, ThousandsOfEqualMeshesCostOneDrawCall) {
  Start(100, 100);
  OrthoCamera(50.0f);
  auto mat = Material::Create(ShaderKind::Lit);
  MeshPtr cube = Mesh::Builtin("cube");
  for (int i = 0; i < 2000; ++i) {
    GameObject* o = world->CreateObject("c");
    o->transform().SetPosition(Vec3(float(i % 50) * 2 - 50, float(i / 50) * 2 - 40, 0));
    o->AddComponent<MeshFilter>()->SetMesh(cube);
    o->AddComponent<MeshRenderer>()->SetSharedMaterial(mat);
  }
  Frame();
  EXPECT_EQ(render->stats().drawCalls, 1);
  EXPECT_EQ(render->stats().instancedDraws, 1);
  EXPECT_EQ(render->stats().triangles, 2000 * 12);
}

// Transparent meshes are drawn far to near; neighbours in that order with one mesh and
// one material are a single instanced draw, and the order is never changed for it.
TEST_F(RenderTest, NeighbouringTransparentMeshesShareADrawButKeepTheirOrder) {
  Start(100, 100);
  OrthoCamera(5.0f);
  auto glass = Material::Create(ShaderKind::Unlit);
  glass->blend = BlendMode::Alpha;
  glass->renderQueue = 3000;
  auto tint = Material::Create(ShaderKind::Unlit);
  tint->blend = BlendMode::Alpha;
  tint->renderQueue = 3000;
  MeshPtr quad = Mesh::Builtin("quad");
  auto add = [&](const MaterialPtr& m, float x, float z) {
    GameObject* o = world->CreateObject("q");
    o->transform().SetPosition(Vec3(x, 0, z));
    o->AddComponent<MeshFilter>()->SetMesh(quad);
    o->AddComponent<MeshRenderer>()->SetSharedMaterial(m);
  };
  for (int i = 0; i < 5; ++i) add(glass, float(i) - 2.0f, 1.0f);
  Frame();
  EXPECT_EQ(render->stats().drawCalls, 1);
  EXPECT_EQ(render->stats().instancedDraws, 1);
  // A tinted quad between two glass layers in depth splits them: three draws, in order.
  add(tint, 0.0f, 0.5f);
  add(glass, 0.0f, 0.2f);
  Frame();
  EXPECT_EQ(render->stats().drawCalls, 3);
}

TEST_F(RenderTest, LitSphereIsBrighterTowardsTheLightAndLinesAndParticlesDraw) {
  Start(300, 300);
  GameObject* camObj = world->CreateObject("Main Camera");
  camObj->SetTag("MainCamera");
  camObj->transform().SetPosition(Vec3(0, 0, -6));
  auto* cam = camObj->AddComponent<Camera>();
  cam->backgroundColor = Color(0.1f, 0.1f, 0.15f, 1);
  GameObject* sun = world->CreateObject("Sun");
  sun->transform().SetEulerAngles(Vec3(0, 90, 0));  // light travels along +x: lights the -x side
  sun->AddComponent<Light>()->intensity = 1.0f;
  GameObject* ball = world->CreateObject("Ball");
  ball->AddComponent<MeshFilter>()->SetMesh(Mesh::Builtin("sphere"));
  auto* mr = ball->AddComponent<MeshRenderer>();
  mr->material()->SetColor("_BaseColor", Color(0.9f, 0.3f, 0.2f, 1));
  mr->material()->SetFloat("_Smoothness", 0.5f);
  ball->transform().SetLocalScale(Vec3(3.0f));
  GameObject* lineObj = world->CreateObject("Line");
  auto* lr = lineObj->AddComponent<LineRenderer>();
  lr->SetPositions({Vec3(-2.5f, -2.2f, -1), Vec3(0, -1.6f, -1), Vec3(2.5f, -2.2f, -1)});
  lr->startWidth = lr->endWidth = 0.15f;
  lr->startColor = lr->endColor = Color(0.2f, 1.0f, 0.4f, 1);
  lr->numCapVertices = 4;
  lr->numCornerVertices = 4;
  GameObject* psObj = world->CreateObject("Sparks");
  psObj->transform().SetPosition(Vec3(0, 2.0f, -1));
  auto* ps = psObj->AddComponent<ParticleSystem>();
  ps->startSize = 0.3f;
  ps->startSpeed = 1.0f;
  ps->startColor = Color(1, 1, 0.3f, 1);
  ps->Emit(40);
  Frame();
  Grab();
  Vec3 c = cam->WorldToScreenPoint(Vec3(0.0f));
  float lit = Mean(int(c.x) - 60, int(c.y) - 5, int(c.x) - 40, int(c.y) + 5).r;
  float dark = Mean(int(c.x) + 40, int(c.y) - 5, int(c.x) + 60, int(c.y) + 5).r;
  EXPECT_GT(lit, dark + 0.2f);
  Vec3 l = cam->WorldToScreenPoint(Vec3(0, -1.6f, -1));
  EXPECT_GT(Pixel(int(l.x), int(l.y)).g, 0.8f);
  EXPECT_GT(render->stats().drawCalls, 2);
  if (const char* dir = std::getenv("CALMORA_RENDER_SHOTS")) render->CaptureScreenshot(std::string(dir) + "/lit.png");
}

}  // namespace engine::test
