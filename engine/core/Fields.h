// Field visitor: each component declares its serialised fields once, in Visit().
// The same declaration loads scene files, copies templates (remapping references that
// point inside the copied subtree) and writes the automation dump.
//
//   void Visit(FieldVisitor& v) override {
//     v.Field("speed", speed);
//     v.Field("ball", ball);            // Ref<GameObject> or Ref<SomeComponent>
//     v.Field("popSounds", popSounds);  // std::vector of anything visitable
//   }
#pragma once
#include <cstdint>
#include <string>
#include <string_view>
#include <type_traits>
#include <vector>

#include "engine/core/Handle.h"
#include "engine/math/Math.h"

namespace engine {

class GameObject;
class Component;

enum class AssetKind : uint8_t { Sprite, Clip, Material, Mesh, Texture, Font, Other };
const char* AssetKindPrefix(AssetKind kind);  // "sprite", "clip", ...

// A reference to a loaded asset: its name in the scene file and the id its module gave
// it (0 = missing). Modules look the id up in their own tables.
template <AssetKind K>
struct Asset {
  std::string name;
  uint32_t id = 0;
  explicit operator bool() const { return id != 0; }
};
using SpriteAsset = Asset<AssetKind::Sprite>;
using ClipAsset = Asset<AssetKind::Clip>;
using MaterialAsset = Asset<AssetKind::Material>;
using MeshAsset = Asset<AssetKind::Mesh>;
using TextureAsset = Asset<AssetKind::Texture>;
using FontAsset = Asset<AssetKind::Font>;

// Type-erased access to a Ref<SomeComponent> field.
class ComponentRefAccess {
 public:
  virtual ~ComponentRefAccess() = default;
  virtual Component* Get() const = 0;
  virtual bool Set(Component* c) = 0;  // false when c is not of the field's type
  virtual bool Accepts(const Component* c) const = 0;
};

class FieldVisitor {
 public:
  virtual ~FieldVisitor() = default;

  virtual void Field(std::string_view name, bool& v) = 0;
  virtual void Field(std::string_view name, int& v) = 0;
  virtual void Field(std::string_view name, float& v) = 0;
  virtual void Field(std::string_view name, std::string& v) = 0;
  virtual void Field(std::string_view name, Vec2& v) = 0;
  virtual void Field(std::string_view name, Vec3& v) = 0;
  virtual void Field(std::string_view name, Vec4& v) = 0;             // also colours: [r,g,b,a] or "#RRGGBB(AA)"
  virtual void Field(std::string_view name, Quat& v) = 0;             // euler degrees in files
  virtual void Field(std::string_view name, Ref<GameObject>& v) = 0;  // "@Path" or "template:name"
  virtual void ComponentField(std::string_view name, ComponentRefAccess& access) = 0;  // "@Path#Type"
  virtual void AssetField(std::string_view name, AssetKind kind, std::string& assetName, uint32_t& id) = 0;

  // Lists and records. BeginList gets the current size and may change it (loading);
  // returning false skips the list. Elements are visited with an empty name.
  virtual bool BeginList(std::string_view name, size_t& count) = 0;
  virtual void EndList() = 0;
  virtual bool BeginRecord(std::string_view name) = 0;
  virtual void EndRecord() = 0;

  // Enumerations are stored as ints; files may also name them. Provide the names in order.
  virtual void EnumField(std::string_view name, int& v, const std::vector<std::string_view>& names) {
    (void)names;
    Field(name, v);
  }

  template <AssetKind K>
  void Field(std::string_view name, Asset<K>& a) {
    AssetField(name, K, a.name, a.id);
  }

  template <class T>
  requires std::is_base_of_v<Component, T>
  void Field(std::string_view name, Ref<T>& ref) {
    struct Access final : ComponentRefAccess {
      Ref<T>& r;
      explicit Access(Ref<T>& rr) : r(rr) {}
      Component* Get() const override { return r.get(); }
      bool Set(Component* c) override {
        if (!c) {
          r.Reset();
          return true;
        }
        T* t = dynamic_cast<T*>(c);
        if (!t) return false;
        r = Ref<T>(t);
        return true;
      }
      bool Accepts(const Component* c) const override { return dynamic_cast<const T*>(c) != nullptr; }
    } access(ref);
    ComponentField(name, access);
  }

  // A record: any struct with a Visit(FieldVisitor&) member.
  template <class T>
  requires requires(T t, FieldVisitor& v) { t.Visit(v); }
  void Field(std::string_view name, T& record) {
    if (!BeginRecord(name)) return;
    record.Visit(*this);
    EndRecord();
  }

  template <class T>
  void Field(std::string_view name, std::vector<T>& list) {
    size_t n = list.size();
    if (!BeginList(name, n)) return;
    list.resize(n);
    for (size_t i = 0; i < n; ++i) {
      if constexpr (std::is_same_v<T, bool>) {
        bool b = list[i];
        Field(std::string_view(), b);
        list[i] = b;
      } else {
        Field(std::string_view(), list[i]);
      }
    }
    EndList();
  }
};

}  // namespace engine
