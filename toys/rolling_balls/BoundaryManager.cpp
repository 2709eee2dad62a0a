/*
 * Place measures the ball and two walls, has Compute turn the camera's view into centre lines,
 * adjusts those for keepClear and the minimum board, and only then moves the walls. The result
 * stays in `bounds`, `objectWidth` and the wall half-extents, from which InnerArea later derives
 * where a ball's centre may go. `placed_` ties the two together: until Place has succeeded,
 * InnerArea reports no area.
 */
#include "toys/rolling_balls/BoundaryManager.h"

#include <algorithm>

#include "engine/assets/Registry.h"
#include "engine/core/Log.h"
#include "engine/core/World.h"
#include "engine/render/Camera.h"
#include "engine/render/Renderers.h"

namespace CommonScripts {

ENGINE_REGISTER_COMPONENT(BoundaryManager);

using engine::Vec3;

namespace {

// Half-extents of what an object draws (its own renderer, else its children's).
bool HalfExtents(engine::GameObject* obj, Vec3& out) {
  if (!obj) return false;
  engine::Renderer* r = obj->GetComponent<engine::Renderer>();
  if (!r) r = obj->GetComponentInChildren<engine::Renderer>(true);
  if (!r) return false;
  out = r->worldBounds().extents;
  return true;
}

}  // namespace

void BoundaryManager::Visit(engine::FieldVisitor& v) {
  v.Field("SpherePrefab", SpherePrefab);
  v.Field("topBorder", topBorder);
  v.Field("leftBorder", leftBorder);
  v.Field("rightBorder", rightBorder);
  v.Field("bottomBorder", bottomBorder);
  v.Field("keepClear", keepClear);
}

void BoundaryManager::Dump(engine::DumpSink& sink) const {
  sink.Set("bounds", std::vector<double>{bounds.minX, bounds.maxX, bounds.minZ, bounds.maxZ});
  sink.Set("objectWidth", objectWidth);
}

// With xEdge 5, r 0.5 and wallX 1, maxX is 5 + 0.25 + 0.5 = 5.75; InnerArea then takes off 1 and
// 0.5 and lets a ball's centre reach 4.25.
Boundary BoundaryManager::Compute(float xEdge, float s, float r, float wallX, float wallZ) {
  Boundary b;
  b.maxX = xEdge + r * 0.5f + wallX * 0.5f;
  b.minX = -b.maxX;
  b.maxZ = s + r * 0.5f + wallZ * 0.5f;
  b.minZ = -b.maxZ;
  return b;
}

// Callers must test the result: before placement the outputs are left unwritten, and on a true
// return each minimum lies below its maximum.
bool BoundaryManager::InnerArea(float& minX, float& maxX, float& minZ, float& maxZ) const {
  if (!placed_) return false;
  maxX = bounds.maxX - wallX_ - objectWidth;
  maxZ = bounds.maxZ - wallZ_ - objectWidth;
  minX = -maxX;
  minZ = -maxZ;
  return maxX > 0.0f && maxZ > 0.0f;
}

void BoundaryManager::OnEnable() {
  // The flag is set only at the end of a successful Place, so a failed attempt is tried again at
  // the next enable.
  if (placed_) return;  // once, when first enabled
  Place();
}

void BoundaryManager::Place() {
  engine::Camera* cam = engine::Camera::main(world());
  if (!cam || !cam->orthographic) {
    engine::LogWarning("BoundaryManager '", gameObject()->Path(),
                       "': needs an orthographic main camera; the walls stay where they are");
    return;
  }
  Vec3 ball(0.0f), right(0.0f), top(0.0f);
  // Every reference is checked before any member or wall changes, so a failure leaves no
  // half-placed board.
  if (!HalfExtents(SpherePrefab.get(), ball) || !HalfExtents(rightBorder.get(), right) ||
      !HalfExtents(topBorder.get(), top) || !leftBorder || !bottomBorder) {
    engine::LogWarning("BoundaryManager '", gameObject()->Path(),
                       "': the ball template or a wall (with its renderer) is missing; the walls stay where they are");
    return;
  }
  const float s = cam->orthographicSize;
  const float a = cam->aspect();
  objectWidth = ball.x;
  wallX_ = right.x;
  wallZ_ = top.z;
  const engine::Screen& screen = world().screen();
  const Vec3 edge =
      cam->ScreenToWorldPoint(Vec3(float(screen.width), cam->transform().position().y, float(screen.height)));
  bounds = Compute(edge.x, s, objectWidth, wallX_, wallZ_);
  // keepClear is a share of the full height 2s: with s 10 and keepClear 0.1, each end moves in by
  // 2 units.
  const float clear = std::clamp(keepClear, 0.0f, 0.4f) * 2.0f * s;
  bounds.maxZ -= clear;
  bounds.minZ = -bounds.maxZ;

  // The wall's inner face stands at its centre line less its half-extent.
  const float least = objectWidth * kMinBoardBalls;  // half of kMinBoardBalls ball widths
  // Tested after keepClear, so the minimum board wins over the clear strip. For objectWidth 0.5,
  // `least` is 2, giving 4 units between the inner faces, or four balls of width 1.
  if (bounds.maxX - wallX_ < least || bounds.maxZ - wallZ_ < least) {
    engine::LogWarning("BoundaryManager '", gameObject()->Path(), "': a screen of ", screen.width, "x", screen.height,
                       " leaves too little board; the walls are moved out to ", kMinBoardBalls, " balls across");
    bounds.maxX = std::max(bounds.maxX, least + wallX_);
    bounds.maxZ = std::max(bounds.maxZ, least + wallZ_);
    bounds.minX = -bounds.maxX;
    bounds.minZ = -bounds.maxZ;
  }

  engine::Transform& rt = rightBorder->transform();
  // The left wall takes its height and z from the right one; only its x is its own.
  const Vec3 rp = rt.position();
  leftBorder->transform().SetPosition(Vec3(bounds.minX, rp.y, rp.z));
  rt.SetPosition(Vec3(bounds.maxX, rp.y, rp.z));
  engine::Transform& tt = topBorder->transform();
  const Vec3 tp = tt.position();
  // A world position is written back as a local one, which agrees only while the parent has no
  // transform of its own.
  tt.SetLocalPosition(Vec3(tp.x, tp.y, bounds.maxZ));
  engine::Transform& bt = bottomBorder->transform();
  const Vec3 bp = bt.position();
  bt.SetLocalPosition(Vec3(bp.x, bp.y, bounds.minZ));
  placed_ = true;

  engine::LogDebug("BoundaryManager: screen edge ", edge.x, " ", edge.y, " ", edge.z);
  engine::LogDebug("BoundaryManager: maxZ ", bounds.maxZ);
  engine::LogDebug("BoundaryManager: visible ", 2.0f * s, " ", 2.0f * s * a);
}

}  // namespace CommonScripts
