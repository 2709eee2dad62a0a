// MazeGrid: a rectangular perfect maze (exactly one path between any two cells), made
// by a seeded depth-first carve so that a seed always gives the same maze.
//
//   NeonMaze::MazeGrid grid;
//   grid.Generate(7, 12, 1234);                 // columns x rows, seed
//   auto runs = grid.WallRuns();                // merged straight walls to build
//   auto pairs = grid.SpotPairs(3);             // start cell -> goal cell, reachable
//   auto path = grid.ShortestPath(a, b);        // cells from a to b, both included
//
// Cells are numbered column + row * columns. Columns run along the maze's width (world
// +z, the screen's right), rows along its height (world -x, the screen's top).
#pragma once
#include <cstdint>
#include <utility>
#include <vector>

namespace NeonMaze {

class MazeGrid {
 public:
  static constexpr int kMinSize = 2;
  static constexpr int kMaxSize = 40;

  // Sizes outside kMinSize..kMaxSize are clamped (and logged).
  void Generate(int columns, int rows, uint64_t seed);

  int columns() const { return columns_; }
  int rows() const { return rows_; }
  int cellCount() const { return columns_ * rows_; }
  int Cell(int column, int row) const { return column + row * columns_; }
  int ColumnOf(int cell) const { return cell % columns_; }
  int RowOf(int cell) const { return cell / columns_; }

  // Whether the ball can pass from `cell` to its neighbour (dc, dr), one of the four
  // unit steps. Steps off the grid are closed.
  bool Open(int cell, int dc, int dr) const;

  // Cells from `from` to `to`, both included; empty when either is off the grid.
  std::vector<int> ShortestPath(int from, int to) const;
  // The cell with the longest path from `cell` (ties: the lowest number) and that length.
  int FarthestFrom(int cell, int* steps = nullptr) const;

  // A straight wall between grid lines: vertical ones lie on column line `line`
  // (0..columns) from row line `from` to `to`; horizontal ones on row line `line`
  // (0..rows) from column line `from` to `to`. Collinear pieces are merged.
  struct WallRun {
    bool alongRows;  // true: vertical on the screen (runs along the rows)
    int line;
    int from;
    int to;
  };
  std::vector<WallRun> WallRuns() const;

  // Start / goal cell pairs: starts in the corners (then the centre), each goal the cell
  // farthest from its start. At most 5 pairs.
  std::vector<std::pair<int, int>> SpotPairs(int count) const;

 private:
  std::vector<int> Distances(int from) const;

  int columns_ = 0;
  int rows_ = 0;
  // eastOpen_[cell]: passage to column + 1; northOpen_[cell]: passage to row + 1.
  std::vector<uint8_t> eastOpen_;
  std::vector<uint8_t> northOpen_;
};

}  // namespace NeonMaze
