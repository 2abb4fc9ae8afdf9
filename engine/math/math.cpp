// engine/math/math.cpp
#include "engine/math/math.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <stb_perlin.h>

#include <glm/gtc/matrix_transform.hpp>

namespace rs {

// The rightmost factor acts first, hence Z, X, Y. Euler(0, 90, 0) turns forward (0,0,1) to
// (1,0,0).
Quat Euler(float x, float y, float z) {
    Quat qx = glm::angleAxis(x * kDeg2Rad, Vec3(1, 0, 0));
    Quat qy = glm::angleAxis(y * kDeg2Rad, Vec3(0, 1, 0));
    Quat qz = glm::angleAxis(z * kDeg2Rad, Vec3(0, 0, 1));
    return qy * qx * qz;
}

// fmod keeps the sign of its input: -450 gives -90, and adding 360 gives 270.
static float Wrap360(float deg) {
    float r = std::fmod(deg, 360.0f);
    if (r < 0) r += 360.0f;
    // A tiny negative such as -0.000001 plus 360 rounds to exactly 360 in a float, which would
    // break the [0, 360) range.
    if (r >= 360.0f) r -= 360.0f;
    // Values a hair below 360 from rounding read as 0.
    if (r > 359.9999f) r = 0;
    return r;
}

// Reads the angles out of the rotation matrix. Pitch comes from asin and lies in -90..90 before
// wrapping, so other triples return in an equivalent form: Euler(100, 0, 0) reads back as about
// (80, 180, 180).
Vec3 EulerAngles(const Quat& qIn) {
    Quat q = glm::normalize(qIn);
    Mat3 m = glm::mat3_cast(q);  // m[col][row]
    // M = Ry * Rx * Rz: row 1 is (cx*sz, cx*cz, -sx).
    float m12 = m[2][1];
    // Rounding can push the entry slightly past 1, where asin would give NaN.
    float sx = std::clamp(-m12, -1.0f, 1.0f);
    float x = std::asin(sx);
    float y, z;
    // Past about 89.2 degrees of pitch cos(x) is close to 0, both atan2 calls would work on
    // near-zero values, and yaw and roll turn about nearly the same axis.
    if (std::abs(sx) < 0.9999f) {
        y = std::atan2(m[2][0], m[2][2]);  // (sy*cx, cy*cx)
        z = std::atan2(m[0][1], m[1][1]);  // (cx*sz, cx*cz)
    } else {
        // Looking straight up or down: fold the roll into the yaw.
        z = 0;
        // With z = 0 the first column is (cos y, 0, -sin y). Euler(90, 30, 10) therefore reads
        // back as about (90, 20, 0), the same rotation.
        y = std::atan2(-m[0][2], m[0][0]);
    }
    return {Wrap360(x * kRad2Deg), Wrap360(y * kRad2Deg), Wrap360(z * kRad2Deg)};
}

// The axis may have any length; one too short for Normalized gives the identity.
Quat AngleAxis(float degrees, const Vec3& axis) {
    Vec3 a = Normalized(axis);
    if (a == Vec3(0)) return QuatIdentity();
    return glm::angleAxis(degrees * kDeg2Rad, a);
}

Quat LookRotation(const Vec3& forward, const Vec3& up) {
    Vec3 f = Normalized(forward);
    if (f == Vec3(0)) return QuatIdentity();
    Vec3 r = glm::cross(up, f);
    // The cross product also vanishes when `up` is zero, so that case takes the same fallback.
    if (glm::dot(r, r) < 1e-12f) {
        // Up parallel to forward: pick any perpendicular right.
        r = glm::cross(std::abs(f.y) < 0.99f ? Vec3(0, 1, 0) : Vec3(1, 0, 0), f);
    }
    r = glm::normalize(r);
    // The order of the factors matters: forward +Z and right +X give +Y. Swapped, the matrix would
    // be a mirror image and not a rotation.
    Vec3 u = glm::cross(f, r);
    Mat3 m(r, u, f);  // columns
    return glm::normalize(glm::quat_cast(m));
}

// t outside 0..1 carries on past the ends along the same arc.
Quat SlerpUnclamped(const Quat& a, const Quat& bIn, float t) {
    Quat b = bIn;
    float d = glm::dot(a, b);
    // b and -b are the same rotation, and a negative dot means the arc to b is the long way round.
    if (d < 0) {
        b = -b;
        d = -d;
    }
    // For nearly equal rotations sin(theta) approaches 0 and the division below would blow up, so
    // a normalised straight blend stands in.
    if (d > 0.9995f) return glm::normalize(a + t * (b - a));
    float theta = std::acos(std::clamp(d, -1.0f, 1.0f));
    float s = std::sin(theta);
    return glm::normalize(a * (std::sin((1 - t) * theta) / s) + b * (std::sin(t * theta) / s));
}

Quat Slerp(const Quat& a, const Quat& b, float t) { return SlerpUnclamped(a, b, Mathf::Clamp01(t)); }

Quat Lerp(const Quat& a, const Quat& bIn, float t) {
    t = Mathf::Clamp01(t);
    Quat b = glm::dot(a, bIn) < 0 ? -bIn : bIn;
    return glm::normalize(a * (1 - t) + b * t);
}

// The dot is the cosine of half the angle, hence the factor 2; abs treats q and -q as equal. The
// cut-off hides float noise: rotations closer than about 0.16 degrees count as 0 apart.
float Angle(const Quat& a, const Quat& b) {
    float d = std::min(std::abs(glm::dot(glm::normalize(a), glm::normalize(b))), 1.0f);
    return d > 1.0f - 1e-6f ? 0.0f : 2.0f * std::acos(d) * kRad2Deg;
}

// Turns the share maxDegrees / angle of the way: 30 of 90 degrees is t = 1/3. An angle of 0
// returns `to` first, avoiding a division by zero. A negative maxDegrees turns away from `to`.
Quat RotateTowards(const Quat& from, const Quat& to, float maxDegrees) {
    float angle = Angle(from, to);
    if (angle == 0) return to;
    return SlerpUnclamped(from, to, std::min(1.0f, maxDegrees / angle));
}

Quat FromToRotation(const Vec3& from, const Vec3& to) {
    Vec3 f = Normalized(from), t = Normalized(to);
    if (f == Vec3(0) || t == Vec3(0)) return QuatIdentity();
    float d = glm::dot(f, t);
    // For opposite directions the half-way quaternion below would be all zeros. A half turn about
    // an axis perpendicular to f is used; X supplies it unless f lies along X, then Y does.
    if (d < -0.999999f) {
        Vec3 axis = glm::cross(Vec3(1, 0, 0), f);
        if (glm::dot(axis, axis) < 1e-6f) axis = glm::cross(Vec3(0, 1, 0), f);
        return glm::angleAxis(kPi, glm::normalize(axis));
    }
    Vec3 axis = glm::cross(f, t);
    // (1 + cos, axis * sin) points the same way as (cos half, axis * sin half). At 90 degrees w is
    // 1 before and about 0.707 after normalising, the cosine of 45.
    Quat q(1.0f + d, axis.x, axis.y, axis.z);  // half-way quaternion
    return glm::normalize(q);
}

Quat Inverse(const Quat& q) { return glm::inverse(q); }

float Angle(const Vec3& a, const Vec3& b) {
    float denom = std::sqrt(glm::dot(a, a) * glm::dot(b, b));
    if (denom < 1e-15f) return 0;
    float c = std::clamp(glm::dot(a, b) / denom, -1.0f, 1.0f);
    return std::acos(c) * kRad2Deg;
}

// Positive when the turn from `from` to `to` runs about `axis`: forward to right about up is +90.
// Parallel or opposite vectors have no cross product and stay positive.
float SignedAngle(const Vec3& from, const Vec3& to, const Vec3& axis) {
    float a = Angle(from, to);
    float s = glm::dot(axis, glm::cross(from, to));
    return s < 0 ? -a : a;
}

// Anything no longer than 1e-5 becomes exactly zero, and the rotation builders above rely on that
// by comparing with Vec3(0).
Vec3 Normalized(const Vec3& v) {
    float l = glm::length(v);
    return l > 1e-5f ? v / l : Vec3(0);
}
float Magnitude(const Vec3& v) { return glm::length(v); }
float Distance(const Vec3& a, const Vec3& b) { return glm::length(a - b); }
float Dot(const Vec3& a, const Vec3& b) { return glm::dot(a, b); }
Vec3 Cross(const Vec3& a, const Vec3& b) { return glm::cross(a, b); }
// n must have unit length. (1,-1,0) off (0,1,0) becomes (1,1,0).
Vec3 Reflect(const Vec3& d, const Vec3& n) { return d - 2.0f * glm::dot(d, n) * n; }
Vec3 Lerp(const Vec3& a, const Vec3& b, float t) { return a + (b - a) * Mathf::Clamp01(t); }
Vec2 Lerp(const Vec2& a, const Vec2& b, float t) { return a + (b - a) * Mathf::Clamp01(t); }
// Returns `target` itself once within reach, so callers can compare for equality. A negative
// maxDelta moves away.
Vec3 MoveTowards(const Vec3& current, const Vec3& target, float maxDelta) {
    Vec3 d = target - current;
    float l = glm::length(d);
    if (l <= maxDelta || l < 1e-9f) return target;
    return current + d / l * maxDelta;
}
// Dividing by the squared length lets `normal` have any length; a near-zero one leaves v
// unchanged.
Vec3 ProjectOnPlane(const Vec3& v, const Vec3& normal) {
    float nn = glm::dot(normal, normal);
    if (nn < 1e-15f) return v;
    return v - normal * (glm::dot(v, normal) / nn);
}
Vec3 ClampMagnitude(const Vec3& v, float maxLength) {
    float l = glm::length(v);
    return l > maxLength && l > 0 ? v * (maxLength / l) : v;
}

namespace Mathf {
float Clamp(float v, float lo, float hi) { return v < lo ? lo : (v > hi ? hi : v); }
int Clamp(int v, int lo, int hi) { return v < lo ? lo : (v > hi ? hi : v); }
float Clamp01(float v) { return Clamp(v, 0.0f, 1.0f); }
float Lerp(float a, float b, float t) { return a + (b - a) * Clamp01(t); }
float LerpUnclamped(float a, float b, float t) { return a + (b - a) * t; }
float InverseLerp(float a, float b, float v) { return a != b ? Clamp01((v - a) / (b - a)) : 0.0f; }
float MoveTowards(float c, float t, float maxDelta) {
    if (std::abs(t - c) <= maxDelta) return t;
    return c + Sign(t - c) * maxDelta;
}
float Repeat(float t, float length) { return Clamp(t - std::floor(t / length) * length, 0.0f, length); }
float DeltaAngle(float current, float target) {
    float d = Repeat(target - current, 360.0f);
    if (d > 180.0f) d -= 360.0f;
    return d;
}
float LerpAngle(float a, float b, float t) { return a + DeltaAngle(a, b) * Clamp01(t); }
float PingPong(float t, float length) {
    t = Repeat(t, length * 2.0f);
    return length - std::abs(t - length);
}
float SmoothStep(float from, float to, float t) {
    t = Clamp01(t);
    t = -2.0f * t * t * t + 3.0f * t * t;
    return to * t + from * (1.0f - t);
}
float Round(float v) { return std::nearbyint(v); }  // default rounding mode: halves to even
// A whole float outside int's range saturates at its ends, and NaN reads
// as 0: converting either straight to int is undefined.
int SaturatingInt(float whole) {
    if (!(whole == whole)) return 0;
    if (whole >= 2147483648.0f) return std::numeric_limits<int>::max();
    if (whole < -2147483648.0f) return std::numeric_limits<int>::min();
    return static_cast<int>(whole);
}
int SaturatingAdd(int a, int b) {
    long long sum = static_cast<long long>(a) + b;
    if (sum > std::numeric_limits<int>::max()) return std::numeric_limits<int>::max();
    if (sum < std::numeric_limits<int>::min()) return std::numeric_limits<int>::min();
    return static_cast<int>(sum);
}
int RoundToInt(float v) { return SaturatingInt(std::nearbyint(v)); }
int FloorToInt(float v) { return SaturatingInt(std::floor(v)); }
int CeilToInt(float v) { return SaturatingInt(std::ceil(v)); }
float Sign(float v) { return v >= 0 ? 1.0f : -1.0f; }
bool Approximately(float a, float b) {
    return std::abs(b - a) < std::max(1e-6f * std::max(std::abs(a), std::abs(b)), 1e-7f);
}
float PerlinNoise(float x, float y) {
    // stb's noise is about -1..1; shift it to about 0..1.
    float v = stb_perlin_noise3(x, y, 0.0f, 0, 0, 0);
    return Clamp01(0.5f + 0.5f * v);
}
}  // namespace Mathf

Color LerpColor(const Color& a, const Color& b, float t) {
    t = Mathf::Clamp01(t);
    return {a.r + (b.r - a.r) * t, a.g + (b.g - a.g) * t, a.b + (b.b - a.b) * t, a.a + (b.a - a.a) * t};
}

// Scaling the columns equals multiplying by a scale matrix on the right, so a point is scaled,
// then rotated, then moved.
Mat4 TRS(const Vec3& p, const Quat& r, const Vec3& s) {
    Mat4 m = glm::mat4_cast(r);
    m[0] *= s.x;
    m[1] *= s.y;
    m[2] *= s.z;
    m[3] = Vec4(p, 1.0f);
    return m;
}

}  // namespace rs
