#pragma once
// The in-memory image of the store: one typed value per key. The map takes string_view keys
// directly, so a get never builds a std::string.

#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <unordered_set>
#include <variant>

namespace dino::prefs {

using StoredValue = std::variant<std::int32_t, float, std::string>;

/// The number written to the kind column of each row; the file format depends on these values.
enum class ValueKind : std::int32_t { Int = 1, Float = 2, Text = 3 };

inline ValueKind KindOf(const StoredValue& value) {
    if (std::holds_alternative<std::int32_t>(value)) {
        return ValueKind::Int;
    }
    return std::holds_alternative<float>(value) ? ValueKind::Float : ValueKind::Text;
}

struct KeyHash {
    using is_transparent = void;
    std::size_t operator()(std::string_view key) const noexcept { return std::hash<std::string_view>{}(key); }
};

using ValueMap = std::unordered_map<std::string, StoredValue, KeyHash, std::equal_to<>>;
using KeySet = std::unordered_set<std::string, KeyHash, std::equal_to<>>;

} // namespace dino::prefs
