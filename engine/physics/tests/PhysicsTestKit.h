// Shared fixture for the physics tests: a World with its PhysicsWorld, helpers that
// build bodies and colliders, and a Probe component that records notifications.
#pragma once
#include <functional>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "engine/core/World.h"
#include "engine/physics/Physics.h"

namespace physicstest {

using namespace engine;

constexpr float kStep = 0.02f;

// Records what the engine tells a component, one line per notification.
struct Probe : Component {
  ENGINE_COMPONENT(Probe)
 public:
  struct Contact {
    std::string kind;   // "enter", "stay", "exit"
    std::string self;   // name of thisCollider's object
    std::string other;  // name of the other collider's object
    std::string otherTag;
    int count = 0;
    Vec3 normal{0.0f};  // first contact's normal
    Vec3 point{0.0f};
    Vec3 relativeVelocity{0.0f};
    double time = 0.0;  // fixed time of the step
  };
  std::vector<Contact> contacts;
  std::vector<Contact> triggers;  // self empty; other = other collider's object
  std::vector<std::string> pointer;
  std::function<void(const Collision&)> onEnter;
  std::function<void(Collider&)> onTriggerEnter;

  int Count(const std::vector<Contact>& list, const std::string& kind) const {
    int n = 0;
    for (auto& c : list) n += c.kind == kind ? 1 : 0;
    return n;
  }
  int contactCount(const std::string& kind) const { return Count(contacts, kind); }
  int triggerCount(const std::string& kind) const { return Count(triggers, kind); }

  void OnCollisionEnter(const Collision& c) override {
    Record("enter", c);
    if (onEnter) onEnter(c);
  }
  void OnCollisionStay(const Collision& c) override { Record("stay", c); }
  void OnCollisionExit(const Collision& c) override { Record("exit", c); }
  void OnTriggerEnter(Collider& other) override {
    RecordTrigger("enter", other);
    if (onTriggerEnter) onTriggerEnter(other);
  }
  void OnTriggerStay(Collider& other) override { RecordTrigger("stay", other); }
  void OnTriggerExit(Collider& other) override { RecordTrigger("exit", other); }
  void OnPointerDown() override { pointer.push_back("down"); }
  void OnPointerDrag() override { pointer.push_back("drag"); }
  void OnPointerUp() override { pointer.push_back("up"); }

 private:
  void Record(const char* kind, const Collision& c) {
    Contact r;
    r.kind = kind;
    r.self = c.thisCollider->gameObject()->name();
    r.other = c.gameObject->name();
    r.otherTag = c.gameObject->tag();
    r.count = c.contactCount;
    if (c.contactCount > 0) {
      r.normal = c.GetContact(0).normal;
      r.point = c.GetContact(0).point;
    }
    r.relativeVelocity = c.relativeVelocity;
    r.time = world().time().fixedTime;
    contacts.push_back(r);
  }
  void RecordTrigger(const char* kind, Collider& other) {
    Contact r;
    r.kind = kind;
    r.other = other.gameObject()->name();
    r.otherTag = other.gameObject()->tag();
    r.time = world().time().fixedTime;
    triggers.push_back(r);
  }
};

class PhysicsFixture : public ::testing::Test {
 protected:
  World world;
  PhysicsWorld physics{world};

  // One frame of exactly one fixed step.
  void Step(int n = 1) {
    for (int i = 0; i < n; ++i) {
      world.input().BeginFrame();
      world.Frame(kStep);
    }
  }

  GameObject* Box(const std::string& name, Vec3 pos, Vec3 size, bool trigger = false, GameObject* parent = nullptr) {
    GameObject* g = world.CreateObject(name, parent);
    g->transform().SetLocalPosition(pos);  // under a parent: relative to it
    auto* c = g->AddComponent<BoxCollider>();
    c->SetSize(size);
    c->SetIsTrigger(trigger);
    return g;
  }
  GameObject* Ball(const std::string& name, Vec3 pos, float radius, float mass = 1.0f, bool useGravity = true) {
    GameObject* g = world.CreateObject(name);
    g->transform().SetPosition(pos);
    g->AddComponent<SphereCollider>()->SetRadius(radius);
    auto* rb = g->AddComponent<Rigidbody>();
    rb->SetMass(mass);
    rb->SetUseGravity(useGravity);
    return g;
  }
  static Rigidbody* Body(GameObject* g) { return g->GetComponent<Rigidbody>(); }
  static Probe* AddProbe(GameObject* g) { return g->AddComponent<Probe>(); }
};

}  // namespace physicstest
