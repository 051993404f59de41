/*
 * Supplies small value types for positions, rotations, colours and areas, with the arithmetic
 * between them. They hold plain floats and share no state, so copies are independent. Vector2 and
 * Vector3 convert into each other implicitly, and Quaternion turns a Vector3 by the angle it
 * carries. Interpolation here does not limit its factor; callers who need that can pass it through
 * Clamp01 first.
 */
#pragma once

#include <algorithm>
#include <cmath>
#include <cstdint>

// Vectors, rotations and colours in the runtime's units: world units, radians inside, degrees in data.
namespace qr {

constexpr float kPi = 3.14159265358979323846f;
constexpr float kDeg2Rad = kPi / 180.0f;
constexpr float kRad2Deg = 180.0f / kPi;

struct Vector2 {
  float x = 0, y = 0;

  constexpr Vector2() = default;
  constexpr Vector2(float x_, float y_) : x(x_), y(y_) {}

  constexpr Vector2 operator+(Vector2 o) const { return {x + o.x, y + o.y}; }
  constexpr Vector2 operator-(Vector2 o) const { return {x - o.x, y - o.y}; }
  constexpr Vector2 operator-() const { return {-x, -y}; }
  constexpr Vector2 operator*(float s) const { return {x * s, y * s}; }
  constexpr Vector2 operator/(float s) const { return {x / s, y / s}; }
  Vector2& operator+=(Vector2 o) { x += o.x; y += o.y; return *this; }
  Vector2& operator-=(Vector2 o) { x -= o.x; y -= o.y; return *this; }
  Vector2& operator*=(float s) { x *= s; y *= s; return *this; }

  float SqrMagnitude() const { return x * x + y * y; }
  float Magnitude() const { return std::sqrt(SqrMagnitude()); }
  // A vector no longer than 1e-5 gives zero, which avoids dividing by almost nothing. (3, 4) has
  // length 5 and gives (0.6, 0.8).
  Vector2 Normalized() const {
    float m = Magnitude();
    return m > 1e-5f ? *this / m : Vector2{};
  }
  static float Dot(Vector2 a, Vector2 b) { return a.x * b.x + a.y * b.y; }
  static float Distance(Vector2 a, Vector2 b) { return (a - b).Magnitude(); }
  // A factor outside 0 to 1 extrapolates: from 0 to 10 with t = 1.5 gives 15.
  static Vector2 Lerp(Vector2 a, Vector2 b, float t) { return a + (b - a) * t; }

  // Equal when the squared distance is below 1e-10, as the game's position tests expect.
  bool operator==(Vector2 o) const { return (*this - o).SqrMagnitude() < 1e-10f; }
  bool operator!=(Vector2 o) const { return !(*this == o); }
};
constexpr Vector2 operator*(float s, Vector2 v) { return v * s; }

struct Vector3 {
  float x = 0, y = 0, z = 0;

  constexpr Vector3() = default;
  constexpr Vector3(float x_, float y_, float z_ = 0) : x(x_), y(y_), z(z_) {}
  constexpr Vector3(Vector2 v) : x(v.x), y(v.y), z(0) {}  // NOLINT: implicit like the 2D/3D vectors game code expects
  // Drops z silently, so a Vector3 passed where a Vector2 is expected loses its depth.
  constexpr operator Vector2() const { return {x, y}; }   // NOLINT

  constexpr Vector3 operator+(Vector3 o) const { return {x + o.x, y + o.y, z + o.z}; }
  constexpr Vector3 operator-(Vector3 o) const { return {x - o.x, y - o.y, z - o.z}; }
  constexpr Vector3 operator-() const { return {-x, -y, -z}; }
  constexpr Vector3 operator*(float s) const { return {x * s, y * s, z * s}; }
  constexpr Vector3 operator/(float s) const { return {x / s, y / s, z / s}; }
  Vector3& operator+=(Vector3 o) { x += o.x; y += o.y; z += o.z; return *this; }
  Vector3& operator-=(Vector3 o) { x -= o.x; y -= o.y; z -= o.z; return *this; }

  float SqrMagnitude() const { return x * x + y * y + z * z; }
  float Magnitude() const { return std::sqrt(SqrMagnitude()); }
  static float Dot(Vector3 a, Vector3 b) { return a.x * b.x + a.y * b.y + a.z * b.z; }
  static Vector3 Lerp(Vector3 a, Vector3 b, float t) { return a + (b - a) * t; }
  static Vector3 Scale(Vector3 a, Vector3 b) { return {a.x * b.x, a.y * b.y, a.z * b.z}; }

  // The same tolerance as Vector2, a distance of about 1e-5, with z counted too. Being
  // approximate, it does not chain: a == b and b == c do not prove a == c.
  bool operator==(Vector3 o) const { return (*this - o).SqrMagnitude() < 1e-10f; }
  bool operator!=(Vector3 o) const { return !(*this == o); }
};
constexpr Vector3 operator*(float s, Vector3 v) { return v * s; }

// A rotation about the z axis, kept as a unit quaternion so that composition and interpolation behave as in 3D.
struct Quaternion {
  float x = 0, y = 0, z = 0, w = 1;

  static Quaternion Identity() { return {}; }
  // A quaternion stores half the angle: 90 degrees gives h = pi/4, so z and w are both about
  // 0.707.
  static Quaternion FromZDegrees(float degrees) {
    float h = degrees * kDeg2Rad * 0.5f;
    return {0, 0, std::sin(h), std::cos(h)};
  }
  // The doubled atan2 spans -360 to 360 and is not folded to a half turn. 270 comes back as 270,
  // but 450 comes back as -270, which is the same direction.
  float ZDegrees() const { return 2.0f * std::atan2(z, w) * kRad2Deg; }
  // Most things are not turned: atan2(+-0, w > 0) is +-0 exactly, so the library call is skipped for them.
  float ZRadians() const { return z == 0 && w > 0 ? 2.0f * z : 2.0f * std::atan2(z, w); }

  // The right-hand rotation applies first. For turns about z alone the order makes no difference,
  // as the angles simply add.
  Quaternion operator*(const Quaternion& o) const {
    return {w * o.x + x * o.w + y * o.z - z * o.y, w * o.y - x * o.z + y * o.w + z * o.x,
            w * o.z + x * o.y - y * o.x + z * o.w, w * o.w - x * o.x - y * o.y - z * o.z};
  }
  // Negating the vector part inverts a quaternion only while its length is 1.
  Quaternion Inverse() const { return {-x, -y, -z, w}; }
  // Uses the turn about z alone and leaves v.z as it is. A turn of 90 degrees takes (1, 0) to (0,
  // 1).
  Vector3 Rotate(Vector3 v) const {
    float a = ZRadians();
    // cos(+-0) is 1 and sin(+-0) is +-0 exactly.
    float c = a == 0 ? 1.0f : std::cos(a), s = a == 0 ? a : std::sin(a);
    return {v.x * c - v.y * s, v.x * s + v.y * c, v.z};
  }
  // The absolute value is needed because q and -q are the same rotation: 0 degrees has w = 1 and
  // 360 degrees has w = -1, yet they compare equal. Both sides must have unit length.
  bool operator==(const Quaternion& o) const {
    return std::abs(x * o.x + y * o.y + z * o.z + w * o.w) > 1.0f - 1e-6f;
  }
};

struct Color {
  float r = 1, g = 1, b = 1, a = 1;

  static constexpr Color White() { return {1, 1, 1, 1}; }
  static constexpr Color Black() { return {0, 0, 0, 1}; }
  static constexpr Color Clear() { return {0, 0, 0, 0}; }
  static Color Lerp(Color p, Color q, float t) {
    return {p.r + (q.r - p.r) * t, p.g + (q.g - p.g) * t, p.b + (q.b - p.b) * t, p.a + (q.a - p.a) * t};
  }
  Color operator*(Color o) const { return {r * o.r, g * o.g, b * o.b, a * o.a}; }
  // Exact comparison of the channels, unlike the tolerant one of the vectors.
  bool operator==(const Color& o) const = default;
};

// Axis-aligned rectangle (world units or pixels, by context): x, y of the lower-left corner.
struct Rect {
  float x = 0, y = 0, width = 0, height = 0;
  // All four edges count as inside, so a point on the border between two touching rectangles is in
  // both.
  bool Contains(Vector2 p) const { return p.x >= x && p.x <= x + width && p.y >= y && p.y <= y + height; }
  bool operator==(const Rect& o) const = default;
};

struct Bounds {
  // Extents are half the size: center (5, 5) with extents (2, 1) runs from (3, 4) to (7, 6).
  Vector2 center, extents;
  Vector2 Min() const { return center - extents; }
  Vector2 Max() const { return center + extents; }
  Vector2 Size() const { return extents * 2.0f; }
};

namespace mathf {
inline float Clamp01(float v) { return std::clamp(v, 0.0f, 1.0f); }
inline float Lerp(float a, float b, float t) { return a + (b - a) * t; }
// Steps from c towards t by at most d and lands exactly on t when it is within reach. With t = 10
// and d = 3, c = 0 gives 3 and c = 8 gives 10. A negative d moves away from t.
inline float MoveTowards(float c, float t, float d) {
  return std::abs(t - c) <= d ? t : c + (t > c ? d : -d);
}
}  // namespace mathf

}  // namespace qr
