// Contacts and triggers: begin / stay / end, normals for both sides, kinematic movers
// through triggers, compound bodies naming their child collider, and handlers that
// destroy or deactivate objects during a notification.
#include "engine/physics/tests/PhysicsTestKit.h"

namespace physicstest {
namespace {

TEST_F(PhysicsFixture, RestingBallBeginsStaysAndEndsWhenLifted) {
  GameObject* floor = Box("Floor", Vec3(0, -0.5f, 0), Vec3(20, 1, 20));
  floor->SetTag("Respawn");
  Probe* floorProbe = AddProbe(floor);
  GameObject* ball = Ball("Ball", Vec3(0, 1.0f, 0), 0.5f);
  Probe* probe = AddProbe(ball);
  int steps = 0;
  while (probe->contactCount("enter") == 0 && steps < 100) Step(), ++steps;
  ASSERT_EQ(probe->contactCount("enter"), 1);
  EXPECT_EQ(probe->contacts.back().otherTag, "Respawn");
  // Resting (and falling asleep on the way): one stay per step, never another enter.
  Step(100);
  EXPECT_EQ(probe->contactCount("enter"), 1);
  EXPECT_EQ(probe->contactCount("stay"), 100);
  EXPECT_EQ(probe->contactCount("exit"), 0);
  EXPECT_TRUE(Body(ball)->IsSleeping());
  // Lifted away from code: the contact ends once, with no contact points.
  ball->transform().SetPosition(Vec3(0, 3, 0));
  Step();
  EXPECT_EQ(probe->contactCount("exit"), 1);
  EXPECT_EQ(probe->contacts.back().count, 0);
  Step(3);
  EXPECT_EQ(probe->contactCount("exit"), 1);
  EXPECT_EQ(probe->contactCount("stay"), 100);
  // The floor heard the same story.
  EXPECT_EQ(floorProbe->contactCount("enter"), 1);
  EXPECT_EQ(floorProbe->contactCount("stay"), 100);
  EXPECT_EQ(floorProbe->contactCount("exit"), 1);
  EXPECT_EQ(floorProbe->contacts.front().other, "Ball");
}

TEST_F(PhysicsFixture, NormalPointsFromTheOtherColliderTowardsThisOne) {
  // The ball flies along d into a wall; the ball sees -d, the wall sees +d.
  const Vec3 dirs[] = {Vec3(1, 0, 0), Vec3(-1, 0, 0), Vec3(0, 1, 0), Vec3(0, -1, 0), Vec3(0, 0, 1), Vec3(0, 0, -1)};
  int n = 0;
  for (const Vec3& d : dirs) {
    const std::string tag = "case" + std::to_string(n++);
    GameObject* wall = Box("Wall", d * 3.0f, Vec3(2, 2, 2));
    Probe* wallProbe = AddProbe(wall);
    GameObject* ball = Ball("Ball", Vec3(0, 0, 0), 0.5f, 1.0f, false);
    Probe* ballProbe = AddProbe(ball);
    Body(ball)->SetVelocity(d * 5.0f);
    Step(30);
    ASSERT_GE(ballProbe->contactCount("enter"), 1) << tag;
    ASSERT_GE(wallProbe->contactCount("enter"), 1) << tag;
    const auto& b = ballProbe->contacts.front();
    const auto& w = wallProbe->contacts.front();
    EXPECT_NEAR(glm::length(b.normal - (-d)), 0.0f, 1e-3f) << tag;
    EXPECT_NEAR(glm::length(w.normal - d), 0.0f, 1e-3f) << tag;
    // The point lies on the wall's face, 2 units out along d.
    EXPECT_NEAR(glm::dot(b.point, d), 2.0f, 0.02f) << tag;
    // Relative velocity: this body's minus the other's.
    EXPECT_NEAR(glm::length(b.relativeVelocity - d * 5.0f), 0.0f, 1e-3f) << tag;
    EXPECT_NEAR(glm::length(w.relativeVelocity + d * 5.0f), 0.0f, 1e-3f) << tag;
    world.DestroyImmediate(wall);
    world.DestroyImmediate(ball);
  }
}

TEST_F(PhysicsFixture, TriggerEnterAndExitWithKinematicMover) {
  // A static trigger 1 wide at the origin; a kinematic box 1 wide moving along x.
  GameObject* zone = Box("Blade", Vec3(0, 0, 0), Vec3(1, 1, 1), true);
  zone->SetTag("Finish");
  Probe* zoneProbe = AddProbe(zone);
  for (bool swept : {false, true}) {
    GameObject* mower = Box("Mower", Vec3(-3, 0, 0), Vec3(1, 1, 1));
    auto* rb = mower->AddComponent<Rigidbody>();
    rb->SetIsKinematic(true);
    Probe* mowerProbe = AddProbe(mower);
    zoneProbe->triggers.clear();
    int enteredAt = -1, exitedAt = -1;
    for (int i = 1; i <= 60; ++i) {
      const Vec3 p(-3.0f + 0.1f * static_cast<float>(i), 0, 0);
      if (swept)
        rb->MovePosition(p);
      else
        mower->transform().SetPosition(p);
      Step();
      if (enteredAt < 0 && zoneProbe->triggerCount("enter") == 1) enteredAt = i;
      if (exitedAt < 0 && zoneProbe->triggerCount("exit") == 1) exitedAt = i;
    }
    // Overlap while |x| < 1: from x = -0.9 (i = 21) to x = 0.9 (i = 39); exit at x = 1.1.
    EXPECT_EQ(zoneProbe->triggerCount("enter"), 1) << swept;
    EXPECT_EQ(zoneProbe->triggerCount("exit"), 1) << swept;
    EXPECT_NEAR(enteredAt, 21, 1) << swept;
    EXPECT_NEAR(exitedAt, 41, 1) << swept;
    EXPECT_EQ(zoneProbe->triggerCount("stay"), exitedAt - enteredAt - 1) << swept;
    EXPECT_EQ(zoneProbe->triggers.front().other, "Mower");
    // The mover hears it too, about the trigger.
    EXPECT_EQ(mowerProbe->triggerCount("enter"), 1);
    EXPECT_EQ(mowerProbe->triggers.front().otherTag, "Finish");
    // A trigger is never a solid contact.
    EXPECT_TRUE(mowerProbe->contacts.empty());
    world.DestroyImmediate(mower);
  }
}

TEST_F(PhysicsFixture, CompoundBodyReportsTheChildColliderThatTouched) {
  // A die: body on the root, one thin box collider per face, named side1..side6.
  Box("Table", Vec3(0, -0.5f, 0), Vec3(20, 1, 20))->SetTag("Respawn");
  GameObject* zone = Box("Zone", Vec3(0, 0.05f, 0), Vec3(4, 0.1f, 4), true);
  Probe* zoneProbe = AddProbe(zone);
  GameObject* die = world.CreateObject("Dice1");
  die->transform().SetPosition(Vec3(0, 1.5f, 0));
  auto* rb = die->AddComponent<Rigidbody>();
  Probe* dieProbe = AddProbe(die);
  const struct {
    const char* name;
    Vec3 normal;
  } faces[] = {{"side1", Vec3(1, 0, 0)},  {"side2", Vec3(-1, 0, 0)}, {"side3", Vec3(0, 1, 0)},
               {"side4", Vec3(0, -1, 0)}, {"side5", Vec3(0, 0, 1)},  {"side6", Vec3(0, 0, -1)}};
  for (auto& f : faces) {
    const Vec3 size = glm::mix(Vec3(0.6f), Vec3(0.1f), glm::abs(f.normal));  // 0.1 thick
    Box(f.name, f.normal * 0.45f, size, false, die);
  }
  Step(150);
  // Faces resting on the table: only side4 (the bottom one) lies in the zone.
  ASSERT_GT(zoneProbe->triggerCount("stay"), 0);
  for (auto& t : zoneProbe->triggers) EXPECT_EQ(t.other, "side4") << t.kind;
  ASSERT_GT(dieProbe->contactCount("enter"), 0);
  EXPECT_EQ(dieProbe->contacts.front().self, "side4");
  EXPECT_EQ(dieProbe->contacts.front().otherTag, "Respawn");
  // The child collider knows its body; the body rests with exactly zero velocity.
  Collider* bottom = die->FindChild("side4")->GetComponent<Collider>();
  EXPECT_EQ(bottom->attachedRigidbody(), rb);
  EXPECT_EQ(rb->velocity(), Vec3(0.0f));
  // A ray names the child too.
  RaycastHit hit;
  ASSERT_TRUE(physics.Raycast(Ray{Vec3(5, 0.5f, 0), Vec3(-1, 0, 0)}, 100, hit));
  EXPECT_EQ(hit.gameObject->name(), "side1");
  EXPECT_EQ(hit.rigidbody, rb);
}

TEST_F(PhysicsFixture, HandlerMayDestroyOrDeactivateObjectsDuringNotification) {
  GameObject* floor = Box("Floor", Vec3(0, -0.5f, 0), Vec3(20, 1, 20));
  Probe* floorProbe = AddProbe(floor);
  // Three balls land in the same step; the floor's handler destroys the first it hears
  // of at once, deactivates the second and destroys the third at the end of the frame.
  Probe* probes[3];
  for (int i = 0; i < 3; ++i)
    probes[i] = AddProbe(Ball("B" + std::to_string(i), Vec3(3.0f * static_cast<float>(i), 1, 0), 0.5f));
  int heard = 0;
  bool lastHeardItsLanding = false;
  probes[2]->onEnter = [&](const Collision&) { lastHeardItsLanding = true; };
  floorProbe->onEnter = [&](const Collision& c) {
    GameObject* other = c.gameObject;
    switch (heard++) {
      case 0:
        world.DestroyImmediate(other);
        break;
      case 1:
        other->SetActive(false);
        break;
      default:
        world.Destroy(other);
        break;
    }
  };
  Step(60);
  EXPECT_EQ(heard, 3);
  EXPECT_TRUE(lastHeardItsLanding);
  EXPECT_EQ(world.Find("B0"), nullptr);
  EXPECT_EQ(world.Find("B2"), nullptr);
  GameObject* b1 = world.FindIncludingInactive("B1");
  ASSERT_NE(b1, nullptr);
  // The deactivated ball heard nothing after its floor handler turned it off, and the
  // one destroyed at the frame's end still heard its own landing in that step.
  EXPECT_EQ(b1->GetComponent<Probe>()->contactCount("enter"), 0);
  // The world keeps stepping; reactivated, the ball lands again.
  b1->transform().SetPosition(Vec3(3, 2, 0));
  b1->SetActive(true);
  floorProbe->onEnter = nullptr;
  Step(60);
  EXPECT_EQ(b1->GetComponent<Probe>()->contactCount("enter"), 1);

  // A ball's own handler destroying the floor it lands on.
  GameObject* floor2 = Box("Floor2", Vec3(50, -0.5f, 0), Vec3(4, 1, 4));
  GameObject* ball = Ball("Falling", Vec3(50, 1, 0), 0.5f);
  Probe* p = AddProbe(ball);
  p->onEnter = [&](const Collision& c) { world.DestroyImmediate(c.gameObject); };
  Step(40);
  EXPECT_EQ(world.Find("Floor2"), nullptr);
  EXPECT_EQ(p->contactCount("enter"), 1);
  EXPECT_EQ(p->contactCount("exit"), 0);
  EXPECT_LT(ball->transform().position().y, 0.0f);  // nothing holds it any more
  (void)floor2;
}

TEST_F(PhysicsFixture, TriggerHandlerDeactivatingTheTriggerStopsFurtherCalls) {
  // The grass field: blades are triggers; the mower's volume deactivates each it enters.
  Probe* mowerProbe = nullptr;
  for (int i = 0; i < 5; ++i)
    Box("Blade" + std::to_string(i), Vec3(static_cast<float>(i), 0, 0), Vec3(0.2f, 1, 0.2f), true)->SetTag("Finish");
  GameObject* mower = Box("Mower", Vec3(-2, 0, 0), Vec3(0.5f, 1, 0.5f));
  mower->AddComponent<Rigidbody>()->SetIsKinematic(true);
  mowerProbe = AddProbe(mower);
  int cut = 0;
  mowerProbe->onTriggerEnter = [&](Collider& other) {
    if (other.gameObject()->CompareTag("Finish")) {
      other.gameObject()->SetActive(false);
      ++cut;
    }
  };
  for (int i = 0; i < 80; ++i) {
    mower->transform().SetPosition(Vec3(-2.0f + 0.1f * static_cast<float>(i), 0, 0));
    Step();
  }
  EXPECT_EQ(cut, 5);
  EXPECT_EQ(mowerProbe->triggerCount("stay"), 0);
  EXPECT_EQ(mowerProbe->triggerCount("exit"), 0);
}

}  // namespace
}  // namespace physicstest

namespace physicstest {

// Blades switched off (deactivated) and on again keep their broadphase place: while off
// they are neither hit by rays nor paired; on again they pair with a mower standing on
// them; a shape changed while off, or a destroy while off, lets the old one go.
TEST_F(PhysicsFixture, SwitchedOffStaticCollidersComeBackCheaplyAndExactly) {
  GameObject* blade = Box("Blade", Vec3(0, 0, 0), Vec3(1, 1, 1), true);
  blade->SetTag("Finish");
  GameObject* mower = Box("Mower", Vec3(0, 0, 0), Vec3(0.5f, 0.5f, 0.5f));
  mower->AddComponent<Rigidbody>()->SetIsKinematic(true);
  Probe* probe = AddProbe(mower);
  Step();
  ASSERT_EQ(probe->triggerCount("enter"), 1);
  const Ray down{Vec3(0, 5, 2), Vec3(0, -1, 0)};  // beside the mower, through the blade only
  RaycastHit hit;
  ASSERT_FALSE(physics.Raycast(down, 10.0f, hit)) << "the blade is not under this ray yet";
  const Ray through{Vec3(0, 5, 0.4f), Vec3(0, -1, 0)};

  for (int round = 0; round < 3; ++round) {
    blade->SetActive(false);
    Step();
    EXPECT_FALSE(blade->GetComponent<BoxCollider>()->isInPhysics());
    EXPECT_EQ(probe->triggerCount("exit"), 0) << "a switched-off collider ends without an exit";
    EXPECT_EQ(physics.stats().triggerPairs, 0);
    const int enters = probe->triggerCount("enter");
    blade->SetActive(true);
    Step();
    EXPECT_TRUE(blade->GetComponent<BoxCollider>()->isInPhysics());
    EXPECT_EQ(probe->triggerCount("enter"), enters + 1) << "round " << round << ": paired again, mower standing";
    EXPECT_EQ(physics.stats().triggerPairs, 1);
  }
  // Moved while off: it comes back where it is now.
  blade->SetActive(false);
  blade->transform().SetPosition(Vec3(0, 0, 5));
  blade->SetActive(true);
  Step();
  EXPECT_EQ(physics.stats().triggerPairs, 0);
  ASSERT_TRUE(physics.Raycast(Ray{Vec3(0, 5, 5), Vec3(0, -1, 0)}, 10.0f, hit));
  EXPECT_EQ(hit.gameObject, blade);
  // Resized while off: rebuilt with the new size.
  blade->SetActive(false);
  blade->GetComponent<BoxCollider>()->SetSize(Vec3(1, 1, 12));
  blade->SetActive(true);
  Step();
  EXPECT_EQ(physics.stats().triggerPairs, 1) << "the longer blade reaches the mower again";
  // Off, then destroyed: nothing is left behind.
  blade->SetActive(false);
  world.DestroyImmediate(blade);
  Step();
  EXPECT_FALSE(physics.Raycast(through, 10.0f, hit) && hit.gameObject != mower);
}

}  // namespace physicstest
