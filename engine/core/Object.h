// Scene objects, transforms and components.
//
// A GameObject is owned by its World; it has a name, a tag, an active flag, a transform,
// a parent and children, and components. Component lifecycle (driven by the World):
//   constructed -> Awake (first time the object is active in the hierarchy)
//   -> OnEnable -> Start (once, just before the first Update) -> Update / FixedUpdate /
//   LateUpdate each frame while active and enabled -> OnDisable -> OnDestroy.
#pragma once
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "engine/core/Fields.h"
#include "engine/core/Handle.h"
#include "engine/math/Math.h"

namespace engine {

class World;
class GameObject;
class Component;
class Collider;    // engine/physics
struct Collision;  // engine/physics
class Routine;     // engine/core/Routine.h

// Sink for the automation dump's optional per-object fields ("rect", "text", ...).
class DumpSink {
 public:
  virtual ~DumpSink() = default;
  virtual void Set(std::string_view key, std::string_view value) = 0;
  virtual void Set(std::string_view key, double value) = 0;
  virtual void Set(std::string_view key, bool value) = 0;
  virtual void Set(std::string_view key, const std::vector<double>& values) = 0;
};

class Transform {
 public:
  explicit Transform(GameObject* owner) : owner_(owner) {}

  Vec3 localPosition() const { return localPosition_; }
  Quat localRotation() const { return localRotation_; }
  Vec3 localScale() const { return localScale_; }
  Vec3 localEulerAngles() const { return ToEuler(localRotation_); }
  void SetLocalPosition(const Vec3& p);
  void SetLocalRotation(const Quat& r);
  void SetLocalScale(const Vec3& s);
  void SetLocalEulerAngles(const Vec3& degrees) { SetLocalRotation(Euler(degrees)); }

  Vec3 position() const;
  Quat rotation() const;
  Vec3 lossyScale() const;
  Vec3 eulerAngles() const { return ToEuler(rotation()); }
  void SetPosition(const Vec3& p);
  void SetRotation(const Quat& r);
  void SetEulerAngles(const Vec3& degrees) { SetRotation(Euler(degrees)); }
  void SetPositionAndRotation(const Vec3& p, const Quat& r);

  const Mat4& localToWorld() const;
  Mat4 worldToLocal() const;
  Vec3 TransformPoint(const Vec3& p) const;
  Vec3 InverseTransformPoint(const Vec3& p) const;
  Vec3 TransformDirection(const Vec3& d) const;
  Vec3 InverseTransformDirection(const Vec3& d) const;
  Vec3 forward() const { return TransformDirection(Vec3(0, 0, 1)); }
  Vec3 up() const { return TransformDirection(Vec3(0, 1, 0)); }
  Vec3 right() const { return TransformDirection(Vec3(1, 0, 0)); }

  void Translate(const Vec3& d, bool worldSpace = false);
  void Rotate(const Vec3& eulerDegrees, bool worldSpace = false);
  void LookAt(const Vec3& worldTarget, const Vec3& up = Vec3(0, 1, 0));

  GameObject* gameObject() const { return owner_; }
  Transform* parent() const;
  size_t childCount() const;
  Transform* GetChild(size_t i) const;
  Transform* Find(std::string_view relativePath) const;  // "Child/Grandchild"
  void SetParent(Transform* parent, bool worldPositionStays = true);
  int GetSiblingIndex() const;
  void SetSiblingIndex(int index);
  void SetAsLastSibling();

  // Bumped whenever this transform or an ancestor changes; lets caches notice moves.
  uint32_t version() const { return version_; }
  void MarkDirty();  // also marks children

 private:
  GameObject* owner_;
  Vec3 localPosition_{0.0f};
  Quat localRotation_ = QuatIdentity();
  Vec3 localScale_{1.0f};
  mutable Mat4 world_{1.0f};
  mutable bool dirty_ = true;
  uint32_t version_ = 1;
};

class GameObject final : public Slotted {
 public:
  GameObject(World* world, std::string name);
  ~GameObject() override;

  const std::string& name() const { return name_; }
  void SetName(std::string name) { name_ = std::move(name); }
  const std::string& tag() const { return tag_; }
  void SetTag(std::string tag) { tag_ = std::move(tag); }
  bool CompareTag(std::string_view tag) const { return tag_ == tag; }
  int layer() const { return layer_; }
  void SetLayer(int layer) { layer_ = layer; }

  bool activeSelf() const { return activeSelf_; }
  bool activeInHierarchy() const { return activeInHierarchy_; }
  void SetActive(bool active);

  Transform& transform() { return transform_; }
  const Transform& transform() const { return transform_; }
  GameObject* parent() const { return parent_; }
  const std::vector<GameObject*>& children() const { return children_; }
  void SetParent(GameObject* parent, bool worldPositionStays = true);
  std::string Path() const;  // "Root/Child/This"
  GameObject* FindChild(std::string_view relativePath) const;

  World& world() const { return *world_; }
  int sceneHandle() const { return scene_; }
  bool isPrototype() const { return scene_ == kPrototypeScene; }
  static constexpr int kPrototypeScene = -1;
  bool isPendingDestroy() const { return pendingDestroy_; }
  void SetTemplateScene(int sceneHandle) { protoScene_ = sceneHandle; }

  // Components. AddComponent runs Awake / OnEnable at once when the object is active.
  template <class T, class... Args>
  T* AddComponent(Args&&... args) {
    return static_cast<T*>(AddComponentPtr(std::make_unique<T>(std::forward<Args>(args)...)));
  }
  Component* AddComponentPtr(std::unique_ptr<Component> c);
  const std::vector<std::unique_ptr<Component>>& components() const { return components_; }
  Component* GetComponentByType(std::string_view typeName) const;

  template <class T>
  T* GetComponent() const {
    for (auto& c : components_)
      if (auto* t = dynamic_cast<T*>(c.get())) return t;
    return nullptr;
  }
  template <class T>
  void GetComponents(std::vector<T*>& out) const {
    for (auto& c : components_)
      if (auto* t = dynamic_cast<T*>(c.get())) out.push_back(t);
  }
  template <class T>
  T* GetComponentInChildren(bool includeInactive = false) const {
    if (!includeInactive && !activeInHierarchy_) return nullptr;
    if (T* t = GetComponent<T>()) return t;
    for (GameObject* ch : children_)
      if (T* t = ch->GetComponentInChildren<T>(includeInactive)) return t;
    return nullptr;
  }
  template <class T>
  void GetComponentsInChildren(std::vector<T*>& out, bool includeInactive = false) const {
    if (!includeInactive && !activeInHierarchy_) return;
    GetComponents<T>(out);
    for (GameObject* ch : children_) ch->GetComponentsInChildren<T>(out, includeInactive);
  }
  template <class T>
  T* GetComponentInParent() const {
    for (const GameObject* g = this; g; g = g->parent_)
      if (T* t = g->GetComponent<T>()) return t;
    return nullptr;
  }

 private:
  friend class World;
  friend class Transform;
  friend class Component;

  World* world_;
  std::string name_;
  std::string tag_ = "Untagged";
  int layer_ = 0;
  bool activeSelf_ = true;
  bool activeInHierarchy_ = false;  // set by the World when the object is placed
  bool pendingDestroy_ = false;
  int scene_ = 0;          // handle of the scene it belongs to; 0 = survives scene changes
  int protoScene_ = 0;     // for templates: the scene that defined it (0 = global template)
  size_t worldIndex_ = 0;  // position in the World's object table
  GameObject* parent_ = nullptr;
  std::vector<GameObject*> children_;
  std::vector<std::unique_ptr<Component>> components_;
  Transform transform_;
};

class Component : public Slotted {
 public:
  ~Component() override;

  // The registered type name ("BubbleManager"); see ENGINE_COMPONENT.
  virtual std::string_view TypeName() const = 0;
  virtual void Visit(FieldVisitor&) {}
  virtual void Dump(DumpSink&) const {}

  virtual void Awake() {}
  virtual void OnEnable() {}
  virtual void Start() {}
  virtual void Update() {}
  virtual void FixedUpdate() {}
  virtual void LateUpdate() {}
  virtual void OnDisable() {}
  virtual void OnDestroy() {}
  virtual void OnApplicationQuit() {}
  virtual void OnApplicationPause(bool) {}

  // Physics notifications (engine/physics delivers them).
  virtual void OnCollisionEnter(const Collision&) {}
  virtual void OnCollisionStay(const Collision&) {}
  virtual void OnCollisionExit(const Collision&) {}
  virtual void OnTriggerEnter(Collider&) {}
  virtual void OnTriggerStay(Collider&) {}
  virtual void OnTriggerExit(Collider&) {}
  // Pointer on this object's collider: down under the primary pointer, drag while held,
  // up on release.
  virtual void OnPointerDown() {}
  virtual void OnPointerDrag() {}
  virtual void OnPointerUp() {}

  GameObject* gameObject() const { return owner_; }
  Transform& transform() const { return owner_->transform(); }
  World& world() const { return owner_->world(); }
  const std::string& name() const { return owner_->name(); }
  bool CompareTag(std::string_view tag) const { return owner_->CompareTag(tag); }

  bool enabled() const { return enabled_; }
  void SetEnabled(bool enabled);
  bool isActiveAndEnabled() const { return enabled_ && owner_ && owner_->activeInHierarchy(); }
  bool hasStarted() const { return started_; }

  // Routines run until done; they stop when this object is deactivated or destroyed.
  // The first segment runs inside StartRoutine.
  uint64_t StartRoutine(Routine routine);
  void StopRoutine(uint64_t id);
  void StopAllRoutines();

  // Delayed calls, in game seconds; dropped only when this component is destroyed.
  void Invoke(std::string_view name, std::function<void()> fn, float delay);
  void InvokeRepeating(std::string_view name, std::function<void()> fn, float delay, float rate);
  void CancelInvoke();
  void CancelInvoke(std::string_view name);
  bool IsInvoking(std::string_view name) const;

 private:
  friend class World;
  friend class GameObject;
  GameObject* owner_ = nullptr;
  bool enabled_ = true;
  bool awoken_ = false;
  bool started_ = false;
  bool inUpdateList_ = false;
  bool destroyed_ = false;
  size_t updateIndex_ = 0;
};

// Declares the type name of a component class; pair with ENGINE_REGISTER_COMPONENT in
// its source file so that scene files can create it.
#define ENGINE_COMPONENT(Type)                                     \
 public:                                                           \
  static constexpr std::string_view kTypeName = #Type;             \
  std::string_view TypeName() const override { return kTypeName; } \
                                                                   \
 private:

// A component class inside a namespace: its scene-file type name is "Namespace::Type",
// so that classes of one short name in different toys (each toy's Sound) never collide.
#define ENGINE_NAMESPACED_COMPONENT(Namespace, Type)                   \
 public:                                                               \
  static constexpr std::string_view kTypeName = #Namespace "::" #Type; \
  std::string_view TypeName() const override { return kTypeName; }     \
                                                                       \
 private:

}  // namespace engine
