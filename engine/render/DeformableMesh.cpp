// DeformableMesh: spring integration, welded normals and the range upload.
#include "engine/render/DeformableMesh.h"

#include <algorithm>
#include <numeric>

#include "engine/core/Log.h"

namespace engine {

// Gives an object its own copy of a mesh and moves the vertices as damped springs. Bind validates
// the source and builds the rest, weld and triangle lists that the later loops index without
// checks. Pushes change only velocities and wake the mesh; Step integrates them and marks the
// positions as not uploaded; Commit then limits the offsets, recomputes normals and writes to the
// mesh. The asleep_ and uploaded_ flags let the last two return early, and a failed Bind leaves
// mesh_ null, which they treat as nothing to do.
bool DeformableMesh::Bind(const MeshPtr& source, std::string_view owner) {
  owner_ = std::string(owner);
  mesh_.reset();
  rest_.clear();
  displaced_.clear();
  velocity_.clear();
  if (!source || source->vertexCount() == 0) {
    LogWarning("DeformableMesh '", owner_, "': the mesh ", source ? "has no vertices" : "is missing",
               "; it is drawn undeformed");
    return false;
  }
  const std::vector<Vec3>& v = source->vertices();
  for (const Vec3& p : v)
    if (!std::isfinite(p.x) || !std::isfinite(p.y) || !std::isfinite(p.z)) {
      LogWarning("DeformableMesh '", owner_, "': the mesh has a non-finite vertex; it is drawn undeformed");
      return false;
    }
  const size_t n = v.size();
  // The object's own copy: a shared mesh would dent every object drawing it.
  auto copy = std::make_shared<Mesh>();
  copy->name = source->name + " (deformed)";
  copy->SetVertices(v);
  copy->SetUV(source->uv());
  if (source->colors().size() == n) copy->SetColors(source->colors());
  indices_.clear();
  const std::vector<uint32_t>& idx = source->indices();
  // Triangles with an index out of range are dropped whole, as is an incomplete tail, so
  // ComputeNormals can index freely.
  for (size_t t = 0; t + 2 < idx.size(); t += 3)
    if (idx[t] < n && idx[t + 1] < n && idx[t + 2] < n)
      indices_.insert(indices_.end(), idx.begin() + t, idx.begin() + t + 3);
  copy->SetIndices(indices_);

  rest_ = v;
  displaced_ = v;
  velocity_.assign(n, Vec3(0.0f));
  normals_.assign(n, Vec3(0.0f));
  accum_.assign(n, Vec3(0.0f));
  // Weld: vertices with bit-identical rest positions share the first one's normal.
  std::vector<uint32_t> order(n);
  std::iota(order.begin(), order.end(), 0u);
  auto less = [&](uint32_t a, uint32_t b) {
    const Vec3 &p = rest_[a], &q = rest_[b];
    if (p.x != q.x) return p.x < q.x;
    if (p.y != q.y) return p.y < q.y;
    if (p.z != q.z) return p.z < q.z;
    // The index breaks ties, so the lowest vertex of each coinciding group sorts first and becomes
    // its representative.
    return a < b;
  };
  std::sort(order.begin(), order.end(), less);
  weld_.assign(n, 0u);
  for (size_t k = 0; k < n; ++k) {
    const uint32_t i = order[k];
    // Equal positions are neighbours after the sort, so the representative is handed down the run:
    // if vertices 2, 5 and 9 coincide, all three get 2.
    weld_[i] = (k > 0 && rest_[order[k - 1]] == rest_[i]) ? weld_[order[k - 1]] : i;
  }
  Bounds b;
  b.center = rest_[0];
  for (const Vec3& p : rest_) b.Encapsulate(p);
  float radius = 0.0f;
  for (const Vec3& p : rest_) radius = std::max(radius, glm::length(p - b.center));
  // Replaces any limit set before Bind. When all vertices coincide the radius is 0, and 1 is used
  // so that the limit still leaves room to move.
  maxDisplacement = radius > 0.0f ? radius : 1.0f;

  mesh_ = std::move(copy);
  ComputeNormals(normals_);
  mesh_->SetNormals(normals_);
  mesh_->SetBounds(b);
  maxOffset_ = 0.0f;
  asleep_ = true;
  // The copy already holds the rest shape, so Commit has nothing to write until a Step or
  // SnapToRest changes the positions.
  uploaded_ = true;
  warnedPush_ = warnedScrub_ = false;
  return true;
}

bool DeformableMesh::CheckPush(const Vec3& point, float force, float dt) {
  if (!mesh_) return false;
  const bool finite = std::isfinite(point.x) && std::isfinite(point.y) && std::isfinite(point.z) &&
                      std::isfinite(force) && std::isfinite(dt);
  if (!finite) {
    if (!warnedPush_)
      LogWarning("DeformableMesh '", owner_, "': a push with a non-finite point, force or time step is skipped");
    warnedPush_ = true;
    return false;
  }
  // A zero force or a step that is not positive is refused without a log line, as it is harmless
  // input.
  return dt > 0.0f && force != 0.0f;
}

int DeformableMesh::Substeps(float dt, float spring, float damping) {
  // The negated comparison also turns away NaN.
  if (!(dt > 0.0f) || !std::isfinite(dt)) return 0;
  const float k = std::isfinite(spring) && spring > 0.0f ? spring : 0.0f;
  const float c = std::isfinite(damping) && damping > 0.0f ? damping : 0.0f;
  // Stable and smooth: c·h ≤ 0.5 (the damping factor stays positive), k·h² ≤ 0.25, h ≤ 1/30 s.
  float h = 1.0f / 30.0f;
  if (c > 0.0f) h = std::min(h, 0.5f / c);
  // For spring 400 and no damping, h is 0.5 / 20 = 0.025 s, so a dt of 0.05 takes 2 sub-steps.
  if (k > 0.0f) h = std::min(h, 0.5f / std::sqrt(k));
  // The small subtraction absorbs rounding, so a dt of exactly one h does not become two
  // sub-steps.
  const int n = static_cast<int>(std::ceil(dt / h - 1e-4f));
  return std::clamp(n, 1, kMaxSubsteps);
}

void DeformableMesh::Step(float spring, float damping, float dt) {
  if (!mesh_ || asleep_) return;
  const int n = Substeps(dt, spring, damping);
  if (n == 0) return;
  const float h = dt / static_cast<float>(n);
  // Constants no sub-step can carry (a scene's typo) are held at the stable limit.
  const float k = std::clamp(std::isfinite(spring) ? spring : 0.0f, 0.0f, 0.25f / (h * h));
  const float c = std::clamp(std::isfinite(damping) ? damping : 0.0f, 0.0f, 0.5f / h);
  const size_t count = rest_.size();
  for (int s = 0; s < n; ++s)
    for (size_t i = 0; i < count; ++i) StepVertex(i, k, c, h);
  uploaded_ = false;
  // Settled: snap to rest exactly and sleep (denormal tails cost time and move nothing).
  float maxOff2 = 0.0f, maxV2 = 0.0f;
  for (size_t i = 0; i < count; ++i) {
    const Vec3 d = displaced_[i] - rest_[i];
    maxOff2 = std::max(maxOff2, glm::dot(d, d));
    maxV2 = std::max(maxV2, glm::dot(velocity_[i], velocity_[i]));
  }
  maxOffset_ = std::sqrt(maxOff2);
  // Both tests are needed: a vertex swinging through rest has no offset but is fast, and one at
  // the end of its swing is still but far out.
  if (maxOff2 < kRestEpsilon * kRestEpsilon && maxV2 < kRestSpeed * kRestSpeed) SnapToRest();
}

void DeformableMesh::SnapToRest() {
  if (!mesh_) return;
  std::copy(rest_.begin(), rest_.end(), displaced_.begin());
  std::fill(velocity_.begin(), velocity_.end(), Vec3(0.0f));
  maxOffset_ = 0.0f;
  asleep_ = true;
  // The snapped positions still differ slightly from the uploaded ones, so one more Commit must
  // write them before the mesh goes quiet.
  uploaded_ = false;
}

void DeformableMesh::BoundAndScrub() {
  // Past the knee the surface gives less and less (a soft limit: the bottom of a deep
  // dent stays rounded instead of flattening against a hard stop).
  const float knee = kKneeOfLimit * maxDisplacement, room = maxDisplacement - knee;
  const float knee2 = knee * knee;
  bool scrubbed = false;
  for (size_t i = 0; i < rest_.size(); ++i) {
    Vec3 d = displaced_[i] - rest_[i];
    const float d2 = glm::dot(d, d);
    // Testing the squared lengths covers all components at once, and also catches finite values so
    // large that their square overflows.
    if (!std::isfinite(d2) || !std::isfinite(glm::dot(velocity_[i], velocity_[i]))) {
      displaced_[i] = rest_[i];
      velocity_[i] = Vec3(0.0f);
      scrubbed = true;
      continue;
    }
    if (d2 > knee2) {
      const float len = std::sqrt(d2);
      const Vec3 dir = d / len;
      // With maxDisplacement 1 the knee is 0.6 and the room 0.4: an offset of 1.0 gives tanh(1) =
      // 0.76 and is held at about 0.90. The curve starts with slope 1, so there is no jump at the
      // knee.
      const float t = room > 0.0f ? std::tanh((len - knee) / room) : 1.0f;
      const float limited = knee + room * t;
      if (limited < len) {
        displaced_[i] = rest_[i] + dir * limited;
        // The outward part of the velocity fades as the limit nears.
        const float out = glm::dot(velocity_[i], dir);
        // Inward velocity is left alone so that the spring can pull the vertex back unhindered.
        if (out > 0.0f) velocity_[i] -= dir * (out * t);
      }
    }
  }
  if (scrubbed && !warnedScrub_) {
    LogWarning("DeformableMesh '", owner_, "': non-finite vertices were put back at rest");
    warnedScrub_ = true;
  }
}

void DeformableMesh::ComputeNormals(std::span<Vec3> out) {
  const size_t n = rest_.size();
  if (out.size() < n) return;
  std::fill(accum_.begin(), accum_.end(), Vec3(0.0f));
  for (size_t t = 0; t + 2 < indices_.size(); t += 3) {
    const uint32_t a = indices_[t], b = indices_[t + 1], c = indices_[t + 2];
    // Same winding rule as Mesh::RecalculateNormals (area weighted).
    const Vec3 f = glm::cross(displaced_[b] - displaced_[a], displaced_[c] - displaced_[a]);
    // Sums gather only on representatives; the other entries of accum_ stay zero, which is why the
    // loop below reads through weld_ too.
    accum_[weld_[a]] += f;
    accum_[weld_[b]] += f;
    accum_[weld_[c]] += f;
  }
  for (size_t i = 0; i < n; ++i) {
    const Vec3 s = accum_[weld_[i]];
    const float l2 = glm::dot(s, s);
    // Vertices without a usable triangle, or whose faces cancel out, get an up vector instead of a
    // division by zero.
    out[i] = l2 > 1e-24f ? s / std::sqrt(l2) : Vec3(0.0f, 1.0f, 0.0f);
  }
}

void DeformableMesh::Commit() {
  if (!mesh_ || uploaded_) return;
  // Must come before the normals and bounds, which would otherwise be computed from positions that
  // are then moved or non-finite.
  BoundAndScrub();
  ComputeNormals(normals_);
  const size_t n = rest_.size();
  mesh_->SetVertices(0, n, displaced_.data());
  mesh_->SetNormals(0, n, normals_.data());
  Bounds b;
  b.center = displaced_[0];
  Vec3 mn = displaced_[0], mx = displaced_[0];
  for (const Vec3& p : displaced_) {
    mn = glm::min(mn, p);
    mx = glm::max(mx, p);
  }
  // Refitted from scratch, so the bounds shrink again as a dent recovers.
  b.center = (mn + mx) * 0.5f;
  b.extents = (mx - mn) * 0.5f;
  mesh_->SetBounds(b);
  uploaded_ = true;
}

}  // namespace engine
