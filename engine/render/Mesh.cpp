// Mesh: editable geometry, dirty-range tracking and the built-in primitives.
#include "engine/render/Mesh.h"

#include <algorithm>
#include <charconv>
#include <map>
#include <mutex>

#include "engine/assets/Registry.h"
#include "engine/core/Log.h"
#include "engine/render/GpuRelease.h"

namespace engine {

// Holds a mesh's vertex and index arrays, records what has changed in them since the last
// ClearDirty, and generates the built-in shapes. Setters and Edit calls store or expose an array,
// then mark it through MarkAll or MarkRange. The primitives fill a Builder, whose Make passes the
// arrays through those same setters and then derives tangents and bounds. Normals, tangents and
// bounds are not refreshed by later edits, so callers rerun the Recalculate methods, normals
// before tangents. Builtin shares one instance per name behind a mutex.
bool Bounds::Contains(const Vec3& p) const {
  Vec3 d = glm::abs(p - center);
  return d.x <= extents.x && d.y <= extents.y && d.z <= extents.z;
}

// Works on the corners and converts back: a box with centre 0 and extents 1 that takes in x = 3
// spans -1 to 3, so centre 1 and extents 2. A default Bounds is a point at the origin, so growing
// from one keeps the origin inside.
void Bounds::Encapsulate(const Vec3& p) {
  Vec3 mn = glm::min(min(), p), mx = glm::max(max(), p);
  center = (mn + mx) * 0.5f;
  extents = (mx - mn) * 0.5f;
}

Mesh::~Mesh() {
  // Handle 0 means nothing was uploaded. The owner goes along because a handle belongs to the
  // backend that made it.
  if (gpuHandle) ReleaseGpuMesh(gpuOwner, gpuHandle);
}

// Covers vertex data only; index changes have their own flag, which SetIndices and Clear set
// themselves. The layout flag is raised even when the array kept its size.
void Mesh::MarkAll() {
  layoutDirty_ = true;
  dirtyFirst_ = 0;
  dirtyEnd_ = positions_.size();
  ++version_;
}

void Mesh::MarkRange(size_t first, size_t end) {
  // An empty range (first >= end) means nothing is pending, so the new range replaces it instead
  // of being merged with 0. Otherwise one range spans both edits, gap included: [10, 20) and then
  // [50, 60) gives [10, 60).
  if (dirtyFirst_ >= dirtyEnd_) {
    dirtyFirst_ = first;
    dirtyEnd_ = end;
  } else {
    dirtyFirst_ = std::min(dirtyFirst_, first);
    dirtyEnd_ = std::max(dirtyEnd_, end);
  }
  ++version_;
}

// Leaves version_ alone, since the content has not changed. Calling this before the pending
// changes are copied out would lose them.
void Mesh::ClearDirty() {
  dirtyFirst_ = dirtyEnd_ = 0;
  layoutDirty_ = false;
  indicesDirty_ = false;
}

void Mesh::SetVertices(std::vector<Vec3> v) {
  positions_ = std::move(v);
  MarkAll();
}
void Mesh::SetNormals(std::vector<Vec3> n) {
  normals_ = std::move(n);
  MarkAll();
}
void Mesh::SetTangents(std::vector<Vec4> t) {
  tangents_ = std::move(t);
  MarkAll();
}
void Mesh::SetUV(std::vector<Vec2> uv) {
  uv_ = std::move(uv);
  MarkAll();
}
void Mesh::SetColors(std::vector<Color> c) {
  colors_ = std::move(c);
  MarkAll();
}
void Mesh::SetIndices(std::vector<uint32_t> i) {
  indices_ = std::move(i);
  indicesDirty_ = true;
  ++version_;
}
// The mark is set before the caller writes. A reference kept past the next ClearDirty can still
// change the data, but those writes are not recorded, so call this again for each round of edits.
std::vector<Vec3>& Mesh::EditVertices() {
  MarkAll();
  return positions_;
}
std::vector<Vec3>& Mesh::EditNormals() {
  MarkAll();
  return normals_;
}
std::vector<Color>& Mesh::EditColors() {
  MarkAll();
  return colors_;
}

// Copies into existing elements only and never grows the array, so an attribute that was not set
// stays empty. With 100 elements, first 90 and count 20 copy 10 and set end to 100. Callers read
// end only when this returns true.
template <class T>
static bool CopyRange(std::vector<T>& dst, size_t first, size_t count, const T* src, size_t& end) {
  // Checking first here also keeps the subtraction below from wrapping around.
  if (!src || first >= dst.size()) return false;
  count = std::min(count, dst.size() - first);
  std::copy(src, src + count, dst.begin() + std::ptrdiff_t(first));
  end = first + count;
  return count > 0;
}

void Mesh::SetVertices(size_t first, size_t count, const Vec3* data) {
  size_t end;
  if (CopyRange(positions_, first, count, data, end)) MarkRange(first, end);
}
void Mesh::SetNormals(size_t first, size_t count, const Vec3* data) {
  size_t end;
  if (CopyRange(normals_, first, count, data, end)) MarkRange(first, end);
}
void Mesh::SetColors(size_t first, size_t count, const Color* data) {
  size_t end;
  if (CopyRange(colors_, first, count, data, end)) MarkRange(first, end);
}

void Mesh::Clear() {
  positions_.clear();
  normals_.clear();
  tangents_.clear();
  uv_.clear();
  colors_.clear();
  indices_.clear();
  // MarkAll does not cover the indices, so their flag is raised here.
  indicesDirty_ = true;
  MarkAll();
  bounds_ = Bounds{};
}

// Sums the face normals at each vertex and then normalizes. The cross product is twice as long as
// the triangle's area, so large faces weigh more. Vertices at the same position but with different
// indices are not joined, which keeps hard edges and seams.
void Mesh::RecalculateNormals() {
  std::vector<Vec3> n(positions_.size(), Vec3(0.0f));
  for (size_t i = 0; i + 2 < indices_.size(); i += 3) {
    uint32_t a = indices_[i], b = indices_[i + 1], c = indices_[i + 2];
    // A triangle that points past the vertex array is skipped whole, before it is used to read
    // positions.
    if (a >= n.size() || b >= n.size() || c >= n.size()) continue;
    // Left-handed: clockwise triangles (seen from the front) face the viewer.
    Vec3 f = glm::cross(positions_[b] - positions_[a], positions_[c] - positions_[a]);
    n[a] += f;
    n[b] += f;
    n[c] += f;
  }
  for (Vec3& v : n) {
    float l = glm::length(v);
    // Vertices without a usable triangle have a sum near zero; they get straight up instead of a
    // division by zero.
    v = l > 1e-12f ? v / l : Vec3(0, 1, 0);
  }
  normals_ = std::move(n);
  MarkAll();
}

// Solves each triangle for the directions in which u and v grow, sums them per vertex, then makes
// the u direction perpendicular to the normal. Needs uv and normals for every vertex; otherwise it
// returns and leaves the old tangents in place.
void Mesh::RecalculateTangents() {
  if (uv_.size() != positions_.size() || normals_.size() != positions_.size()) return;
  std::vector<Vec3> t(positions_.size(), Vec3(0.0f)), b(positions_.size(), Vec3(0.0f));
  for (size_t i = 0; i + 2 < indices_.size(); i += 3) {
    uint32_t i0 = indices_[i], i1 = indices_[i + 1], i2 = indices_[i + 2];
    if (i0 >= t.size() || i1 >= t.size() || i2 >= t.size()) continue;
    Vec3 e1 = positions_[i1] - positions_[i0], e2 = positions_[i2] - positions_[i0];
    Vec2 d1 = uv_[i1] - uv_[i0], d2 = uv_[i2] - uv_[i0];
    float det = d1.x * d2.y - d2.x * d1.y;
    // A triangle with no area in uv space has no direction for u, and 1 / det would blow up.
    if (std::abs(det) < 1e-12f) continue;
    float r = 1.0f / det;
    // For the first triangle of Quad(), e1 = (0,1,0), e2 = (1,1,0), d1 = (0,1) and d2 = (1,1), so
    // det = -1, sd = (1,0,0) and td = (0,1,0).
    Vec3 sd = (e1 * d2.y - e2 * d1.y) * r, td = (e2 * d1.x - e1 * d2.x) * r;
    for (uint32_t k : {i0, i1, i2}) {
      t[k] += sd;
      b[k] += td;
    }
  }
  tangents_.resize(positions_.size());
  for (size_t i = 0; i < t.size(); ++i) {
    const Vec3& n = normals_[i];
    // Removes the part along the normal, which averaging over neighbouring faces can leave in.
    Vec3 tt = t[i] - n * glm::dot(n, t[i]);
    float l = glm::length(tt);
    tt = l > 1e-12f ? tt / l : Vec3(1, 0, 0);
    // w records whether cross(n, tangent) runs with or against growing v, so the third axis can be
    // rebuilt from normal and tangent. On Quad() the cross product is (0,-1,0) against b =
    // (0,1,0), which gives -1.
    float w = glm::dot(glm::cross(n, tt), b[i]) < 0.0f ? -1.0f : 1.0f;
    tangents_[i] = Vec4(tt, w);
  }
  MarkAll();
}

void Mesh::RecalculateBounds() {
  if (positions_.empty()) {
    bounds_ = Bounds{};
    return;
  }
  // Starting from a real vertex rather than zero keeps the origin out of the box of a mesh that
  // lies away from it.
  Vec3 mn = positions_[0], mx = positions_[0];
  for (const Vec3& p : positions_) {
    mn = glm::min(mn, p);
    mx = glm::max(mx, p);
  }
  bounds_.center = (mn + mx) * 0.5f;
  bounds_.extents = (mx - mn) * 0.5f;
}

// --- primitives ---
namespace {
// Collects vertices and indices for one primitive. Make moves the arrays out, so a Builder serves
// for a single mesh.
struct Builder {
  std::vector<Vec3> p, n;
  std::vector<Vec2> uv;
  std::vector<uint32_t> idx;
  uint32_t Add(Vec3 pos, Vec3 nor, Vec2 t) {
    p.push_back(pos);
    n.push_back(nor);
    uv.push_back(t);
    return uint32_t(p.size() - 1);
  }
  // Quad a b c d given counter-clockwise seen from the front in a right-handed sense;
  // stored clockwise for our left-handed front faces.
  void Quad(uint32_t a, uint32_t b, uint32_t c, uint32_t d) {
    for (uint32_t i : {a, c, b, a, d, c}) idx.push_back(i);
  }
  MeshPtr Make(std::string name) {
    auto m = std::make_shared<Mesh>();
    m->name = std::move(name);
    m->SetVertices(std::move(p));
    m->SetNormals(std::move(n));
    m->SetUV(std::move(uv));
    m->SetIndices(std::move(idx));
    // Runs after the four setters because it reads positions, normals, uv and indices.
    m->RecalculateTangents();
    m->RecalculateBounds();
    return m;
  }
};
}  // namespace

MeshPtr Mesh::Quad() {
  Builder b;
  Vec3 n(0, 0, -1);
  uint32_t a = b.Add({-0.5f, -0.5f, 0}, n, {0, 0}), c = b.Add({0.5f, -0.5f, 0}, n, {1, 0});
  uint32_t d = b.Add({0.5f, 0.5f, 0}, n, {1, 1}), e = b.Add({-0.5f, 0.5f, 0}, n, {0, 1});
  b.idx = {a, e, d, a, d, c};  // clockwise seen from -z (the camera side)
  return b.Make("quad");
}

// Uses four vertices per face, 24 in all, because the three faces meeting at a corner need
// different normals.
MeshPtr Mesh::Cube() {
  Builder b;
  const Vec3 normals[6] = {{1, 0, 0}, {-1, 0, 0}, {0, 1, 0}, {0, -1, 0}, {0, 0, 1}, {0, 0, -1}};
  for (const Vec3& n : normals) {
    // u must not be parallel to n, or the cross product below would be zero; the top and bottom
    // faces therefore take x instead of y.
    Vec3 u = std::abs(n.y) > 0.5f ? Vec3(1, 0, 0) : Vec3(0, 1, 0);
    Vec3 v = glm::cross(n, u);
    Vec3 c = n * 0.5f;
    uint32_t i0 = b.Add(c - u * 0.5f - v * 0.5f, n, {0, 0});
    uint32_t i1 = b.Add(c + u * 0.5f - v * 0.5f, n, {1, 0});
    uint32_t i2 = b.Add(c + u * 0.5f + v * 0.5f, n, {1, 1});
    uint32_t i3 = b.Add(c - u * 0.5f + v * 0.5f, n, {0, 1});
    // Orient each face clockwise as seen from outside (left-handed front faces).
    Vec3 f = glm::cross(b.p[i1] - b.p[i0], b.p[i2] - b.p[i0]);
    if (glm::dot(f, n) > 0)
      b.idx.insert(b.idx.end(), {i0, i1, i2, i0, i2, i3});
    else
      b.idx.insert(b.idx.end(), {i0, i2, i1, i0, i3, i2});
  }
  return b.Make("cube");
}

// A latitude grid from the south pole (phi = 0) to the north pole. Each row repeats its first
// position at the end, so u can run to 1 at the seam: 24 segments and 16 rings give 25 x 17 = 425
// vertices.
MeshPtr Mesh::Sphere(float radius, int segments, int rings) {
  segments = std::max(segments, 3);
  rings = std::max(rings, 2);
  Builder b;
  for (int r = 0; r <= rings; ++r) {
    float v = float(r) / float(rings), phi = v * kPi;
    for (int s = 0; s <= segments; ++s) {
      float u = float(s) / float(segments), th = u * 2.0f * kPi;
      Vec3 n(std::sin(phi) * std::cos(th), -std::cos(phi), std::sin(phi) * std::sin(th));
      b.Add(n * radius, n, {u, v});
    }
  }
  uint32_t row = uint32_t(segments + 1);
  for (int r = 0; r < rings; ++r)
    for (int s = 0; s < segments; ++s) {
      uint32_t a = uint32_t(r) * row + uint32_t(s);
      b.Quad(a, a + 1, a + row + 1, a + row);
    }
  return b.Make("sphere");
}

// Appends an open side wall with no caps. Indices start at base, so it can follow geometry already
// in the builder.
static void Tube(Builder& b, float radius, float y0, float y1, int segments, float v0, float v1) {
  uint32_t base = uint32_t(b.p.size());
  for (int k = 0; k < 2; ++k)
    for (int s = 0; s <= segments; ++s) {
      float u = float(s) / float(segments), th = u * 2.0f * kPi;
      Vec3 n(std::cos(th), 0, std::sin(th));
      b.Add(Vec3(n.x * radius, k ? y1 : y0, n.z * radius), n, {u, k ? v1 : v0});
    }
  uint32_t row = uint32_t(segments + 1);
  for (int s = 0; s < segments; ++s)
    b.Quad(base + uint32_t(s), base + uint32_t(s) + 1, base + row + uint32_t(s) + 1, base + row + uint32_t(s));
}

MeshPtr Mesh::Cylinder(float radius, float height, int segments) {
  segments = std::max(segments, 3);
  Builder b;
  float h = height * 0.5f;
  Tube(b, radius, -h, h, segments, 0, 1);
  for (int cap = 0; cap < 2; ++cap) {
    float y = cap ? h : -h;
    Vec3 n(0, cap ? 1.0f : -1.0f, 0);
    // The caps get their own rim vertices, since the wall's normals point sideways. The centre
    // comes first, so rim vertex s is c + 1 + s.
    uint32_t c = b.Add({0, y, 0}, n, {0.5f, 0.5f});
    for (int s = 0; s <= segments; ++s) {
      float th = float(s) / float(segments) * 2.0f * kPi;
      b.Add({std::cos(th) * radius, y, std::sin(th) * radius}, n,
            {0.5f + 0.5f * std::cos(th), 0.5f + 0.5f * std::sin(th)});
    }
    for (int s = 0; s < segments; ++s) {
      uint32_t a = c + 1 + uint32_t(s);
      if (cap)
        b.idx.insert(b.idx.end(), {c, a + 1, a});
      else
        b.idx.insert(b.idx.end(), {c, a, a + 1});
    }
  }
  return b.Make("cylinder");
}

MeshPtr Mesh::Capsule(float radius, float height, int segments, int rings) {
  segments = std::max(segments, 3);
  rings = std::max(rings, 2);
  Builder b;
  // Half the length of the straight part. A height below twice the radius gives 0, and the shape
  // becomes a sphere.
  float half = std::max(height * 0.5f - radius, 0.0f);
  // Two hemispheres joined by a tube: one latitude grid from bottom to top.
  int total = rings * 2 + 1;
  for (int r = 0; r <= total; ++r) {
    float phi;
    float yOff;
    // Rows rings and rings + 1 both lie on the equator (phi = pi/2), one shifted down and one up;
    // the quads between them form the tube. With 8 rings, rows 0 to 8 are the lower half and 9 to
    // 17 the upper.
    if (r <= rings) {
      phi = float(r) / float(rings) * kPi * 0.5f;
      yOff = -half;
    } else {
      phi = kPi * 0.5f + float(r - rings - 1) / float(rings) * kPi * 0.5f;
      yOff = half;
    }
    for (int s = 0; s <= segments; ++s) {
      float u = float(s) / float(segments), th = u * 2.0f * kPi;
      Vec3 n(std::sin(phi) * std::cos(th), -std::cos(phi), std::sin(phi) * std::sin(th));
      Vec3 pos = n * radius + Vec3(0, yOff, 0);
      // v follows height rather than angle, so the texture is not squeezed along the tube: with
      // radius 0.5 and height 2 the equators sit at 0.25 and 0.75.
      b.Add(pos, n, {u, (pos.y + half + radius) / (2.0f * (half + radius))});
    }
  }
  uint32_t row = uint32_t(segments + 1);
  for (int r = 0; r < total; ++r)
    for (int s = 0; s < segments; ++s) {
      uint32_t a = uint32_t(r) * row + uint32_t(s);
      b.Quad(a, a + 1, a + row + 1, a + row);
    }
  return b.Make("capsule");
}

MeshPtr Mesh::Plane(float width, float depth, int sx, int sz) {
  // At least one cell per side avoids dividing by zero; the upper limit keeps the grid to 1025 x
  // 1025 vertices.
  sx = std::clamp(sx, 1, 1024);
  sz = std::clamp(sz, 1, 1024);
  Builder b;
  for (int z = 0; z <= sz; ++z)
    for (int x = 0; x <= sx; ++x) {
      float u = float(x) / float(sx), v = float(z) / float(sz);
      b.Add({(u - 0.5f) * width, 0, (v - 0.5f) * depth}, {0, 1, 0}, {u, v});
    }
  uint32_t row = uint32_t(sx + 1);
  for (int z = 0; z < sz; ++z)
    for (int x = 0; x < sx; ++x) {
      uint32_t a = uint32_t(z) * row + uint32_t(x);
      // Seen from above (+y looking down), clockwise: a, a+row, a+row+1.
      b.idx.insert(b.idx.end(), {a, a + row, a + row + 1, a, a + row + 1, a + 1});
    }
  return b.Make("plane");
}

// Builds a shape on first request and then returns the same object, so an edit by one user shows
// for all. The lock is held while building, so two threads cannot create the same name twice. The
// cache keeps its own reference, so a mesh outlives its users.
MeshPtr Mesh::Builtin(std::string_view name) {
  static std::mutex mutex;
  static std::map<std::string, MeshPtr, std::less<>> cache;
  std::lock_guard lock(mutex);
  auto it = cache.find(name);
  if (it != cache.end()) return it->second;
  MeshPtr m;
  if (name == "quad")
    m = Quad();
  else if (name == "cube")
    m = Cube();
  else if (name == "sphere")
    m = Sphere();
  else if (name == "cylinder")
    m = Cylinder();
  else if (name == "capsule")
    m = Capsule();
  else if (name == "plane")
    m = Plane();
  else if (name.substr(0, 6) == "plane_" || name.substr(0, 7) == "sphere_") {
    const bool plane = name[0] == 'p';
    std::string_view rest = name.substr(plane ? 6 : 7);
    size_t x = rest.find('x');
    // from_chars leaves its target untouched when it finds no number, so bad text stays 0 and
    // fails the checks below. "plane_20x30" gives 20 and 30.
    int nx = 0, nz = 0;
    if (x != std::string_view::npos) {
      std::from_chars(rest.data(), rest.data() + x, nx);
      std::from_chars(rest.data() + x + 1, rest.data() + rest.size(), nz);
    }
    // Sizes beyond the limit give nullptr here, where Plane() itself would clamp them.
    if (plane && nx > 0 && nz > 0 && nx <= 1024 && nz <= 1024) m = Plane(10.0f, 10.0f, nx, nz);
    // "sphere_SxR": radius 0.5, S segments around, R rings.
    if (!plane && nx >= 3 && nz >= 2 && nx <= 512 && nz <= 256) m = Sphere(0.5f, nx, nz);
  }
  if (!m) return nullptr;
  // Replaces the generic name from Make with the requested one, such as "plane_20x30".
  m->name = std::string(name);
  cache.emplace(std::string(name), m);
  return m;
}

}  // namespace engine
