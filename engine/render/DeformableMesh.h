// DeformableMesh: a mesh whose vertices are small masses on damped springs tied to their
// rest positions (soft toys: they dent under a push and wobble back).
//
//   engine::DeformableMesh soft;
//   soft.Bind(filter->mesh(), "Blob");          // own copy of the mesh; lists made once
//   soft.Push(point, force, dt, weight);        // v += (d / |d|) * force * weight(|d|²) * dt
//   soft.Step(spring, damping, dt);             // v -= (x - rest) k dt; v *= 1 - c dt; x += v dt
//   soft.Commit();                              // normals, bounds, upload of the changed vertices
//
// The falloff of a push and the constants are the caller's; this class keeps the three
// vertex lists (rest, displaced, velocity), integrates them and hands the result to the
// editable Mesh as a range edit, so only positions and normals are uploaded and no frame
// allocates. Normals follow the deformed surface; vertices that share a rest position
// (the seams of a sphere) share one normal, so seams do not show as creases.
//
// Safety, for values that come from scene files or a stalled frame: a step longer than
// the springs can take is split into stable sub-steps (at most kMaxSubsteps); a push at a
// non-finite point or with a non-finite force is skipped with one log line; displacement
// is held within `maxDisplacement` of the rest position (softly, from kKneeOfLimit of it
// on) and a vertex that turned
// non-finite is put back at rest. Once every vertex is back within a hair of its rest
// position and still, the mesh snaps exactly to rest and sleeps (no work, no upload)
// until the next push.
//
// Depends on: engine/render/Mesh, engine/core/Log.
#pragma once
#include <cmath>
#include <cstddef>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "engine/math/Math.h"
#include "engine/render/Mesh.h"

namespace engine {

class DeformableMesh {
 public:
  static constexpr int kMaxSubsteps = 16;
  // Displacement (units) and speed (units/s) under which a still mesh snaps to rest.
  static constexpr float kRestEpsilon = 1e-5f;
  static constexpr float kRestSpeed = 1e-4f;
  // Share of maxDisplacement from which the limit starts to hold a vertex back.
  static constexpr float kKneeOfLimit = 0.6f;

  // Takes `source`'s geometry: a per-object copy becomes mesh() (drawn by the caller's
  // MeshFilter). False, with a log line naming `owner`, when the mesh is missing or has
  // no vertices; the object then stays undeformed. Binding again starts afresh.
  bool Bind(const MeshPtr& source, std::string_view owner);
  bool bound() const { return mesh_ != nullptr; }
  const MeshPtr& mesh() const { return mesh_; }
  size_t vertexCount() const { return rest_.size(); }

  std::span<const Vec3> rest() const { return rest_; }
  std::span<Vec3> displaced() { return displaced_; }
  std::span<const Vec3> displaced() const { return displaced_; }
  std::span<Vec3> velocities() { return velocity_; }
  std::span<const Vec3> velocities() const { return velocity_; }
  bool asleep() const { return asleep_; }
  // Largest |displaced - rest| over the vertices at the last Step / Commit.
  float maxOffset() const { return maxOffset_; }

  // How far a vertex may move from its rest position (units); Bind sets it to the rest
  // mesh's bounding radius.
  float maxDisplacement = 1.0f;

  // False (one log line per mesh) when the point or force is not finite.
  bool CheckPush(const Vec3& point, float force, float dt);
  // Adds one push to every vertex: v_i += (d / |d|) × force × weight(|d|²) × dt with
  // d = x_i − point; a vertex exactly at the point gets nothing.
  template <class Weight>
  void Push(const Vec3& point, float force, float dt, Weight weight) {
    if (!CheckPush(point, force, dt)) return;
    for (size_t i = 0; i < rest_.size(); ++i) PushVertex(i, point, force, dt, weight);
  }
  template <class Weight>
  void PushVertex(size_t i, const Vec3& point, float force, float dt, Weight weight) {
    const Vec3 d = displaced_[i] - point;
    const float d2 = glm::dot(d, d);
    if (!(d2 > 0.0f) || !std::isfinite(d2)) return;
    velocity_[i] += d * (force * weight(d2) * dt / std::sqrt(d2));
    asleep_ = false;
  }

  // One damped spring step of vertex i (semi-implicit Euler), as the toys write it.
  void StepVertex(size_t i, float spring, float damping, float dt) {
    Vec3 v = velocity_[i];
    v -= (displaced_[i] - rest_[i]) * (spring * dt);
    v *= 1.0f - damping * dt;
    velocity_[i] = v;
    displaced_[i] += v * dt;
  }
  // The number of equal sub-steps that keep a step of dt stable for these constants
  // (1 for an ordinary frame); constants <= 0 or non-finite count as 0.
  static int Substeps(float dt, float spring, float damping);
  // Every vertex through StepVertex, split into Substeps; a non-finite or non-positive
  // dt does nothing. Sleeping meshes skip the work.
  void Step(float spring, float damping, float dt);
  // Bounds the displacement, scrubs non-finite vertices, then (unless asleep and already
  // uploaded) writes positions and normals into mesh() as a range edit and refits its
  // bounds. Call once a frame after the pushes and steps.
  void Commit();
  // Every vertex back at rest, still; uploaded at the next Commit.
  void SnapToRest();
  // Normals of the current surface into `out` (vertexCount() entries), welded at seams.
  void ComputeNormals(std::span<Vec3> out);

 private:
  void BoundAndScrub();

  MeshPtr mesh_;
  std::string owner_;
  std::vector<Vec3> rest_, displaced_, velocity_, normals_, accum_;
  std::vector<uint32_t> weld_;     // representative vertex of each vertex's rest position
  std::vector<uint32_t> indices_;  // triangles (validated at Bind)
  float maxOffset_ = 0.0f;
  bool asleep_ = true;
  bool uploaded_ = true;  // the mesh holds the current positions
  bool warnedPush_ = false;
  bool warnedScrub_ = false;
};

// The falloffs the soft toys use, as weights of the squared distance.
inline float InverseSquareFalloff(float d2) { return 1.0f / (1.0f + d2); }

}  // namespace engine
