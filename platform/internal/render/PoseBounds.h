#pragma once
// Bounds that hold a skinned renderer in every pose its animator can give it, so that a build can
// cull a dinosaur out of sight from the animator's object alone, without placing any of its bones.
//
// The bound is a sphere around the animator's object's origin, in that object's own units. It is
// made with the triangle inequality along each joint's chain up to that object: a turn never moves
// a point away from the joint it turns about, so only the lengths of the local translations and
// the sizes of the local scales count, each taken as the largest of its value now and every value
// the animator's clips can write (see ChannelReach). The mesh adds, per joint, how far its bind
// pose puts the vertices that joint moves, and the blend shapes their largest offset at the
// renderer's weight limit.
//
// It holds as long as only the clips move the joints, besides turns. The render world measures it
// again when the renderer's mesh, its own local position or scale, or its parent change, and when
// an animator in a scene gets other clips.

#include <memory>
#include <vector>

#include "platform/Rendering.h"

namespace dino {

class Animator;
class Transform;

namespace render {

/// What a mesh itself adds to a pose bound: per joint, the largest distance from the joint of a
/// vertex it moves (in the joint's bind space) and the size of its inverse bind pose; for a mesh
/// drawn without skinning, the largest distance of a vertex from the origin; and the largest
/// distance all blend shapes at full weight together move a vertex.
struct MeshReach {
    std::vector<float> jointVertexReach;
    std::vector<float> jointBindScale;
    float originReach = 0.0f;
    float shapeReach = 0.0f;
    float weightSum = 1.0f; // the largest sum of a vertex's joint weights, at least 1
};

MeshReach MeasureMeshReach(const Mesh& mesh);

/// A sphere around the anchor's origin, in the anchor's units: `radius` without blend shapes, and
/// `shapeReach` more per weight of 100.
struct PoseBound {
    float radius = 0.0f;
    float shapeReach = 0.0f;

    float RadiusAt(float weightLimit) const { return radius + shapeReach * weightLimit / 100.0f; }
};

/// The pose bound of `renderer` below `anchor` (the object the animator sits on); false when a
/// joint (or, for a mesh drawn unskinned, the renderer) is not below the anchor. `skinned` says
/// whether the mesh is drawn skinned by its bones or placed by the renderer's own transform.
bool MeasurePoseBound(const SkinnedMeshRenderer& renderer, bool skinned, const MeshReach& mesh,
                      const Animator& animator, PoseBound& out);

} // namespace render
} // namespace dino
