// Instantiate: copies an object subtree with its components. Field values are captured
// from each source component through its Visit declaration and applied to the new one
// in the same order; references that point into the copied subtree are remapped.
#include <unordered_map>
#include <variant>

#include "engine/assets/Registry.h"
#include "engine/core/Log.h"
#include "engine/core/World.h"

namespace engine {
namespace {

// Name and id travel together, so the copy gets the resolved asset without a second lookup.
struct AssetValue {
  std::string name;
  uint32_t id;
};
// Object and component references both hold a SlotId; separate types let the variant tell them
// apart when Apply checks what it reads.
struct ObjRef {
  SlotId id;
};
struct CompRef {
  SlotId id;
};
struct ListSize {
  size_t n;
  bool present;
};
struct RecordMark {
  bool present;
};
using Value = std::variant<bool, int, float, std::string, Vec2, Vec3, Vec4, Quat, ObjRef, CompRef, AssetValue, ListSize,
                           RecordMark>;

// Flattens a component's fields into a list in visiting order. Field names are dropped, so
// position and type are what Apply has to match them by.
class Capture final : public FieldVisitor {
 public:
  explicit Capture(std::vector<Value>& out) : out_(out) {}
  void Field(std::string_view, bool& v) override { out_.emplace_back(v); }
  void Field(std::string_view, int& v) override { out_.emplace_back(v); }
  void Field(std::string_view, float& v) override { out_.emplace_back(v); }
  void Field(std::string_view, std::string& v) override { out_.emplace_back(v); }
  void Field(std::string_view, Vec2& v) override { out_.emplace_back(v); }
  void Field(std::string_view, Vec3& v) override { out_.emplace_back(v); }
  void Field(std::string_view, Vec4& v) override { out_.emplace_back(v); }
  void Field(std::string_view, Quat& v) override { out_.emplace_back(v); }
  void Field(std::string_view, Ref<GameObject>& v) override { out_.emplace_back(ObjRef{v.id()}); }
  // An empty reference is recorded as a default SlotId, which keeps its place in the sequence.
  void ComponentField(std::string_view, ComponentRefAccess& a) override {
    Component* c = a.Get();
    out_.emplace_back(CompRef{c ? c->slotId() : SlotId{}});
  }
  void AssetField(std::string_view, AssetKind, std::string& name, uint32_t& id) override {
    out_.emplace_back(AssetValue{name, id});
  }
  bool BeginList(std::string_view, size_t& n) override {
    out_.emplace_back(ListSize{n, true});
    return true;
  }
  void EndList() override {}
  bool BeginRecord(std::string_view) override {
    out_.emplace_back(RecordMark{true});
    return true;
  }
  void EndRecord() override {}

 private:
  std::vector<Value>& out_;
};

// Replays a captured list into another component of the same type. It borrows both the list and
// the remap table, which must outlive it.
class Apply final : public FieldVisitor {
 public:
  Apply(const std::vector<Value>& in, const std::unordered_map<uint64_t, Slotted*>& remap) : in_(in), remap_(remap) {}
  void Field(std::string_view, bool& v) override { Take(v); }
  void Field(std::string_view, int& v) override { Take(v); }
  void Field(std::string_view, float& v) override { Take(v); }
  void Field(std::string_view, std::string& v) override { Take(v); }
  void Field(std::string_view, Vec2& v) override { Take(v); }
  void Field(std::string_view, Vec3& v) override { Take(v); }
  void Field(std::string_view, Vec4& v) override { Take(v); }
  void Field(std::string_view, Quat& v) override { Take(v); }
  void Field(std::string_view, Ref<GameObject>& v) override {
    if (const ObjRef* r = Next<ObjRef>()) {
      // A target inside the copied subtree is swapped for its copy; any other id is kept, so
      // references to outside objects still point at the same object.
      Slotted* mapped = Map(r->id);
      v = mapped ? Ref<GameObject>(static_cast<GameObject*>(mapped)) : Ref<GameObject>::FromId(r->id);
    }
  }
  void ComponentField(std::string_view, ComponentRefAccess& a) override {
    if (const CompRef* r = Next<CompRef>()) {
      Slotted* mapped = Map(r->id);
      // Outside the subtree the id is resolved to the live component, because the access object
      // takes a pointer and not an id.
      Slotted* target = mapped ? mapped : slots::Resolve(r->id);
      a.Set(static_cast<Component*>(target));
    }
  }
  void AssetField(std::string_view, AssetKind, std::string& name, uint32_t& id) override {
    if (const AssetValue* v = Next<AssetValue>()) {
      name = v->name;
      id = v->id;
    }
  }
  // The captured count goes back through n before the elements are visited, so that Visit can size
  // its list to it.
  bool BeginList(std::string_view, size_t& n) override {
    const ListSize* l = Next<ListSize>();
    if (!l) return false;
    n = l->n;
    return true;
  }
  void EndList() override {}
  bool BeginRecord(std::string_view) override { return Next<RecordMark>() != nullptr; }
  void EndRecord() override {}
  bool ok() const { return ok_; }

 private:
  // Hands out the next value if it has the wanted type. On a mismatch or at the end of the list it
  // clears ok_ and leaves the position where it was, so the field keeps its current value.
  template <class T>
  const T* Next() {
    if (pos_ >= in_.size()) {
      ok_ = false;
      return nullptr;
    }
    const T* v = std::get_if<T>(&in_[pos_]);
    if (!v) {
      ok_ = false;
      return nullptr;
    }
    ++pos_;
    return v;
  }
  template <class T>
  void Take(T& out) {
    if (const T* v = Next<T>()) out = *v;
  }
  // The packing must stay the same as in Key, which fills the table.
  Slotted* Map(SlotId id) const {
    auto it = remap_.find((static_cast<uint64_t>(id.index) << 32) | id.generation);
    return it == remap_.end() ? nullptr : it->second;
  }
  const std::vector<Value>& in_;
  const std::unordered_map<uint64_t, Slotted*>& remap_;
  size_t pos_ = 0;
  bool ok_ = true;
};

// Puts the index in the upper 32 bits and the generation in the lower: index 3, generation 5 gives
// 12884901893. The same index with a new generation thus yields a different key.
uint64_t Key(SlotId id) { return (static_cast<uint64_t>(id.index) << 32) | id.generation; }

struct ComponentPair {
  Component* from;
  Component* to;
};

// Copies names, flags, poses and components with default fields, depth first, and notes the
// old-to-new pairs. Field values wait until the whole tree exists, since a field may refer to an
// object that is copied later.
GameObject* CopyTree(World& world, GameObject* src, GameObject* parent, int scene,
                     std::unordered_map<uint64_t, Slotted*>& remap, std::vector<ComponentPair>& pairs) {
  GameObject* dst = world.CreateDetached(src->name(), parent, scene);
  remap[Key(src->slotId())] = dst;
  dst->SetTag(src->tag());
  dst->SetLayer(src->layer());
  dst->SetActive(src->activeSelf());
  const Transform& st = src->transform();
  dst->transform().SetLocalPosition(st.localPosition());
  dst->transform().SetLocalRotation(st.localRotation());
  dst->transform().SetLocalScale(st.localScale());
  for (auto& c : src->components()) {
    std::unique_ptr<Component> copy = CreateComponent(c->TypeName());
    if (!copy) {
      LogError("Instantiate: component type '", c->TypeName(), "' of '", src->Path(),
               "' is not registered; not copied");
      // No remap entry is made here, so references to this component keep pointing at the
      // original.
      continue;
    }
    copy->SetEnabled(c->enabled());
    Component* raw = dst->AddComponentPtr(std::move(copy));
    remap[Key(c->slotId())] = raw;
    pairs.push_back({c.get(), raw});
  }
  for (GameObject* child : src->children()) CopyTree(world, child, dst, scene, remap, pairs);
  return dst;
}

}  // namespace

GameObject* World::Instantiate(GameObject* original, GameObject* parent) {
  if (!original) {
    LogError("Instantiate: the object to copy is empty");
    return nullptr;
  }
  BeginBatch();
  std::unordered_map<uint64_t, Slotted*> remap;
  std::vector<ComponentPair> pairs;
  int scene = parent ? parent->sceneHandle() : activeScene_;
  // A copy under a template would otherwise inherit the prototype scene; it goes to the active
  // scene instead. BuildObject relies on this by switching the active scene first.
  if (scene == GameObject::kPrototypeScene) scene = activeScene_;
  GameObject* root = CopyTree(*this, original, parent, scene, remap, pairs);
  std::vector<Value> values;
  for (auto& p : pairs) {
    // The list is reused between pairs and must be emptied, as Apply reads it from the start.
    values.clear();
    Capture cap(values);
    p.from->Visit(cap);
    Apply app(values, remap);
    p.to->Visit(app);
    if (!app.ok())
      LogError("Instantiate: fields of ", p.from->TypeName(), " on '", original->Path(),
               "' changed shape while copying");
  }
  EndBatch();
  return root;
}

GameObject* World::Instantiate(GameObject* original, const Vec3& position, const Quat& rotation, GameObject* parent) {
  if (!original) return Instantiate(original, parent);
  // Place before activation so that Awake sees the final pose.
  BeginBatch();
  // The inner call opens and closes its own batch; the outer one holds activation back until the
  // pose is set.
  GameObject* g = Instantiate(original, parent);
  if (g) g->transform().SetPositionAndRotation(position, rotation);
  EndBatch();
  return g;
}

}  // namespace engine
