#pragma once
// Test-only seam: lets a test change a shader's source before it is compiled, to prove that a
// program which does not build falls back instead of failing. Not for game code.

#include <functional>
#include <string>
#include <string_view>

namespace dino::gl {

/// Called with the program's name ("lit.instanced", "lit.skinned", "sky", ...) and its two
/// sources, which it may change. An empty function removes the hook. Applies to backends
/// created after the call.
using ShaderSourceHook = std::function<void(std::string_view program, std::string& vertex, std::string& fragment)>;
void SetShaderSourceHookForTests(ShaderSourceHook hook);

} // namespace dino::gl
