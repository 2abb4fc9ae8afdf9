// engine/math/math.h
// Vectors, quaternions and the engine's rotation conventions on top of GLM.
// Left-handed, +X right, +Y up, +Z forward. Euler angles are degrees applied
// Z, then X, then Y (q = qY * qX * qZ); read back, each lies in [0, 360).
// forward = q * (0,0,1), right = q * (1,0,0), up = q * (0,1,0).
#pragma once

#define GLM_FORCE_XYZW_ONLY
#include <glm/glm.hpp>
#include <glm/gtc/quaternion.hpp>

#include <cmath>
#include <cstdint>

namespace rs {

using Vec2 = glm::vec2;
using Vec3 = glm::vec3;
using Vec4 = glm::vec4;
using Quat = glm::quat;
using Mat3 = glm::mat3;
using Mat4 = glm::mat4;

// Colour with components 0..1 and alpha.
struct Color {
    float r = 1, g = 1, b = 1, a = 1;
    constexpr Color() = default;
    constexpr Color(float r_, float g_, float b_, float a_ = 1) : r(r_), g(g_), b(b_), a(a_) {}
    bool operator==(const Color&) const = default;
    static constexpr Color White() { return {1, 1, 1, 1}; }
    static constexpr Color Black() { return {0, 0, 0, 1}; }
    static constexpr Color Clear() { return {0, 0, 0, 0}; }
    static constexpr Color Red() { return {1, 0, 0, 1}; }
};

constexpr float kPi = 3.14159265358979323846f;
constexpr float kDeg2Rad = kPi / 180.0f;
constexpr float kRad2Deg = 180.0f / kPi;

inline const Vec3 kForward{0, 0, 1};
inline const Vec3 kRight{1, 0, 0};
inline const Vec3 kUp{0, 1, 0};

inline Quat QuatIdentity() { return Quat(1, 0, 0, 0); }

// Rotation from Euler degrees (Z, then X, then Y).
Quat Euler(float x, float y, float z);
inline Quat Euler(const Vec3& e) { return Euler(e.x, e.y, e.z); }
// Euler degrees of a rotation, each in [0, 360).
Vec3 EulerAngles(const Quat& q);
Quat AngleAxis(float degrees, const Vec3& axis);
// Rotation whose forward is `forward` and whose up is as close to `up` as
// possible. A zero forward gives the identity.
Quat LookRotation(const Vec3& forward, const Vec3& up = kUp);
// Shortest-path spherical interpolation, t clamped to 0..1.
Quat Slerp(const Quat& a, const Quat& b, float t);
Quat SlerpUnclamped(const Quat& a, const Quat& b, float t);
// Normalised linear interpolation along the shortest path, t clamped.
Quat Lerp(const Quat& a, const Quat& b, float t);
// Angle in degrees between two rotations.
float Angle(const Quat& a, const Quat& b);
Quat RotateTowards(const Quat& from, const Quat& to, float maxDegrees);
Quat FromToRotation(const Vec3& from, const Vec3& to);
Quat Inverse(const Quat& q);

// Angle in degrees between two directions (0..180).
float Angle(const Vec3& a, const Vec3& b);
float SignedAngle(const Vec3& from, const Vec3& to, const Vec3& axis);
Vec3 Normalized(const Vec3& v);  // zero stays zero
float Magnitude(const Vec3& v);
float Distance(const Vec3& a, const Vec3& b);
float Dot(const Vec3& a, const Vec3& b);
Vec3 Cross(const Vec3& a, const Vec3& b);
Vec3 Reflect(const Vec3& direction, const Vec3& normal);
Vec3 Lerp(const Vec3& a, const Vec3& b, float t);  // t clamped
Vec2 Lerp(const Vec2& a, const Vec2& b, float t);  // t clamped (screen points, noise samples)
Vec3 MoveTowards(const Vec3& current, const Vec3& target, float maxDelta);
Vec3 ProjectOnPlane(const Vec3& v, const Vec3& normal);
Vec3 ClampMagnitude(const Vec3& v, float maxLength);

namespace Mathf {
float Clamp(float v, float lo, float hi);
int Clamp(int v, int lo, int hi);
float Clamp01(float v);
float Lerp(float a, float b, float t);  // t clamped to 0..1
float LerpUnclamped(float a, float b, float t);
float InverseLerp(float a, float b, float v);
float MoveTowards(float current, float target, float maxDelta);
float LerpAngle(float a, float b, float t);
float DeltaAngle(float current, float target);
float Repeat(float t, float length);
float PingPong(float t, float length);
float SmoothStep(float from, float to, float t);
// Rounds to the nearest integer, halves to the even neighbour (2.5 -> 2).
// These three saturate at int's ends and read NaN as 0.
int RoundToInt(float v);
int SaturatingInt(float whole);
// a + b held at int's ends instead of overflowing (money, scores, counters).
int SaturatingAdd(int a, int b);
float Round(float v);  // halves to even
int FloorToInt(float v);
int CeilToInt(float v);
float Sign(float v);  // 1 for v >= 0, else -1
bool Approximately(float a, float b);
// Two-dimensional Perlin noise, values from about 0 to 1.
float PerlinNoise(float x, float y);
}  // namespace Mathf

Color LerpColor(const Color& a, const Color& b, float t);  // t clamped

// A half-line: origin and unit direction.
struct Ray {
    Vec3 origin{0, 0, 0};
    Vec3 direction{0, 0, 1};
    Ray() = default;
    // The direction is normalised (a zero direction stays zero).
    Ray(const Vec3& o, const Vec3& d) : origin(o), direction(Normalized(d)) {}
    Vec3 GetPoint(float distance) const { return origin + direction * distance; }
};

// Composes translation, rotation and scale into a matrix (column vectors).
Mat4 TRS(const Vec3& position, const Quat& rotation, const Vec3& scale);

}  // namespace rs
