/*
 * Builds rotations and transforms, takes rotations apart again, eases numbers and converts
 * colours. Euler and ToEuler must agree on one rotation order, and HSVToRGB and RGBToHSV on one
 * hue scale, so a change to one side needs the same change to the other. Nothing is stored here;
 * SmoothDamp keeps its state in the caller's velocity.
 */
#include "engine/math/Math.h"

#include <algorithm>
#include <cmath>

namespace engine {

Quat Euler(const Vec3& d) {
  Quat qx = glm::angleAxis(d.x * kDeg2Rad, Vec3(1, 0, 0));
  Quat qy = glm::angleAxis(d.y * kDeg2Rad, Vec3(0, 1, 0));
  Quat qz = glm::angleAxis(d.z * kDeg2Rad, Vec3(0, 0, 1));
  return qy * qx * qz;
}

Vec3 ToEuler(const Quat& qIn) {
  Quat q = glm::normalize(qIn);
  // Inverse of R = Ry * Rx * Rz.
  glm::mat3 m = glm::mat3_cast(q);
  float sx = -m[2][1];  // row 1, column 2 in math notation
  sx = std::clamp(sx, -1.0f, 1.0f);
  float x = std::asin(sx);
  float y, z;
  // Near straight up or down, y and z turn about the same axis and only their combination can be
  // recovered. All of it goes into y: Euler angles (90, 30, 10) come back as (90, 20, 0).
  if (std::abs(sx) < 0.9999f) {
    y = std::atan2(m[2][0], m[2][2]);
    z = std::atan2(m[0][1], m[1][1]);
  } else {
    y = std::atan2(-m[0][2], m[0][0]);
    z = 0.0f;
  }
  auto wrap = [](float deg) {
    float r = std::fmod(deg, 360.0f);
    if (r < 0) r += 360.0f;
    // Rounding noise just below zero would otherwise show up as almost 360.
    if (r >= 359.9995f) r = 0.0f;
    return r;
  };
  return Vec3(wrap(x * kRad2Deg), wrap(y * kRad2Deg), wrap(z * kRad2Deg));
}

Quat AngleAxis(float degrees, const Vec3& axis) { return glm::angleAxis(degrees * kDeg2Rad, glm::normalize(axis)); }

Quat LookRotation(const Vec3& forward, const Vec3& up) {
  Vec3 f = glm::normalize(forward);
  Vec3 r = glm::cross(up, f);
  // When up is parallel to forward their cross product vanishes, so the x axis stands in for up.
  if (glm::dot(r, r) < 1e-12f) r = glm::cross(Vec3(1, 0, 0), f);
  r = glm::normalize(r);
  Vec3 u = glm::cross(f, r);
  glm::mat3 m(r, u, f);  // columns: right, up, forward
  return glm::quat_cast(m);
}

Mat4 TRS(const Vec3& t, const Quat& r, const Vec3& s) {
  Mat4 m = glm::mat4_cast(r);
  // Scaling the columns applies the scale before the rotation, along the object's own axes.
  m[0] *= s.x;
  m[1] *= s.y;
  m[2] *= s.z;
  m[3] = Vec4(t, 1.0f);
  return m;
}

float Clamp01(float v) { return std::clamp(v, 0.0f, 1.0f); }
float Lerp(float a, float b, float t) { return a + (b - a) * Clamp01(t); }
// Equal ends give 0 instead of a division by zero. Reversed ends work: from 10 to 0, v = 2.5 gives
// 0.75.
float InverseLerp(float a, float b, float v) { return a == b ? 0.0f : Clamp01((v - a) / (b - a)); }
float MoveTowards(float c, float t, float d) {
  if (std::abs(t - c) <= d) return t;
  return c + (t > c ? d : -d);
}

float SmoothDamp(float current, float target, float& velocity, float smoothTime, float maxSpeed, float dt) {
  smoothTime = std::max(0.0001f, smoothTime);
  float omega = 2.0f / smoothTime;
  float x = omega * dt;
  // Approximates exp(-x) for a critically damped spring.
  float e = 1.0f / (1.0f + x + 0.48f * x * x + 0.235f * x * x * x);
  float change = current - target;
  float maxChange = maxSpeed * smoothTime;
  // Limiting the distance to the goal limits the speed: maxSpeed 10 and smoothTime 0.2 allow a gap
  // of 2.
  change = std::clamp(change, -maxChange, maxChange);
  float t = current - change;
  float temp = (velocity + omega * change) * dt;
  velocity = (velocity - omega * temp) * e;
  float out = t + (change + temp) * e;
  // A step that passes the target lands on it with zero velocity.
  if ((target - current > 0.0f) == (out > target)) {
    out = target;
    velocity = (out - target) / std::max(dt, 1e-6f);
  }
  return out;
}

bool IsFinite(const Vec3& v) { return std::isfinite(v.x) && std::isfinite(v.y) && std::isfinite(v.z); }

Color ColorRGBA8(int r, int g, int b, int a) { return Color(r / 255.0f, g / 255.0f, b / 255.0f, a / 255.0f); }

Color HSVToRGB(float h, float s, float v) {
  // Hue wraps, so 1.25 equals 0.25. At full s and v that gives hp = 1.5, x = 0.5 and the colour
  // (0.5, 1, 0).
  h = h - std::floor(h);
  float c = v * s;
  float hp = h * 6.0f;
  float x = c * (1.0f - std::abs(std::fmod(hp, 2.0f) - 1.0f));
  float r = 0, g = 0, b = 0;
  if (hp < 1) {
    r = c;
    g = x;
  } else if (hp < 2) {
    r = x;
    g = c;
  } else if (hp < 3) {
    g = c;
    b = x;
  } else if (hp < 4) {
    g = x;
    b = c;
  } else if (hp < 5) {
    r = x;
    b = c;
  } else {
    r = c;
    b = x;
  }
  float m = v - c;
  return Color(r + m, g + m, b + m, 1.0f);
}

void RGBToHSV(const Color& c, float& h, float& s, float& v) {
  float mx = std::max({c.r, c.g, c.b});
  float mn = std::min({c.r, c.g, c.b});
  float d = mx - mn;
  v = mx;
  s = mx > 0 ? d / mx : 0.0f;
  // Greys have no hue; returning here also avoids dividing by zero.
  if (d <= 0) {
    h = 0;
    return;
  }
  if (mx == c.r)
    h = std::fmod((c.g - c.b) / d, 6.0f);
  else if (mx == c.g)
    h = (c.b - c.r) / d + 2.0f;
  else
    h = (c.r - c.g) / d + 4.0f;
  h /= 6.0f;
  // Reds leaning to blue come out negative: (1, 0, 0.5) gives -0.083, wrapped to 0.917.
  if (h < 0) h += 1.0f;
}

}  // namespace engine
