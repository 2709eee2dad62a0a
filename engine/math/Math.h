// Maths conventions over glm: a left-handed world, y up, cameras look along +z.
// Rotations use the standard rotation matrices, so a +90 degree turn about y takes
// +z (forward) to +x (right) and a +90 degree turn about x takes forward to down.
// Euler angles are degrees, applied z first, then x, then y.
#pragma once
#include <glm/glm.hpp>
#include <glm/gtc/quaternion.hpp>
#include <glm/gtc/matrix_transform.hpp>
#include <glm/gtc/type_ptr.hpp>

namespace engine {

using Vec2 = glm::vec2;
using Vec3 = glm::vec3;
using Vec4 = glm::vec4;
using Quat = glm::quat;
using Mat4 = glm::mat4;
using Color = glm::vec4;  // linear 0..1 RGBA

inline constexpr float kPi = 3.14159265358979323846f;
inline constexpr float kDeg2Rad = kPi / 180.0f;
inline constexpr float kRad2Deg = 180.0f / kPi;

inline Quat QuatIdentity() { return Quat(1.0f, 0.0f, 0.0f, 0.0f); }
Quat Euler(const Vec3& degrees);
Vec3 ToEuler(const Quat& q);  // degrees, each in [0, 360)
Quat AngleAxis(float degrees, const Vec3& axis);
Quat LookRotation(const Vec3& forward, const Vec3& up = Vec3(0, 1, 0));
Mat4 TRS(const Vec3& t, const Quat& r, const Vec3& s);

float Clamp01(float v);
float Lerp(float a, float b, float t);  // t clamped to 0..1
float InverseLerp(float a, float b, float v);
float MoveTowards(float current, float target, float maxDelta);
float SmoothDamp(float current, float target, float& velocity, float smoothTime, float maxSpeed, float dt);
bool IsFinite(const Vec3& v);

Color ColorRGBA8(int r, int g, int b, int a = 255);
Color HSVToRGB(float h, float s, float v);  // all 0..1
void RGBToHSV(const Color& c, float& h, float& s, float& v);

// A half line: origin and unit direction.
struct Ray {
  Vec3 origin{0.0f};
  Vec3 direction{0.0f, 0.0f, 1.0f};
  Vec3 GetPoint(float distance) const { return origin + direction * distance; }
};

}  // namespace engine
