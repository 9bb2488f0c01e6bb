/*
 * Builds quaternions from an axis and angle, Euler degrees or a facing direction, reads Euler
 * degrees back, and blends and compares rotations. Public angles are in degrees. Euler and
 * EulerAngles rely on the same order, qy * qx * qz, so a change to one must be matched in the
 * other.
 */
#include "platform/Math.h"

#include <algorithm>

namespace dino {

Quaternion Quaternion::AngleAxis(float degrees, const Vector3& axis) {
    const Vector3 n = axis.Normalized();
    // A quaternion stores half the turn: 90 degrees about y gives roughly (0, 0.707, 0, 0.707).
    const float half = degrees * kDegToRad * 0.5f;
    const float s = std::sin(half);
    return {n.x * s, n.y * s, n.z * s, std::cos(half)};
}

Quaternion Quaternion::Euler(const Vector3& degrees) {
    const Quaternion qx = AngleAxis(degrees.x, Vector3::Right());
    const Quaternion qy = AngleAxis(degrees.y, Vector3::Up());
    const Quaternion qz = AngleAxis(degrees.z, Vector3::Forward());
    // The rightmost factor acts first, so a vector is turned about z, then x, then y.
    return (qy * qx * qz).Normalized();
}

Quaternion Quaternion::LookRotation(const Vector3& forward, const Vector3& up) {
    const Vector3 f = forward.Normalized();
    if (f.LengthSquared() < 1e-12f) {
        return Identity();
    }
    Vector3 r = Cross(up, f);
    if (r.LengthSquared() < 1e-12f) {
        // Looking straight along the up hint: any right vector perpendicular to f will do.
        r = Cross(std::abs(f.y) < 0.99f ? Vector3::Up() : Vector3::Right(), f);
    }
    r = r.Normalized();
    const Vector3 u = Cross(f, r);
    // Columns of the rotation matrix are r, u, f.
    const float m00 = r.x, m01 = u.x, m02 = f.x;
    const float m10 = r.y, m11 = u.y, m12 = f.y;
    const float m20 = r.z, m21 = u.z, m22 = f.z;
    const float trace = m00 + m11 + m22;
    Quaternion q;
    // Each branch divides by four times a component that is not near zero. A half turn about y has
    // trace -1 and m11 = 1, so the m11 branch runs with s = 4 and gives y = 1.
    if (trace > 0.0f) {
        const float s = std::sqrt(trace + 1.0f) * 2.0f;
        q = {(m21 - m12) / s, (m02 - m20) / s, (m10 - m01) / s, 0.25f * s};
    } else if (m00 > m11 && m00 > m22) {
        const float s = std::sqrt(1.0f + m00 - m11 - m22) * 2.0f;
        q = {0.25f * s, (m01 + m10) / s, (m02 + m20) / s, (m21 - m12) / s};
    } else if (m11 > m22) {
        const float s = std::sqrt(1.0f + m11 - m00 - m22) * 2.0f;
        q = {(m01 + m10) / s, 0.25f * s, (m12 + m21) / s, (m02 - m20) / s};
    } else {
        const float s = std::sqrt(1.0f + m22 - m00 - m11) * 2.0f;
        q = {(m02 + m20) / s, (m12 + m21) / s, 0.25f * s, (m10 - m01) / s};
    }
    return q.Normalized();
}

namespace {

float WrapDegrees(float degrees) {
    float wrapped = std::fmod(degrees, 360.0f);
    if (wrapped < 0.0f) {
        wrapped += 360.0f;
    }
    // -90 becomes 270. A tiny negative such as -1e-9 rounds to exactly 360 when 360 is added, so
    // it is folded to 0 to keep the result below 360.
    return wrapped >= 360.0f ? 0.0f : wrapped;
}

} // namespace

Vector3 Quaternion::EulerAngles() const {
    // Inverse of q = qy * qx * qz: read the angles off the rotation matrix.
    const Quaternion q = Normalized();
    // Rounding can push the value just past 1, where asin would return NaN.
    const float sinX = Clamp(2.0f * (q.w * q.x - q.y * q.z), -1.0f, 1.0f);
    const float ex = std::asin(sinX);
    float ey = 0.0f;
    float ez = 0.0f;
    // Past about 89.2 degrees of x, the y and z turns share nearly one axis and cannot be told
    // apart. Euler(90, 30, 10) therefore reads back as about (90, 20, 0).
    if (std::abs(sinX) < 0.9999f) {
        ey = std::atan2(2.0f * (q.x * q.z + q.w * q.y), 1.0f - 2.0f * (q.x * q.x + q.y * q.y));
        ez = std::atan2(2.0f * (q.x * q.y + q.w * q.z), 1.0f - 2.0f * (q.x * q.x + q.z * q.z));
    } else {
        // Gimbal lock: fold the whole turn about the vertical into y.
        ey = std::atan2(-2.0f * (q.x * q.z - q.w * q.y), 1.0f - 2.0f * (q.y * q.y + q.z * q.z));
    }
    return {WrapDegrees(ex * kRadToDeg), WrapDegrees(ey * kRadToDeg), WrapDegrees(ez * kRadToDeg)};
}

Quaternion Lerp(const Quaternion& a, const Quaternion& b, float t) {
    t = Clamp01(t);
    // q and -q are the same rotation; flipping b when the dot is negative blends along the shorter
    // way.
    const float sign = Dot(a, b) < 0.0f ? -1.0f : 1.0f;
    const Quaternion q{a.x + (b.x * sign - a.x) * t, a.y + (b.y * sign - a.y) * t, a.z + (b.z * sign - a.z) * t,
                       a.w + (b.w * sign - a.w) * t};
    return q.Normalized();
}

float Angle(const Quaternion& a, const Quaternion& b) {
    // The absolute value puts q and -q zero degrees apart and limits the result to 0 to 180; the
    // cap at 1 keeps acos from returning NaN.
    const float d = std::min(std::abs(Dot(a.Normalized(), b.Normalized())), 1.0f);
    return 2.0f * std::acos(d) * kRadToDeg;
}

} // namespace dino
