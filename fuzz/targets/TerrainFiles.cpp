// The terrain's heights file (binary) and trees file (JSON): the first byte picks which.
#include <span>

#include "fuzz/targets/FuzzSupport.h"
#include "platform/TerrainFiles.h"

namespace dino::fuzz {

DINO_FUZZ_ENTRY(FuzzTerrainFiles) {
    if (size == 0) {
        return 0;
    }
    if (data[0] % 2 == 0) {
        DecodeHeights(std::span(reinterpret_cast<const std::byte*>(data + 1), size - 1), "fuzz.heights");
    } else {
        ParseTrees(std::string_view(reinterpret_cast<const char*>(data + 1), size - 1), "fuzz.trees.json");
    }
    return 0;
}

} // namespace dino::fuzz
