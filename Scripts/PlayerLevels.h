#pragma once
// Experience needed to leave each level.

#include <array>
#include <cstdint>

namespace dino {

class PlayerLevels {
public:
    PlayerLevels() = delete;

    /// Experience needed to leave `currentLevel`; 20000 from level 10 on.
    static std::int32_t GetXPRequiredForNextLevel(std::int32_t currentLevel);

private:
    static constexpr std::array<std::int32_t, 11> _xp = {0,    400,  600,   1000,  2000, 3500,
                                                         5500, 8000, 11000, 15000, 20000};
};

} // namespace dino
