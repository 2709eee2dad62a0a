// Camera: a view into the world (left-handed, y up, looking along its object's +z).
//
//   auto* cam = obj->AddComponent<engine::Camera>();
//   cam->orthographic = true; cam->orthographicSize = 5;   // half of the visible height
//   engine::Vec3 s = cam->WorldToScreenPoint(p);           // pixels, origin bottom left; z = depth
//   engine::Ray r = cam->ScreenPointToRay({x, y});
//
// Screen points are pixels of the logical screen (World::screen()); viewport points are
// 0..1 over the camera's own rect. Cameras draw in ascending depth; each clears to its
// background colour (clearFlags) inside its viewport. The main camera is the enabled
// camera on an object tagged "MainCamera", else the enabled camera of lowest depth.
#pragma once
#include "engine/core/Object.h"
#include "engine/math/Math.h"

namespace engine {

enum class CameraClear : int { Color = 0, DepthOnly = 1, Nothing = 2 };

class Camera final : public Component {
  ENGINE_COMPONENT(Camera)
 public:
  bool orthographic = false;
  float orthographicSize = 5.0f;  // half height in world units
  float fieldOfView = 60.0f;      // vertical, degrees
  float nearClipPlane = 0.3f;
  float farClipPlane = 1000.0f;
  Color backgroundColor{0.19f, 0.30f, 0.47f, 1.0f};
  int clearFlags = 0;                 // CameraClear
  float depth = 0.0f;                 // draw order, ascending
  Vec4 rect{0.0f, 0.0f, 1.0f, 1.0f};  // normalised viewport x, y, w, h
  int cullingMask = -1;               // object layers drawn (bit per GameObject::layer())

  void Visit(FieldVisitor& v) override;
  void OnEnable() override;
  void OnDisable() override;

  static Camera* main(const World& world);

  // Viewport in screen pixels: x, y, w, h.
  Vec4 pixelRect() const;
  float aspect() const;
  Mat4 viewMatrix() const;
  Mat4 projectionMatrix() const;
  Mat4 viewProjectionMatrix() const { return projectionMatrix() * viewMatrix(); }

  Vec3 WorldToScreenPoint(const Vec3& world) const;  // z = distance along the view axis
  Vec3 WorldToViewportPoint(const Vec3& world) const;
  Vec3 ScreenToWorldPoint(const Vec3& screen) const;  // screen.z = distance from the camera
  Vec3 ViewportToWorldPoint(const Vec3& viewport) const;
  Vec3 ScreenToViewportPoint(const Vec3& screen) const;
  Vec3 ViewportToScreenPoint(const Vec3& viewport) const;
  Ray ScreenPointToRay(Vec2 screen) const;
  Ray ViewportPointToRay(Vec2 viewport) const;
};

}  // namespace engine
