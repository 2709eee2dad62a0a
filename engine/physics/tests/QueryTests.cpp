// Queries: nearest ray hit (triggers included), camera rays through screen points,
// pointer events on colliders, triangle meshes, and the 2D point-overlap test.
#include "engine/physics/tests/PhysicsTestKit.h"

namespace physicstest {
namespace {

// A camera looking along +z from z = -10; 100 screen pixels per world unit.
void InstallScreenRays(World& world) {
  world.SetScreenRayProvider([](Vec2 p, Ray& r) {
    r.origin = Vec3(p.x / 100.0f, p.y / 100.0f, -10.0f);
    r.direction = Vec3(0, 0, 1);
    return true;
  });
}

TEST_F(PhysicsFixture, RaycastReturnsTheNearestHitAmongOverlappingColliders) {
  // Along +z from the origin: a trigger (front face at z = 4.5) overlapping a solid box
  // (front face 5) and a ball on a body (front 5.2). Each is taken away in turn.
  GameObject* trigger = Box("Trigger", Vec3(0, 0, 5), Vec3(1, 1, 1), true);
  GameObject* solid = Box("Solid", Vec3(0, 0, 5.5f), Vec3(1, 1, 1));
  GameObject* ball = Ball("Ball", Vec3(0, 0, 5.7f), 0.5f, 1.0f, false);
  const Ray ray{Vec3(0, 0, 0), Vec3(0, 0, 1)};
  const struct {
    GameObject* expected;
    float distance;
  } order[] = {{trigger, 4.5f}, {solid, 5.0f}, {ball, 5.2f}};
  for (auto& o : order) {
    RaycastHit hit;
    ASSERT_TRUE(physics::Raycast(world, ray, INFINITY, hit)) << o.expected->name();
    EXPECT_EQ(hit.gameObject, o.expected);
    EXPECT_EQ(hit.collider, o.expected->GetComponent<Collider>());
    EXPECT_NEAR(hit.distance, o.distance, 1e-3f) << o.expected->name();
    EXPECT_NEAR(glm::length(hit.point - Vec3(0, 0, o.distance)), 0.0f, 1e-3f);
    EXPECT_NEAR(glm::length(hit.normal - Vec3(0, 0, -1)), 0.0f, 1e-3f);
    EXPECT_EQ(hit.rigidbody, o.expected == ball ? Body(ball) : nullptr);
    // Too short a ray misses.
    EXPECT_FALSE(physics::Raycast(world, ray, o.distance - 0.01f, hit));
    o.expected->SetActive(false);
  }
  RaycastHit hit;
  EXPECT_FALSE(physics::Raycast(world, ray, INFINITY, hit));
  EXPECT_EQ(hit.collider, nullptr);
  // Bad rays are refused.
  EXPECT_FALSE(physics::Raycast(world, Ray{Vec3(NAN, 0, 0), Vec3(0, 0, 1)}, 10, hit));
  EXPECT_FALSE(physics::Raycast(world, Ray{Vec3(0, 0, 0), Vec3(0, 0, 0)}, 10, hit));
}

TEST_F(PhysicsFixture, RaycastSeesObjectsMovedEarlierInTheFrame) {
  GameObject* g = Box("Mover", Vec3(0, 0, 0), Vec3(1, 1, 1));
  RaycastHit hit;
  ASSERT_TRUE(physics::Raycast(world, Ray{Vec3(0, 0, -5), Vec3(0, 0, 1)}, 100, hit));
  Step();
  g->transform().SetPosition(Vec3(10, 0, 0));  // moved by code in this frame's updates
  Step();
  EXPECT_FALSE(physics::Raycast(world, Ray{Vec3(0, 0, -5), Vec3(0, 0, 1)}, 100, hit));
  ASSERT_TRUE(physics::Raycast(world, Ray{Vec3(10, 0, -5), Vec3(0, 0, 1)}, 100, hit));
  EXPECT_EQ(hit.gameObject, g);
}

TEST_F(PhysicsFixture, ScreenRayHitsWhatTheCameraSees) {
  RaycastHit hit;
  EXPECT_FALSE(physics::RaycastFromScreen(world, Vec2(100, 100), hit));  // no camera yet
  InstallScreenRays(world);
  GameObject* bubble = Box("Bubble", Vec3(1, 1, 0), Vec3(0.5f, 0.5f, 0.5f));
  bubble->SetTag("Player");
  ASSERT_TRUE(physics::RaycastFromScreen(world, Vec2(100, 100), hit));
  EXPECT_TRUE(hit.gameObject->CompareTag("Player"));
  EXPECT_NEAR(hit.distance, 9.75f, 1e-3f);
  EXPECT_FALSE(physics::RaycastFromScreen(world, Vec2(200, 100), hit));
}

// Consumes the pointer as the UI does when a tap lands on one of its elements.
struct ConsumingUi final : EngineSystem {
  bool consume = false;
  int order() const override { return 50; }
  void PointerEvents() override {
    if (consume) world->input().ConsumePointer();
  }
  World* world = nullptr;
};

TEST_F(PhysicsFixture, PointerDownDragUpOnCollider) {
  InstallScreenRays(world);
  GameObject* ball = Ball("Ball", Vec3(1, 1, 0), 0.5f, 1.0f, false);
  GameObject* child = Box("Handle", Vec3(1, 2, 0), Vec3(0.5f, 0.5f, 0.5f));
  child->transform().SetParent(&ball->transform());
  Probe* ballProbe = AddProbe(ball);
  Probe* childProbe = AddProbe(child);
  Input& in = world.input();
  auto frame = [&](auto feed) {
    in.BeginFrame();
    feed();
    world.Frame(kStep);
  };
  // Down on the ball, drag for three frames (moving off it changes nothing), up.
  frame([&] { in.PointerPress(Vec2(100, 100)); });
  frame([&] { in.PointerMove(Vec2(120, 100)); });
  frame([&] { in.PointerMove(Vec2(500, 500)); });
  frame([] {});
  frame([&] { in.PointerRelease(Vec2(500, 500)); });
  frame([] {});
  EXPECT_EQ(ballProbe->pointer, (std::vector<std::string>{"down", "drag", "drag", "drag", "up"}));
  EXPECT_TRUE(childProbe->pointer.empty());

  // A child collider of the body: its own object and the body's object both hear it.
  ballProbe->pointer.clear();
  frame([&] { in.PointerPress(Vec2(100, 200)); });
  frame([&] { in.PointerRelease(Vec2(100, 200)); });
  EXPECT_EQ(childProbe->pointer, (std::vector<std::string>{"down", "up"}));
  EXPECT_EQ(ballProbe->pointer, (std::vector<std::string>{"down", "up"}));

  // A press that starts on nothing never becomes a drag on the ball.
  ballProbe->pointer.clear();
  frame([&] { in.PointerPress(Vec2(700, 700)); });
  frame([&] { in.PointerMove(Vec2(100, 100)); });
  frame([&] { in.PointerRelease(Vec2(100, 100)); });
  EXPECT_TRUE(ballProbe->pointer.empty());

  // A quick tap (press and release in one frame) is a down and an up.
  frame([&] {
    in.PointerPress(Vec2(100, 100));
    in.PointerRelease(Vec2(100, 100));
  });
  frame([] {});
  EXPECT_EQ(ballProbe->pointer, (std::vector<std::string>{"down", "up"}));
}

TEST_F(PhysicsFixture, PointerOverOrConsumedByUiReachesNoCollider) {
  InstallScreenRays(world);
  ConsumingUi ui;
  ui.world = &world;
  world.AddSystem(&ui);
  Probe* probe = AddProbe(Box("Bubble", Vec3(1, 1, 0), Vec3(1, 1, 1)));
  Input& in = world.input();
  bool overUi = true;
  in.SetPointerOverUIQuery([&](int) { return overUi; });
  in.BeginFrame();
  in.PointerPress(Vec2(100, 100));
  world.Frame(kStep);
  in.BeginFrame();
  in.PointerRelease(Vec2(100, 100));
  world.Frame(kStep);
  EXPECT_TRUE(probe->pointer.empty());

  overUi = false;
  ui.consume = true;
  in.BeginFrame();
  in.PointerPress(Vec2(100, 100));
  world.Frame(kStep);
  EXPECT_TRUE(probe->pointer.empty());
  in.BeginFrame();
  in.PointerRelease(Vec2(100, 100));
  world.Frame(kStep);
  EXPECT_TRUE(probe->pointer.empty());

  // A drag that started on the collider pauses over the UI; the release still ends it.
  ui.consume = false;
  in.BeginFrame();
  in.PointerPress(Vec2(100, 100));
  world.Frame(kStep);
  overUi = true;
  in.BeginFrame();
  in.PointerMove(Vec2(110, 100));
  world.Frame(kStep);
  in.BeginFrame();
  in.PointerRelease(Vec2(110, 100));
  world.Frame(kStep);
  EXPECT_EQ(probe->pointer, (std::vector<std::string>{"down", "up"}));
  world.RemoveSystem(&ui);
}

TEST_F(PhysicsFixture, TriangleMeshFloorCatchesABallAndAnswersRays) {
  GameObject* ground = world.CreateObject("Ground");
  auto* mesh = ground->AddComponent<MeshCollider>();
  const Vec3 v[] = {Vec3(-5, 0, -5), Vec3(5, 0, -5), Vec3(5, 0, 5), Vec3(-5, 0, 5)};
  const uint32_t idx[] = {0, 2, 1, 0, 3, 2};
  mesh->SetMesh(v, idx);
  ASSERT_TRUE(mesh->isInPhysics());
  RaycastHit hit;
  ASSERT_TRUE(physics::Raycast(world, Ray{Vec3(1, 3, 1), Vec3(0, -1, 0)}, 10, hit));
  EXPECT_NEAR(hit.distance, 3.0f, 1e-4f);
  GameObject* ball = Ball("Ball", Vec3(0, 2, 0), 0.5f);
  Step(100);
  EXPECT_NEAR(ball->transform().position().y, 0.5f, 0.03f);

  // A convex mesh moves with a body.
  GameObject* rock = world.CreateObject("Rock");
  rock->transform().SetPosition(Vec3(3, 3, 3));
  auto* hull = rock->AddComponent<MeshCollider>();
  hull->SetConvex(true);
  const Vec3 cube[] = {Vec3(-.5f, -.5f, -.5f), Vec3(.5f, -.5f, -.5f), Vec3(.5f, .5f, -.5f), Vec3(-.5f, .5f, -.5f),
                       Vec3(-.5f, -.5f, .5f),  Vec3(.5f, -.5f, .5f),  Vec3(.5f, .5f, .5f),  Vec3(-.5f, .5f, .5f)};
  hull->SetMesh(cube, std::span<const uint32_t>());
  rock->AddComponent<Rigidbody>();
  Step(100);
  EXPECT_NEAR(rock->transform().position().y, 0.5f, 0.05f);
}

struct OverlapCase {
  const char* what;
  Vec2 point;
  bool inside;
};

TEST_F(PhysicsFixture, OverlapPoint2DOnEachShapesEdges) {
  // Box 2 x 1 centred at (10, 0), turned 90 degrees: it spans x 9.5..10.5, y -1..1.
  GameObject* box = world.CreateObject("Box");
  box->transform().SetPosition(Vec3(10, 0, 0));
  box->transform().SetEulerAngles(Vec3(0, 0, 90));
  box->AddComponent<BoxCollider2D>()->SetSize(Vec2(2, 1));
  // Circle radius 0.5, object scaled (2, 1): radius 1 about (20, 0) + offset (0, 1) * scale.
  GameObject* circle = world.CreateObject("Circle");
  circle->transform().SetPosition(Vec3(20, 0, 0));
  circle->transform().SetLocalScale(Vec3(2, 1, 1));
  auto* cc = circle->AddComponent<CircleCollider2D>();
  cc->SetRadius(0.5f);
  cc->SetOffset(Vec2(0, 1));
  // Triangle (30, 0), (32, 0), (30, 2).
  GameObject* poly = world.CreateObject("Poly");
  poly->transform().SetPosition(Vec3(30, 0, 0));
  poly->AddComponent<PolygonCollider2D>()->SetPoints({Vec2(0, 0), Vec2(2, 0), Vec2(0, 2)});

  const struct {
    GameObject* obj;
    std::vector<OverlapCase> cases;
  } shapes[] = {
      {box,
       {{"centre", Vec2(10, 0), true},
        {"right edge", Vec2(10.5f, 0.3f), true},
        {"top edge", Vec2(10, 1), true},
        {"corner", Vec2(9.5f, -1), true},
        {"beyond right", Vec2(10.51f, 0), false},
        {"beyond top", Vec2(10, 1.01f), false}}},
      {circle,
       {{"centre", Vec2(20, 1), true},
        {"rightmost", Vec2(21, 1), true},
        {"top", Vec2(20, 2), true},
        {"just outside", Vec2(21.01f, 1), false},
        {"old centre", Vec2(20, -0.01f), false}}},
      {poly,
       {{"inside", Vec2(30.5f, 0.5f), true},
        {"bottom edge", Vec2(31, 0), true},
        {"hypotenuse", Vec2(31, 1), true},
        {"vertex", Vec2(30, 2), true},
        {"beyond hypotenuse", Vec2(31.01f, 1.01f), false},
        {"below", Vec2(31, -0.01f), false}}},
  };
  for (auto& s : shapes) {
    for (const OverlapCase& c : s.cases) {
      Collider2D* hit = Physics2D::OverlapPoint(world, c.point);
      EXPECT_EQ(hit != nullptr, c.inside) << s.obj->name() << ": " << c.what;
      if (c.inside) { EXPECT_EQ(hit ? hit->gameObject() : nullptr, s.obj) << s.obj->name() << ": " << c.what; }
    }
  }
  // Disabled or inactive colliders are not found; a polygon of two points holds nothing.
  box->GetComponent<BoxCollider2D>()->SetEnabled(false);
  EXPECT_EQ(Physics2D::OverlapPoint(world, Vec2(10, 0)), nullptr);
  circle->SetActive(false);
  EXPECT_EQ(Physics2D::OverlapPoint(world, Vec2(20, 1)), nullptr);
  poly->GetComponent<PolygonCollider2D>()->SetPoints({Vec2(0, 0), Vec2(2, 0)});
  EXPECT_EQ(Physics2D::OverlapPoint(world, Vec2(31, 0)), nullptr);
  std::vector<Collider2D*> all;
  EXPECT_EQ(Physics2D::OverlapPointAll(world, Vec2(31, 0), all), 0);
}

}  // namespace
}  // namespace physicstest
