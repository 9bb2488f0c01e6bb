#pragma once
// The terrain's tree prototypes. Each stays inside the navigation obstacle its template carries
// (a capsule or a box, seen from above a circle of its radius), so a dinosaur is stopped where the
// trunk, foliage or stone actually is.

#include "tools/propmodels/FacetMesh.h"

namespace dino::props {

FacetMesh BuildBroadleafTree();
FacetMesh BuildPine();
FacetMesh BuildBush();
FacetMesh BuildRock();

/// Pulls every corner further than `radius` from the y axis back onto that circle. The trees'
/// jittered lumps are designed inside their obstacles; this keeps a lucky corner from poking out.
void KeepWithinRadius(FacetMesh& mesh, float radius);

} // namespace dino::props
