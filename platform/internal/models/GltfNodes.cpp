/*
 * Turns the nodes of a glTF file into the flat node list of a Model. ConvertNodes drives it:
 * Parents first inverts the child lists into a parent table, SceneRoots uses that table to choose
 * the starting nodes, and a depth-first walk then fills one ModelNode at a time through Placement.
 * Placement reads either a matrix or separate translation, rotation and scale, and mirrors the
 * result into the game's space. The first problem found fills the error text and ends the
 * conversion, by which time the model may already hold a name and some nodes.
 */
#include <cmath>

#include <tiny_gltf.h>

#include "platform/internal/models/GltfImport.h"
#include "platform/internal/models/GltfSpace.h"

namespace dino::gltf {
namespace {

// An empty list passes, so a node that leaves a field out is not refused for it.
bool Finite(const std::vector<double>& values) {
    for (double v : values) {
        if (!std::isfinite(v)) {
            return false;
        }
    }
    return true;
}

// Rotation matrix (r[row][column]) to quaternion, choosing the stable branch.
Quaternion FromMatrix(const double r[3][3]) {
    // For a rotation the trace equals 4w² − 1, so s is 4w here, and 4x, 4y or 4z in the other
    // branches. A half turn about x has the diagonal (1, −1, −1) and trace −1: w is 0 and could
    // not be divided by, but the x branch gets s = 4 and x = 1.
    const double trace = r[0][0] + r[1][1] + r[2][2];
    double x, y, z, w;
    if (trace > 0.0) {
        const double s = std::sqrt(trace + 1.0) * 2.0;
        w = 0.25 * s;
        x = (r[2][1] - r[1][2]) / s;
        y = (r[0][2] - r[2][0]) / s;
        z = (r[1][0] - r[0][1]) / s;
    } else if (r[0][0] > r[1][1] && r[0][0] > r[2][2]) {
        const double s = std::sqrt(1.0 + r[0][0] - r[1][1] - r[2][2]) * 2.0;
        w = (r[2][1] - r[1][2]) / s;
        x = 0.25 * s;
        y = (r[0][1] + r[1][0]) / s;
        z = (r[0][2] + r[2][0]) / s;
    } else if (r[1][1] > r[2][2]) {
        const double s = std::sqrt(1.0 + r[1][1] - r[0][0] - r[2][2]) * 2.0;
        w = (r[0][2] - r[2][0]) / s;
        x = (r[0][1] + r[1][0]) / s;
        y = 0.25 * s;
        z = (r[1][2] + r[2][1]) / s;
    } else {
        const double s = std::sqrt(1.0 + r[2][2] - r[0][0] - r[1][1]) * 2.0;
        w = (r[1][0] - r[0][1]) / s;
        x = (r[0][2] + r[2][0]) / s;
        y = (r[1][2] + r[2][1]) / s;
        z = 0.25 * s;
    }
    return {static_cast<float>(x), static_cast<float>(y), static_cast<float>(z), static_cast<float>(w)};
}

// A node matrix split into translation, rotation and scale (shear is lost), still in glTF space.
void Decompose(const std::vector<double>& m, double translation[3], Quaternion& rotation, double scale[3]) {
    // The 16 numbers are column-major: the axes start at 0, 4 and 8 and the translation at 12. The
    // caller has to check the length first.
    const double* columns[3] = {&m[0], &m[4], &m[8]};
    for (int i = 0; i < 3; ++i) {
        translation[i] = m[static_cast<std::size_t>(12 + i)];
        scale[i] =
            std::sqrt(columns[i][0] * columns[i][0] + columns[i][1] * columns[i][1] + columns[i][2] * columns[i][2]);
    }
    const double det =
        m[0] * (m[5] * m[10] - m[6] * m[9]) - m[4] * (m[1] * m[10] - m[2] * m[9]) + m[8] * (m[1] * m[6] - m[2] * m[5]);
    // A quaternion cannot hold a reflection, so a negative determinant is moved into the x scale.
    // For diag(1, −1, 1) the scale becomes (−1, 1, 1), and dividing the columns by it leaves
    // diag(−1, −1, 1), a plain half turn about z.
    if (det < 0.0) {
        scale[0] = -scale[0];
    }
    // An axis squashed to nothing has no direction left, and dividing by its length would give
    // infinities or NaN. The scale is kept and only the rotation is given up.
    if (std::abs(scale[0]) < 1e-12 || std::abs(scale[1]) < 1e-12 || std::abs(scale[2]) < 1e-12) {
        rotation = Quaternion::Identity();
        return;
    }
    double r[3][3];
    for (int column = 0; column < 3; ++column) {
        for (int row = 0; row < 3; ++row) {
            r[row][column] = columns[column][row] / scale[column];
        }
    }
    rotation = FromMatrix(r);
}

// Sets position, rotation and scale of `out` only once all checks have passed. A matrix wins over
// the separate fields when a node has both.
bool Placement(const tinygltf::Node& node, int index, ModelNode& out, std::string& error) {
    const std::string what = "node " + std::to_string(index);
    // This has to come first: a NaN compares false with everything, so it would slip past the
    // zero-rotation test below.
    if (!Finite(node.matrix) || !Finite(node.translation) || !Finite(node.rotation) || !Finite(node.scale)) {
        error = what + " has a placement that is not a number";
        return false;
    }
    double t[3] = {0.0, 0.0, 0.0};
    double s[3] = {1.0, 1.0, 1.0};
    Quaternion r;
    if (!node.matrix.empty()) {
        if (node.matrix.size() != 16) {
            error = what + " has a matrix without 16 numbers";
            return false;
        }
        Decompose(node.matrix, t, r, s);
    } else {
        if ((!node.translation.empty() && node.translation.size() != 3) ||
            (!node.rotation.empty() && node.rotation.size() != 4) || (!node.scale.empty() && node.scale.size() != 3)) {
            error = what + " has a translation, rotation or scale of the wrong length";
            return false;
        }
        for (std::size_t i = 0; i < node.translation.size(); ++i) {
            t[i] = node.translation[i];
        }
        for (std::size_t i = 0; i < node.scale.size(); ++i) {
            s[i] = node.scale[i];
        }
        if (!node.rotation.empty()) {
            r = {static_cast<float>(node.rotation[0]), static_cast<float>(node.rotation[1]),
                 static_cast<float>(node.rotation[2]), static_cast<float>(node.rotation[3])};
        }
    }
    // MirrorRotation normalizes, and a quaternion of zero length cannot be normalized.
    if (Dot(r, r) < 1e-12f) {
        error = what + " has a zero rotation";
        return false;
    }
    // Scale is not mirrored: reflecting a diagonal matrix on both sides negates each entry twice
    // or not at all.
    out.position = MirrorVector(static_cast<float>(t[0]), static_cast<float>(t[1]), static_cast<float>(t[2]));
    out.rotation = MirrorRotation(r.x, r.y, r.z, r.w);
    out.scale = {static_cast<float>(s[0]), static_cast<float>(s[1]), static_cast<float>(s[2])};
    return true;
}

// The parent of every node, checking that each node has at most one.
bool Parents(const tinygltf::Model& file, std::vector<int>& parentOf, std::string& error) {
    const int count = static_cast<int>(file.nodes.size());
    // −1 stands for "no parent", which SceneRoots reads as a possible root.
    parentOf.assign(file.nodes.size(), -1);
    for (int i = 0; i < count; ++i) {
        for (int child : file.nodes[static_cast<std::size_t>(i)].children) {
            if (child < 0 || child >= count) {
                error = "node " + std::to_string(i) + " has a missing child " + std::to_string(child);
                return false;
            }
            // A child listed twice by the same node also ends here. With one parent at most, every
            // node in a ring has a parent, so no root lies in it and the walk from the roots
            // cannot loop.
            if (child == i || parentOf[static_cast<std::size_t>(child)] != -1) {
                error = "node " + std::to_string(child) + " has more than one parent";
                return false;
            }
            parentOf[static_cast<std::size_t>(child)] = i;
        }
    }
    return true;
}

bool SceneRoots(const tinygltf::Model& file, const std::vector<int>& parentOf, Model& model, std::vector<int>& roots,
                std::string& error) {
    // Without scenes, every node that has no parent becomes a root, in file order, and the model's
    // name is left as it was.
    if (file.scenes.empty()) {
        for (std::size_t i = 0; i < parentOf.size(); ++i) {
            if (parentOf[i] == -1) {
                roots.push_back(static_cast<int>(i));
            }
        }
        return true;
    }
    // A default scene that is unset or out of range falls back to the first scene.
    const bool valid = file.defaultScene >= 0 && static_cast<std::size_t>(file.defaultScene) < file.scenes.size();
    const tinygltf::Scene& scene = file.scenes[valid ? static_cast<std::size_t>(file.defaultScene) : 0];
    model.name = scene.name;
    for (int node : scene.nodes) {
        if (node < 0 || static_cast<std::size_t>(node) >= parentOf.size()) {
            error = "the scene lists a missing node " + std::to_string(node);
            return false;
        }
        // Such a node would be reached twice, once as a root and once below its parent.
        if (parentOf[static_cast<std::size_t>(node)] != -1) {
            error = "the scene lists node " + std::to_string(node) + ", which is the child of another node";
            return false;
        }
        roots.push_back(node);
    }
    return true;
}

} // namespace

// On success nodeOf maps each file node to its index in model.nodes, with −1 for nodes the chosen
// scene does not reach.
bool ConvertNodes(const tinygltf::Model& file, Model& model, std::vector<int>& nodeOf, std::string& error) {
    std::vector<int> parentOf;
    std::vector<int> roots;
    if (!Parents(file, parentOf, error) || !SceneRoots(file, parentOf, model, roots, error)) {
        return false;
    }
    nodeOf.assign(file.nodes.size(), -1);
    // Depth first without recursion, so a deep chain of nodes cannot exhaust the stack.
    std::vector<std::pair<int, int>> pending; // (file node, model parent)
    // The stack hands out the last entry first, so pushing in reverse keeps file order: for roots
    // 3 and 5, 5 is pushed first and 3 is visited first.
    for (auto it = roots.rbegin(); it != roots.rend(); ++it) {
        pending.emplace_back(*it, -1);
    }
    while (!pending.empty()) {
        const auto [index, parent] = pending.back();
        pending.pop_back();
        // Only a repeated root can get here, since Parents has already refused repeated children.
        if (nodeOf[static_cast<std::size_t>(index)] != -1) {
            error = "the scene lists node " + std::to_string(index) + " twice";
            return false;
        }
        const tinygltf::Node& node = file.nodes[static_cast<std::size_t>(index)];
        ModelNode out;
        out.name = node.name.empty() ? "Node " + std::to_string(index) : node.name;
        out.parent = parent;
        if (!Placement(node, index, out, error)) {
            return false;
        }
        // The index is taken before the push, so it is the place the new node is about to get.
        nodeOf[static_cast<std::size_t>(index)] = static_cast<int>(model.nodes.size());
        if (parent == -1) {
            model.roots.push_back(static_cast<int>(model.nodes.size()));
        }
        model.nodes.push_back(std::move(out));
        // Children are queued after their parent is stored, so a parent's index is always lower
        // than its child's. CreateNodes depends on that order.
        for (auto child = node.children.rbegin(); child != node.children.rend(); ++child) {
            pending.emplace_back(*child, nodeOf[static_cast<std::size_t>(index)]);
        }
    }
    return true;
}

} // namespace dino::gltf
