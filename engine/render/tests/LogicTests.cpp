// Logic of the drawing module on the null backend: camera maths, rays, materials,
// meshes, particles, animation, the automation hooks.
#include <gtest/gtest.h>

#include "engine/core/Log.h"
#include "engine/render/Sprite.h"
#include "engine/render/tests/RenderFixture.h"

namespace engine::test {

using RenderLogic = RenderFixture;

// Checks that ScreenToWorldPoint and WorldToScreenPoint undo each other for both projections. The
// perspective camera is moved and turned, so a mistake in the position, rotation or field of view
// cannot cancel out as it might at the origin.
TEST_F(RenderLogic, ScreenWorldAndViewportConversionsRoundTrip) {
  Start(1080, 1920, true);
  Camera* ortho = OrthoCamera(8.0f);
  GameObject* po = world->CreateObject("persp");
  po->transform().SetPosition(Vec3(1, 2, -5));
  po->transform().SetEulerAngles(Vec3(20, 30, 0));
  auto* persp = po->AddComponent<Camera>();
  persp->fieldOfView = 45.0f;
  for (Camera* c : {ortho, persp}) {
    // The z of a screen point is its depth from the camera and must come back as well. The three
    // points cover a corner, the exact centre and an off-centre pixel, each at a different depth,
    // because under perspective the same pixel lands elsewhere at another depth.
    for (Vec3 s : {Vec3(0, 0, 3), Vec3(540, 960, 10), Vec3(1000, 100, 7.5f)}) {
      Vec3 w = c->ScreenToWorldPoint(s);
      Vec3 back = c->WorldToScreenPoint(w);
      EXPECT_NEAR(back.x, s.x, 0.05f);
      EXPECT_NEAR(back.y, s.y, 0.05f);
      EXPECT_NEAR(back.z, s.z, 0.01f);
    }
  }
  // The ortho camera: half height 8 over 960 px.
  Vec3 w = ortho->ScreenToWorldPoint(Vec3(540 + 120, 960 - 240, 10));
  // One pixel is 8 / 960 units, so 120 px right of the centre is 1 unit and 240 px below it is -2.
  // A depth of 10 lands on z = 0, so the fixture's camera stands 10 units back.
  EXPECT_NEAR(w.x, 1.0f, 1e-3f);
  EXPECT_NEAR(w.y, -2.0f, 1e-3f);
  EXPECT_NEAR(w.z, 0.0f, 1e-3f);
}

TEST_F(RenderLogic, ScreenRayGoesThroughThePointAndFeedsTheWorld) {
  Start(400, 800, true);
  GameObject* camObj = world->CreateObject("cam");
  camObj->SetTag("MainCamera");
  camObj->transform().SetPosition(Vec3(0, 10, 0));
  camObj->transform().SetEulerAngles(Vec3(90, 0, 0));  // looking down
  auto* cam = camObj->AddComponent<Camera>();
  Ray r;
  ASSERT_TRUE(world->ScreenPointToRay(Vec2(200, 400), r));  // installed by the render system
  // The centre pixel's ray must follow the view direction, which the 90 degree pitch turns
  // straight down.
  EXPECT_NEAR(r.direction.y, -1.0f, 1e-4f);
  ASSERT_TRUE(world->ScreenPointToRay(Vec2(300, 650), r));
  // Where the ray meets the ground, the camera maps back to the same pixel.
  float t = -r.origin.y / r.direction.y;
  // t solves origin.y + t * direction.y = 0, the plane y = 0. The division needs a ray that is not
  // level, which holds for this downward camera.
  Vec3 ground = r.GetPoint(t);
  Vec3 s = cam->WorldToScreenPoint(ground);
  EXPECT_NEAR(s.x, 300.0f, 0.05f);
  EXPECT_NEAR(s.y, 650.0f, 0.05f);
  EXPECT_GT(ground.z, 0.0f);  // screen up is world +z when looking down with no yaw
}

TEST_F(RenderLogic, InstanceMaterialIsMadeOnceAndDetachedFromTheShared) {
  Start(100, 100, true);
  auto shared = Material::Create(ShaderKind::Lit);
  shared->SetColor("_BaseColor", Color(1, 0, 0, 1));
  GameObject* a = world->CreateObject("a");
  auto* ra = a->AddComponent<MeshRenderer>();
  ra->SetSharedMaterial(shared);
  // The first call to material() makes the renderer's own copy, taking the shared colours as they
  // are at that moment. Later calls return that same pointer, so callers may edit it repeatedly
  // without making more copies.
  MaterialPtr inst = ra->material();
  EXPECT_NE(inst, shared);
  EXPECT_EQ(ra->material(), inst);  // the same copy from then on
  EXPECT_TRUE(inst->color() == Color(1, 0, 0, 1));
  shared->SetColor("_BaseColor", Color(0, 1, 0, 1));
  EXPECT_TRUE(inst->color() == Color(1, 0, 0, 1));  // the copy no longer follows
  EXPECT_EQ(ra->sharedMaterial(), shared);
  // Setting the shared material drops the copy even when the pointer is the one already set, and
  // drawMaterial() then falls back to the shared one.
  ra->SetSharedMaterial(shared);  // dropping the copy
  EXPECT_FALSE(ra->hasInstanceMaterial());
  EXPECT_EQ(ra->drawMaterial(), shared);
  // Property defaults when missing.
  EXPECT_TRUE(shared->GetColor("_Nope") == Color(1.0f));
  // A missing property is not an error: a colour reads as white, a number as 0 and a texture as
  // null.
  EXPECT_EQ(shared->GetFloat("_Nope"), 0.0f);
  EXPECT_EQ(shared->GetTexture("_Nope"), nullptr);
  // _MainTex reaches the main texture under its own name.
  shared->SetMainTextureName("Texture2D_BEABFA07");
  TexturePtr tex = Texture::Create(2, 2);
  // The name is set first, so this write through "_MainTex" is stored where the renamed property
  // and mainTexture() both find it.
  shared->SetTexture("_MainTex", tex);
  EXPECT_EQ(shared->GetTexture("Texture2D_BEABFA07"), tex);
  EXPECT_EQ(shared->mainTexture(), tex);
}

TEST_F(RenderLogic, TemplateCopiesKeepARunTimeSharedMaterialAndSprite) {
  Start(100, 100, true);
  GameObject* proto = world->CreateObject("glitter");
  auto* sr = proto->AddComponent<SpriteRenderer>();
  auto mat = Material::Create(ShaderKind::Sprite);
  mat->SetColor("_BaseColor", Color(0.2f, 0.4f, 0.6f, 1));
  sr->SetSharedMaterial(mat);
  sr->SetSprite(SolidSprite(Color(1, 1, 1, 1)));
  GameObject* copy = world->Instantiate(proto);
  auto* csr = copy->GetComponent<SpriteRenderer>();
  ASSERT_NE(csr, nullptr);
  // Pointers are compared, not contents: the copy must share the very objects made in code here,
  // not hold duplicates of them.
  EXPECT_EQ(csr->sharedMaterial(), mat);
  EXPECT_EQ(csr->spriteShared(), sr->spriteShared());
}

TEST_F(RenderLogic, MeshRangeEditsMarkOnlyTheirRange) {
  MeshPtr m = Mesh::Plane(1, 1, 4, 4);  // 25 vertices
  // Clears the marks left by building the mesh, so that the range below comes from the edits
  // alone.
  m->ClearDirty();
  std::vector<Vec3> v(3, Vec3(0, 1, 0));
  m->SetVertices(10, 3, v.data());
  EXPECT_FALSE(m->layoutDirty());
  EXPECT_EQ(m->dirtyFirst(), 10u);
  // dirtyEnd is exclusive: 3 vertices from 10 are 10, 11 and 12, so the end is 13.
  EXPECT_EQ(m->dirtyEnd(), 13u);
  // 24 + 5 would reach 29, but only vertex 24 exists. The clip also matters for reading, since v
  // holds three elements and not five.
  m->SetVertices(24, 5, v.data());  // clipped at the end
  EXPECT_EQ(m->dirtyEnd(), 25u);
  m->RecalculateBounds();
  EXPECT_NEAR(m->bounds().max().y, 1.0f, 1e-6f);
  m->RecalculateNormals();
  for (const Vec3& n : m->normals()) EXPECT_NEAR(glm::length(n), 1.0f, 1e-4f);
  // A flat plane faces up.
  MeshPtr flat = Mesh::Plane(1, 1, 2, 2);
  flat->RecalculateNormals();
  // A 2 x 2 plane has 3 x 3 vertices, so index 4 is the middle one, whose normal is built from
  // triangles on every side.
  EXPECT_NEAR(flat->normals()[4].y, 1.0f, 1e-5f);
}

TEST_F(RenderLogic, PrimitivesAreClosedAndSized) {
  struct Case {
    const char* name;
    Vec3 size;
  };
  const Case cases[] = {{"cube", {1, 1, 1}},    {"sphere", {1, 1, 1}},  {"cylinder", {1, 2, 1}},
                        {"capsule", {1, 2, 1}}, {"plane", {10, 0, 10}}, {"quad", {1, 1, 0}}};
  for (const Case& c : cases) {
    MeshPtr m = Mesh::Builtin(c.name);
    ASSERT_NE(m, nullptr) << c.name;
    // Extents are half sizes, hence the doubling. The plane has no height and the quad no depth,
    // so their zero sizes are expected.
    Vec3 size = m->bounds().extents * 2.0f;
    EXPECT_NEAR(size.x, c.size.x, 1e-3f) << c.name;
    EXPECT_NEAR(size.y, c.size.y, 1e-3f) << c.name;
    EXPECT_NEAR(size.z, c.size.z, 1e-3f) << c.name;
    EXPECT_EQ(m->indices().size() % 3, 0u);
    for (uint32_t i : m->indices()) ASSERT_LT(i, m->vertexCount()) << c.name;
  }
  // The numbers in a name are cells, not vertices: 3 x 2 cells need 4 x 3 = 12 vertices.
  EXPECT_EQ(Mesh::Builtin("plane_3x2")->vertexCount(), 12u);
  EXPECT_EQ(Mesh::Builtin("sphere_48x32")->vertexCount(), Mesh::Sphere(0.5f, 48, 32)->vertexCount());
  EXPECT_NEAR(Mesh::Builtin("sphere_48x32")->bounds().extents.x, 0.5f, 1e-3f);
  // Unknown shapes, too few segments and unreadable sizes all give null rather than a substitute
  // mesh.
  EXPECT_EQ(Mesh::Builtin("teapot"), nullptr);
  EXPECT_EQ(Mesh::Builtin("sphere_2x1"), nullptr);
  EXPECT_EQ(Mesh::Builtin("sphere_x"), nullptr);
}

TEST_F(RenderLogic, ParticlesBurstLiveAndDie) {
  Start(100, 100, true);
  GameObject* o = world->CreateObject("ps");
  auto* ps = o->AddComponent<ParticleSystem>();
  // Stopped and cleared before the settings change, so that Play() starts the timeline from
  // nothing. With looping off and a zero rate, the two bursts are the only source of particles.
  ps->Stop(true);
  ps->looping = false;
  ps->rateOverTime = 0.0f;
  ps->bursts = {ParticleBurst{0.0f, 30}, ParticleBurst{0.5f, 10}};
  ps->startLifetime = 1.0f;
  ps->gravityModifier = 1.0f;
  ps->startSpeed = 0.0f;
  ps->duration = 2.0f;
  ps->Play();
  ps->Simulate(0.1f);
  EXPECT_EQ(ps->particleCount(), 30);
  // The clock is now at 0.6 s: the burst at 0.5 s has added its 10 to the 30 still alive.
  ps->Simulate(0.5f);
  EXPECT_EQ(ps->particleCount(), 40);
  EXPECT_LT(ps->particles()[0].position.y, 0.0f);  // gravity pulls down
  ps->Simulate(0.6f);                              // the first burst dies at 1 s
  EXPECT_EQ(ps->particleCount(), 10);
  // At 2.2 s the 2 s duration is over and the second burst has died at about 1.5 s. A system that
  // does not loop then counts as stopped.
  ps->Simulate(1.0f);
  EXPECT_TRUE(ps->isStopped());
}

TEST_F(RenderLogic, AnimationInterpolatesAndStops) {
  Start(100, 100, true);
  GameObject* o = world->CreateObject("anim");
  auto* sr = o->AddComponent<SpriteRenderer>();
  auto* an = o->AddComponent<Animation>();
  AnimationClip clip;
  clip.name = "shake";
  clip.curves = {AnimationCurve{"position", {AnimationKey{0, Vec4(0)}, AnimationKey{1, Vec4(2, 0, 0, 0)}}},
                 AnimationCurve{"color", {AnimationKey{0, Vec4(1)}, AnimationKey{1, Vec4(0, 0, 0, 1)}}}};
  an->clips = {clip};
  an->playAutomatically = false;
  // An unknown clip name is refused through the return value.
  EXPECT_FALSE(an->Play("missing"));
  ASSERT_TRUE(an->Play("shake"));
  // Halfway between the keys at 0 and 1 s, x is 1 of 2 and red has fallen from 1 to 0.5. One clip
  // drives both the transform and the sprite's colour.
  an->Sample(0.5f);
  EXPECT_NEAR(o->transform().localPosition().x, 1.0f, 1e-5f);
  EXPECT_NEAR(sr->color.r, 0.5f, 1e-5f);
  // 70 frames are about 1.17 s, past the last key at 1 s. The clip ends by itself and the object
  // stays in its final pose instead of returning to the start.
  for (int i = 0; i < 70; ++i) world->Frame(1.0f / 60.0f);
  EXPECT_FALSE(an->isPlaying());
  EXPECT_NEAR(o->transform().localPosition().x, 2.0f, 1e-5f);
}

// A pulse sampled 20 times a second moves on every third frame at 60 frames a second,
// to the clip's pose at that step, and the frames in between are not drawn again.
TEST_F(RenderLogic, AnimationAtASampleRatePosesOnItsStepsOnly) {
  Start(100, 100, true);
  OrthoCamera(5.0f);
  auto* sr = AddSprite("hint", SolidSprite(Color(1, 1, 1, 1)), Vec3(0.0f));
  auto* an = sr->gameObject()->AddComponent<Animation>();
  AnimationClip clip;
  clip.name = "pulse";
  clip.loop = true;
  clip.curves = {AnimationCurve{"position", {AnimationKey{0, Vec4(0)}, AnimationKey{2, Vec4(4, 0, 0, 0)}}}};
  an->clips = {clip};
  an->sampleRate = 20.0f;
  // One frame runs before the baseline is taken, so the first draw is not counted among those of
  // the animation.
  world->Frame(1.0f / 60.0f);
  const uint64_t drawn0 = render->stats().framesDrawn;
  float last = sr->transform().localPosition().x;
  int moves = 0;
  for (int i = 0; i < 60; ++i) {
    world->Frame(1.0f / 60.0f);
    const float x = sr->transform().localPosition().x;
    if (x != last) {
      ++moves;
      // 2 units a second: every pose is a whole step of 0.05 s, 0.1 units.
      EXPECT_NEAR(x * 10.0f, std::round(x * 10.0f), 1e-3f) << "frame " << i;
    }
    last = x;
  }
  // 60 frames are one second, so 20 steps. One more or less is allowed because rounding of the
  // frame times can push a step across either end of the window.
  EXPECT_NEAR(moves, 20, 1);
  EXPECT_NEAR(double(render->stats().framesDrawn - drawn0), 20.0, 1.0);
  an->sampleRate = 0.0f;  // every frame again
  moves = 0;
  for (int i = 0; i < 30; ++i) {
    world->Frame(1.0f / 60.0f);
    moves += sr->transform().localPosition().x != last;
    last = sr->transform().localPosition().x;
  }
  // The whole test lasts about 1.5 s, short of the 2 s loop, so x keeps rising and every frame
  // counts as a move.
  EXPECT_EQ(moves, 30);
}

TEST_F(RenderLogic, ScreenRectAndDumpOfASprite) {
  Start(200, 200, true);
  OrthoCamera(5.0f);
  auto* sr = AddSprite("spr", SolidSprite(Color(1, 0.5f, 0, 1), 100), Vec3(1, 1, 0), Color(1, 0.5f, 0, 1));
  Vec4 rect;
  // The rectangle is the lower left corner, then width and height, with y counted upwards: the
  // centre is at 100 + 20 = 120 px, and half of the 20 px width below that is 110.
  ASSERT_TRUE(render->ScreenRectOf(*sr->gameObject(), rect));
  EXPECT_NEAR(rect.x, 110.0f, 0.01f);  // 20 px per unit; 1 unit wide centred at (1, 1)
  EXPECT_NEAR(rect.y, 110.0f, 0.01f);
  EXPECT_NEAR(rect.z, 20.0f, 0.01f);
  EXPECT_NEAR(rect.w, 20.0f, 0.01f);
  // Keeps just the two values checked below; the number and flag overloads are there to discard
  // the rest of the dump.
  struct Sink final : DumpSink {
    std::string sprite;
    std::vector<double> color;
    void Set(std::string_view k, std::string_view v) override {
      if (k == "sprite") sprite = v;
    }
    void Set(std::string_view, double) override {}
    void Set(std::string_view, bool) override {}
    void Set(std::string_view k, const std::vector<double>& v) override {
      if (k == "color") color = v;
    }
  } sink;
  sr->Dump(sink);
  EXPECT_EQ(sink.sprite, "solid");
  // Colours are dumped on a 0 to 255 scale and rounded: 0.5 * 255 = 127.5 becomes 128.
  EXPECT_EQ(sink.color, (std::vector<double>{255, 128, 0, 255}));
  EXPECT_FALSE(render->CaptureScreenshot("/tmp/never.png"));  // no picture on the null backend
}

TEST_F(RenderLogic, NullBackendCountsBatchedDrawsAndSkipsIdleFrames) {
  Start(100, 100, true);
  OrthoCamera(5.0f);
  SpritePtr a = SolidSprite(Color(1, 0, 0, 1)), b = SolidSprite(Color(0, 1, 0, 1));
  // Three layers of sprites sharing two textures: consecutive equal textures merge.
  const char* layers[] = {"Background", "Default", "Foreground"};
  for (int i = 0; i < 300; ++i) {
    auto* sr = AddSprite("s", i % 2 ? a : b, Vec3(float(i % 10), 0, 0));
    sr->sortingLayerName = layers[i % 3];
    // The order follows the texture, so each layer sorts into two runs of 50 sprites with one
    // texture each. Were all orders equal, sorting would not by itself bring equal textures
    // together.
    sr->sortingOrder = i % 2;
  }
  Frame();
  EXPECT_EQ(render->stats().drawCalls, 6);  // per layer: order 0 (one texture), order 1 (the other)
  Frame();
  EXPECT_TRUE(render->stats().skipped);
  // Nothing changes in the scene here either, so only this switch can account for the next frame
  // being drawn.
  render->SetIdleSkip(false);
  Frame();
  EXPECT_FALSE(render->stats().skipped);
}

TEST_F(RenderLogic, MissingSpriteAndMaterialLogAndResolveToZero) {
  // Emptied first, so that the name found in the log below can only come from this lookup.
  LogClearRecent();
  EXPECT_EQ(FindSprite("no_such_sprite_anywhere"), 0u);
  EXPECT_NE(LogRecent().find("no_such_sprite_anywhere"), std::string::npos);
  EXPECT_EQ(FindSprite("../etc/passwd"), 0u);  // names never leave the sprites folder
  EXPECT_EQ(SpriteById(0), nullptr);
  // Id 0 means "none" for materials as for sprites, so callers can test for it, while a built-in
  // name gives a non-zero id.
  EXPECT_EQ(FindMaterial("no_such_material"), 0u);
  EXPECT_NE(FindMaterial("default_unlit"), 0u);
}

}  // namespace engine::test
