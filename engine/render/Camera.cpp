// Camera maths: left-handed view (looking along +z), GL clip space.
#include "engine/render/Camera.h"

#include <unordered_map>

#include "engine/assets/Registry.h"
#include "engine/core/World.h"
#include "engine/render/RenderRegistry.h"

namespace engine {

// Lists enabled cameras per world and converts points between world, viewport and screen space.
// The conversions rest on viewProjectionMatrix and pixelRect, which are computed afresh on each
// call from the transform, the public fields and the screen size, so there is no cached matrix to
// invalidate. Going to the screen projects a point and then scales it into the camera's rect.
// Coming back turns the viewport point into a ray and walks along it to the wanted depth.
ENGINE_REGISTER_COMPONENT(Camera);

// A world's registry is created empty on first lookup. References stay valid as other worlds are
// added, because unordered_map does not move its elements.
RenderRegistry& RenderRegistry::Of(const World* w) {
  static std::unordered_map<const World*, RenderRegistry> all;
  return all[w];
}

void Camera::Visit(FieldVisitor& v) {
  v.Field("orthographic", orthographic);
  v.Field("orthographicSize", orthographicSize);
  v.Field("fieldOfView", fieldOfView);
  v.Field("nearClipPlane", nearClipPlane);
  v.Field("farClipPlane", farClipPlane);
  v.Field("backgroundColor", backgroundColor);
  v.EnumField("clearFlags", clearFlags, {"color", "depth", "nothing"});
  v.Field("depth", depth);
  v.Field("rect", rect);
  v.Field("cullingMask", cullingMask);
}

void Camera::OnEnable() { RegistryAdd(RenderRegistry::Of(&world()).cameras, this); }
void Camera::OnDisable() { RegistryRemove(RenderRegistry::Of(&world()).cameras, this); }

// A tagged camera wins at once, whatever its depth. On equal depth the strict comparison keeps the
// one listed first; nullptr when no camera is enabled.
Camera* Camera::main(const World& world) {
  Camera* best = nullptr;
  for (Camera* c : RenderRegistry::Of(&world).cameras) {
    if (!c->isActiveAndEnabled()) continue;
    if (c->CompareTag("MainCamera")) return c;
    if (!best || c->depth < best->depth) best = c;
  }
  return best;
}

Vec4 Camera::pixelRect() const {
  const Screen& s = world().screen();
  return Vec4(rect.x * float(s.width), rect.y * float(s.height), rect.z * float(s.width), rect.w * float(s.height));
}

float Camera::aspect() const {
  Vec4 r = pixelRect();
  return r.w > 0.0f ? r.z / r.w : 1.0f;
}

Mat4 Camera::viewMatrix() const {
  const Transform& t = transform();
  // Only position and rotation enter, so scaling the object does not distort the view.
  Mat4 world = glm::translate(Mat4(1.0f), t.position()) * glm::mat4_cast(t.rotation());
  return glm::inverse(world);
}

Mat4 Camera::projectionMatrix() const {
  float a = aspect();
  // Far is kept beyond near, because both projections divide by their difference.
  float n = nearClipPlane, f = std::max(farClipPlane, nearClipPlane + 1e-3f);
  if (orthographic) {
    float h = orthographicSize, w = h * a;
    return glm::orthoLH_NO(-w, w, -h, h, n, f);
  }
  return glm::perspectiveLH_NO(std::clamp(fieldOfView, 0.01f, 179.0f) * kDeg2Rad, a, n, f);
}

Vec3 Camera::WorldToViewportPoint(const Vec3& p) const {
  Vec4 clip = viewProjectionMatrix() * Vec4(p, 1.0f);
  Vec3 view = Vec3(viewMatrix() * Vec4(p, 1.0f));
  // In perspective w is the view depth and turns negative behind the camera, which mirrors x and
  // y; callers must check z for that.
  float w = std::abs(clip.w) > 1e-12f ? clip.w : 1e-12f;
  return Vec3(clip.x / w * 0.5f + 0.5f, clip.y / w * 0.5f + 0.5f, view.z);
}

Vec3 Camera::ViewportToScreenPoint(const Vec3& v) const {
  Vec4 r = pixelRect();
  return Vec3(r.x + v.x * r.z, r.y + v.y * r.w, v.z);
}

Vec3 Camera::ScreenToViewportPoint(const Vec3& s) const {
  Vec4 r = pixelRect();
  return Vec3(r.z > 0 ? (s.x - r.x) / r.z : 0.0f, r.w > 0 ? (s.y - r.y) / r.w : 0.0f, s.z);
}

Vec3 Camera::WorldToScreenPoint(const Vec3& p) const { return ViewportToScreenPoint(WorldToViewportPoint(p)); }

Vec3 Camera::ViewportToWorldPoint(const Vec3& v) const {
  Ray r = ViewportPointToRay(Vec2(v));
  if (orthographic) return r.origin + r.direction * v.z;
  // Perspective: v.z is the distance along the view axis, not along the ray.
  Vec3 fwd = transform().forward();
  float cosA = glm::dot(fwd, r.direction);
  // With a ray 60 degrees off axis, cosA is 0.5, so a depth of 10 needs 20 units along the ray.
  return transform().position() + r.direction * (v.z / std::max(cosA, 1e-6f));
}

Vec3 Camera::ScreenToWorldPoint(const Vec3& s) const { return ViewportToWorldPoint(ScreenToViewportPoint(s)); }

Ray Camera::ViewportPointToRay(Vec2 v) const {
  Mat4 inv = glm::inverse(viewProjectionMatrix());
  float x = v.x * 2.0f - 1.0f, y = v.y * 2.0f - 1.0f;
  // Unprojects the same pixel on the near (-1) and far (+1) clip planes; the line between them is
  // the ray.
  Vec4 a = inv * Vec4(x, y, -1.0f, 1.0f), b = inv * Vec4(x, y, 1.0f, 1.0f);
  Vec3 pa = Vec3(a) / a.w, pb = Vec3(b) / b.w;
  Ray r;
  r.direction = glm::normalize(pb - pa);
  // Rays start at the camera position plane (orthographic) or the eye (perspective).
  if (orthographic) {
    Vec3 fwd = transform().forward();
    // pa lies on the near plane; sliding it back to the camera's plane makes v.z count from the
    // camera in ViewportToWorldPoint.
    r.origin = pa - fwd * glm::dot(pa - transform().position(), fwd);
  } else {
    r.origin = transform().position();
  }
  return r;
}

Ray Camera::ScreenPointToRay(Vec2 s) const {
  Vec3 v = ScreenToViewportPoint(Vec3(s, 0.0f));
  return ViewportPointToRay(Vec2(v));
}

}  // namespace engine
