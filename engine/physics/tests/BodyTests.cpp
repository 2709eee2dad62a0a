// Rigid bodies: free fall, force modes, constraints, kinematic and teleported bodies,
// lifecycle with scene objects, and bad input.
#include <cmath>

#include "engine/assets/SceneManager.h"
#include "engine/core/Log.h"
#include "engine/physics/tests/PhysicsTestKit.h"

namespace physicstest {
namespace {

// Steps small scenes and compares the bodies' motion with values worked out from the laws of
// motion, or checks which bodies are in physics at all. The tests build objects with the fixture's
// helpers, advance time with Step, then read the transform, the Rigidbody, a raycast or the
// statistics. Force modes and bad input are each run as a table of cases through one loop. Many
// expected values depend on the exact number of steps taken, so adding or moving a Step changes
// them.
TEST_F(PhysicsFixture, DroppedSphereLandsWhenFreeFallPredicts) {
  // Floor top at y = 0; the sphere's bottom starts h above it.
  Box("Floor", Vec3(0, -0.5f, 0), Vec3(20, 1, 20));
  for (float h : {0.5f, 2.0f, 5.0f}) {
    GameObject* ball = Ball("Ball", Vec3(0, h + 0.5f, 0), 0.5f);
    Probe* probe = AddProbe(ball);
    const double start = world.time().fixedTime;
    // The limit only ends a failing run: 200 steps are 4 s, while the longest fall, from 5, takes
    // about 1.01 s.
    for (int i = 0; i < 200 && probe->contactCount("enter") == 0; ++i) Step();
    ASSERT_EQ(probe->contactCount("enter"), 1) << "h=" << h;
    const double landed = probe->contacts.front().time - start;
    const double predicted = std::sqrt(2.0 * h / 9.81);
    // A contact shows only at the end of a step, so the landing may be off by one. For h = 2 the
    // prediction is sqrt(4 / 9.81), about 0.639 s.
    EXPECT_NEAR(landed, predicted, kStep + 1e-4) << "h=" << h;
    EXPECT_EQ(probe->contacts.front().other, "Floor");
    // The velocity that brought it down, taken before the landing step.
    EXPECT_NEAR(probe->contacts.front().relativeVelocity.y, -9.81 * predicted, 9.81 * 2 * kStep) << "h=" << h;
    // The next ball starts on the same vertical line, so this one has to be gone at once.
    world.DestroyImmediate(ball);
  }
}

// One row of the table: the same input of 10 along x, given as a force or a torque in one mode.
struct ForceCase {
  const char* name;
  bool torque;
  ForceMode mode;
  float expected;  // velocity (or angular velocity) along x after one step
  bool immediate;  // already changed before the step
};

// Each row is read three times: before the step, where only the impulse-like modes may show a
// change, after it, and after a second step.
TEST_F(PhysicsFixture, ForceModesChangeVelocityAsTheyShould) {
  // Mass 2, sphere radius 0.5: inertia 2/5 m r^2 = 0.2. Input 10 along x, one step 0.02 s.
  const ForceCase cases[] = {
      {"force", false, ForceMode::Force, 10.0f / 2.0f * kStep, false},
      {"acceleration", false, ForceMode::Acceleration, 10.0f * kStep, false},
      {"impulse", false, ForceMode::Impulse, 10.0f / 2.0f, true},
      {"velocity change", false, ForceMode::VelocityChange, 10.0f, true},
      {"torque force", true, ForceMode::Force, 10.0f / 0.2f * kStep, false},
      {"torque acceleration", true, ForceMode::Acceleration, 10.0f * kStep, false},
      {"torque impulse", true, ForceMode::Impulse, 10.0f / 0.2f, true},
      {"torque velocity change", true, ForceMode::VelocityChange, 10.0f, true},
  };
  for (const ForceCase& c : cases) {
    GameObject* g = Ball(c.name, Vec3(0, 0, 0), 0.5f, 2.0f, false);
    Rigidbody* rb = Body(g);
    // The default of 0.05 would take about 0.1 percent off the spin each step, as much as the
    // tolerance allows.
    rb->SetAngularDrag(0.0f);
    if (c.torque)
      rb->AddTorque(Vec3(10, 0, 0), c.mode);
    else
      rb->AddForce(Vec3(10, 0, 0), c.mode);
    auto read = [&] { return c.torque ? rb->angularVelocity().x : rb->velocity().x; };
    // The tolerance grows with the expected value, since a torque impulse reaches 10 / 0.2 = 50
    // while a plain force gives only 0.1.
    EXPECT_NEAR(read(), c.immediate ? c.expected : 0.0f, 1e-4f * std::max(1.0f, c.expected))
        << c.name << " before the step";
    Step();
    EXPECT_NEAR(read(), c.expected, 1e-3f * std::max(1.0f, c.expected)) << c.name;
    // Forces act for one step only.
    Step();
    // A force that was not cleared would act again and double the result, from 0.1 to 0.2 for the
    // first row.
    EXPECT_NEAR(read(), c.expected, 1e-3f * std::max(1.0f, c.expected)) << c.name << " second step";
    // All rows use the same spot, so a ball left behind would collide with the next one.
    world.DestroyImmediate(g);
  }
}

TEST_F(PhysicsFixture, ConstraintsFreezeAxesAndDragSlows) {
  GameObject* g = Ball("B", Vec3(0, 5, 0), 0.5f, 1.0f, true);
  Rigidbody* rb = Body(g);
  // Leaves x and z free, the two axes the push below uses.
  rb->SetConstraints(kFreezePositionY | kFreezeRotation);
  rb->AddForce(Vec3(3, 0, 4), ForceMode::VelocityChange);
  rb->AddTorque(Vec3(0, 5, 0), ForceMode::VelocityChange);
  Step(10);
  EXPECT_FLOAT_EQ(g->transform().position().y, 5.0f);  // gravity cannot move a frozen axis
  // Ten steps of 0.02 s at speed 3 make 0.6.
  EXPECT_NEAR(g->transform().position().x, 3.0f * 10 * kStep, 1e-4f);
  // Without the freeze the torque above would leave a spin of 5 radians per second.
  EXPECT_NEAR(glm::length(rb->angularVelocity()), 0.0f, 1e-6f);

  GameObject* d = Ball("Dragged", Vec3(10, 0, 0), 0.5f, 1.0f, false);
  Body(d)->SetDrag(2.0f);
  Body(d)->SetVelocity(Vec3(1, 0, 0));
  Step();
  // One step divides the speed by 1 + 2 * 0.02, which leaves about 0.9615.
  EXPECT_NEAR(Body(d)->velocity().x, 1.0f / (1.0f + 2.0f * kStep), 1e-4f);
}

TEST_F(PhysicsFixture, KinematicBodyFollowsItsObjectAndTeleportsArePickedUp) {
  GameObject* k = Box("Kinematic", Vec3(0, 0, 0), Vec3(1, 1, 1));
  Rigidbody* krb = k->AddComponent<Rigidbody>();
  krb->SetIsKinematic(true);
  Step(5);
  EXPECT_EQ(k->transform().position(), Vec3(0, 0, 0));  // gravity does not move it
  // The object is moved here and the body has to follow; MovePosition below goes the other way,
  // with the target given to the body and the object brought along.
  k->transform().SetPosition(Vec3(3, 1, 0));
  Step();
  EXPECT_NEAR(glm::length(krb->position() - Vec3(3, 1, 0)), 0.0f, 1e-5f);
  krb->MovePosition(Vec3(4, 1, 0));
  Step();
  EXPECT_NEAR(glm::length(k->transform().position() - Vec3(4, 1, 0)), 0.0f, 1e-5f);

  // A dynamic body teleported from code keeps its velocity from the new place.
  GameObject* b = Ball("Ball", Vec3(0, 10, 0), 0.5f, 1.0f, false);
  Body(b)->SetVelocity(Vec3(1, 0, 0));
  Step();
  b->transform().SetPosition(Vec3(-5, 10, 0));
  Step();
  // The first step's 0.02 is overwritten by the teleport, and the second step adds 0.02 to the new
  // place, giving -4.98.
  EXPECT_NEAR(b->transform().position().x, -5.0f + kStep, 1e-4f);
  EXPECT_NEAR(Body(b)->velocity().x, 1.0f, 1e-5f);

  // Switching to kinematic stops it; back to dynamic it falls again from rest.
  Body(b)->SetIsKinematic(true);
  Step(3);
  // The same -4.98 as before: three kinematic steps must add nothing.
  EXPECT_NEAR(b->transform().position().x, -5.0f + kStep, 1e-4f);
  Body(b)->SetIsKinematic(false);
  Body(b)->SetUseGravity(true);
  Step();
  // The velocity was zeroed by the switch, so a downward speed can only come from this one step of
  // gravity.
  EXPECT_LT(Body(b)->velocity().y, 0.0f);
}

TEST_F(PhysicsFixture, KinematicMoverPushesDynamicBody) {
  Ball("Ball", Vec3(1.0f, 0, 0), 0.5f, 1.0f, false);
  GameObject* pusher = Box("Pusher", Vec3(-1, 0, 0), Vec3(1, 1, 1));
  Rigidbody* rb = pusher->AddComponent<Rigidbody>();
  rb->SetIsKinematic(true);
  for (int i = 0; i < 40; ++i) {
    // The pusher's front face starts at -0.5 and the ball's near side is at 0.5. At 0.05 a step
    // the pusher ends at x = 1 with its face at 1.5, well into where the ball was.
    rb->MovePosition(Vec3(-1 + 0.05f * static_cast<float>(i + 1), 0, 0));
    Step();
  }
  // A loose bound: it proves a push from x = 1 without fixing how far the ball rolls ahead.
  EXPECT_GT(world.Find("Ball")->transform().position().x, 1.2f);
}

TEST_F(PhysicsFixture, BodiesFollowActivationDestructionAndTemplates) {
  GameObject* g = Ball("Ball", Vec3(0, 0, 0), 0.5f, 1.0f, false);
  Ray down{Vec3(0, 5, 0), Vec3(0, -1, 0)};
  RaycastHit hit;
  ASSERT_TRUE(physics.Raycast(down, 100, hit));
  g->SetActive(false);
  // Asked without a step in between, so switching off has to take effect at once.
  EXPECT_FALSE(physics.Raycast(down, 100, hit));
  EXPECT_FALSE(Body(g)->isInPhysics());
  // Moved while inactive: it comes back where its object is.
  g->transform().SetPosition(Vec3(2, 0, 0));
  g->SetActive(true);
  ASSERT_TRUE(physics.Raycast(Ray{Vec3(2, 5, 0), Vec3(0, -1, 0)}, 100, hit));
  EXPECT_EQ(hit.gameObject, g);
  EXPECT_EQ(hit.rigidbody, Body(g));
  // A reactivated body comes back at rest; a velocity set while out of the world is kept.
  Body(g)->SetVelocity(Vec3(0, 0, 3));
  g->SetActive(false);
  g->SetActive(true);
  // The velocity of 3 was set while the body was in physics, and OnDisable discards it.
  EXPECT_EQ(Body(g)->velocity(), Vec3(0.0f));
  Body(g)->SetEnabled(false);
  // Set after OnDisable has cleared the pending velocity, so it is held until the body joins
  // again.
  Body(g)->SetVelocity(Vec3(0, 0, 3));
  Body(g)->SetEnabled(true);
  EXPECT_EQ(Body(g)->velocity(), Vec3(0, 0, 3));
  Body(g)->SetVelocity(Vec3(0.0f));
  world.Destroy(g);
  Step();
  EXPECT_FALSE(physics.Raycast(Ray{Vec3(2, 5, 0), Vec3(0, -1, 0)}, 100, hit));
  EXPECT_EQ(physics.stats().bodies, 0);

  // A template (prototype) is not in physics; its copies are.
  const char* scene = R"({
    "templates": [{"name": "Kernel", "components": [
        {"type": "SphereCollider", "radius": 0.25, "bounciness": 0.5},
        {"type": "Rigidbody", "mass": 2, "useGravity": false}]}],
    "objects": [{"name": "K{i}", "template": "Kernel", "repeat": {"count": [3, 1, 1], "step": [2, 0, 0]}},
                {"name": "Keeper", "position": [0, 0, 10], "components": [{"type": "BoxCollider"}, {"type": "Rigidbody", "useGravity": false}]}]})";
  ASSERT_TRUE(world.scenes().LoadSceneFromText("Pan", scene));
  Step();
  // Three copies and the keeper; a template that got a body of its own would make it 5.
  EXPECT_EQ(physics.stats().bodies, 4);
  GameObject* k1 = world.Find("K1");
  ASSERT_NE(k1, nullptr);
  EXPECT_FLOAT_EQ(Body(k1)->mass(), 2.0f);
  EXPECT_FLOAT_EQ(k1->GetComponent<SphereCollider>()->bounciness(), 0.5f);
  // The copies stand 2 apart starting at x = 0, so the ray at x = 2 meets K1, whose top is at its
  // radius of 0.25.
  ASSERT_TRUE(physics.Raycast(Ray{Vec3(2, 5, 0), Vec3(0, -1, 0)}, 100, hit));
  EXPECT_EQ(hit.gameObject, k1);
  EXPECT_NEAR(hit.point.y, 0.25f, 1e-4f);
  GameObject* copy = world.Instantiate(k1, Vec3(0, 0, 5), QuatIdentity());
  // Checked before any step: a copy joins physics as soon as it is made.
  EXPECT_TRUE(Body(copy)->isInPhysics());
  EXPECT_EQ(physics.stats().bodies, 5);

  // A survivor keeps its body (and its motion) across a scene load; the rest go.
  GameObject* keeper = world.Find("Keeper");
  world.DontDestroyOnLoad(keeper);
  Body(keeper)->SetVelocity(Vec3(0, 0, 1));
  ASSERT_TRUE(world.scenes().LoadSceneFromText("Next", R"({"objects": [{"name": "Other"}]})"));
  Step();
  // The three kernels and the extra copy go with the old scene, and the new scene's object has no
  // body.
  EXPECT_EQ(physics.stats().bodies, 1);
  EXPECT_TRUE(Body(keeper)->isInPhysics());
  EXPECT_NEAR(Body(keeper)->velocity().z, 1.0f, 1e-5f);
  EXPECT_FALSE(physics.Raycast(Ray{Vec3(2, 5, 0), Vec3(0, -1, 0)}, 100, hit));
  // Read after the load has settled, so the next step must add exactly one step of motion at speed
  // 1.
  const float z = keeper->transform().position().z;
  Step();
  EXPECT_NEAR(keeper->transform().position().z, z + kStep, 1e-4f);
}

TEST_F(PhysicsFixture, SleepingBodyReportsZeroVelocity) {
  Box("Floor", Vec3(0, -0.5f, 0), Vec3(20, 1, 20));
  GameObject* g = Ball("Ball", Vec3(0, 0.6f, 0), 0.5f);
  // The ball drops 0.1 and must then stay slow for a while before Bullet lets it sleep, 2 s by
  // default. These steps last 3 s.
  Step(150);
  EXPECT_TRUE(Body(g)->IsSleeping());
  EXPECT_EQ(Body(g)->velocity(), Vec3(0.0f));
  Body(g)->AddForce(Vec3(0, 5, 0), ForceMode::Impulse);
  // No step has run yet, so it is AddForce itself that wakes the body.
  EXPECT_FALSE(Body(g)->IsSleeping());
  EXPECT_GT(Body(g)->velocity().y, 0.0f);
}

// One kind of bad input: how to build it, the text it must log, and whether its collider still
// joins physics.
struct BadCase {
  const char* name;
  std::function<GameObject*(World&)> make;
  const char* logged;
  bool inPhysics;
};

// Bad masses and bad shapes end differently: a body with a bad mass stays in physics but is held
// still, while a collider with an unusable shape is left out.
TEST_F(PhysicsFixture, BadInputIsLoggedAndMadeSafe) {
  const BadCase cases[] = {
      {"zero mass",
       [](World& w) {
         GameObject* g = w.CreateObject("ZeroMass");
         g->transform().SetPosition(Vec3(0, 3, 0));
         g->AddComponent<SphereCollider>();
         g->AddComponent<Rigidbody>()->SetMass(0.0f);
         return g;
       },
       "mass 0 is not positive", true},
      {"negative mass",
       [](World& w) {
         GameObject* g = w.CreateObject("NegMass");
         g->AddComponent<SphereCollider>();
         g->AddComponent<Rigidbody>()->SetMass(-2.0f);
         return g;
       },
       "mass -2 is not positive", true},
      {"flat box",
       [](World& w) {
         GameObject* g = w.CreateObject("Flat");
         g->AddComponent<BoxCollider>()->SetSize(Vec3(1, 0, 1));
         return g;
       },
       "is not positive; left out of physics", false},
      {"zero scale sphere",
       [](World& w) {
         GameObject* g = w.CreateObject("Tiny");
         // The collider's own radius is fine; the zero scale is what brings it down to 0.
         g->transform().SetLocalScale(Vec3(0.0f));
         g->AddComponent<SphereCollider>();
         return g;
       },
       "radius 0 is not positive", false},
      {"mesh without triangles",
       [](World& w) {
         GameObject* g = w.CreateObject("Mesh");
         auto* m = g->AddComponent<MeshCollider>();
         const Vec3 v[] = {Vec3(0, 0, 0), Vec3(1, 0, 0), Vec3(0, 1, 0)};
         // There are three vertices, so index 7 points past the end and the only triangle cannot
         // be used.
         const uint32_t idx[] = {0, 1, 7};
         m->SetMesh(v, idx);
         return g;
       },
       "has no triangles", false},
  };
  for (const BadCase& c : cases) {
    // Emptied for each case, so that a message from an earlier one cannot satisfy the check.
    LogClearRecent();
    GameObject* g = c.make(world);
    // Looked up before any step, so the message has to come from building the object.
    EXPECT_NE(LogRecent().find(c.logged), std::string::npos) << c.name << ": " << LogRecent();
    Collider* col = g->GetComponent<Collider>();
    EXPECT_EQ(col->isInPhysics(), c.inPhysics) << c.name;
    const Vec3 before = g->transform().position();
    Step(10);
    // Compared exactly, because even a slight fall over the ten steps would mean the object was
    // not held.
    EXPECT_EQ(g->transform().position(), before) << c.name << " must be held in place";
  }
  // A non-finite force or velocity is refused; the body keeps its motion.
  GameObject* b = Ball("Ball", Vec3(0, 10, 0), 0.5f, 1.0f, false);
  Body(b)->SetVelocity(Vec3(1, 0, 0));
  LogClearRecent();
  Body(b)->AddForce(Vec3(NAN, 0, 0), ForceMode::Impulse);
  Body(b)->SetVelocity(Vec3(0, INFINITY, 0));
  EXPECT_NE(LogRecent().find("is not finite; ignored"), std::string::npos);
  Step();
  // The speed from before the refused calls is still there, neither replaced nor turned into NaN.
  EXPECT_NEAR(Body(b)->velocity().x, 1.0f, 1e-5f);
  EXPECT_TRUE(IsFinite(b->transform().position()));
  // Fixing the shape brings the collider in.
  auto* flat = world.Find("Flat")->GetComponent<BoxCollider>();
  flat->SetSize(Vec3(1, 0.1f, 1));
  // No step is needed: the new size alone brings in the collider that was left out above.
  EXPECT_TRUE(flat->isInPhysics());
}

TEST_F(PhysicsFixture, ScaleChangeRebuildsTheShape) {
  GameObject* g = Box("Wall", Vec3(0, 0, 0), Vec3(1, 1, 1));
  RaycastHit hit;
  ASSERT_TRUE(physics.Raycast(Ray{Vec3(0, 0, -10), Vec3(0, 0, 1)}, 100, hit));
  // The wall is 1 deep around the origin, so its near face is at -0.5, which is 9.5 from the ray's
  // start.
  EXPECT_NEAR(hit.distance, 9.5f, 1e-4f);
  g->transform().SetLocalScale(Vec3(1, 1, 4));
  Step();  // the next frame's first query sees the new size
  ASSERT_TRUE(physics.Raycast(Ray{Vec3(0, 0, -10), Vec3(0, 0, 1)}, 100, hit));
  // Four times the depth moves the near face to -2, so the distance drops to 8.
  EXPECT_NEAR(hit.distance, 8.0f, 1e-4f);
}

}  // namespace
}  // namespace physicstest
