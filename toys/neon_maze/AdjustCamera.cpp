/*
 * Picks a field of view from the shape of the camera's output, then backs the camera off until the
 * maze fits. Awake finds the camera on the same object, and Start runs the lookup, which ends by
 * calling FrameMaze. That order matters, because the framing projects the maze with the field of
 * view just set. Without a camera both steps return early.
 */
#include "toys/neon_maze/AdjustCamera.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

#include "engine/assets/Registry.h"
#include "engine/core/Log.h"
#include "engine/core/World.h"
#include "engine/render/Camera.h"
#include "toys/neon_maze/NeonMazeBuilder.h"

namespace NeonMaze {

ENGINE_REGISTER_COMPONENT(AdjustCamera);

void AdjustCamera::Awake() {
  mainCam = gameObject()->GetComponent<engine::Camera>();
  if (!mainCam) engine::LogWarning("NeonMaze: '", gameObject()->Path(), "' has no Camera to fit");
}

void AdjustCamera::Start() { CheckCameraAspectAndChangeFOV(); }

int AdjustCamera::AspectHundredths(float widthPixels, float heightPixels) {
  // Written as a negated comparison so that NaN is turned away along with zero and negative sizes,
  // before the division and the cast to int.
  if (!(widthPixels > 0.0f) || !(heightPixels > 0.0f) || !std::isfinite(widthPixels) || !std::isfinite(heightPixels))
    return -1;
  const float r = heightPixels / widthPixels;  // single precision, as the screen reports it
  // Two decimals, halves to even: the default rounding mode of nearbyint.
  return static_cast<int>(std::nearbyint(static_cast<double>(r) * 100.0));
}

float AdjustCamera::FieldOfViewFor(int aspectHundredths) {
  static constexpr int kThirty[] = {125, 128, 133, 150, 167, 177, 178, 200, 206, 207, 211, 217};
  if (aspectHundredths == 160) return 27.0f;
  if (aspectHundredths == 222) return 34.0f;
  for (int a : kThirty)
    if (a == aspectHundredths) return 30.0f;
  return 0.0f;
}

void AdjustCamera::CheckCameraAspectAndChangeFOV() {
  engine::Camera* cam = mainCam.get();
  if (!cam) return;
  engine::Vec4 px = cam->pixelRect();
  int hundredths = AspectHundredths(px.z, px.w);
  if (hundredths < 0) {
    engine::LogWarning("NeonMaze: the camera's output is ", px.z, " x ", px.w, " pixels; the field of view stays");
    return;
  }
  char text[32];
  std::snprintf(text, sizeof text, "%g", hundredths / 100.0);
  engine::LogDebug("aspect ", text);
  if (float fov = FieldOfViewFor(hundredths); fov > 0.0f) cam->fieldOfView = fov;
  FrameMaze();
}

void AdjustCamera::FrameMaze() {
  engine::Camera* cam = mainCam.get();
  NeonMazeBuilder* maze = world().FindObjectOfType<NeonMazeBuilder>();
  if (!cam || !maze || cam->orthographic) return;
  const engine::Vec4 px = cam->pixelRect();
  if (!(px.z > 0.0f) || !(px.w > 0.0f) || px.w < px.z) return;  // portrait screens only
  const MazeGrid& grid = maze->grid();
  // Rows run along x and columns along z. The wall thickness is added once, half of it at each
  // end, so the outer faces of the frame count.
  const float halfX = 0.5f * (static_cast<float>(grid.rows()) * maze->cellSize + maze->wallThickness);
  const float halfZ = 0.5f * (static_cast<float>(grid.columns()) * maze->cellSize + maze->wallThickness);
  const float left = px.x + kSideMargin * px.z, right = px.x + (1.0f - kSideMargin) * px.z;
  const float bottom = px.y + kBottomMargin * px.w, top = px.y + (1.0f - kTopMargin) * px.w;
  const engine::Vec2 centre(px.x + 0.5f * px.z, px.y + 0.5f * px.w);
  for (int pass = 0; pass < 4; ++pass) {
    float need = 1.0f;  // how many times farther the outline must be
    float depth = 0.0f;
    for (float sx : {-1.0f, 1.0f})
      for (float sz : {-1.0f, 1.0f}) {
        const engine::Vec3 corner =
            maze->transform().TransformPoint(engine::Vec3(sx * halfX, maze->wallHeight, sz * halfZ));
        const engine::Vec3 s = cam->WorldToScreenPoint(corner);
        if (!(s.z > 0.0f)) return;  // behind the camera: not a maze camera
        depth = std::max(depth, s.z);
        const float dx = s.x - centre.x, dy = s.y - centre.y;
        // The room differs by side because the margins do: from the centre it is 0.38 of the
        // height upwards and 0.40 downwards.
        const float roomX = dx < 0.0f ? centre.x - left : right - centre.x;
        const float roomY = dy < 0.0f ? centre.y - bottom : top - centre.y;
        if (roomX > 0.0f) need = std::max(need, std::fabs(dx) / roomX);
        if (roomY > 0.0f) need = std::max(need, std::fabs(dy) / roomY);
      }
    if (need <= 1.0001f) return;
    engine::Transform& t = cam->transform();
    // The step uses the farthest corner's depth, so nearer corners get at least the distance they
    // need. A depth of 20 and a need of 1.1 give 20 * 0.1 * 1.001, about 2.002 units; the extra
    // thousandth absorbs rounding. The next pass measures again from the new place.
    t.SetPosition(t.position() - t.forward() * (depth * (need - 1.0f) * 1.001f));
    if (pass == 0) engine::LogDebug("NeonMaze: the camera moves back ", need, " times to show the whole maze");
  }
}

}  // namespace NeonMaze
