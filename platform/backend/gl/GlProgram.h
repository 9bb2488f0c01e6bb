#pragma once
// Compiling and linking the renderer's programs for the context at hand: GLSL ES 3.00 as written
// on an ES context, the same source under "#version 330 core" without precision lines on desktop
// GL. A program that fails logs its info log once and comes back empty (id 0).

#include <epoxy/gl.h>

#include <string>

namespace dino::gl {

/// The texture unit the shadow map stays bound to.
inline constexpr GLint kShadowMapUnit = 1;
/// The uniform-buffer binding of the per-frame block.
inline constexpr GLuint kFrameBlockBinding = 0;

struct Program {
    GLuint id = 0;
    GLint skin = -1;       // uSkin
    GLint rigid = -1;      // uRigid
    GLint tint = -1;       // uTint
    GLint smoothness = -1; // uSmoothness

    bool valid() const { return id != 0; }
};

/// Builds the program called `name` (for the log and the test hook). On failure logs one line
/// with the info log and returns an empty program.
Program BuildProgram(const std::string& name, std::string vertex, std::string fragment, bool esContext);
void DestroyProgram(Program& program);

} // namespace dino::gl
