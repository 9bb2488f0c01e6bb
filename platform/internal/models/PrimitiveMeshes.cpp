// The built-in primitive meshes, built on first use and shared for the run.

#include <cmath>
#include <mutex>

#include "platform/Rendering.h"

namespace dino {
namespace {

constexpr float kPi = 3.14159265358979323846f;
// Every ring is cut into 16 segments. AddLathe repeats its first column to make 17 vertices, while
// AddDisc stores 16 rim vertices and wraps round.
constexpr int kAround = 16;

// One ring of a lathe: its distance from the y axis and its height.
struct Profile {
    float radius;
    float y;
};

// The indices count from the start of the mesh, not of the part being added, so callers add the
// index of their first vertex.
void AddTriangle(Mesh& mesh, std::uint32_t a, std::uint32_t b, std::uint32_t c) {
    mesh.indices.insert(mesh.indices.end(), {a, b, c});
}

// A surface of revolution about y through the profile points (bottom to top), with its own
// smooth normals given by `normal(profileIndex, direction)`.
template <class NormalOf>
void AddLathe(Mesh& mesh, const std::vector<Profile>& profile, NormalOf normal) {
    // Parts are appended to one mesh, so the indices below start after whatever it already holds.
    const auto first = static_cast<std::uint32_t>(mesh.positions.size());
    for (std::size_t i = 0; i < profile.size(); ++i) {
        // The last column (k = 16) lies where the first does, but has its own vertices. The row
        // length of 17 below depends on it.
        for (int k = 0; k <= kAround; ++k) {
            const float angle = 2.0f * kPi * static_cast<float>(k) / kAround;
            const Vector3 direction{std::sin(angle), 0.0f, std::cos(angle)};
            mesh.positions.push_back({direction.x * profile[i].radius, profile[i].y, direction.z * profile[i].radius});
            mesh.normals.push_back(normal(i, direction));
        }
    }
    const std::uint32_t row = kAround + 1;
    // Written as i + 1 < size because size - 1 would wrap round for an empty profile.
    for (std::uint32_t i = 0; i + 1 < profile.size(); ++i) {
        for (std::uint32_t k = 0; k < kAround; ++k) {
            // The lower left corner of a quad between rings i and i + 1. With first = 0, i = 1 and
            // k = 2 it is 19; its neighbour is 20 and the vertices above them are 36 and 37.
            const std::uint32_t a = first + i * row + k;
            // The corners run so that the cross product of the edges points away from the axis. At
            // a ring of radius 0 one of the two triangles has no area.
            AddTriangle(mesh, a, a + 1, a + row + 1);
            AddTriangle(mesh, a, a + row + 1, a + row);
        }
    }
}

// A flat disc at height y facing up (+1) or down (-1).
void AddDisc(Mesh& mesh, float radius, float y, float facing) {
    // A disc brings its own centre and rim vertices, so its flat normals are not shared with a
    // wall that meets it at the same positions.
    const auto centre = static_cast<std::uint32_t>(mesh.positions.size());
    mesh.positions.push_back({0.0f, y, 0.0f});
    mesh.normals.push_back({0.0f, facing, 0.0f});
    for (int k = 0; k < kAround; ++k) {
        const float angle = 2.0f * kPi * static_cast<float>(k) / kAround;
        mesh.positions.push_back({std::sin(angle) * radius, y, std::cos(angle) * radius});
        mesh.normals.push_back({0.0f, facing, 0.0f});
    }
    for (std::uint32_t k = 0; k < kAround; ++k) {
        const std::uint32_t a = centre + 1 + k;
        // The modulo closes the fan: for k = 15 the next rim vertex is the first one again.
        const std::uint32_t b = centre + 1 + (k + 1) % kAround;
        // Seen from the side it faces, a downward fan turns the other way round.
        if (facing > 0.0f) {
            AddTriangle(mesh, centre, a, b);
        } else {
            AddTriangle(mesh, centre, b, a);
        }
    }
}

// A sphere split at the equator and pulled apart by 2 × halfCylinder: a capsule when that is > 0.
Mesh Sphere(float radius, float halfCylinder, int ringsPerHalf) {
    // Both lists grow together: polars[i] is the angle above the equator of ring profile[i], and
    // the normal callback looks it up by the same index.
    std::vector<Profile> profile;
    std::vector<float> polars;
    // The lower half runs from the bottom pole to the equator, the upper from the equator to the
    // top pole. A capsule keeps both equator rings, and the lathe joins them into its straight
    // wall. With 6 rings per half a sphere gets 13 profile points and a capsule 14.
    for (int half = 0; half < 2; ++half) {
        const float centre = half == 0 ? -halfCylinder : halfCylinder;
        for (int i = 0; i <= ringsPerHalf; ++i) {
            if (half == 1 && i == 0 && halfCylinder <= 0.0f) {
                continue; // a sphere has one equator
            }
            // Runs from -90 to 0 degrees in the lower half and from 0 to 90 in the upper. With
            // ringsPerHalf = 6, i = 3 gives -45 degrees below and +45 above.
            const float polar = 0.5f * kPi * (static_cast<float>(i) / ringsPerHalf - (half == 0 ? 1.0f : 0.0f));
            const bool pole = (half == 0 && i == 0) || (half == 1 && i == ringsPerHalf);
            // The poles take radius 0 outright, since the cosine of a rounded half pi is not
            // exactly zero and the tip would stay slightly open.
            profile.push_back({pole ? 0.0f : radius * std::cos(polar), centre + radius * std::sin(polar)});
            polars.push_back(polar);
        }
    }
    Mesh mesh;
    AddLathe(mesh, profile, [&](std::size_t i, const Vector3& direction) {
        // The normal comes from the angle, not the position, so moving the halves apart does not
        // tilt it.
        const float out = std::cos(polars[i]);
        return Vector3{direction.x * out, std::sin(polars[i]), direction.z * out};
    });
    return mesh;
}

Mesh Cylinder() {
    Mesh mesh;
    AddLathe(mesh, {{0.5f, -1.0f}, {0.5f, 1.0f}}, [](std::size_t, const Vector3& direction) { return direction; });
    AddDisc(mesh, 0.5f, 1.0f, 1.0f);
    AddDisc(mesh, 0.5f, -1.0f, -1.0f);
    return mesh;
}

// Each face gets four vertices of its own, 24 in all, so that normals stay flat and edges sharp.
Mesh Cube() {
    Mesh mesh;
    const Vector3 axes[3] = {Vector3::Right(), Vector3::Up(), Vector3::Forward()};
    for (int axis = 0; axis < 3; ++axis) {
        for (float sign : {1.0f, -1.0f}) {
            const Vector3 n = axes[axis] * sign;
            // The sign flips n and u together, which leaves v = n × u the same on both faces of an
            // axis. So u × v equals n on either side, and one corner order faces outwards for
            // both.
            const Vector3 u = axes[(axis + 1) % 3] * sign;
            const Vector3 v = Cross(n, u);
            const Vector3 c = n * 0.5f;
            const auto first = static_cast<std::uint32_t>(mesh.positions.size());
            for (const Vector3& corner :
                 {c - u * 0.5f - v * 0.5f, c + u * 0.5f - v * 0.5f, c + u * 0.5f + v * 0.5f, c - u * 0.5f + v * 0.5f}) {
                mesh.positions.push_back(corner);
                mesh.normals.push_back(n);
            }
            AddTriangle(mesh, first, first + 1, first + 2);
            AddTriangle(mesh, first, first + 2, first + 3);
        }
    }
    return mesh;
}

Mesh Plane() {
    Mesh mesh;
    // Ten cells of one unit each way, from -5 to 5, give 121 vertices and 200 triangles.
    constexpr int kCells = 10;
    for (int i = 0; i <= kCells; ++i) {
        for (int j = 0; j <= kCells; ++j) {
            mesh.positions.push_back({static_cast<float>(i) - 5.0f, 0.0f, static_cast<float>(j) - 5.0f});
            mesh.normals.push_back(Vector3::Up());
        }
    }
    constexpr std::uint32_t row = kCells + 1;
    for (std::uint32_t i = 0; i < kCells; ++i) {
        for (std::uint32_t j = 0; j < kCells; ++j) {
            const std::uint32_t a = i * row + j;
            AddTriangle(mesh, a, a + 1, a + row + 1);
            AddTriangle(mesh, a, a + row + 1, a + row);
        }
    }
    return mesh;
}

std::shared_ptr<const Mesh> Build(PrimitiveType type) {
    Mesh mesh;
    switch (type) {
    case PrimitiveType::None:
        return nullptr;
    case PrimitiveType::Cube:
        mesh = Cube();
        break;
    case PrimitiveType::Sphere:
        mesh = Sphere(0.5f, 0.0f, 6);
        break;
    case PrimitiveType::Capsule:
        // The half cylinder of 0.5 plus the radius of 0.5 makes the capsule reach from -1 to 1, as
        // tall as the cylinder.
        mesh = Sphere(0.5f, 0.5f, 6);
        break;
    case PrimitiveType::Cylinder:
        mesh = Cylinder();
        break;
    case PrimitiveType::Plane:
        mesh = Plane();
        break;
    }
    const auto index = static_cast<std::size_t>(type);
    // Indexed by the enumerator's value, so the names must keep the order of PrimitiveType.
    static constexpr const char* kNames[] = {"", "Cube", "Sphere", "Capsule", "Cylinder", "Plane"};
    mesh.name = kNames[index];
    // The whole index list is one sub-mesh, so a primitive needs a single material.
    mesh.subMeshes.push_back({0, static_cast<std::uint32_t>(mesh.indices.size())});
    return std::make_shared<const Mesh>(std::move(mesh));
}

} // namespace

std::shared_ptr<const Mesh> PrimitiveMesh(PrimitiveType type) {
    const auto index = static_cast<std::size_t>(type);
    // Must match the size of built and of kNames. A negative value would turn into a huge index
    // here and be refused too.
    if (index >= 6) {
        return nullptr;
    }
    static std::mutex mutex;
    static std::shared_ptr<const Mesh> built[6];
    // Held through the check and the build, so threads asking for the same shape at once build it
    // once and share the result. None stays null in its slot and simply goes through Build again.
    const std::lock_guard lock(mutex);
    if (!built[index]) {
        built[index] = Build(type);
    }
    return built[index];
}

} // namespace dino
