#include "platform/internal/render/SceneDraws.h"

#include <algorithm>
#include <cmath>

namespace dino::render {
namespace {

// Things within this bounding radius (food and power-ups) cast into the shadow map only within
// the quality level's smallCasterDistance: farther out their shadows are a few texels of the map,
// and they were about a third of the shadow pass's triangles at Medium. Rocks and bushes (about
// 1.4 m) keep theirs: without them they seemed to float.
constexpr float kSmallCasterRadius = 1.0f;

} // namespace

/// Whether the shadow of a thing outside the view can fall into it: its box swept along the light
/// down by its own height (and a little more, for ground that falls away) meets the view within
/// the shadow distance. Without this every caster in the light's box would be drawn, also those
/// behind and beside the camera whose shadows land where nobody looks.
bool ShadowReachesView(const BuildContext& context, const Box& box) {
    const Vector3& d = context.lightDirection;
    const float drop = std::max(std::abs(d.y), 0.25f);
    const float length = (2.0f * box.extents.y + 2.0f) / drop;
    const Vector3 end = box.center + d * length;
    const Vector3 low =
        Vector3{std::min(box.center.x, end.x), std::min(box.center.y, end.y), std::min(box.center.z, end.z)} -
        box.extents;
    const Vector3 high =
        Vector3{std::max(box.center.x, end.x), std::max(box.center.y, end.y), std::max(box.center.z, end.z)} +
        box.extents;
    const Box swept{(low + high) * 0.5f, (high - low) * 0.5f};
    return DistanceToBox(context.eye, swept) <= context.shadowDistance && context.frustum.Overlaps(swept);
}

Passes Cull(BuildContext& context, const Box& box, bool casts) {
    ++context.out.stats.considered;
    Passes passes;
    passes.distance = DistanceToBox(context.eye, box);
    passes.view = passes.distance <= context.drawDistance && context.frustum.Overlaps(box);
    if (!passes.view) {
        ++context.out.stats.culled;
    }
    if (context.shadows && casts) {
        passes.shadow = context.lightFrustum.Overlaps(box) && (passes.view || ShadowReachesView(context, box));
        if (!passes.shadow) {
            ++context.out.stats.shadowCulled;
        }
    }
    return passes;
}

/// Whether a thing bounded by the sphere may cast into the shadow map at its distance.
bool MayCast(const BuildContext& context, const Vector3& center, float radius) {
    return radius > kSmallCasterRadius ||
           Distance(context.eye, center) - radius <= context.out.quality.smallCasterDistance;
}

/// The box around the sphere holds the thing's own box, and its shadow sweeps at least as far, so
/// where that box's shadow cannot reach the view, the thing's cannot.
bool SphereShadowMayShow(const BuildContext& context, const Vector3& center, float radius) {
    return context.lightFrustum.OverlapsSphere(center, radius) &&
           ShadowReachesView(context, {center, {radius, radius, radius}});
}

/// Counts a caster culled for both passes, as Cull would.
void CountCulled(BuildContext& context) {
    DrawListStats& stats = context.out.stats;
    ++stats.considered;
    ++stats.culled;
    stats.shadowCulled += context.shadows ? 1 : 0;
}

void CountCulled(BuildContext& context, std::int32_t count) {
    DrawListStats& stats = context.out.stats;
    stats.considered += count;
    stats.culled += count;
    stats.shadowCulled += context.shadows ? count : 0;
}

} // namespace dino::render
