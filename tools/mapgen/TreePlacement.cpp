/*
 * Turns the settings and a seed into groves and then into trees. PlaceTrees gets the groves from
 * PlaceGroves, splits the tree budget by area, and lets one Planter fill the groves in order
 * before it scatters the rest. Accepted trees join a list that later candidates are tested
 * against, and each draw advances a generator, so changing the order of calls or draws changes the
 * map. Groves and trees use separate random streams, 2 and 3.
 */
#include "tools/mapgen/TreePlacement.h"

#include <algorithm>
#include <array>
#include <cmath>

#include "tools/mapgen/Pcg32.h"
#include "tools/mapgen/TerrainShape.h"

// Trees are placed by dart throwing: a candidate point is drawn inside a grove (or anywhere, for
// the lone ones) and kept only if it breaks no rule. Every random draw is its own statement, because
// the order in which function arguments are evaluated differs between compilers and the map must
// not.

namespace dino::mapgen {
namespace {

using KindWeights = std::array<double, kTreeKindCount>; // indexed by TreeKind

constexpr double kGroveEdge = 0.75; // fraction of the grove radius where the bushy edge begins
constexpr std::int32_t kGroveAttempts = 6000;
// Bounds the work when a grove is too crowded to hold its share: a target of 10 trees gets at most
// 600 darts, then planting gives up.
constexpr std::int32_t kDartsPerTree = 60;
constexpr double kMapMargin = 2.0;
constexpr double kRadiansPerDegree = 3.14159265358979323846 / 180.0;

double Round(double value, double scale) {
    return std::round(value * scale) / scale;
}

double Distance(double ax, double az, double bx, double bz) {
    const double dx = ax - bx;
    const double dz = az - bz;
    return std::sqrt(dx * dx + dz * dz);
}

double EdgeDistance(const MapSettings& settings, double x, double z) {
    return std::min({x, settings.sizeX - x, z, settings.sizeZ - z});
}

// Subtracts the weights in turn from a roll between zero and their sum, and picks the kind that
// takes it below zero. With kLoneWeights and a unit draw of 0.4, 0.4 - 0.34 leaves 0.06 and 0.06 -
// 0.16 goes negative, so index 1 wins.
TreeKind PickKind(Pcg32& rng, const KindWeights& weights) {
    double total = 0.0;
    for (const double weight : weights) {
        total += weight;
    }
    double roll = rng.Unit() * total;
    for (std::int32_t kind = 0; kind < kTreeKindCount; ++kind) {
        roll -= weights[static_cast<std::size_t>(kind)];
        if (roll < 0.0) {
            return static_cast<TreeKind>(kind);
        }
    }
    return TreeKind::Bush;
}

KindWeights GroveWeights(TreeKind dominant, bool edge) {
    const double main = edge ? 0.28 : 0.64;
    const double other = edge ? 0.08 : 0.16;
    const double rock = 0.06;
    const double bush = edge ? 0.58 : 0.14;
    return dominant == TreeKind::Pine ? KindWeights{other, main, rock, bush} : KindWeights{main, other, rock, bush};
}

constexpr KindWeights kLoneWeights = {0.34, 0.16, 0.25, 0.25};

// Groves may overlap a little: two of radius 10 need centres only 16 units apart. Only 0.3 of the
// radius counts against a clearing, so a grove can reach into its falloff; Planter::Allowed
// refuses the trees that land too close.
bool GroveFits(const MapSettings& settings, const std::vector<Grove>& groves, const Grove& candidate) {
    for (const Clearing& clearing : settings.clearings) {
        const double keepOut = clearing.radius + settings.clearingFalloff + 0.3 * candidate.radius;
        if (Distance(candidate.x, candidate.z, clearing.x, clearing.z) < keepOut) {
            return false;
        }
    }
    for (const Grove& other : groves) {
        if (Distance(candidate.x, candidate.z, other.x, other.z) < 0.8 * (candidate.radius + other.radius)) {
            return false;
        }
    }
    return true;
}

// Pines gather on the higher ground toward the map edge, broad-leaf trees in the lowlands.
TreeKind PickDominant(const MapSettings& settings, Pcg32& rng, double x, double z) {
    // Falls from 1 at the map edge to 0 at 45 units inland, which moves the chance of pine from
    // 0.8 down to 0.2; at 22.5 units it is even.
    const double nearEdge = std::clamp(1.0 - EdgeDistance(settings, x, z) / 45.0, 0.0, 1.0);
    const double roll = rng.Unit();
    return roll < 0.2 + 0.6 * nearEdge ? TreeKind::Pine : TreeKind::Broadleaf;
}

// Owns the generator and the growing tree list that its planting methods share. It keeps only
// references to the settings and heights, so both must outlive it.
class Planter {
public:
    Planter(const MapSettings& settings, const HeightGrid& heights, std::uint32_t seed)
        : settings(settings), heights(heights), rng(seed, 3) {}

    void FillGrove(const Grove& grove, std::int32_t target) {
        const std::int32_t goal = Count() + target;
        for (std::int32_t dart = 0; dart < target * kDartsPerTree && Count() < goal; ++dart) {
            double dx = 0.0;
            double dz = 0.0;
            PointInUnitDisc(dx, dz);
            // Both sides are squared, so no root is needed. The band beyond 0.75 of the radius
            // holds 1 - 0.5625, about 44 percent, of the disc's area and so of the darts.
            const bool edge = dx * dx + dz * dz > kGroveEdge * kGroveEdge;
            TryPlant(grove.x + dx * grove.radius, grove.z + dz * grove.radius, GroveWeights(grove.dominant, edge));
        }
    }

    void ScatterLoneTrees(std::int32_t target) {
        const std::int32_t goal = Count() + target;
        for (std::int32_t dart = 0; dart < target * kDartsPerTree && Count() < goal; ++dart) {
            const double x = rng.Range(kMapMargin, settings.sizeX - kMapMargin);
            const double z = rng.Range(kMapMargin, settings.sizeZ - kMapMargin);
            TryPlant(x, z, kLoneWeights);
        }
    }

    std::int32_t Count() const { return static_cast<std::int32_t>(trees.size()); }
    std::vector<TreeInstance> Take() { return std::move(trees); }

private:
    // Draws from the enclosing square until a point falls in the disc, which spreads points evenly
    // over its area. Each try uses two draws, so the number of draws varies.
    void PointInUnitDisc(double& dx, double& dz) {
        do {
            dx = rng.Range(-1.0, 1.0);
            dz = rng.Range(-1.0, 1.0);
        } while (dx * dx + dz * dz > 1.0);
    }

    // Positions are rounded to the file's precision first, so the rules hold for the stored trees.
    void TryPlant(double x, double z, const KindWeights& weights) {
        const double u = Round(x / settings.sizeX, 1.0e6);
        const double v = Round(z / settings.sizeZ, 1.0e6);
        // A refused dart leaves before the kind and the look are drawn, so it has used up only its
        // position draws.
        if (!Allowed(u * settings.sizeX, v * settings.sizeZ)) {
            return;
        }
        const double ground = Round(SampleFraction(heights, u, v), 1.0e6);
        TreeInstance tree;
        tree.position = {static_cast<float>(u), static_cast<float>(ground), static_cast<float>(v)};
        tree.prototypeIndex = static_cast<std::int32_t>(PickKind(rng, weights));
        DrawLook(tree);
        trees.push_back(tree);
    }

    bool Allowed(double x, double z) const {
        if (EdgeDistance(settings, x, z) < kMapMargin) {
            return false;
        }
        for (const Clearing& clearing : settings.clearings) {
            const double distance = Distance(x, z, clearing.x, clearing.z);
            if (distance < clearing.radius + settings.clearingTreeMargin || distance < settings.startPointClearance) {
                return false;
            }
        }
        // Looks at the trees of every grove so far, since neighbouring groves may overlap. Stored
        // positions are fractions of the map and are scaled back to world units.
        for (const TreeInstance& tree : trees) {
            const double distance = Distance(x, z, tree.position.x * settings.sizeX, tree.position.z * settings.sizeZ);
            if (distance < settings.treeSpacing) {
                return false;
            }
        }
        return true;
    }

    void DrawLook(TreeInstance& tree) {
        const double width = rng.Range(0.8, 1.3);
        const double stretch = rng.Range(-0.15, 0.15);
        const double turn = rng.Range(0.0, 360.0);
        const double light = rng.Range(0.92, 1.0);
        const double warm = rng.Range(0.0, 0.04);
        const double cool = rng.Range(0.0, 0.05);
        // Rounding can lift 359.9996 to 360, which is then stored as 0 to keep the angle below a
        // full turn.
        const double degrees = Round(turn, 1000.0);
        tree.widthScale = static_cast<float>(Round(width, 1000.0));
        tree.heightScale = static_cast<float>(Round(std::clamp(width + stretch, 0.8, 1.3), 1000.0));
        tree.rotation = static_cast<float>((degrees >= 360.0 ? 0.0 : degrees) * kRadiansPerDegree);
        tree.color = {static_cast<float>(Round(light - warm, 1000.0)), static_cast<float>(Round(light, 1000.0)),
                      static_cast<float>(Round(light - cool, 1000.0)), 1.0f};
    }

    const MapSettings& settings;
    const HeightGrid& heights;
    Pcg32 rng;
    std::vector<TreeInstance> trees;
};

// Splits the grove trees over the groves by area, so that every grove has the same density.
std::vector<std::int32_t> GroveTargets(const std::vector<Grove>& groves, double total) {
    double area = 0.0;
    for (const Grove& grove : groves) {
        area += grove.radius * grove.radius;
    }
    std::vector<std::int32_t> targets;
    // Rounding the running sum rather than each share keeps the targets adding up to the rounded
    // total. Ten trees over three equal groves run 3.33, 6.67, 10, which round to 3, 7, 10 and
    // give 3, 4, 3.
    double running = 0.0;
    for (const Grove& grove : groves) {
        const double before = std::round(running);
        running += area > 0.0 ? total * grove.radius * grove.radius / area : 0.0;
        targets.push_back(static_cast<std::int32_t>(std::round(running) - before));
    }
    return targets;
}

} // namespace

std::vector<Grove> PlaceGroves(const MapSettings& settings, std::uint32_t seed) {
    Pcg32 rng(seed, 2);
    std::vector<Grove> groves;
    // Stops after kGroveAttempts tries even if groveCount is not reached, so callers must accept
    // fewer groves, or none.
    for (std::int32_t attempt = 0; attempt < kGroveAttempts && std::ssize(groves) < settings.groveCount; ++attempt) {
        Grove grove;
        grove.radius = rng.Range(settings.groveRadiusMin, settings.groveRadiusMax);
        grove.x = rng.Range(6.0, settings.sizeX - 6.0);
        grove.z = rng.Range(6.0, settings.sizeZ - 6.0);
        if (GroveFits(settings, groves, grove)) {
            grove.dominant = PickDominant(settings, rng, grove.x, grove.z);
            groves.push_back(grove);
        }
    }
    return groves;
}

std::vector<TreeInstance> PlaceTrees(const MapSettings& settings, const HeightGrid& heights, std::uint32_t seed) {
    const std::vector<Grove> groves = PlaceGroves(settings, seed);
    const double groveShare = settings.treeTarget * (1.0 - settings.loneTreeShare);
    const std::vector<std::int32_t> targets = GroveTargets(groves, groveShare);
    Planter planter(settings, heights, seed);
    for (std::size_t i = 0; i < groves.size(); ++i) {
        planter.FillGrove(groves[i], targets[i]);
    }
    // Counting what actually stands lets the lone trees make up for groves that ran out of darts.
    // The scatter has its own dart limit, so the total can still end below treeTarget.
    planter.ScatterLoneTrees(settings.treeTarget - planter.Count());
    return planter.Take();
}

} // namespace dino::mapgen
