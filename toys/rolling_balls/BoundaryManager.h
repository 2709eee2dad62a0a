// CommonScripts::BoundaryManager: puts the four walls of the board just outside the
// screen's edges, so that the balls stay in view whatever the screen's shape.
//
// Once, when first enabled: with s the main camera's orthographic half height and r the
// ball template's x half-extent, the right wall's centre line goes to the screen's right
// edge + r / 2 + (the wall's x half-extent) / 2 and the top wall's to s + r / 2 + (its z
// half-extent) / 2; the left and bottom walls mirror them (minX = -maxX, minZ = -maxZ).
// The top and bottom walls sit under a parent without offset, rotation or scale. Nothing
// is recomputed when the screen turns.
//
// `keepClear` (a fraction of the screen height, 0 by default) moves the top and bottom
// walls in by that much of the picture, the same at both ends (so minZ = -maxZ still):
// the scene keeps the balls out from under the overlay's buttons and the banner, where
// a finger could not reach them.
//
// Bad input: no orthographic main camera, or a missing wall or template, is logged and
// leaves the walls where the scene put them. A screen so narrow (or flat) that the board
// between the walls would be less than kMinBoardBalls balls across is logged and widened
// to that, so a ball is never squeezed through a wall.
//
// Scene fields: SpherePrefab ("template:NAME"), topBorder, leftBorder, rightBorder,
// bottomBorder, keepClear.
#pragma once
#include "engine/core/Object.h"
#include "toys/rolling_balls/Boundary.h"

namespace CommonScripts {

class BoundaryManager final : public engine::Component {
 public:
  static constexpr std::string_view kTypeName = "CommonScripts::BoundaryManager";
  std::string_view TypeName() const override { return kTypeName; }

  static constexpr float kMinBoardBalls = 4.0f;  // ball widths between two walls, at least

  Boundary bounds;
  engine::Ref<engine::GameObject> SpherePrefab;
  engine::Ref<engine::GameObject> topBorder, leftBorder, rightBorder, bottomBorder;
  float objectWidth = 0.0f;
  float keepClear = 0.0f;

  void Visit(engine::FieldVisitor& v) override;
  void Dump(engine::DumpSink& sink) const override;
  void OnEnable() override;

  // The walls' centre lines for a right screen edge at x = xEdge, a camera half height s,
  // a ball half width r and wall half-extents wallX (right wall) and wallZ (top wall).
  static Boundary Compute(float xEdge, float s, float r, float wallX, float wallZ);
  // The inside of the walls, less a ball's half width: where a ball's centre may be.
  bool InnerArea(float& minX, float& maxX, float& minZ, float& maxZ) const;
  bool placed() const { return placed_; }

 private:
  void Place();
  bool placed_ = false;
  float wallX_ = 0.0f, wallZ_ = 0.0f;  // half-extents of the right and top walls
};

}  // namespace CommonScripts
