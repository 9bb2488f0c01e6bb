#pragma once
// Tags and layers of scene objects. A tag is an interned name: comparing two tags compares one
// pointer, so gameplay resolves its tags once (as constants) and never compares strings per frame.

#include <cstdint>
#include <string>
#include <string_view>

namespace dino {

class Tag {
public:
    /// The tag every object starts with.
    Tag();
    /// The interned tag of that name; the same name always gives an equal tag. Any thread.
    static Tag Named(std::string_view name);

    const std::string& name() const { return *name_; }
    friend bool operator==(const Tag& a, const Tag& b) { return a.name_ == b.name_; }

private:
    explicit Tag(const std::string* name) : name_(name) {}
    const std::string* name_;
};

/// Layer index, 0..31.
using Layer = std::int32_t;
inline constexpr int kLayerCount = 32;

/// Bit mask over layers, for ray casts and overlap checks.
struct LayerMask {
    std::uint32_t bits = 0xffffffffu;

    static constexpr LayerMask Of(Layer layer) { return {1u << static_cast<std::uint32_t>(layer)}; }
    constexpr bool Contains(Layer layer) const { return (bits >> static_cast<std::uint32_t>(layer)) & 1u; }
};

} // namespace dino
