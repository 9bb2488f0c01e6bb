#include "platform/backend/gl/GlShaderSources.h"

// Colours arrive as display (sRGB) values: vertex colours, tints, particle colours. They are taken
// to linear once, in the vertex shader, lit in linear space, and every fragment shader encodes its
// result for display itself (the render targets are plain RGBA8, which keeps blits and read-backs
// the same on ES and desktop GL).

namespace dino::gl {
namespace {

constexpr const char* kPrecision = R"(precision highp float;
precision highp int;
)";

// Shared by every shader that lights, fogs or places things in the world.
constexpr const char* kFrameBlock = R"(layout(std140) uniform Frame {
    mat4 uViewProjection;
    mat4 uLightViewProjection;
    vec4 uCameraPosition;
    vec4 uToLight;        // xyz: unit vector toward the light; w: 1 with a shadow map
    vec4 uLightColor;     // linear, times intensity
    vec4 uAmbientSky;     // linear, times ambient intensity
    vec4 uAmbientGround;
    vec4 uFogColor;       // linear
    vec4 uFog;            // start, 1 / (end - start), 1 when on
    vec4 uSkyTop;
    vec4 uSkyHorizon;
    vec4 uCameraRight;    // for the sky: scaled by the view's half extent at distance 1
    vec4 uCameraUp;
    vec4 uCameraForward;
    vec4 uShadowTexel;    // xy: one shadow-map texel in uv; z: receiver offset along the normal, metres; w: texels per side
    vec4 uShadow;         // x: shadow distance, y: 1 / fade length, z: filter taps (1 or 4), w: depth bias
};
)";

constexpr const char* kMeshInputs = R"(layout(location = 0) in vec3 aPosition;
layout(location = 1) in vec3 aNormal;
layout(location = 2) in vec4 aColor;
#ifdef SKINNED
layout(location = 3) in uvec4 aJoints;
layout(location = 4) in vec4 aWeights;
uniform vec4 uSkin[192]; // three rows of an affine matrix per joint
uniform float uRigid;    // 1: every vertex follows joint 0
uniform vec4 uTint;
#else
layout(location = 5) in mat4 aWorld;
layout(location = 9) in vec4 aTint;
#endif

// c^2.2 within 1.8/255 once encoded for display, for three multiplies instead of three logarithms
// and three powers on every vertex (the frame thread runs a software GL's vertex work).
vec3 ToLinear(vec3 c) {
    c = max(c, vec3(0.0));
    return c * c * (0.703 + 0.297 * c);
}

#ifdef SKINNED
void SkinRows(out vec4 r0, out vec4 r1, out vec4 r2) {
    vec4 w = mix(aWeights, vec4(1.0, 0.0, 0.0, 0.0), uRigid);
    ivec4 j = uRigid > 0.5 ? ivec4(0) : ivec4(min(aJoints, uvec4(63u))) * 3;
    r0 = w.x * uSkin[j.x] + w.y * uSkin[j.y] + w.z * uSkin[j.z] + w.w * uSkin[j.w];
    r1 = w.x * uSkin[j.x + 1] + w.y * uSkin[j.y + 1] + w.z * uSkin[j.z + 1] + w.w * uSkin[j.w + 1];
    r2 = w.x * uSkin[j.x + 2] + w.y * uSkin[j.y + 2] + w.z * uSkin[j.z + 2] + w.w * uSkin[j.w + 2];
}
vec3 WorldPosition(out vec3 normal) {
    vec4 r0, r1, r2;
    SkinRows(r0, r1, r2);
    vec4 p = vec4(aPosition, 1.0);
    vec4 n = vec4(aNormal, 0.0);
    normal = vec3(dot(r0, n), dot(r1, n), dot(r2, n));
    return vec3(dot(r0, p), dot(r1, p), dot(r2, p));
}
vec4 Tint() { return uTint; }
#else
vec3 WorldPosition(out vec3 normal) {
    normal = mat3(aWorld) * aNormal;
    return (aWorld * vec4(aPosition, 1.0)).xyz;
}
vec4 Tint() { return aTint; }
#endif
)";

constexpr const char* kEncode = R"(
vec3 ToDisplay(vec3 c) { return pow(clamp(c, 0.0, 1.0), vec3(1.0 / 2.2)); }
// c^(1/2.2) within 2.5/255 everywhere, for a square root and a multiply instead of three
// logarithms and three powers.
vec3 ToDisplayFast(vec3 c) {
    c = clamp(c, 0.0, 1.0);
    return 1.155 * sqrt(c) - 0.155 * c;
}
float FogAmount(vec3 world) {
    return clamp((distance(world, uCameraPosition.xyz) - uFog.x) * uFog.y, 0.0, 1.0) * uFog.z;
}
)";

// Everything but the shadow lookup and the highlight is worked out per vertex and handed on as
// two colours: what the surface shows with no sun on it (ambient dimmed as in shadow, rim, fog
// already applied) and what the sun adds where the map lets it through. A software GL pays for
// every instruction and every interpolated value of the fragment shader on every pixel, while
// the vertices of a frame are a small fraction of its pixels; the colours change slowly across
// a face, so interpolating them instead of their parts looks the same.
constexpr const char* kMeshVertexMain = R"(
uniform float uSmoothness;
out vec3 vBase;  // fogged colour where the map shadows
out vec3 vSun;   // added where the map lets the sun through
out vec3 vLight; // shadow-map coordinates
#ifdef GLOSSY
out vec3 vWorld;
out vec3 vNormal;
out vec3 vGloss;       // the highlight's colour at full strength, fogged
out vec2 vShadowMix;   // shadow factor = x + y * map
#endif
void main() {
    vec3 normal;
    vec3 world = WorldPosition(normal);
    vec3 n = normal * inversesqrt(max(dot(normal, normal), 1e-8));
    vec4 tint = Tint();
    vec3 albedo = ToLinear(aColor.rgb * tint.rgb);
    // Looking the shadow up a little off the surface keeps curved low-poly faces free of acne.
    // The sun's projection is orthographic (w stays 1), so the map coordinates interpolate as
    // they are and the fragment shader need not divide.
    vLight = (uLightViewProjection * vec4(world + n * uShadowTexel.z, 1.0)).xyz * 0.5 + 0.5;
    vec3 toCamera = uCameraPosition.xyz - world;
    float d = length(toCamera);
    float ndl = dot(n, uToLight.xyz);
    float fog = clamp((d - uFog.x) * uFog.y, 0.0, 1.0) * uFog.z;
    // Past the shadow distance (and without a map) the sun is not shadowed; shadows fade out
    // before it so their end is never a line.
    float unshadowed = uToLight.w < 0.5 ? 1.0 : clamp((d - uShadow.x) * uShadow.y + 1.0, 0.0, 1.0);
    // A face turned from the sun is in its own shadow whatever the map says.
    float facing = smoothstep(-0.1, 0.1, ndl);
    // Warm key light with a wrap so the dark side never goes black.
    float key = clamp((ndl + 0.3) / 1.3, 0.0, 1.0);
    vec3 ambient = mix(uAmbientGround.rgb, uAmbientSky.rgb, n.y * 0.5 + 0.5);
    // A faint rim on grazing angles keeps silhouettes readable on a small screen.
    float rim = 1.0 - max(dot(n, toCamera / max(d, 1e-4)), 0.0);
    rim *= rim;
    vec3 rimLight = (albedo * 0.5 + uAmbientSky.rgb * 0.15) * (rim * rim * 0.35);
    // Ambient dims to 60 % in shadow so shadows read.
    vec3 dark = (albedo * ambient * 0.6 + rimLight) * (1.0 - fog) + uFogColor.rgb * fog;
    vec3 sun = albedo * (ambient * 0.4 + uLightColor.rgb * key) * ((1.0 - fog) * facing);
    vBase = dark + sun * unshadowed;
    vSun = sun * (1.0 - unshadowed);
#ifdef GLOSSY
    vWorld = world;
    vNormal = n;
    vGloss = uLightColor.rgb * (uSmoothness * 0.3 * (1.0 - fog));
    vShadowMix = vec2(facing * unshadowed, facing * (1.0 - unshadowed));
#endif
    gl_Position = uViewProjection * vec4(world, 1.0);
}
)";

// Medium's shadow map is read texel by texel and filtered here: a software GL's filtered compare
// costs several times four exact reads. Larger maps take four hardware-compared taps (through a
// sampler object that compares), which cost less than sixteen reads. Glossy materials add a soft
// highlight from their smoothness; matte ones (the ground, most of the picture) are built
// without it.
constexpr const char* kLitFragment = R"(#ifdef WIDE_SHADOW_FILTER
precision highp sampler2DShadow;
uniform sampler2DShadow uShadowMap;
#else
uniform highp sampler2D uShadowMap; // depth, read texel by texel
#endif
uniform float uSmoothness;
in vec3 vBase;
in vec3 vSun;
in vec3 vLight;
#ifdef GLOSSY
in vec3 vWorld;
in vec3 vNormal;
in vec3 vGloss;
in vec2 vShadowMix;
#endif
out vec4 fragColor;

#ifndef WIDE_SHADOW_FILTER
// Four depth texels around `at` (texels), compared and blended bilinearly: a 2×2 filter whose
// edge is one texel soft.
float Bilinear(vec2 at, float z) {
    vec2 cell = floor(at);
    vec2 f = at - cell;
    ivec2 last = ivec2(int(uShadowTexel.w) - 1);
    ivec2 t0 = clamp(ivec2(cell), ivec2(0), last);
    ivec2 t1 = min(t0 + 1, last);
    vec4 depth = vec4(texelFetch(uShadowMap, t0, 0).r, texelFetch(uShadowMap, ivec2(t1.x, t0.y), 0).r,
                      texelFetch(uShadowMap, ivec2(t0.x, t1.y), 0).r, texelFetch(uShadowMap, t1, 0).r);
    vec4 lit = step(vec4(z), depth);
    return mix(mix(lit.x, lit.y, f.x), mix(lit.z, lit.w, f.x), f.y);
}
#endif

// Maps up to 1024 texels take one 2×2 filter (crisp at Medium's 9 cm texels); larger, finer maps
// four on a rotated grid so their edge stays soft.
float MapLight() {
    float z = vLight.z - uShadow.w;
#ifdef WIDE_SHADOW_FILTER
    vec2 t = uShadowTexel.xy;
    float s = 0.25 * (texture(uShadowMap, vec3(vLight.xy + vec2(-0.5, -1.5) * t, z)) +
                      texture(uShadowMap, vec3(vLight.xy + vec2(1.5, -0.5) * t, z)) +
                      texture(uShadowMap, vec3(vLight.xy + vec2(0.5, 1.5) * t, z)) +
                      texture(uShadowMap, vec3(vLight.xy + vec2(-1.5, 0.5) * t, z)));
#else
    float s = Bilinear(vLight.xy * uShadowTexel.w - 0.5, z);
#endif
    // Past the map's far side nothing is shadowed.
    return vLight.z > 1.0 ? 1.0 : s;
}

void main() {
    float map = uToLight.w > 0.5 ? MapLight() : 1.0;
    vec3 lit = vBase + vSun * map;
#ifdef GLOSSY
    vec3 n = normalize(vNormal);
    vec3 h = normalize(uToLight.xyz + normalize(uCameraPosition.xyz - vWorld));
    // x^g is e^(g ln x), and ln x is x - 1 near the highlight, where it matters: one exp2.
    float gloss = mix(8.0, 64.0, uSmoothness);
    float highlight = exp2(gloss * 1.442695 * (min(dot(n, h), 1.0) - 1.0));
    lit += vGloss * (highlight * (vShadowMix.x + vShadowMix.y * map));
#endif
    fragColor = vec4(ToDisplayFast(lit), 1.0);
}
)";

constexpr const char* kFlatVertexMain = R"(
out vec4 vColor;
out vec3 vWorld;
void main() {
    vec3 normal;
    vWorld = WorldPosition(normal);
    vec4 tint = Tint();
    vColor = vec4(ToLinear(aColor.rgb * tint.rgb), 1.0);
    gl_Position = uViewProjection * vec4(vWorld, 1.0);
}
)";

constexpr const char* kFlatFragment = R"(in vec4 vColor;
in vec3 vWorld;
out vec4 fragColor;
void main() { fragColor = vec4(ToDisplay(vColor.rgb), 1.0); }
)";

constexpr const char* kDepthVertexMain = R"(
void main() {
    vec3 normal;
    gl_Position = uLightViewProjection * vec4(WorldPosition(normal), 1.0);
}
)";

constexpr const char* kDepthFragment = "void main() {}\n";

// A full-screen triangle at the far plane, drawn after the opaque pass so that only the pixels
// nothing covered pay for it.
constexpr const char* kSkyVertex = R"(out vec3 vDirection;
void main() {
    vec2 p = vec2(float((gl_VertexID << 1) & 2), float(gl_VertexID & 2)) * 2.0 - 1.0;
    vDirection = uCameraForward.xyz + p.x * uCameraRight.xyz + p.y * uCameraUp.xyz;
    gl_Position = vec4(p, 1.0, 1.0);
}
)";

constexpr const char* kSkyFragment = R"(in vec3 vDirection;
out vec4 fragColor;
void main() {
    float e = normalize(vDirection).y;
    vec3 sky = mix(uSkyHorizon.rgb, uSkyTop.rgb, sqrt(clamp(e, 0.0, 1.0)));
    sky = mix(sky, uFogColor.rgb, (1.0 - smoothstep(0.0, 0.18, e)) * uFog.z);
    fragColor = vec4(ToDisplayFast(sky), 1.0);
}
)";

constexpr const char* kQuadCorner = R"(vec2 Corner() {
    return vec2(float(gl_VertexID & 1), float((gl_VertexID >> 1) & 1)) * 2.0 - 1.0;
}
)";

constexpr const char* kBlobVertex = R"(layout(location = 0) in vec4 aBlob; // xyz: centre on the ground, w: radius
out vec2 vCorner;
out vec3 vWorld;
void main() {
    vCorner = Corner();
    vWorld = aBlob.xyz + vec3(vCorner.x * aBlob.w, 0.03, vCorner.y * aBlob.w);
    gl_Position = uViewProjection * vec4(vWorld, 1.0);
}
)";

constexpr const char* kBlobFragment = R"(in vec2 vCorner;
in vec3 vWorld;
out vec4 fragColor;
void main() {
    float r = length(vCorner);
    float a = (1.0 - smoothstep(0.3, 1.0, r)) * 0.5 * (1.0 - FogAmount(vWorld));
    fragColor = vec4(ToDisplay(vec3(0.05, 0.06, 0.1)), a);
}
)";

constexpr const char* kParticleVertex = R"(layout(location = 0) in vec4 aParticle; // xyz: centre, w: edge length
layout(location = 1) in vec4 aParticleColor;
out vec2 vCorner;
out vec4 vColor;
out vec3 vWorld;
vec3 ToLinear(vec3 c) { return pow(max(c, vec3(0.0)), vec3(2.2)); }
void main() {
    vCorner = Corner();
    vec3 right = normalize(uCameraRight.xyz);
    vec3 up = normalize(uCameraUp.xyz);
    vWorld = aParticle.xyz + (vCorner.x * right + vCorner.y * up) * (aParticle.w * 0.5);
    vColor = vec4(ToLinear(aParticleColor.rgb), aParticleColor.a);
    gl_Position = uViewProjection * vec4(vWorld, 1.0);
}
)";

constexpr const char* kParticleFragment = R"(in vec2 vCorner;
in vec4 vColor;
in vec3 vWorld;
out vec4 fragColor;
void main() {
    float r = length(vCorner);
    float a = vColor.a * (1.0 - smoothstep(0.25, 1.0, r));
    vec3 c = vColor.rgb * (1.0 + 0.5 * (1.0 - r));
    c = mix(c, uFogColor.rgb, FogAmount(vWorld));
    fragColor = vec4(ToDisplay(c), a);
}
)";

// The edge filter runs on the finished view in display values, as the eye judges contrast. Four
// diagonal neighbours and the pixel itself tell whether it sits on an edge (pixels that do not
// keep their colour) and which way the edge runs; a pair of taps along it blends across the
// steps. Seven taps. A software GL runs every branch of a shader on every pixel, so there is no
// early way out, and exact texel reads cost a fraction of filtered ones: the five taps on the
// pixel grid read texels, only the pair between them filters.
constexpr const char* kEdgeFilterVertex = R"(void main() {
    vec2 p = vec2(float((gl_VertexID << 1) & 2), float(gl_VertexID & 2)) * 2.0 - 1.0;
    gl_Position = vec4(p, 0.0, 1.0);
}
)";

constexpr const char* kEdgeFilterFragment = R"(uniform sampler2D uScene;
uniform vec4 uTexel; // xy: one texel of the view in uv; zw: one pixel of the output in uv
out vec4 fragColor;
float Luma(vec3 c) { return dot(c, vec3(0.299, 0.587, 0.114)); }
void main() {
    vec2 uv = gl_FragCoord.xy * uTexel.zw;
    ivec2 last = textureSize(uScene, 0) - 1;
    ivec2 p = min(ivec2(uv / uTexel.xy), last);
    vec3 centre = texelFetch(uScene, p, 0).rgb;
    float nw = Luma(texelFetch(uScene, clamp(p + ivec2(-1, 1), ivec2(0), last), 0).rgb);
    float ne = Luma(texelFetch(uScene, min(p + ivec2(1, 1), last), 0).rgb);
    float sw = Luma(texelFetch(uScene, max(p + ivec2(-1, -1), ivec2(0)), 0).rgb);
    float se = Luma(texelFetch(uScene, clamp(p + ivec2(1, -1), ivec2(0), last), 0).rgb);
    float m = Luma(centre);
    float lo = min(m, min(min(nw, ne), min(sw, se)));
    float hi = max(m, max(max(nw, ne), max(sw, se)));
    vec2 dir = vec2((sw + se) - (nw + ne), (nw + sw) - (ne + se));
    float reduce = max((nw + ne + sw + se) * 0.03125, 1.0 / 128.0);
    float scale = 1.0 / (min(abs(dir.x), abs(dir.y)) + reduce);
    dir = clamp(dir * scale, vec2(-8.0), vec2(8.0)) * (uTexel.xy * 0.25);
    vec3 blended = 0.5 * (texture(uScene, uv - dir).rgb + texture(uScene, uv + dir).rgb);
    bool edge = hi - lo >= max(0.0312, hi * 0.125);
    fragColor = vec4(edge ? blended : centre, 1.0);
}
)";

// The interface keeps its colours in display space: they are authored there and blended there.
constexpr const char* kOverlayVertex = R"(layout(location = 0) in vec2 aPosition; // framebuffer pixels, y up
layout(location = 1) in vec2 aLocal;
layout(location = 2) in vec4 aShape;
layout(location = 3) in vec4 aColor;
layout(location = 4) in uint aPaint;
uniform vec2 uViewport; // framebuffer width and height, pixels
out vec2 vLocal;
out vec4 vShape;
out vec4 vColor;
flat out uint vPaint;
void main() {
    vLocal = aLocal;
    vShape = aShape;
    vColor = aColor;
    vPaint = aPaint;
    gl_Position = vec4(aPosition / uViewport * 2.0 - 1.0, 0.0, 1.0);
}
)";

constexpr const char* kOverlayFragment = R"(in vec2 vLocal;
in vec4 vShape;
in vec4 vColor;
flat in uint vPaint;
uniform sampler2D uAtlas;
out vec4 fragColor;
// Signed distance from a rectangle of half size `halfSize` with corners of `radius`, pixels.
float RoundedRect(vec2 p, vec2 halfSize, float radius) {
    vec2 q = abs(p) - halfSize + radius;
    return length(max(q, 0.0)) + min(max(q.x, q.y), 0.0) - radius;
}
void main() {
    float coverage = 1.0;
    if (vPaint == 0u) {
        float radius = clamp(vShape.z, 0.0, min(vShape.x, vShape.y));
        float d = RoundedRect(vLocal, vShape.xy, radius);
        coverage = clamp(0.5 - d / max(vShape.w, 0.001), 0.0, 1.0);
    } else if (vPaint == 1u) {
        coverage = texture(uAtlas, vLocal / vec2(textureSize(uAtlas, 0))).r;
    }
    float a = vColor.a * coverage;
    fragColor = vec4(vColor.rgb * a, a);
}
)";

std::string Define(VertexPath path) {
    return path == VertexPath::Skinned ? "#define SKINNED 1\n" : "";
}

std::string Define(Surface surface) {
    return surface == Surface::Glossy ? "#define GLOSSY 1\n" : "";
}

std::string Stage(std::initializer_list<const char*> parts) {
    std::string source = kPrecision;
    for (const char* part : parts) {
        source += part;
    }
    return source;
}

} // namespace

std::string MeshVertexShader(VertexPath path, Surface surface) {
    return Define(path) + Define(surface) + Stage({kFrameBlock, kMeshInputs, kEncode, kMeshVertexMain});
}
std::string LitFragmentShader(Surface surface, ShadowFilter filter) {
    return Define(surface) + (filter == ShadowFilter::Wide ? "#define WIDE_SHADOW_FILTER 1\n" : "") +
           Stage({kFrameBlock, kEncode, kLitFragment});
}
std::string FlatVertexShader(VertexPath path) {
    return Define(path) + Stage({kFrameBlock, kMeshInputs, kFlatVertexMain});
}
std::string FlatFragmentShader() {
    return Stage({kFrameBlock, kEncode, kFlatFragment});
}
std::string DepthVertexShader(VertexPath path) {
    return Define(path) + Stage({kFrameBlock, kMeshInputs, kDepthVertexMain});
}
std::string DepthFragmentShader() {
    return Stage({kDepthFragment});
}
std::string SkyVertexShader() {
    return Stage({kFrameBlock, kSkyVertex});
}
std::string SkyFragmentShader() {
    return Stage({kFrameBlock, kEncode, kSkyFragment});
}
std::string BlobVertexShader() {
    return Stage({kFrameBlock, kQuadCorner, kBlobVertex});
}
std::string BlobFragmentShader() {
    return Stage({kFrameBlock, kEncode, kBlobFragment});
}
std::string ParticleVertexShader() {
    return Stage({kFrameBlock, kQuadCorner, kParticleVertex});
}
std::string ParticleFragmentShader() {
    return Stage({kFrameBlock, kEncode, kParticleFragment});
}
std::string EdgeFilterVertexShader() {
    return Stage({kEdgeFilterVertex});
}
std::string EdgeFilterFragmentShader() {
    return Stage({kEdgeFilterFragment});
}
std::string OverlayVertexShader() {
    return Stage({kOverlayVertex});
}
std::string OverlayFragmentShader() {
    return Stage({kOverlayFragment});
}

} // namespace dino::gl
