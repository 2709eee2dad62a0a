// [MazeGrid] the maze generator: perfect, deterministic, framed, with reachable spot pairs.
#include <set>

#include <gtest/gtest.h>

#include "toys/neon_maze/MazeGrid.h"

using NeonMaze::MazeGrid;

namespace {

struct Shape {
  int columns, rows;
  uint64_t seed;
};
// The list runs from a tiny 2x2 to a stretched 40x3. The 2x2 has four cells, so it must have
// exactly three passages.
const Shape kShapes[] = {{6, 11, 101}, {7, 12, 202}, {5, 9, 303}, {7, 13, 404}, {6, 10, 505}, {2, 2, 1}, {40, 3, 9}};

// Looks only towards the next column and the next row, so a passage between two cells is counted
// once, from its lower side. Asking all four directions would count it twice.
int Passages(const MazeGrid& g) {
  int n = 0;
  for (int c = 0; c < g.cellCount(); ++c) n += g.Open(c, 1, 0) + g.Open(c, 0, 1);
  return n;
}

}  // namespace

// Neither check proves a perfect maze alone: the passage count would allow a loop beside a cut-off
// cell, and reachability would allow extra loops. Together they leave a tree; 6x11 has 66 cells
// and so 65 passages.
TEST(MazeGrid, EveryShapeIsAPerfectMaze) {
  for (const Shape& s : kShapes) {
    SCOPED_TRACE(testing::Message() << s.columns << "x" << s.rows << " seed " << s.seed);
    MazeGrid g;
    g.Generate(s.columns, s.rows, s.seed);
    // Also shows that none of these sizes was clamped by Generate.
    ASSERT_EQ(g.cellCount(), s.columns * s.rows);
    // A spanning tree: cells - 1 passages and every cell reachable from cell 0.
    EXPECT_EQ(Passages(g), g.cellCount() - 1);
    for (int c = 0; c < g.cellCount(); ++c) EXPECT_FALSE(g.ShortestPath(0, c).empty()) << "cell " << c;
    // Passages are symmetric and never leave the grid.
    for (int c = 0; c < g.cellCount(); ++c) {
      // The column test comes first because in the last column c + 1 is not a right-hand neighbour
      // but the next row's first cell, or past the end.
      EXPECT_EQ(g.Open(c, 1, 0), g.ColumnOf(c) + 1 < g.columns() && g.Open(c + 1, -1, 0));
      if (g.ColumnOf(c) == g.columns() - 1) { EXPECT_FALSE(g.Open(c, 1, 0)); }
      if (g.RowOf(c) == 0) { EXPECT_FALSE(g.Open(c, 0, -1)); }
    }
  }
}

TEST(MazeGrid, SeedDecidesTheMaze) {
  MazeGrid a, b, c;
  a.Generate(7, 12, 42);
  b.Generate(7, 12, 42);
  c.Generate(7, 12, 43);
  bool sameAsB = true, sameAsC = true;
  for (int cell = 0; cell < a.cellCount(); ++cell)
    for (auto [dc, dr] : {std::pair{1, 0}, std::pair{0, 1}}) {
      // Both flags gather over the whole grid: one difference is enough to clear them, so b must
      // match everywhere while c may differ anywhere.
      sameAsB = sameAsB && a.Open(cell, dc, dr) == b.Open(cell, dc, dr);
      sameAsC = sameAsC && a.Open(cell, dc, dr) == c.Open(cell, dc, dr);
    }
  EXPECT_TRUE(sameAsB);
  EXPECT_FALSE(sameAsC);
}

TEST(MazeGrid, WallRunsCloseTheFrameAndMatchThePassages) {
  MazeGrid g;
  g.Generate(6, 11, 101);
  // Paint unit wall pieces back from the runs and compare with Open().
  std::set<std::tuple<bool, int, int>> pieces;
  for (const auto& r : g.WallRuns()) {
    ASSERT_LT(r.from, r.to);
    ASSERT_GE(r.line, 0);
    ASSERT_LE(r.line, r.alongRows ? g.columns() : g.rows());
    ASSERT_LE(r.to, r.alongRows ? g.rows() : g.columns());
    for (int k = r.from; k < r.to; ++k) EXPECT_TRUE(pieces.insert({r.alongRows, r.line, k}).second) << "overlap";
  }
  for (int row = 0; row < g.rows(); ++row) {
    EXPECT_TRUE(pieces.count({true, 0, row}));
    EXPECT_TRUE(pieces.count({true, g.columns(), row}));
    for (int col = 0; col + 1 < g.columns(); ++col)
      EXPECT_EQ(pieces.count({true, col + 1, row}) == 1, !g.Open(g.Cell(col, row), 1, 0));
  }
  for (int col = 0; col < g.columns(); ++col) {
    EXPECT_TRUE(pieces.count({false, 0, col}));
    EXPECT_TRUE(pieces.count({false, g.rows(), col}));
    for (int row = 0; row + 1 < g.rows(); ++row)
      EXPECT_EQ(pieces.count({false, row + 1, col}) == 1, !g.Open(g.Cell(col, row), 0, 1));
  }
  // Merging makes fewer boxes than unit pieces.
  EXPECT_LT(g.WallRuns().size(), pieces.size());
}

TEST(MazeGrid, SpotPairsStartApartAndReachTheFarthestCell) {
  MazeGrid g;
  g.Generate(7, 13, 404);
  auto pairs = g.SpotPairs(4);
  ASSERT_EQ(pairs.size(), 4u);
  std::set<int> starts;
  for (auto [start, goal] : pairs) {
    // Only the starts must differ; two pairs may share a goal.
    EXPECT_TRUE(starts.insert(start).second);
    auto path = g.ShortestPath(start, goal);
    ASSERT_FALSE(path.empty());
    EXPECT_EQ(path.front(), start);
    EXPECT_EQ(path.back(), goal);
    int farthest = 0;
    g.FarthestFrom(start, &farthest);
    // The path lists cells and the distance counts steps: five cells are four steps.
    EXPECT_EQ(static_cast<int>(path.size()) - 1, farthest);
    // Consecutive path cells are neighbours joined by a passage.
    for (size_t i = 1; i < path.size(); ++i) {
      int dc = g.ColumnOf(path[i]) - g.ColumnOf(path[i - 1]);
      int dr = g.RowOf(path[i]) - g.RowOf(path[i - 1]);
      // Open refuses anything but a unit step, so this checks adjacency as well as the passage.
      EXPECT_TRUE(g.Open(path[i - 1], dc, dr));
    }
  }
}

TEST(MazeGrid, BadSizesAreClampedAndBadCellsGiveNoPath) {
  MazeGrid g;
  g.Generate(0, 1000, 5);
  EXPECT_EQ(g.columns(), MazeGrid::kMinSize);
  EXPECT_EQ(g.rows(), MazeGrid::kMaxSize);
  EXPECT_EQ(Passages(g), g.cellCount() - 1);
  EXPECT_TRUE(g.ShortestPath(-1, 3).empty());
  // Cells count from 0, so cellCount() is the first index past the end.
  EXPECT_TRUE(g.ShortestPath(0, g.cellCount()).empty());
  EXPECT_FALSE(g.Open(-5, 1, 0));
  EXPECT_FALSE(g.Open(0, 2, 0));  // not a unit step
}
