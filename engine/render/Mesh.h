// Mesh: editable triangle geometry. The CPU arrays are the truth; the renderer uploads
// what changed the next time the mesh is drawn.
//
//   auto m = engine::Mesh::Sphere(0.5f, 24, 16);     // built-in primitives
//   auto& v = m->EditVertices();                      // whole-array edit: full upload
//   m->SetVertices(first, count, data);               // range edit: partial upload
//   m->RecalculateNormals(); m->RecalculateBounds();  // on request, never implicitly
//
// Attributes: positions, normals, tangents (xyz + handedness w), uv, colours (RGBA 0..1,
// white when absent); 32-bit triangle indices. A mesh is shared through std::shared_ptr:
// renderers drawing the same Mesh and material are drawn instanced. Scene files refer to
// the built-in meshes as "mesh:quad", "mesh:cube", "mesh:sphere", "mesh:cylinder",
// "mesh:capsule", "mesh:plane" (10 x 10 segments), "mesh:plane_NxM" and "mesh:sphere_SxR"
// (S segments around, R rings).
#pragma once
#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "engine/math/Math.h"

namespace engine {

struct Bounds {
  Vec3 center{0.0f};
  Vec3 extents{0.0f};  // half size
  Vec3 min() const { return center - extents; }
  Vec3 max() const { return center + extents; }
  bool Contains(const Vec3& p) const;
  void Encapsulate(const Vec3& p);
};

class Mesh;
using MeshPtr = std::shared_ptr<Mesh>;

class Mesh {
 public:
  std::string name;

  const std::vector<Vec3>& vertices() const { return positions_; }
  const std::vector<Vec3>& normals() const { return normals_; }
  const std::vector<Vec4>& tangents() const { return tangents_; }
  const std::vector<Vec2>& uv() const { return uv_; }
  const std::vector<Color>& colors() const { return colors_; }
  const std::vector<uint32_t>& indices() const { return indices_; }
  size_t vertexCount() const { return positions_.size(); }

  // Whole-array replacement or edit (the whole vertex buffer is uploaded again).
  void SetVertices(std::vector<Vec3> v);
  void SetNormals(std::vector<Vec3> n);
  void SetTangents(std::vector<Vec4> t);
  void SetUV(std::vector<Vec2> uv);
  void SetColors(std::vector<Color> c);
  void SetIndices(std::vector<uint32_t> i);
  std::vector<Vec3>& EditVertices();
  std::vector<Vec3>& EditNormals();
  std::vector<Color>& EditColors();
  // Range edits: only [first, first + count) is uploaded (out-of-range parts are ignored).
  void SetVertices(size_t first, size_t count, const Vec3* data);
  void SetNormals(size_t first, size_t count, const Vec3* data);
  void SetColors(size_t first, size_t count, const Color* data);
  void Clear();

  void RecalculateNormals();   // smooth, area weighted
  void RecalculateTangents();  // needs uv
  void RecalculateBounds();
  const Bounds& bounds() const { return bounds_; }
  void SetBounds(const Bounds& b) { bounds_ = b; }

  // Built-in primitives (centred on the origin, unit sized unless said otherwise).
  static MeshPtr Quad();  // 1 x 1 in the xy plane, facing -z
  static MeshPtr Cube();  // 1 x 1 x 1
  static MeshPtr Sphere(float radius = 0.5f, int segments = 24, int rings = 16);
  static MeshPtr Cylinder(float radius = 0.5f, float height = 2.0f, int segments = 24);
  static MeshPtr Capsule(float radius = 0.5f, float height = 2.0f, int segments = 24, int rings = 8);
  static MeshPtr Plane(float width = 10.0f, float depth = 10.0f, int segmentsX = 10,
                       int segmentsZ = 10);  // xz, facing +y
  // Shared instance of a built-in by asset name ("cube", "plane_20x20"); nullptr if unknown.
  static MeshPtr Builtin(std::string_view name);

  // --- for the backend ---
  uint32_t version() const { return version_; }  // bumped by every change
  uint32_t gpuHandle = 0;
  uint32_t gpuOwner = 0;  // backend that made gpuHandle (a new backend starts afresh)
  // Vertex range changed since the last upload; layoutDirty = buffer size or set of
  // attributes changed (reallocate); indicesDirty = index buffer changed.
  size_t dirtyFirst() const { return dirtyFirst_; }
  size_t dirtyEnd() const { return dirtyEnd_; }
  bool layoutDirty() const { return layoutDirty_; }
  bool indicesDirty() const { return indicesDirty_; }
  void ClearDirty();
  ~Mesh();

 private:
  void MarkAll();
  void MarkRange(size_t first, size_t end);

  std::vector<Vec3> positions_;
  std::vector<Vec3> normals_;
  std::vector<Vec4> tangents_;
  std::vector<Vec2> uv_;
  std::vector<Color> colors_;
  std::vector<uint32_t> indices_;
  Bounds bounds_;
  uint32_t version_ = 1;
  size_t dirtyFirst_ = 0;
  size_t dirtyEnd_ = 0;
  bool layoutDirty_ = true;
  bool indicesDirty_ = true;
};

}  // namespace engine
