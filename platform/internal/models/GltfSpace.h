#pragma once
// glTF is right-handed with +x to the model's left; the game is left-handed with +x right. A
// reflection across x converts either way (it is its own inverse): positions and directions
// negate x, rotations keep their x component and negate y and z, matrices become S·M·S with
// S = diag(−1, 1, 1, 1), and triangles swap two corners to keep facing outwards.

#include "platform/Math.h"
#include "platform/Rendering.h"

namespace dino::gltf {

inline Vector3 MirrorVector(float x, float y, float z) {
    return {-x, y, z};
}

inline Quaternion MirrorRotation(float x, float y, float z, float w) {
    return Quaternion{x, -y, -z, w}.Normalized();
}

/// S·M·S for a column-major matrix: negates the entries in x's row or x's column, not both.
inline Matrix4x4 MirrorMatrix(const float* columnMajor) {
    Matrix4x4 out;
    for (int column = 0; column < 4; ++column) {
        for (int row = 0; row < 4; ++row) {
            const float value = columnMajor[column * 4 + row];
            out.m[static_cast<std::size_t>(column * 4 + row)] = (row == 0) != (column == 0) ? -value : value;
        }
    }
    return out;
}

} // namespace dino::gltf
