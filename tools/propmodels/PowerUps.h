#pragma once
// The power-ups: an icon standing on a small round base, shaped to read from every side while it
// spins — two crossed lightning bolts (speed), a three-armed plus (heal), a finned arrow pointing up
// (level up), crossed flat shapes where a round one would lose its outline.

#include "tools/propmodels/FacetMesh.h"

namespace dino::props {

FacetMesh BuildSpeedBolt();
FacetMesh BuildHealCross();
FacetMesh BuildLevelArrow();

} // namespace dino::props
