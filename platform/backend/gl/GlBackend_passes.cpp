#include <algorithm>

#include "platform/Log.h"
#include "platform/backend/gl/GlBackend.h"

// The passes of a frame. Opaque geometry goes first and front to back (the draw list's order) so
// the sky and the hidden parts of far objects cost little on a fill-bound GPU; blended things
// come last and never write depth.

namespace dino::gl {
namespace {

constexpr int kPathInstanced = static_cast<int>(VertexPath::Instanced);
constexpr int kPathSkinned = static_cast<int>(VertexPath::Skinned);
// Measured on llvmpipe with 15 threads: two parts gain most of it, four a little more; each flush
// costs the rasteriser a reload of the target's tiles.
constexpr std::int32_t kColourPassParts = 4;

Surface SurfaceOf(float smoothness) {
    return Clamp01(smoothness) > kGlossyFrom ? Surface::Glossy : Surface::Matte;
}

// The affine part of a column-major matrix as three rows.
void AppendRows(std::vector<float>& out, const Matrix4x4& matrix) {
    const auto& m = matrix.m;
    for (int r = 0; r < 3; ++r) {
        out.insert(out.end(), {m[r], m[4 + r], m[8 + r], m[12 + r]});
    }
}

void OpaqueState() {
    glEnable(GL_DEPTH_TEST);
    glDepthFunc(GL_LESS);
    glDepthMask(GL_TRUE);
    glDisable(GL_BLEND);
    glEnable(GL_CULL_FACE);
    glCullFace(GL_BACK);
    glFrontFace(GL_CW); // a left-handed world seen through a left-handed projection
}

void BlendedState() {
    glEnable(GL_DEPTH_TEST);
    glDepthFunc(GL_LEQUAL);
    glDepthMask(GL_FALSE);
    glEnable(GL_BLEND);
    glBlendFuncSeparate(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA, GL_ZERO, GL_ONE);
    glDisable(GL_CULL_FACE);
}

} // namespace

// A software GL transforms and bins vertices on this thread and rasterises on its own threads
// only once the commands are flushed. Flushing part of the way through the colour pass lets them
// rasterise the near part of the view while this thread works through the rest; the split
// follows the last frame's triangles, which change little from frame to frame.
void GlBackend::CountDraw(std::int64_t triangles, bool colourPass) {
    ++stats_.drawCalls;
    if (colourPass) {
        stats_.triangles += static_cast<std::int32_t>(std::min<std::int64_t>(triangles, INT32_MAX));
        if (nextFlushAt_ > 0 && stats_.triangles >= nextFlushAt_) {
            glFlush();
            nextFlushAt_ = stats_.triangles + flushEvery_ < lastColourTriangles_ ? stats_.triangles + flushEvery_ : 0;
        }
    }
}

void GlBackend::DrawShadowPass(const DrawList& list) {
    const std::int32_t size = targets_.settings().shadowMapSize;
    glBindFramebuffer(GL_FRAMEBUFFER, targets_.shadowFramebuffer());
    glViewport(0, 0, size, size);
    glEnable(GL_DEPTH_TEST);
    glDepthFunc(GL_LESS);
    glDepthMask(GL_TRUE);
    glDisable(GL_BLEND);
    // Only the faces turned toward the light are drawn. The map keeps the nearest depth, which on
    // a closed mesh is a face turned toward the light anyway, so the map comes out the same, and a
    // software GL spends much of this pass setting up and binning triangles: the other half is
    // dropped before that. (Drawing every face changed 0.09 % of a Medium frame's pixels, none
    // visibly, and cost the frame thread about a millisecond more.)
    glEnable(GL_CULL_FACE);
    glCullFace(GL_BACK);
    glFrontFace(GL_CW); // a left-handed world seen through a left-handed projection, as in the view
    glClear(GL_DEPTH_BUFFER_BIT);
    glEnable(GL_POLYGON_OFFSET_FILL);
    glPolygonOffset(1.5f, 3.0f);
    // The map is sampled by the colour pass only; unbind it while it is the target.
    glActiveTexture(GL_TEXTURE0 + kShadowMapUnit);
    glBindTexture(GL_TEXTURE_2D, 0);
    DrawBatches(list, meshPrograms_.depth[kPathInstanced], true);
    DrawSkinned(list, meshPrograms_.depth[kPathSkinned], true);
    glBindTexture(GL_TEXTURE_2D, targets_.shadowTexture());
    glActiveTexture(GL_TEXTURE0);
    glDisable(GL_POLYGON_OFFSET_FILL);
    glBindFramebuffer(GL_FRAMEBUFFER, targets_.drawFramebuffer());
    glViewport(0, 0, targets_.settings().width, targets_.settings().height);
}

void GlBackend::DrawOpaquePass(const DrawList& list) {
    OpaqueState();
    flushEvery_ = lastColourTriangles_ / kColourPassParts;
    nextFlushAt_ = flushEvery_;
    const auto& shaded = meshPrograms_.shaded[static_cast<int>(shadowFilter_)];
    DrawBatches(list, shaded[kPathInstanced], false);
    DrawSkinned(list, shaded[kPathSkinned], false);
}

void GlBackend::DrawBatches(const DrawList& list, const SurfacePrograms& programs, bool shadowCastersOnly) {
    GLuint bound = 0;
    for (std::size_t b = 0; b < list.batches.size(); ++b) {
        const DrawBatch& batch = list.batches[b];
        // Each pass draws its own run of the batch's instances (see DrawBatch).
        const auto size = static_cast<std::int32_t>(batch.instances.size());
        const std::int32_t first = shadowCastersOnly ? std::clamp(batch.shadowFirst, 0, size) : 0;
        const std::int32_t end = shadowCastersOnly || batch.viewCount < 0 ? size : std::min(batch.viewCount, size);
        if (!batch.mesh || end <= first || (shadowCastersOnly && !batch.castsShadows)) {
            continue;
        }
        const GpuMesh& gpu = meshes_.Get(*batch.mesh, frame_);
        if (!gpu.drawable || batch.subMesh < 0 || batch.subMesh >= static_cast<std::int32_t>(gpu.subMeshes.size())) {
            continue;
        }
        const SubMesh& sub = gpu.subMeshes[static_cast<std::size_t>(batch.subMesh)];
        const Program& program = programs[static_cast<int>(SurfaceOf(batch.smoothness))];
        if (sub.indexCount == 0 || !program.valid()) {
            continue;
        }
        if (program.id != bound) {
            glUseProgram(program.id);
            bound = program.id;
        }
        glBindVertexArray(gpu.vao);
        MeshCache::PointInstances(instances_.id(),
                                  batchOffsets_[b] + static_cast<std::size_t>(first) * sizeof(float) * 20);
        glUniform1f(program.smoothness, Clamp01(batch.smoothness));
        const auto count = static_cast<GLsizei>(end - first);
        const std::size_t firstIndex = sub.firstIndex + (shadowCastersOnly ? gpu.depthIndexBase : 0);
        glDrawElementsInstanced(GL_TRIANGLES, static_cast<GLsizei>(sub.indexCount), gpu.indexType,
                                reinterpret_cast<const void*>(firstIndex * gpu.indexSize), count);
        CountDraw(std::int64_t{sub.indexCount} / 3 * count, !shadowCastersOnly);
    }
    glBindVertexArray(0);
}

void GlBackend::DrawSkinned(const DrawList& list, const SurfacePrograms& programs, bool shadowPass) {
    for (const SkinnedDraw& draw : list.skinned) {
        const bool wanted = shadowPass ? draw.castsShadows : !draw.shadowOnly;
        if (wanted && draw.mesh && !draw.skinMatrices.empty()) {
            DrawSkinnedOne(draw, programs, shadowPass);
        }
    }
    glBindVertexArray(0);
}

// A draw's sub-meshes may differ in smoothness and so in program; each program used gets the
// draw's joints once.
void GlBackend::DrawSkinnedOne(const SkinnedDraw& draw, const SurfacePrograms& programs, bool shadowPass) {
    const GpuMesh& gpu = meshes_.Get(*draw.mesh, frame_);
    if (!gpu.drawable) {
        return;
    }
    bool rigid = !draw.skinned || !gpu.skinned;
    if (!rigid && draw.skinMatrices.size() > static_cast<std::size_t>(kMaxJoints)) {
        if (!warnedJoints_) {
            Log::Error("renderer: mesh '" + draw.mesh->name + "' has " + std::to_string(draw.skinMatrices.size()) +
                       " joints, more than the " + std::to_string(kMaxJoints) + " a draw takes; drawing it unskinned");
            warnedJoints_ = true;
        }
        rigid = true;
    }
    skinRows_.clear();
    const std::size_t joints = rigid ? 1 : draw.skinMatrices.size();
    for (std::size_t j = 0; j < joints; ++j) {
        AppendRows(skinRows_, draw.skinMatrices[j]);
    }
    glBindVertexArray(meshes_.VertexArrayFor(*draw.mesh, gpu, draw.rendererSerial, draw.blendWeights, frame_));
    std::array<bool, 2> jointsGiven{};
    for (std::size_t s = 0; s < gpu.subMeshes.size(); ++s) {
        const SubMesh& sub = gpu.subMeshes[s];
        const float smoothness = Clamp01(s < draw.smoothness.size() ? draw.smoothness[s] : 0.5f);
        const int surface = static_cast<int>(SurfaceOf(smoothness));
        const Program& program = programs[surface];
        if (sub.indexCount == 0 || !program.valid()) {
            continue;
        }
        glUseProgram(program.id);
        if (!jointsGiven[surface]) {
            glUniform4fv(program.skin, static_cast<GLsizei>(joints * 3), skinRows_.data());
            glUniform1f(program.rigid, rigid ? 1.0f : 0.0f);
            jointsGiven = shadowPass ? std::array<bool, 2>{true, true} : jointsGiven;
            jointsGiven[surface] = true;
        }
        if (!shadowPass) {
            const Color c = s < draw.colors.size() ? draw.colors[s] : Color::White();
            glUniform4f(program.tint, c.r, c.g, c.b, c.a);
            glUniform1f(program.smoothness, smoothness);
        }
        const std::size_t firstIndex = sub.firstIndex + (shadowPass ? gpu.depthIndexBase : 0);
        glDrawElements(GL_TRIANGLES, static_cast<GLsizei>(sub.indexCount), gpu.indexType,
                       reinterpret_cast<const void*>(firstIndex * gpu.indexSize));
        CountDraw(sub.indexCount / 3, !shadowPass);
    }
}

void GlBackend::DrawSky() {
    if (!sky_.valid()) {
        return;
    }
    glEnable(GL_DEPTH_TEST);
    glDepthFunc(GL_LEQUAL);
    glDepthMask(GL_FALSE);
    glDisable(GL_CULL_FACE);
    glUseProgram(sky_.id);
    glBindVertexArray(emptyArray_);
    glDrawArrays(GL_TRIANGLES, 0, 3);
    CountDraw(1, true);
    glBindVertexArray(0);
}

// Blob shadows stand in for the shadow map; with a map in use they would darken twice.
void GlBackend::DrawBlobShadows(const DrawList& list) {
    if (!blob_.valid() || list.blobShadows.empty() || shadowMapInUse_) {
        return;
    }
    quadData_.clear();
    for (const DrawBlobShadow& blob : list.blobShadows) {
        quadData_.insert(quadData_.end(), {blob.position.x, blob.position.y, blob.position.z, blob.radius});
    }
    blobs_.Write(quadData_.data(), quadData_.size() * sizeof(float));
    BlendedState();
    glUseProgram(blob_.id);
    glBindVertexArray(blobArray_);
    const auto count = static_cast<GLsizei>(list.blobShadows.size());
    glDrawArraysInstanced(GL_TRIANGLE_STRIP, 0, 4, count);
    CountDraw(2 * std::int64_t{count}, true);
    glBindVertexArray(0);
}

void GlBackend::DrawParticles(const DrawList& list) {
    if (!particle_.valid() || list.particles.empty()) {
        return;
    }
    quadData_.clear();
    for (const DrawParticle& p : list.particles) {
        quadData_.insert(quadData_.end(), {p.position.x, p.position.y, p.position.z, p.size, p.color.r, p.color.g,
                                           p.color.b, p.color.a});
    }
    particles_.Write(quadData_.data(), quadData_.size() * sizeof(float));
    BlendedState();
    glUseProgram(particle_.id);
    glBindVertexArray(particleArray_);
    const auto count = static_cast<GLsizei>(list.particles.size());
    glDrawArraysInstanced(GL_TRIANGLE_STRIP, 0, 4, count);
    CountDraw(2 * std::int64_t{count}, true);
    glBindVertexArray(0);
    glDepthMask(GL_TRUE);
}

} // namespace dino::gl
