/*
 * Builds GL programs from sources shared by ES and desktop contexts. BuildProgram offers the
 * sources to the test hook, compiles and links them, then looks up uniform locations and ties the
 * frame block and shadow map to their fixed slots. A failure is logged and gives a program with id
 * 0. The GL context must be current.
 */
#include "platform/backend/gl/GlProgram.h"

#include <sstream>
#include <vector>

#include "platform/Log.h"
#include "platform/backend/gl/GlTestHooks.h"

namespace dino::gl {
namespace {

// A function-local static is built on first use, so the hook exists whatever the order of static
// initialisation.
ShaderSourceHook& Hook() {
    static ShaderSourceHook hook;
    return hook;
}

std::string ForContext(const std::string& body, bool esContext) {
    if (esContext) {
        return "#version 300 es\n" + body;
    }
    std::string out = "#version 330 core\n";
    std::istringstream lines(body);
    for (std::string line; std::getline(lines, line);) {
        // Only a line that starts with the word is dropped; an indented one stays. The version
        // line must come first in GLSL, so the sources carry none of their own.
        if (line.rfind("precision ", 0) != 0) {
            out += line;
            out += '\n';
        }
    }
    return out;
}

std::string InfoLog(GLuint object, bool isProgram) {
    GLint length = 0;
    isProgram ? glGetProgramiv(object, GL_INFO_LOG_LENGTH, &length)
              : glGetShaderiv(object, GL_INFO_LOG_LENGTH, &length);
    // The length GL reports includes the closing zero. At least one byte is kept, so an empty log
    // is still a valid string.
    std::vector<char> text(static_cast<std::size_t>(length > 1 ? length : 1), '\0');
    isProgram ? glGetProgramInfoLog(object, length, nullptr, text.data())
              : glGetShaderInfoLog(object, length, nullptr, text.data());
    std::string log(text.data());
    for (char& c : log) {
        c = c == '\n' ? ' ' : c;
    }
    return log;
}

GLuint Compile(const std::string& name, GLenum stage, const std::string& source, bool esContext) {
    const std::string text = ForContext(source, esContext);
    const char* data = text.c_str();
    const GLuint shader = glCreateShader(stage);
    glShaderSource(shader, 1, &data, nullptr);
    glCompileShader(shader);
    GLint ok = GL_FALSE;
    glGetShaderiv(shader, GL_COMPILE_STATUS, &ok);
    if (ok == GL_TRUE) {
        return shader;
    }
    Log::Error("renderer: the " + std::string(stage == GL_VERTEX_SHADER ? "vertex" : "fragment") + " shader of '" +
               name + "' does not compile: " + InfoLog(shader, false));
    glDeleteShader(shader);
    return 0;
}

void BindFixedSlots(Program& program) {
    // A program without the block yields GL_INVALID_INDEX, and missing uniforms yield -1, which
    // glUniform calls ignore.
    const GLuint block = glGetUniformBlockIndex(program.id, "Frame");
    if (block != GL_INVALID_INDEX) {
        glUniformBlockBinding(program.id, block, kFrameBlockBinding);
    }
    program.skin = glGetUniformLocation(program.id, "uSkin");
    program.rigid = glGetUniformLocation(program.id, "uRigid");
    program.tint = glGetUniformLocation(program.id, "uTint");
    program.smoothness = glGetUniformLocation(program.id, "uSmoothness");
    const GLint shadowMap = glGetUniformLocation(program.id, "uShadowMap");
    if (shadowMap >= 0) {
        glUseProgram(program.id);
        glUniform1i(shadowMap, kShadowMapUnit);
        glUseProgram(0);
    }
}

} // namespace

void SetShaderSourceHookForTests(ShaderSourceHook hook) {
    Hook() = std::move(hook);
}

Program BuildProgram(const std::string& name, std::string vertex, std::string fragment, bool esContext) {
    if (Hook()) {
        Hook()(name, vertex, fragment);
    }
    const GLuint vs = Compile(name, GL_VERTEX_SHADER, vertex, esContext);
    // After a failed vertex shader the fragment shader is not tried, so a failed build logs one
    // error.
    const GLuint fs = vs ? Compile(name, GL_FRAGMENT_SHADER, fragment, esContext) : 0;
    Program program;
    if (vs && fs) {
        program.id = glCreateProgram();
        glAttachShader(program.id, vs);
        glAttachShader(program.id, fs);
        glLinkProgram(program.id);
        GLint ok = GL_FALSE;
        glGetProgramiv(program.id, GL_LINK_STATUS, &ok);
        if (ok != GL_TRUE) {
            Log::Error("renderer: the program '" + name + "' does not link: " + InfoLog(program.id, true));
            glDeleteProgram(program.id);
            program.id = 0;
        }
    }
    // The linked program no longer needs its shader objects; GL frees them once nothing has them
    // attached. This also releases a vertex shader whose partner failed.
    if (vs) {
        glDeleteShader(vs);
    }
    if (fs) {
        glDeleteShader(fs);
    }
    if (program.valid()) {
        BindFixedSlots(program);
    }
    return program;
}

void DestroyProgram(Program& program) {
    if (program.id) {
        glDeleteProgram(program.id);
    }
    // Resetting the id makes a second call do nothing.
    program = Program{};
}

} // namespace dino::gl
