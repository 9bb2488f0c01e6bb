#pragma once
// Value types for positions, directions, rotations and colours, and the handful of operations
// gameplay needs. The world is left-handed: x right, y up, z forward; a positive turn about +y
// turns +z toward +x. Angles at this surface are degrees. Pure functions, any thread.

#include <cmath>
#include <cstdint>

namespace dino {

inline constexpr float kDegToRad = 3.14159265358979323846f / 180.0f;
inline constexpr float kRadToDeg = 180.0f / 3.14159265358979323846f;

struct Vector2 {
    float x = 0.0f;
    float y = 0.0f;

    friend constexpr bool operator==(const Vector2&, const Vector2&) = default;
};

struct Vector3 {
    float x = 0.0f;
    float y = 0.0f;
    float z = 0.0f;

    static constexpr Vector3 Zero() { return {0.0f, 0.0f, 0.0f}; }
    static constexpr Vector3 One() { return {1.0f, 1.0f, 1.0f}; }
    static constexpr Vector3 Up() { return {0.0f, 1.0f, 0.0f}; }
    static constexpr Vector3 Right() { return {1.0f, 0.0f, 0.0f}; }
    static constexpr Vector3 Forward() { return {0.0f, 0.0f, 1.0f}; }

    constexpr Vector3 operator+(const Vector3& o) const { return {x + o.x, y + o.y, z + o.z}; }
    constexpr Vector3 operator-(const Vector3& o) const { return {x - o.x, y - o.y, z - o.z}; }
    constexpr Vector3 operator-() const { return {-x, -y, -z}; }
    constexpr Vector3 operator*(float s) const { return {x * s, y * s, z * s}; }
    constexpr Vector3 operator/(float s) const { return {x / s, y / s, z / s}; }
    constexpr Vector3& operator+=(const Vector3& o) { return *this = *this + o; }
    constexpr Vector3& operator-=(const Vector3& o) { return *this = *this - o; }
    constexpr Vector3& operator*=(float s) { return *this = *this * s; }
    friend constexpr Vector3 operator*(float s, const Vector3& v) { return v * s; }
    friend constexpr bool operator==(const Vector3&, const Vector3&) = default;

    float Length() const { return std::sqrt(x * x + y * y + z * z); }
    constexpr float LengthSquared() const { return x * x + y * y + z * z; }
    /// Unit vector in the same direction; the zero vector stays zero.
    Vector3 Normalized() const {
        const float length = Length();
        return length > 1e-12f ? *this / length : Vector3{};
    }
};

constexpr float Dot(const Vector3& a, const Vector3& b) {
    return a.x * b.x + a.y * b.y + a.z * b.z;
}
constexpr Vector3 Cross(const Vector3& a, const Vector3& b) {
    return {a.y * b.z - a.z * b.y, a.z * b.x - a.x * b.z, a.x * b.y - a.y * b.x};
}
/// Component-wise product.
constexpr Vector3 Scale(const Vector3& a, const Vector3& b) {
    return {a.x * b.x, a.y * b.y, a.z * b.z};
}
inline float Distance(const Vector3& a, const Vector3& b) {
    return (a - b).Length();
}
/// a + (b - a) × t, t not clamped.
constexpr Vector3 LerpUnclamped(const Vector3& a, const Vector3& b, float t) {
    return a + (b - a) * t;
}

struct Quaternion {
    float x = 0.0f;
    float y = 0.0f;
    float z = 0.0f;
    float w = 1.0f;

    static constexpr Quaternion Identity() { return {0.0f, 0.0f, 0.0f, 1.0f}; }
    /// Rotation of `degrees` about `axis` (need not be unit length).
    static Quaternion AngleAxis(float degrees, const Vector3& axis);
    /// Rotation from Euler angles in degrees, applied about z, then x, then y.
    static Quaternion Euler(const Vector3& degrees);
    /// Rotation whose forward (+z) is `forward` and whose up is as close to `up` as possible.
    /// A zero forward gives the identity.
    static Quaternion LookRotation(const Vector3& forward, const Vector3& up = Vector3::Up());

    /// Euler angles in degrees (each in [0, 360)), the inverse of Euler().
    Vector3 EulerAngles() const;
    /// Inline, as every transform's world placement and every drawn placement normalises one.
    Quaternion Normalized() const {
        const float length = std::sqrt(x * x + y * y + z * z + w * w);
        if (length < 1e-12f) {
            return Identity();
        }
        return {x / length, y / length, z / length, w / length};
    }
    constexpr Quaternion Inverse() const { return {-x, -y, -z, w}; }

    constexpr Quaternion operator*(const Quaternion& q) const {
        return {w * q.x + x * q.w + y * q.z - z * q.y, w * q.y - x * q.z + y * q.w + z * q.x,
                w * q.z + x * q.y - y * q.x + z * q.w, w * q.w - x * q.x - y * q.y - z * q.z};
    }
    /// Rotates a vector.
    constexpr Vector3 operator*(const Vector3& v) const {
        const Vector3 u{x, y, z};
        const Vector3 t = Cross(u, v) * 2.0f;
        return v + t * w + Cross(u, t);
    }
    friend constexpr bool operator==(const Quaternion&, const Quaternion&) = default;
};

constexpr float Dot(const Quaternion& a, const Quaternion& b) {
    return a.x * b.x + a.y * b.y + a.z * b.z + a.w * b.w;
}
/// Normalised linear interpolation along the shorter arc; t clamped to [0, 1].
Quaternion Lerp(const Quaternion& a, const Quaternion& b, float t);
/// Angle in degrees between two rotations.
float Angle(const Quaternion& a, const Quaternion& b);

struct Color {
    float r = 0.0f;
    float g = 0.0f;
    float b = 0.0f;
    float a = 1.0f;

    static constexpr Color White() { return {1.0f, 1.0f, 1.0f, 1.0f}; }
    static constexpr Color Black() { return {0.0f, 0.0f, 0.0f, 1.0f}; }
    friend constexpr bool operator==(const Color&, const Color&) = default;
};

constexpr float Clamp(float v, float lo, float hi) {
    return v < lo ? lo : (v > hi ? hi : v);
}
constexpr float Clamp01(float v) {
    return Clamp(v, 0.0f, 1.0f);
}
constexpr float Lerp(float a, float b, float t) {
    return a + (b - a) * Clamp01(t);
}

} // namespace dino
