/*
 * Sweeps a (radius, height) outline around the y axis into an indexed triangle mesh. Awake passes
 * the component's fields to Build, which derives a normal for each outline segment, lays one or
 * two rings per point, spins the rings into vertex columns and joins them in bands. Build is
 * static and reads only its arguments, so a mesh can be made without a component.
 */
#include "toys/pen_clicker/PenLathe.h"

#include <algorithm>
#include <cmath>

#include "engine/assets/Registry.h"
#include "engine/core/Log.h"
#include "engine/render/Renderers.h"
#include "shell/ToyKit.h"

ENGINE_REGISTER_COMPONENT(PenLathe);

void PenLathe::Visit(engine::FieldVisitor& v) {
  v.Field("profile", profile);
  v.Field("segments", segments);
  v.Field("creaseAngle", creaseAngle);
  v.Field("chrome", chrome);
}

void PenLathe::Awake() {
  engine::MeshPtr mesh = Build(profile, segments, creaseAngle, chrome);
  // A null mesh is reported and leaves the object's MeshFilter as it was; none is added.
  if (!mesh) {
    toykit::CheckField(*this, false, "profile", "needs at least two points");
    return;
  }
  mesh->name = gameObject()->name();
  auto* filter = gameObject()->GetComponent<engine::MeshFilter>();
  if (!filter) filter = gameObject()->AddComponent<engine::MeshFilter>();
  filter->SetMesh(std::move(mesh));
}

namespace {

// Brightness of a polished surface whose normal points at `n` (local space): a studio
// with a tall window to the upper left of the camera and a softer strip to the right.
float StudioReflection(const engine::Vec3& n) {
  const float a = std::atan2(-n.z, n.x);  // 90 degrees faces the camera (it looks along +z)
  auto band = [a](float centre, float width) {
    // Wraps the angle difference into -pi to pi, so a band stays whole where atan2 jumps: for a =
    // -3.0 and centre 2.2, -5.2 becomes about 1.08.
    float d = std::remainder(a - centre, 2.0f * engine::kPi);
    return std::exp(-(d * d) / (width * width));
  };
  float up = std::clamp(n.y * 0.5f + 0.5f, 0.0f, 1.0f);
  // A level normal at the window's centre (2.2 rad) gets 0.22 + 0.95 + 0.075 = 1.245, just under
  // the cap of 1.25.
  return std::clamp(0.22f + 0.95f * band(2.2f, 0.28f) + 0.45f * band(0.55f, 0.22f) + 0.15f * up, 0.0f, 1.25f);
}

}  // namespace

engine::MeshPtr PenLathe::Build(const std::vector<engine::Vec2>& profile, int segments, float creaseAngle,
                                bool chrome) {
  using engine::Vec2;
  using engine::Vec3;
  if (profile.size() < 2) return nullptr;
  segments = std::clamp(segments, 3, 256);
  const float creaseCos = std::cos(creaseAngle * engine::kDeg2Rad);

  // Each outline segment's outward normal in the (radius, height) plane.
  const size_t n = profile.size();
  // The default (1, 0) stays for a segment of no length, so duplicate points cause no division by
  // zero.
  std::vector<Vec2> segNormal(n - 1, Vec2(1, 0));
  for (size_t i = 0; i + 1 < n; ++i) {
    Vec2 d = profile[i + 1] - profile[i];
    float len = glm::length(d);
    // Turns the direction clockwise: a wall going straight up, (0, 1), gets (1, 0), away from the
    // axis. This relies on the outline running bottom to top.
    if (len > 1e-6f) segNormal[i] = Vec2(d.y, -d.x) / len;
  }

  // Rings: one per outline point, two where the outline creases (each side its normal).
  struct Ring {
    Vec2 point, normal;
  };
  std::vector<Ring> rings;
  std::vector<std::pair<size_t, size_t>> bands;  // ring pairs joined by triangles
  for (size_t i = 0; i < n; ++i) {
    const bool hasPrev = i > 0, hasNext = i + 1 < n;
    Vec2 before = hasPrev ? segNormal[i - 1] : segNormal[i];
    Vec2 after = hasNext ? segNormal[i] : segNormal[i - 1];
    // The dot product of unit normals is the cosine of the bend, so larger means flatter: at 35
    // degrees the limit is about 0.819.
    if (hasPrev && hasNext && glm::dot(before, after) >= creaseCos) {
      Vec2 avg = before + after;
      rings.push_back({profile[i], glm::length(avg) > 1e-6f ? glm::normalize(avg) : after});
      if (i > 0) bands.emplace_back(rings.size() - 2, rings.size() - 1);
    } else {
      if (hasPrev) {
        // At a crease the first ring closes the band from below and the second opens the next. No
        // band joins the two: three points with a crease in the middle give rings 0 to 3 and bands
        // (0, 1) and (2, 3).
        rings.push_back({profile[i], before});
        bands.emplace_back(rings.size() - 2, rings.size() - 1);
      }
      if (hasNext) rings.push_back({profile[i], after});
    }
  }

  // The repeated column shares its position with the first but has u = 1 instead of 0, so the
  // texture does not run backwards across the last quad.
  const int around = segments + 1;  // the seam repeats its first column
  std::vector<Vec3> positions;
  std::vector<Vec3> normals;
  std::vector<Vec2> uv;
  positions.reserve(rings.size() * size_t(around));
  normals.reserve(positions.capacity());
  uv.reserve(positions.capacity());
  const float height = std::max(1e-6f, profile.back().y - profile.front().y);
  for (const Ring& r : rings) {
    for (int s = 0; s < around; ++s) {
      float a = 2.0f * engine::kPi * float(s) / float(segments);
      float c = std::cos(a), sn = std::sin(a);
      positions.emplace_back(r.point.x * c, r.point.y, r.point.x * sn);
      normals.emplace_back(r.normal.x * c, r.normal.y, r.normal.x * sn);
      uv.emplace_back(float(s) / float(segments), (r.point.y - profile.front().y) / height);
    }
  }
  std::vector<uint32_t> indices;
  indices.reserve(bands.size() * size_t(segments) * 6);
  for (auto [lo, hi] : bands) {
    for (int s = 0; s < segments; ++s) {
      // Vertices lie ring by ring: with 32 segments a ring holds 33, so ring 1 starts at index 33.
      uint32_t a = uint32_t(lo * size_t(around) + size_t(s)), b = a + 1;
      uint32_t c = uint32_t(hi * size_t(around) + size_t(s)), d = c + 1;
      // Wound so the outside faces outward in the left-handed world.
      indices.insert(indices.end(), {a, c, b, b, c, d});
    }
  }
  std::vector<engine::Color> colors;
  if (chrome) {
    colors.reserve(normals.size());
    for (const Vec3& nrm : normals) {
      float k = StudioReflection(nrm);
      colors.emplace_back(k, k, k * 1.03f, 1.0f);
    }
  }
  auto mesh = std::make_shared<engine::Mesh>();
  mesh->SetVertices(std::move(positions));
  mesh->SetNormals(std::move(normals));
  if (!colors.empty()) mesh->SetColors(std::move(colors));
  mesh->SetUV(std::move(uv));
  mesh->SetIndices(std::move(indices));
  mesh->RecalculateBounds();
  return mesh;
}
