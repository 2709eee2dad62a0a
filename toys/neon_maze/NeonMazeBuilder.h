// NeonMazeBuilder: builds a maze scene's floor, glowing walls and candidate spots from
// a seed when the scene is created, so no scene file lists walls by hand.
//
// Scene fields: columns, rows, cellSize, wallThickness, wallHeight, seed, spotPairs,
// spotHeight, wallMaterial, floorMaterial, BallsParent, EndGoalParent.
//
// The maze is centred on the builder's object in its x-z plane: columns run along +z
// (the screen's right with the maze camera), rows along -x (the screen's top). Each
// straight wall is one box tagged "NeonMazeWall", so a ball sliding along it stays in
// one contact. Start spot i (a child of BallsParent) is paired with goal spot i (a child
// of EndGoalParent), the cell farthest from it; a perfect maze makes every goal
// reachable. The builder must come before SetNeonMazeElements in the scene file: the
// spots exist from its creation step on.
#pragma once
#include <cstdint>
#include <string>

#include "engine/core/Object.h"
#include "toys/neon_maze/MazeGrid.h"

namespace NeonMaze {

class NeonMazeBuilder final : public engine::Component {
  ENGINE_COMPONENT(NeonMazeBuilder)

 public:
  static constexpr float kMinCellSize = 0.05f;
  static constexpr float kMaxCellSize = 100.0f;

  int columns = 7;
  int rows = 12;
  float cellSize = 1.0f;
  float wallThickness = 0.2f;
  float wallHeight = 0.6f;
  int seed = 1;
  int spotPairs = 3;
  float spotHeight = 0.3f;  // spot height above the floor: the ball's radius
  engine::MaterialAsset wallMaterial;
  engine::MaterialAsset floorMaterial;
  engine::Ref<engine::GameObject> BallsParent;
  engine::Ref<engine::GameObject> EndGoalParent;

  void Visit(engine::FieldVisitor& v) override;
  void Awake() override;
  void Dump(engine::DumpSink& sink) const override;

  // Builds once (Awake calls it); later calls do nothing.
  void Build();

  const MazeGrid& grid() const { return grid_; }
  // World position of a cell's centre at floor height + spotHeight.
  engine::Vec3 CellCentre(int cell) const;
  // The cell under a world position (clamped to the grid).
  int CellAt(const engine::Vec3& world) const;
  int wallCount() const { return wallCount_; }

 private:
  engine::GameObject* MakeBox(const std::string& name, engine::GameObject* parent, const engine::Vec3& localPos,
                              const engine::Vec3& size, const engine::MaterialAsset& material);

  MazeGrid grid_;
  bool built_ = false;
  int wallCount_ = 0;
};

}  // namespace NeonMaze
