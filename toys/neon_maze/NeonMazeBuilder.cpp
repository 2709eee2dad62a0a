/*
 * Turns the scene's settings into a floor, walls and paired spots. Build first repairs unusable
 * sizes, then generates the grid, and only then places anything, because the box positions as well
 * as CellCentre and CellAt depend on the grid's final size. Floor and walls are placed in the
 * builder's local space, whereas the spots get world positions and hang under two other objects.
 * If one of those two is missing, floor and walls are still built.
 */
#include "toys/neon_maze/NeonMazeBuilder.h"

#include <algorithm>
#include <cmath>
#include <string>

#include "engine/assets/Registry.h"
#include "engine/core/Log.h"
#include "engine/core/World.h"
#include "engine/physics/Collider.h"
#include "engine/render/Renderers.h"

namespace NeonMaze {

using engine::Vec3;

ENGINE_REGISTER_COMPONENT(NeonMazeBuilder);

void NeonMazeBuilder::Visit(engine::FieldVisitor& v) {
  v.Field("columns", columns);
  v.Field("rows", rows);
  v.Field("cellSize", cellSize);
  v.Field("wallThickness", wallThickness);
  v.Field("wallHeight", wallHeight);
  v.Field("seed", seed);
  v.Field("spotPairs", spotPairs);
  v.Field("spotHeight", spotHeight);
  v.Field("wallMaterial", wallMaterial);
  v.Field("floorMaterial", floorMaterial);
  v.Field("BallsParent", BallsParent);
  v.Field("EndGoalParent", EndGoalParent);
}

void NeonMazeBuilder::Awake() { Build(); }

void NeonMazeBuilder::Dump(engine::DumpSink& sink) const {
  sink.Set("columns", static_cast<double>(grid_.columns()));
  sink.Set("rows", static_cast<double>(grid_.rows()));
  sink.Set("walls", static_cast<double>(wallCount_));
}

// With 7 columns and 12 rows of size 1, cell 0 lies at local z = 0.5 - 3.5 = -3 and x = -(0.5 - 6)
// = 5.5. The minus sign makes rows grow towards -x.
Vec3 NeonMazeBuilder::CellCentre(int cell) const {
  float z = (static_cast<float>(grid_.ColumnOf(cell)) + 0.5f - static_cast<float>(grid_.columns()) * 0.5f) * cellSize;
  float x = -(static_cast<float>(grid_.RowOf(cell)) + 0.5f - static_cast<float>(grid_.rows()) * 0.5f) * cellSize;
  return transform().TransformPoint(Vec3(x, spotHeight, z));
}

// Inverse of CellCentre, ignoring height: local z = -3 with 7 columns gives 0.5, so column 0.
// Needs a generated grid, since with no columns the clamp would have an upper bound of -1.
int NeonMazeBuilder::CellAt(const Vec3& world) const {
  Vec3 local = transform().InverseTransformPoint(world);
  int col = static_cast<int>(std::floor(local.z / cellSize + static_cast<float>(grid_.columns()) * 0.5f));
  int row = static_cast<int>(std::floor(-local.x / cellSize + static_cast<float>(grid_.rows()) * 0.5f));
  col = std::clamp(col, 0, grid_.columns() - 1);
  row = std::clamp(row, 0, grid_.rows() - 1);
  return grid_.Cell(col, row);
}

// Position and size are local to the parent, so the whole maze follows the builder's transform.
// Without a material the renderer keeps what it starts with.
engine::GameObject* NeonMazeBuilder::MakeBox(const std::string& name, engine::GameObject* parent, const Vec3& localPos,
                                             const Vec3& size, const engine::MaterialAsset& material) {
  engine::GameObject* g = world().CreateObject(name, parent);
  g->transform().SetLocalPosition(localPos);
  g->transform().SetLocalScale(size);
  auto* filter = g->AddComponent<engine::MeshFilter>();
  filter->SetMesh(engine::Mesh::Builtin("cube"));
  auto* renderer = g->AddComponent<engine::MeshRenderer>();
  if (material) renderer->SetSharedMaterial(engine::MaterialById(material.id));
  g->AddComponent<engine::BoxCollider>();  // unit box scaled by the object
  return g;
}

void NeonMazeBuilder::Build() {
  if (built_) return;
  built_ = true;
  // Scene values outside these ranges would make no maze a ball can roll in.
  if (!(cellSize >= kMinCellSize && cellSize <= kMaxCellSize)) {
    engine::LogWarning("NeonMaze: '", gameObject()->Path(), "': cellSize ", cellSize, " is not usable; using 1");
    cellSize = 1.0f;
  }
  // Comes after the cellSize check because it compares with that value. The negated form also
  // catches NaN, which fails every such comparison.
  if (!(wallThickness > 0.0f && wallThickness < cellSize)) {
    engine::LogWarning("NeonMaze: '", gameObject()->Path(), "': wallThickness ", wallThickness, " is not usable");
    wallThickness = cellSize * 0.2f;
  }
  if (!(wallHeight > 0.0f && wallHeight <= kMaxCellSize)) {
    engine::LogWarning("NeonMaze: '", gameObject()->Path(), "': wallHeight ", wallHeight, " is not usable");
    wallHeight = 0.6f;
  }
  if (!(std::abs(spotHeight) <= kMaxCellSize)) spotHeight = 0.3f;
  // Going through 32 bits keeps a negative seed from being sign-extended: -1 becomes 4294967295.
  grid_.Generate(columns, rows, static_cast<uint64_t>(static_cast<uint32_t>(seed)));

  const float width = static_cast<float>(grid_.columns()) * cellSize;  // along z
  const float height = static_cast<float>(grid_.rows()) * cellSize;    // along -x
  const float t = wallThickness;

  // A box 0.2 high centred at -0.1 has its top at height 0, from which walls and spots are
  // measured. The extra t carries it under the outer half of the border walls.
  MakeBox("Floor", gameObject(), Vec3(0.0f, -0.1f, 0.0f), Vec3(height + t, 0.2f, width + t), floorMaterial);

  engine::GameObject* walls = world().CreateObject("Walls", gameObject());
  for (const MazeGrid::WallRun& run : grid_.WallRuns()) {
    // Each run reaches half a thickness past its end lines so that corners close.
    float length = static_cast<float>(run.to - run.from) * cellSize + t;
    // A run from 2 to 5 with cell size 1 and thickness 0.2 is 3.2 long with its middle at 3.5;
    // along 12 rows that puts it at x = -(3.5 - 6) = 2.5.
    float mid = (static_cast<float>(run.from + run.to) * 0.5f) * cellSize;
    Vec3 pos, size;
    if (run.alongRows) {  // on a column line: fixed z, spans rows (x)
      pos = Vec3(-(mid - height * 0.5f), wallHeight * 0.5f, static_cast<float>(run.line) * cellSize - width * 0.5f);
      size = Vec3(length, wallHeight, t);
    } else {  // on a row line: fixed x, spans columns (z)
      pos = Vec3(-(static_cast<float>(run.line) * cellSize - height * 0.5f), wallHeight * 0.5f, mid - width * 0.5f);
      size = Vec3(t, wallHeight, length);
    }
    engine::GameObject* w = MakeBox("Wall_" + std::to_string(wallCount_), walls, pos, size, wallMaterial);
    w->SetTag("NeonMazeWall");
    ++wallCount_;
  }

  auto pairs = grid_.SpotPairs(spotPairs);
  engine::GameObject* starts = BallsParent.get();
  engine::GameObject* goals = EndGoalParent.get();
  if (!starts || !goals) {
    engine::LogWarning("NeonMaze: '", gameObject()->Path(),
                       "': BallsParent or EndGoalParent is missing; no spots made");
    return;
  }
  // Start and goal are made in the same pass so that equal child indices form a pair, which
  // SetNeonMazeElements relies on. This holds as long as both parents had equally many children
  // before.
  for (size_t i = 0; i < pairs.size(); ++i) {
    engine::GameObject* s = world().CreateObject("Start_" + std::to_string(i), starts);
    s->transform().SetPosition(CellCentre(pairs[i].first));
    engine::GameObject* g = world().CreateObject("Goal_" + std::to_string(i), goals);
    g->transform().SetPosition(CellCentre(pairs[i].second));
  }
}

}  // namespace NeonMaze
