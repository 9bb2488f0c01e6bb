#pragma once
// The design of the grove map: its size, the ground it must stay under, the clearings the players
// start in and how densely the groves grow. The generator's seed varies the hills and the groves;
// everything a player or another system relies on is fixed here and checked before files are written.

#include <cstdint>
#include <string>
#include <vector>

namespace dino::mapgen {

/// The prototype indices the trees file uses; the scene's terrain lists its prototypes in this order.
/// The obstacle each template carries is sized so that, with treeSpacing, the baked obstacles (at
/// most 0.75 wide in radius) leave walkable gaps between neighbouring trees; docs/map.md has the table.
enum class TreeKind : std::int32_t {
    Broadleaf = 0, ///< broad-leaf tree, capsule obstacle
    Pine = 1,      ///< pine, capsule obstacle
    Rock = 2,      ///< big rock, box obstacle
    Bush = 3,      ///< bush, no obstacle: agents walk through it
};
inline constexpr std::int32_t kTreeKindCount = 4;

/// A flat, treeless disc with a player start point at its centre.
struct Clearing {
    double x = 0.0; ///< world units
    double z = 0.0;
    double radius = 10.0; ///< the flat part; the ground blends back into the hills beyond it
};

struct MapSettings {
    std::int32_t resolution = 257;
    double sizeX = 200.0; ///< the terrain sits at the world origin and spans these world units
    double sizeY = 12.0;  ///< a full-scale height sample; every ground point is at most this high
    double sizeZ = 200.0;

    // The play area, where food and power-ups appear; only its ground is held low.
    double playMin = 10.0;
    double playMax = 190.0;

    double hillLow = 0.15; ///< ground inside the play area stays between these heights
    double hillHigh = 1.2;
    double hillWavelength = 48.0; ///< world units of the broadest hills

    double ridgeWidth = 9.0; ///< ridges rise only this close to the map edge, outside the play area
    double ridgeLow = 4.0;   ///< ridge height at the map edge varies between these
    double ridgeHigh = 9.0;
    double ridgeWavelength = 22.0;

    double clearingFalloff = 7.0; ///< world units over which a clearing blends into the hills
    std::vector<Clearing> clearings = {
        {100.0, 98.0, 14.0}, {44.0, 48.0, 10.0}, {156.0, 52.0, 10.0}, {54.0, 154.0, 10.0}, {148.0, 150.0, 10.0},
    };

    std::int32_t groveCount = 13;
    double groveRadiusMin = 9.0;
    double groveRadiusMax = 17.0;
    std::int32_t treeTarget = 380; ///< trees the generator aims for
    double loneTreeShare = 0.1;    ///< part of them scattered outside the groves
    double treeSpacing = 2.5;      ///< least distance between two trees, world units on x-z
    double clearingTreeMargin = 2.0;
    double startPointClearance = 6.0; ///< no tree this close to a start point

    // Limits checked before anything is written.
    double groundLimit = 12.25; ///< enemies look for the ground with a ray from this height down
    double playAreaLimit = 1.5; ///< food floats at 2, power-ups at 3.5
    std::int32_t minTrees = 300;
    std::int32_t maxTrees = 450;

    std::vector<std::string> prototypeNames = {"BroadleafTree", "Pine", "Rock", "Bush"};
};

/// The committed grove map's seed; docs/map.md gives the command that uses it.
inline constexpr std::uint32_t kGroveSeed = 7301;

} // namespace dino::mapgen
