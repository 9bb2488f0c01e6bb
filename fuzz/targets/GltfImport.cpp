// The glTF importer, on binary (.glb) or text (.gltf) input: the first byte picks the extension.
#include "fuzz/targets/FuzzSupport.h"
#include "platform/Model.h"
#include "platform/ObjectTemplate.h"

namespace dino::fuzz {

DINO_FUZZ_ENTRY(FuzzGltfImport) {
    if (size == 0) {
        return 0;
    }
    const auto file = ScratchDir() / (data[0] % 2 == 0 ? "fuzz.glb" : "fuzz.gltf");
    WriteInput(file, data + 1, size - 1);
    ClearModelCache(); // the cache keys on the path and time: every input must be read
    ObjectTemplate owner("fuzz", "Model");
    ImportModel(file.string(), owner, owner.root());
    return 0;
}

} // namespace dino::fuzz
