#pragma once
// A pre-scan of JSON text for nesting depth, run before any recursive parser sees the text, so
// that hostile depth (a scene file, a model, a server's answer) is refused without deep recursion.

#include <cstddef>
#include <optional>
#include <string_view>

namespace dino {

/// The offset of the first `[` or `{` opened deeper than `maxDepth`, or nothing when the text
/// stays within it. Brackets inside strings do not count. Linear and allocation-free.
std::optional<std::size_t> FirstTooDeep(std::string_view json, int maxDepth);

} // namespace dino
