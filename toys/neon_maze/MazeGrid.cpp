/*
 * Carves a maze in which exactly one route joins any two cells, then answers questions about it.
 * Generate must come first: it sizes and fills two arrays of openings, which the queries only
 * read. Open maps a step between neighbours to the right array entry, Distances spreads through
 * Open, and the path and farthest-cell answers rest on those distances. WallRuns reads the
 * openings directly.
 */
#include "toys/neon_maze/MazeGrid.h"

#include <algorithm>

#include "engine/core/Log.h"
#include "engine/core/Random.h"

namespace NeonMaze {

void MazeGrid::Generate(int columns, int rows, uint64_t seed) {
  int c = std::clamp(columns, kMinSize, kMaxSize);
  int r = std::clamp(rows, kMinSize, kMaxSize);
  if (c != columns || r != rows)
    engine::LogWarning("NeonMaze: maze size ", columns, " x ", rows, " is out of range; using ", c, " x ", r);
  columns_ = c;
  rows_ = r;
  // Every wall starts closed and is stored once, by the cell to its west or south, so both
  // neighbours see the same state.
  eastOpen_.assign(static_cast<size_t>(cellCount()), 0);
  northOpen_.assign(static_cast<size_t>(cellCount()), 0);

  // Depth-first carve with an explicit stack: from the current cell, open a wall to a
  // random unvisited neighbour; back up when there is none.
  engine::Random random(seed);
  std::vector<uint8_t> visited(static_cast<size_t>(cellCount()), 0);
  std::vector<int> stack;
  stack.reserve(static_cast<size_t>(cellCount()));
  // The result is used as an index, so the range's upper end has to be exclusive.
  int start = random.Range(0, cellCount());
  visited[static_cast<size_t>(start)] = 1;
  stack.push_back(start);
  static constexpr int kSteps[4][2] = {{1, 0}, {-1, 0}, {0, 1}, {0, -1}};
  while (!stack.empty()) {
    int cell = stack.back();
    int col = ColumnOf(cell), row = RowOf(cell);
    int options[4];
    int n = 0;
    for (int k = 0; k < 4; ++k) {
      int nc = col + kSteps[k][0], nr = row + kSteps[k][1];
      if (nc < 0 || nr < 0 || nc >= columns_ || nr >= rows_) continue;
      // The order of kSteps and the number of random draws both decide which maze a seed gives;
      // changing either changes the mazes.
      if (!visited[static_cast<size_t>(Cell(nc, nr))]) options[n++] = k;
    }
    if (n == 0) {
      stack.pop_back();
      continue;
    }
    int k = options[random.Range(0, n)];
    int nc = col + kSteps[k][0], nr = row + kSteps[k][1];
    int next = Cell(nc, nr);
    if (kSteps[k][0] == 1)
      eastOpen_[static_cast<size_t>(cell)] = 1;
    else if (kSteps[k][0] == -1)
      eastOpen_[static_cast<size_t>(next)] = 1;
    else if (kSteps[k][1] == 1)
      northOpen_[static_cast<size_t>(cell)] = 1;
    else
      northOpen_[static_cast<size_t>(next)] = 1;
    visited[static_cast<size_t>(next)] = 1;
    stack.push_back(next);
  }
}

// Cells or steps that leave the grid, diagonals and a step of (0, 0) all count as closed.
bool MazeGrid::Open(int cell, int dc, int dr) const {
  if (cell < 0 || cell >= cellCount()) return false;
  int col = ColumnOf(cell), row = RowOf(cell);
  int nc = col + dc, nr = row + dr;
  if (nc < 0 || nr < 0 || nc >= columns_ || nr >= rows_) return false;
  if (dc == 1 && dr == 0) return eastOpen_[static_cast<size_t>(cell)] != 0;
  if (dc == -1 && dr == 0) return eastOpen_[static_cast<size_t>(Cell(nc, nr))] != 0;
  if (dc == 0 && dr == 1) return northOpen_[static_cast<size_t>(cell)] != 0;
  if (dc == 0 && dr == -1) return northOpen_[static_cast<size_t>(Cell(nc, nr))] != 0;
  return false;
}

std::vector<int> MazeGrid::Distances(int from) const {
  // The value -1 marks a cell as not reached yet, which also keeps each cell from entering the
  // queue twice.
  std::vector<int> dist(static_cast<size_t>(cellCount()), -1);
  if (from < 0 || from >= cellCount()) return dist;
  std::vector<int> queue;
  queue.reserve(static_cast<size_t>(cellCount()));
  dist[static_cast<size_t>(from)] = 0;
  queue.push_back(from);
  static constexpr int kSteps[4][2] = {{1, 0}, {-1, 0}, {0, 1}, {0, -1}};
  for (size_t head = 0; head < queue.size(); ++head) {
    int cell = queue[head];
    for (const auto& s : kSteps) {
      if (!Open(cell, s[0], s[1])) continue;
      int next = Cell(ColumnOf(cell) + s[0], RowOf(cell) + s[1]);
      if (dist[static_cast<size_t>(next)] >= 0) continue;
      dist[static_cast<size_t>(next)] = dist[static_cast<size_t>(cell)] + 1;
      queue.push_back(next);
    }
  }
  return dist;
}

std::vector<int> MazeGrid::ShortestPath(int from, int to) const {
  if (from < 0 || to < 0 || from >= cellCount() || to >= cellCount()) return {};
  // Measured from the goal, so that distances fall by one per step, such as 3, 2, 1, 0. Each
  // reached cell but the goal has an open neighbour one lower, so the walk below ends.
  std::vector<int> dist = Distances(to);
  if (dist[static_cast<size_t>(from)] < 0) return {};
  // Walk downhill from `from` towards `to`.
  std::vector<int> path{from};
  static constexpr int kSteps[4][2] = {{1, 0}, {-1, 0}, {0, 1}, {0, -1}};
  int cell = from;
  while (cell != to) {
    for (const auto& s : kSteps) {
      if (!Open(cell, s[0], s[1])) continue;
      int next = Cell(ColumnOf(cell) + s[0], RowOf(cell) + s[1]);
      if (dist[static_cast<size_t>(next)] == dist[static_cast<size_t>(cell)] - 1) {
        cell = next;
        break;
      }
    }
    path.push_back(cell);
  }
  return path;
}

int MazeGrid::FarthestFrom(int cell, int* steps) const {
  std::vector<int> dist = Distances(cell);
  int best = cell, bestDist = 0;
  for (int i = 0; i < cellCount(); ++i)
    if (dist[static_cast<size_t>(i)] > bestDist) {
      best = i;
      bestDist = dist[static_cast<size_t>(i)];
    }
  if (steps) *steps = bestDist;
  return best;
}

std::vector<MazeGrid::WallRun> MazeGrid::WallRuns() const {
  std::vector<WallRun> runs;
  // Vertical walls on column lines: line 0 and `columns_` are the frame.
  for (int line = 0; line <= columns_; ++line) {
    int runStart = -1;
    // The extra turn past the last row has no wall, which closes a run that reaches the edge. A
    // frame line over 5 rows gives one run from 0 to 5, the end being exclusive.
    for (int row = 0; row <= rows_; ++row) {
      bool wall = false;
      // The frame tests come first, so column -1 is never looked up.
      if (row < rows_) wall = line == 0 || line == columns_ || !eastOpen_[static_cast<size_t>(Cell(line - 1, row))];
      if (wall && runStart < 0) runStart = row;
      if (!wall && runStart >= 0) {
        runs.push_back({true, line, runStart, row});
        runStart = -1;
      }
    }
  }
  // Horizontal walls on row lines.
  for (int line = 0; line <= rows_; ++line) {
    int runStart = -1;
    for (int col = 0; col <= columns_; ++col) {
      bool wall = false;
      if (col < columns_) wall = line == 0 || line == rows_ || !northOpen_[static_cast<size_t>(Cell(col, line - 1))];
      if (wall && runStart < 0) runStart = col;
      if (!wall && runStart >= 0) {
        runs.push_back({false, line, runStart, col});
        runStart = -1;
      }
    }
  }
  return runs;
}

std::vector<std::pair<int, int>> MazeGrid::SpotPairs(int count) const {
  std::vector<std::pair<int, int>> pairs;
  if (cellCount() == 0) return pairs;
  const int starts[5] = {Cell(0, 0), Cell(columns_ - 1, rows_ - 1), Cell(columns_ - 1, 0), Cell(0, rows_ - 1),
                         Cell(columns_ / 2, rows_ / 2)};
  int n = std::clamp(count, 1, 5);
  for (int i = 0; i < n; ++i) {
    int start = starts[i];
    bool duplicate = false;
    for (auto& p : pairs) duplicate = duplicate || p.first == start;
    // The centre can fall on a corner: in a 2 x 2 grid it is cell (1, 1), the second start. The
    // result may then hold fewer pairs than asked for.
    if (duplicate) continue;
    pairs.emplace_back(start, FarthestFrom(start));
  }
  return pairs;
}

}  // namespace NeonMaze
