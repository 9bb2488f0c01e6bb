/*
 * Walks the text once, tracking bracket depth and string state, without checking that the JSON is
 * valid or that bracket kinds match.
 */
#include "platform/internal/core/JsonNesting.h"

namespace dino {

std::optional<std::size_t> FirstTooDeep(std::string_view json, int maxDepth) {
    int depth = 0;
    bool inString = false;
    bool escaped = false;
    for (std::size_t i = 0; i < json.size(); ++i) {
        const char c = json[i];
        if (inString) {
            // The character after a backslash is passed over, so an escaped quote does not end the
            // string.
            if (escaped) {
                escaped = false;
            } else if (c == '\\') {
                escaped = true;
            } else if (c == '"') {
                inString = false;
            }
        } else if (c == '"') {
            inString = true;
        } else if (c == '[' || c == '{') {
            // With maxDepth 2, the text [[[ gives offset 2.
            if (++depth > maxDepth) {
                return i;
            }
        } else if ((c == ']' || c == '}') && depth > 0) {
            // A stray closer must not buy extra depth for what follows.
            --depth;
        }
    }
    return std::nullopt;
}

} // namespace dino
