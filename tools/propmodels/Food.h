#pragma once
// The three kinds of food, told apart by outline first and colour second: a small cluster of red
// berries, a crossed pair of carrots, and a big purple joint of meat on a golden bone.

#include "tools/propmodels/FacetMesh.h"

namespace dino::props {

FacetMesh BuildBerries();
FacetMesh BuildCarrots();
FacetMesh BuildMeat();

} // namespace dino::props
