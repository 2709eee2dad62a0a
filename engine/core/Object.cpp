// GameObject, Transform and Component members; lifecycle decisions live in World.cpp.
#include "engine/core/Object.h"

#include <algorithm>

#include "engine/core/Log.h"
#include "engine/core/World.h"

namespace engine {

// ---------------------------------------------------------------- Transform

void Transform::MarkDirty() {
  // World matrices depend on every ancestor, so the whole subtree is marked. It does not stop at
  // nodes already dirty, so `version_` counts each change.
  dirty_ = true;
  ++version_;
  for (GameObject* c : owner_->children_) c->transform_.MarkDirty();
}

void Transform::SetLocalPosition(const Vec3& p) {
  localPosition_ = p;
  MarkDirty();
}
void Transform::SetLocalRotation(const Quat& r) {
  // Keeps the rotation at unit length, so rounding errors do not build up over repeated turns.
  localRotation_ = glm::normalize(r);
  MarkDirty();
}
void Transform::SetLocalScale(const Vec3& s) {
  localScale_ = s;
  MarkDirty();
}

const Mat4& Transform::localToWorld() const {
  // Recomputed only on demand: the parent's matrix is brought up to date first, by recursion up to
  // the nearest clean ancestor or the root.
  if (dirty_) {
    Mat4 local = TRS(localPosition_, localRotation_, localScale_);
    world_ = owner_->parent_ ? owner_->parent_->transform_.localToWorld() * local : local;
    dirty_ = false;
  }
  return world_;
}

Mat4 Transform::worldToLocal() const { return glm::inverse(localToWorld()); }
Vec3 Transform::position() const { return Vec3(localToWorld()[3]); }

// Multiplies the local rotations up the chain instead of reading the world matrix, where scale is
// mixed in.
Quat Transform::rotation() const {
  Quat r = localRotation_;
  for (GameObject* p = owner_->parent_; p; p = p->parent_) r = p->transform_.localRotation_ * r;
  return r;
}

// Per-axis product of the local scales that ignores rotation: a child turned 90 degrees under a
// parent scaled (2, 1, 1) still reports 2 on x.
Vec3 Transform::lossyScale() const {
  Vec3 s = localScale_;
  for (GameObject* p = owner_->parent_; p; p = p->parent_) s *= p->transform_.localScale_;
  return s;
}

void Transform::SetPosition(const Vec3& p) {
  if (owner_->parent_)
    SetLocalPosition(owner_->parent_->transform_.InverseTransformPoint(p));
  else
    SetLocalPosition(p);
}

// Solves parent * local = r for the local rotation.
void Transform::SetRotation(const Quat& r) {
  if (owner_->parent_)
    SetLocalRotation(glm::inverse(owner_->parent_->transform_.rotation()) * r);
  else
    SetLocalRotation(r);
}

// The order is free, since an object's own rotation does not affect its position in the parent's
// space.
void Transform::SetPositionAndRotation(const Vec3& p, const Quat& r) {
  SetRotation(r);
  SetPosition(p);
}

Vec3 Transform::TransformPoint(const Vec3& p) const { return Vec3(localToWorld() * Vec4(p, 1.0f)); }
Vec3 Transform::InverseTransformPoint(const Vec3& p) const { return Vec3(worldToLocal() * Vec4(p, 1.0f)); }
// Rotation only: neither position nor scale changes a direction, so its length is kept.
Vec3 Transform::TransformDirection(const Vec3& d) const { return rotation() * d; }
Vec3 Transform::InverseTransformDirection(const Vec3& d) const { return glm::inverse(rotation()) * d; }

void Transform::Translate(const Vec3& d, bool worldSpace) {
  SetPosition(position() + (worldSpace ? d : TransformDirection(d)));
}

void Transform::Rotate(const Vec3& e, bool worldSpace) {
  Quat q = Euler(e);
  // Multiplying on the left turns about the world axes, on the right about the object's own.
  if (worldSpace)
    SetRotation(q * rotation());
  else
    SetLocalRotation(localRotation_ * q);
}

void Transform::LookAt(const Vec3& target, const Vec3& up) {
  Vec3 d = target - position();
  // Closer than about 1e-6 units there is no usable direction, so the rotation stays as it is.
  if (glm::dot(d, d) < 1e-12f) return;
  SetRotation(LookRotation(d, up));
}

Transform* Transform::parent() const { return owner_->parent_ ? &owner_->parent_->transform_ : nullptr; }
size_t Transform::childCount() const { return owner_->children_.size(); }
Transform* Transform::GetChild(size_t i) const {
  return i < owner_->children_.size() ? &owner_->children_[i]->transform_ : nullptr;
}
Transform* Transform::Find(std::string_view path) const {
  GameObject* g = owner_->FindChild(path);
  return g ? &g->transform_ : nullptr;
}
void Transform::SetParent(Transform* p, bool stays) { owner_->SetParent(p ? p->owner_ : nullptr, stays); }

// Root objects are counted among the world's roots; an object not found in its list reports 0.
int Transform::GetSiblingIndex() const {
  const auto& list = owner_->parent_ ? owner_->parent_->children_ : owner_->world_->roots();
  auto it = std::find(list.begin(), list.end(), owner_);
  return it == list.end() ? 0 : static_cast<int>(it - list.begin());
}

void Transform::SetSiblingIndex(int index) {
  if (!owner_->parent_) return;  // root order follows creation
  auto& list = owner_->parent_->children_;
  auto it = std::find(list.begin(), list.end(), owner_);
  if (it == list.end()) return;
  list.erase(it);
  // The index applies to the list without this object: moving A to 1 in A, B, C gives B, A, C.
  // Clamping after the erase makes the list's size a valid index, meaning the end.
  index = std::clamp(index, 0, static_cast<int>(list.size()));
  list.insert(list.begin() + index, owner_);
}

// Any index beyond the list is clamped to its end.
void Transform::SetAsLastSibling() { SetSiblingIndex(1 << 30); }

// ---------------------------------------------------------------- GameObject

GameObject::GameObject(World* world, std::string name) : world_(world), name_(std::move(name)), transform_(this) {}

GameObject::~GameObject() {
  // Components go first, in reverse order, while the object is still whole.
  while (!components_.empty()) components_.pop_back();
}

void GameObject::SetActive(bool active) {
  if (activeSelf_ == active) return;
  activeSelf_ = active;
  // Prototypes only record the flag; no activation follows.
  if (isPrototype()) return;
  if (world_->batchDepth_ > 0) return;  // the batch activates everything when it ends
  world_->UpdateActive(this, parent_ ? parent_->activeInHierarchy_ : true);
}

void GameObject::SetParent(GameObject* parent, bool stays) {
  if (parent == parent_) return;
  // Walks up from the new parent: meeting this object there would close a cycle, and every walk
  // along the parents would never end.
  for (GameObject* p = parent; p; p = p->parent_) {
    if (p == this) {
      LogError("SetParent: '", Path(), "' cannot become a child of its own descendant");
      return;
    }
  }
  // Read the world values before Detach and Attach change the parent chain they are computed from.
  Vec3 wp = transform_.position();
  Quat wr = transform_.rotation();
  Vec3 ws = transform_.lossyScale();
  world_->Detach(this);
  world_->Attach(this, parent);
  if (parent) scene_ = parent->scene_;
  if (stays) {
    transform_.SetRotation(wr);
    transform_.SetPosition(wp);
    // The local scale is the old world scale divided by the new parent's: 2 under a parent of 4
    // becomes 0.5. Where the parent's axis is 0, the world scale is taken as it is to avoid
    // dividing by zero.
    Vec3 ps = parent ? parent->transform_.lossyScale() : Vec3(1.0f);
    transform_.SetLocalScale(
        Vec3(ps.x != 0 ? ws.x / ps.x : ws.x, ps.y != 0 ? ws.y / ps.y : ws.y, ps.z != 0 ? ws.z / ps.z : ws.z));
  } else {
    // The local values stay the same, but the world matrix now hangs on another parent.
    transform_.MarkDirty();
  }
  // The new parent may differ in activity from the old one, so the effective state is worked out
  // again; a root counts as having an active parent.
  if (!isPrototype() && world_->batchDepth_ == 0)
    world_->UpdateActive(this, parent ? parent->activeInHierarchy_ : true);
}

std::string GameObject::Path() const {
  std::string p = name_;
  for (const GameObject* g = parent_; g; g = g->parent_) p = g->name_ + "/" + p;
  return p;
}

// Follows names separated by slashes, one level per part, taking the first child that matches:
// "Arm/Hand" finds Arm among the children, then Hand among Arm's. An empty path or a missing part
// gives nullptr, and a trailing slash is ignored.
GameObject* GameObject::FindChild(std::string_view path) const {
  const GameObject* cur = this;
  while (!path.empty() && cur) {
    size_t slash = path.find('/');
    std::string_view part = path.substr(0, slash);
    const GameObject* next = nullptr;
    for (GameObject* c : cur->children_)
      if (c->name_ == part) {
        next = c;
        break;
      }
    cur = next;
    if (slash == std::string_view::npos) break;
    path.remove_prefix(slash + 1);
  }
  return const_cast<GameObject*>(cur == this ? nullptr : cur);
}

Component* GameObject::AddComponentPtr(std::unique_ptr<Component> c) {
  Component* raw = c.get();
  // The owner must be set before the component is awakened below.
  raw->owner_ = this;
  components_.push_back(std::move(c));
  if (activeInHierarchy_ && world_->batchDepth_ == 0) {
    world_->AwakeComponent(raw);
    // Checked again because waking the component can run code that deactivates this object.
    if (activeInHierarchy_) world_->EnableComponent(raw);
  }
  return raw;
}

// Compares the type names as text; with several matches, the one added first wins.
Component* GameObject::GetComponentByType(std::string_view typeName) const {
  for (auto& c : components_)
    if (c->TypeName() == typeName) return c.get();
  return nullptr;
}

// ---------------------------------------------------------------- Component

Component::~Component() = default;

void Component::SetEnabled(bool e) {
  if (enabled_ == e) return;
  enabled_ = e;
  // Without an owner or under an inactive object only the flag changes.
  if (!owner_ || !owner_->activeInHierarchy_) return;
  if (e)
    owner_->world_->EnableComponent(this);
  else
    owner_->world_->DisableComponent(this);
}

uint64_t Component::StartRoutine(Routine routine) { return world().StartRoutine(this, std::move(routine)); }
void Component::StopRoutine(uint64_t id) { world().StopRoutine(id); }
void Component::StopAllRoutines() { world().StopRoutinesOf(this); }

// Shares AddInvoke with InvokeRepeating, passing a rate of 0.
void Component::Invoke(std::string_view name, std::function<void()> fn, float delay) {
  world().AddInvoke(this, name, std::move(fn), delay, 0.0f);
}
void Component::InvokeRepeating(std::string_view name, std::function<void()> fn, float delay, float rate) {
  world().AddInvoke(this, name, std::move(fn), delay, rate);
}
// The final true cancels by owner alone, which is why the name is left empty; the overload below
// passes false to match the name.
void Component::CancelInvoke() { world().CancelInvokes(this, {}, true); }
void Component::CancelInvoke(std::string_view name) { world().CancelInvokes(this, name, false); }
bool Component::IsInvoking(std::string_view name) const { return world().HasInvoke(this, name); }

}  // namespace engine
