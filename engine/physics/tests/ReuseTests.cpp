// Objects switched off and on again, colliders swapped on a body and shapes resized: the
// kept records and shapes must behave exactly as freshly made ones.
#include <cstring>
#include <set>

#include "engine/physics/BulletPool.h"
#include "engine/physics/tests/PhysicsTestKit.h"

namespace physicstest {

namespace {
// A pooled object as the toys build them: the body on the root, the look and the collider
// on a child sitting on the root's pose.
GameObject* PooledBall(World& world, const std::string& name, Vec3 at, float radius) {
  GameObject* root = world.CreateObject(name);
  root->transform().SetPosition(at);
  root->AddComponent<Rigidbody>();
  GameObject* shell = world.CreateObject(name + "Shell", root);
  shell->AddComponent<SphereCollider>()->SetRadius(radius);
  return root;
}

}  // namespace

struct ReuseFixture : PhysicsFixture {
  // Steps until the probe gets one more notification of this kind: their number, or -1.
  int StepsUntil(Probe* probe, const char* kind, int limit) {
    const int before = probe->contactCount(kind);
    for (int i = 1; i <= limit; ++i) {
      Step();
      if (probe->contactCount(kind) > before) return i;
    }
    return -1;
  }
};

TEST_F(ReuseFixture, PooledBodyFallsTheSameWayEachTimeItIsSwitchedOn) {
  physics.Reserve(4, 8);  // kept records made ahead behave as new ones
  Box("Floor", Vec3(0, -0.5f, 0), Vec3(20, 1, 20));
  GameObject* ball = PooledBall(world, "Ball", Vec3(0, 3, 0), 0.5f);
  GameObject* other = PooledBall(world, "Other", Vec3(5, 3, 0), 0.5f);  // shares the spares
  Probe* probe = AddProbe(ball);
  int firstLanding = -1;
  for (int round = 0; round < 4; ++round) {
    const int landing = StepsUntil(probe, "enter", 200);
    ASSERT_GT(landing, 0) << "round " << round << ": the ball never landed";
    if (round == 0) firstLanding = landing;
    EXPECT_EQ(landing, firstLanding) << "round " << round << ": it fell from rest like the first time";
    EXPECT_EQ(probe->contacts.back().self, "BallShell") << "the child collider touched";
    Step(10);
    EXPECT_GT(probe->contactCount("stay"), 0);
    ball->SetActive(false);
    other->SetActive(round % 2 == 0);  // the other takes and gives back records meanwhile
    Step();
    EXPECT_FALSE(Body(ball)->isInPhysics());
    ball->transform().SetPositionAndRotation(Vec3(0, 3, 0), QuatIdentity());
    ball->SetActive(true);
    EXPECT_EQ(Body(ball)->velocity(), Vec3(0.0f)) << "round " << round << ": switched on at rest";
    EXPECT_EQ(ball->children()[0]->GetComponent<SphereCollider>()->attachedRigidbody(), Body(ball));
  }
  EXPECT_EQ(probe->contactCount("exit"), 0) << "switched off: contacts end without an exit";
}

TEST_F(ReuseFixture, SwappingTheChildColliderOfABodyKeepsItsContactsRight) {
  Box("Floor", Vec3(0, -0.5f, 0), Vec3(20, 1, 20));
  GameObject* root = PooledBall(world, "Seed", Vec3(0, 0.25f, 0), 0.25f);
  GameObject* puff = world.CreateObject("Puff", root);
  puff->AddComponent<SphereCollider>()->SetRadius(0.6f);
  puff->SetActive(false);
  Probe* probe = AddProbe(root);
  Step(20);
  ASSERT_GT(probe->contactCount("enter"), 0);
  EXPECT_EQ(probe->contacts.back().self, "SeedShell");
  // The puff comes out and the seed goes, in one frame: the bigger ball now rests on the floor.
  puff->SetActive(true);
  root->children()[0]->SetActive(false);
  Step(40);
  EXPECT_EQ(probe->contacts.back().self, "Puff") << "contacts name the collider that touches now";
  EXPECT_NEAR(root->transform().position().y, 0.6f, 0.05f) << "it sits on the puff's radius";
  // Moved off the body's pose, the child becomes an offset part of the body.
  puff->transform().SetLocalPosition(Vec3(2, 0, 0));
  Step();
  RaycastHit hit;
  const Vec3 at = root->transform().position();
  ASSERT_TRUE(physics.Raycast(Ray{at + Vec3(2, 5, 0), Vec3(0, -1, 0)}, 10.0f, hit));
  EXPECT_EQ(hit.collider->gameObject(), puff);
  EXPECT_FALSE(physics.Raycast(Ray{at + Vec3(0, 5, 0), Vec3(0, -1, 0)}, 4.7f, hit))
      << "nothing is left at the body's own centre";
}

TEST_F(ReuseFixture, GrowingTriggerSphereEntersOnceAndLeavesWhenShrunk) {
  GameObject* ripple = world.CreateObject("Ripple");
  auto* sphere = ripple->AddComponent<SphereCollider>();
  sphere->SetIsTrigger(true);
  sphere->SetRadius(0.1f);
  GameObject* fish = Box("Fish", Vec3(2, 0, 0), Vec3(0.5f, 0.5f, 0.5f));
  fish->AddComponent<Rigidbody>()->SetIsKinematic(true);
  Probe* probe = AddProbe(fish);
  // Radius by step: no pair until it reaches the fish at 1.75, then one pair however it grows.
  for (int i = 0; i < 30; ++i) {
    sphere->SetRadius(0.1f + 0.1f * float(i));
    Step();
    const bool reaches = 0.1f + 0.1f * float(i) >= 1.76f;
    EXPECT_EQ(physics.stats().triggerPairs, reaches ? 1 : 0) << "radius " << sphere->radius();
  }
  EXPECT_EQ(probe->triggerCount("enter"), 1);
  EXPECT_EQ(probe->triggerCount("exit"), 0) << "resizing is not leaving";
  EXPECT_GT(probe->triggerCount("stay"), 5);
  sphere->SetRadius(0.5f);
  Step();
  EXPECT_EQ(probe->triggerCount("exit"), 1);
  // A box resized the same way is rebuilt too.
  sphere->SetEnabled(false);
  auto* box = ripple->AddComponent<BoxCollider>();
  box->SetIsTrigger(true);
  for (float size : {1.0f, 4.0f, 1.0f}) {
    box->SetSize(Vec3(size));
    Step();
    EXPECT_EQ(physics.stats().triggerPairs, size > 3.5f ? 1 : 0) << "box " << size;
  }
  EXPECT_EQ(probe->triggerCount("enter"), 2);
}

TEST(PhysicsOnFirstUse, AnEmptyWorldAnswersAndTheFirstBodyGetsItsSettings) {
  World world;
  PhysicsWorld physics{world};
  physics.SetGravity(Vec3(0, -2, 0));  // before anything is in physics
  RaycastHit hit;
  EXPECT_FALSE(physics.Raycast(Ray{Vec3(0, 5, 0), Vec3(0, -1, 0)}, 10.0f, hit));
  world.Frame(kStep);
  EXPECT_EQ(physics.stats().bodies, 0);
  EXPECT_EQ(physics.gravity(), Vec3(0, -2, 0));
  GameObject* ball = world.CreateObject("Ball");
  ball->AddComponent<SphereCollider>();
  auto* rb = ball->AddComponent<Rigidbody>();
  for (int i = 0; i < 10; ++i) world.Frame(kStep);
  EXPECT_NEAR(rb->velocity().y, -2.0f * 10 * kStep, 1e-3f) << "the gravity set before is the world's";
  ASSERT_TRUE(physics.Raycast(Ray{ball->transform().position() + Vec3(0, 5, 0), Vec3(0, -1, 0)}, 10.0f, hit));
  EXPECT_EQ(hit.gameObject, ball);
}

TEST(BulletPool, HandsFreedBlocksOutAgainBySize) {
  using namespace engine::physics_detail;
  const PoolStats before = PoolStatistics();
  // Sizes across the small steps, the power-of-two classes and past the largest one.
  for (size_t size : {size_t(1), size_t(16), size_t(17), size_t(250), size_t(700), size_t(40000), size_t(200000)}) {
    void* a = PoolAllocate(size);
    std::memset(a, 0xAB, size);  // the whole size is usable
    EXPECT_EQ(reinterpret_cast<uintptr_t>(a) % 16, 0u) << size;
    PoolFree(a);
    void* b = PoolAllocate(size);
    if (size <= 65536) { EXPECT_EQ(a, b) << size << " bytes: the freed block comes back"; }
    void* c = PoolAllocate(size);
    EXPECT_NE(b, c) << "a live block is never handed out twice";
    PoolFree(b);
    PoolFree(c);
  }
  // Blocks of different classes never mix.
  std::set<void*> live;
  for (size_t size : {size_t(16), size_t(32), size_t(512), size_t(1024)}) live.insert(PoolAllocate(size));
  EXPECT_EQ(live.size(), 4u);
  for (void* p : live) PoolFree(p);
  PoolFree(nullptr);
  const PoolStats after = PoolStatistics();
  EXPECT_GE(after.reused - before.reused, 6u);
}

}  // namespace physicstest
