#include "toys/neon_maze/AdjustCamera.h"

#include <cmath>
#include <cstdio>

#include "engine/assets/Registry.h"
#include "engine/core/Log.h"
#include "engine/render/Camera.h"

namespace NeonMaze {

ENGINE_REGISTER_COMPONENT(AdjustCamera);

void AdjustCamera::Awake() {
  mainCam = gameObject()->GetComponent<engine::Camera>();
  if (!mainCam) engine::LogWarning("NeonMaze: '", gameObject()->Path(), "' has no Camera to fit");
}

void AdjustCamera::Start() { CheckCameraAspectAndChangeFOV(); }

int AdjustCamera::AspectHundredths(float widthPixels, float heightPixels) {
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
}

}  // namespace NeonMaze
