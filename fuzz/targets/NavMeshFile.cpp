// The baked navigation-mesh file. Its length and checksum would turn away almost every mutated
// input, so an odd first byte has both made right for the rest, letting the tile checks see it.
#include <cstring>
#include <span>
#include <vector>

#include "fuzz/targets/FuzzSupport.h"
#include "platform/internal/navigation/NavMeshFile.h"

namespace dino::fuzz {

DINO_FUZZ_ENTRY(FuzzNavMeshFile) {
    if (size == 0) {
        return 0;
    }
    std::vector<std::byte> bytes(reinterpret_cast<const std::byte*>(data + 1),
                                 reinterpret_cast<const std::byte*>(data + size));
    // The envelope: mark (4 bytes), version (4), payload length (8), payload checksum (4).
    constexpr std::size_t kEnvelope = 20;
    if (data[0] % 2 == 1 && bytes.size() >= kEnvelope) {
        const std::uint64_t length = bytes.size() - kEnvelope;
        const std::uint32_t crc = Crc32(std::span(bytes).subspan(kEnvelope));
        std::memcpy(bytes.data() + 8, &length, sizeof(length));
        std::memcpy(bytes.data() + 16, &crc, sizeof(crc));
    }
    DecodeNavMesh(bytes, "fuzz.navmesh");
    return 0;
}

} // namespace dino::fuzz
