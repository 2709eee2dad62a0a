// Tile drawing's row in bench_toy_frames: one long held stroke circling on the canvas, a
// lap every 3 s, so every frame stamps a joined line into the canvas texture.
#include "bench/toy_frames/ToyFrames.h"

namespace {

void CircleOnCanvas(engine::App& app, int frame) { toyframes::CircleAround(app, frame, "TileCanvas", 0.2f, 0.1f); }

}  // namespace

CALMORA_TOY_FRAMES(tile_drawing, "TileDrawing_Scene_1", CircleOnCanvas);
