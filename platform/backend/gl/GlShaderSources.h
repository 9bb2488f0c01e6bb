#pragma once
// The renderer's shaders as GLSL ES 3.00 bodies without the version line (GlProgram adds it for
// the context at hand). Every lit shader reads the per-frame uniform block "Frame"; its layout is
// FrameBlock in GlFrame.h and the two must change together.

#include <cstdint>
#include <string>

namespace dino::gl {

/// Which vertex path a mesh program takes: instanced batches read the world matrix and tint per
/// instance, skinned draws blend four bone matrices from a uniform array.
enum class VertexPath : std::int32_t { Instanced = 0, Skinned = 1 };

/// Which lighting a mesh program does: glossy surfaces add a highlight per pixel, matte ones
/// (smoothness up to kGlossyFrom) are built without it.
enum class Surface : std::int32_t { Matte = 0, Glossy = 1 };
inline constexpr float kGlossyFrom = 0.15f;

/// The joints one skinned draw may use; a mesh with more is drawn unskinned.
inline constexpr int kMaxJoints = 64;

std::string MeshVertexShader(VertexPath path, Surface surface);
/// How the lit programs filter the shadow map: one 2×2 filter, or four on a rotated grid for maps
/// larger than kNarrowShadowFilterUpTo texels.
enum class ShadowFilter : std::int32_t { Narrow = 0, Wide = 1 };
inline constexpr std::int32_t kNarrowShadowFilterUpTo = 1024;
std::string LitFragmentShader(Surface surface, ShadowFilter filter);
/// The fallback when the lit program does not build: the vertex colour times the tint, unlit.
std::string FlatVertexShader(VertexPath path);
std::string FlatFragmentShader();
/// Depth only, for the shadow map.
std::string DepthVertexShader(VertexPath path);
std::string DepthFragmentShader();
std::string SkyVertexShader();
std::string SkyFragmentShader();
std::string BlobVertexShader();
std::string BlobFragmentShader();
std::string ParticleVertexShader();
std::string ParticleFragmentShader();
/// The edge filter: a full-screen triangle that reads the finished view (uScene) and smooths
/// stair-stepped edges along their direction, found from the luma of the pixel's neighbours.
std::string EdgeFilterVertexShader();
std::string EdgeFilterFragmentShader();
/// The interface: pixel positions, display colours, rounded-rectangle distance fields and glyph
/// coverage; no frame block (it draws after the 3D view, in screen space).
std::string OverlayVertexShader();
std::string OverlayFragmentShader();

} // namespace dino::gl
