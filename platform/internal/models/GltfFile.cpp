// Reading a model file: the container (binary .glb or text .gltf) is checked before the JSON
// parser sees it, the JSON's nesting is bounded (the parser recurses), images are never decoded
// (the game's models colour their vertices), and every exception from the third-party reader is
// turned into a message.

#include <algorithm>
#include <cctype>
#include <cstdint>
#include <cstring>
#include <exception>
#include <filesystem>
#include <fstream>
#include <string_view>

#include <tiny_gltf.h>

#include "platform/internal/core/JsonNesting.h"
#include "platform/internal/models/GltfImport.h"

namespace dino::gltf {
namespace {

constexpr std::uint32_t kGlbMagic = 0x46546C67;  // "glTF"
constexpr std::uint32_t kJsonChunk = 0x4E4F534A; // "JSON"
constexpr std::size_t kMaxFileSize = 512u << 20; // far beyond any model the game ships
constexpr int kMaxJsonDepth = 64;

std::uint32_t ReadU32(const std::vector<unsigned char>& bytes, std::size_t at) {
    std::uint32_t value;
    std::memcpy(&value, bytes.data() + at, 4);
    return value;
}

bool ReadBytes(const std::string& path, std::vector<unsigned char>& bytes, std::string& error) {
    std::error_code failure;
    if (!std::filesystem::is_regular_file(path, failure)) {
        error = "no such file";
        return false;
    }
    const std::uintmax_t size = std::filesystem::file_size(path, failure);
    if (failure || size > kMaxFileSize) {
        error = failure ? "cannot read the file" : "the file is too large";
        return false;
    }
    std::ifstream in(path, std::ios::binary);
    bytes.resize(static_cast<std::size_t>(size));
    if (!in.read(reinterpret_cast<char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()))) {
        error = "cannot read the file";
        return false;
    }
    return true;
}

// The JSON chunk of a .glb after checking the header and chunk sizes.
bool GlbJson(const std::vector<unsigned char>& bytes, const unsigned char*& json, std::size_t& size,
             std::string& error) {
    if (bytes.size() < 20) {
        error = "the file is truncated (no room for the binary glTF header)";
        return false;
    }
    if (ReadU32(bytes, 4) != 2) {
        error = "binary glTF version " + std::to_string(ReadU32(bytes, 4)) + " is not supported (only 2)";
        return false;
    }
    const std::uint32_t length = ReadU32(bytes, 8);
    // A length below the header's own 20 bytes would wrap the chunk check below.
    if (length < 20) {
        error = "the binary glTF header gives a length of " + std::to_string(length) + " bytes, shorter than itself";
        return false;
    }
    if (length > bytes.size()) {
        error = "the file is truncated (" + std::to_string(bytes.size()) + " of " + std::to_string(length) + " bytes)";
        return false;
    }
    const std::uint32_t chunk = ReadU32(bytes, 12);
    if (ReadU32(bytes, 16) != kJsonChunk || chunk > length - 20) {
        error = "the binary glTF's first chunk is not a complete JSON chunk";
        return false;
    }
    // The binary chunk, when there is one, must fit with its own 8-byte header; the reader only
    // checks the payload against the file length and would read past the end.
    const std::size_t binary = 20 + static_cast<std::size_t>(chunk);
    if (binary < length && (length - binary < 8 || ReadU32(bytes, binary) > length - binary - 8)) {
        error = "the file is truncated (the binary chunk is incomplete)";
        return false;
    }
    json = bytes.data() + 20;
    size = chunk;
    return true;
}

// glTF needs no image to be decoded for this game; keeping them undecoded also keeps the image
// decoder away from outside data.
bool SkipImage(tinygltf::Image*, const int, std::string*, std::string*, int, int, const unsigned char*, int, void*) {
    return true;
}

std::string FirstLine(const std::string& text) {
    const std::size_t end = text.find('\n');
    std::string line = text.substr(0, end);
    while (!line.empty() && (line.back() == '\r' || line.back() == ' ')) {
        line.pop_back();
    }
    return line.empty() ? "the file is not valid glTF" : line;
}

// Extensions a file may require without changing what the game reads from it.
bool RequiredExtensionsKnown(const tinygltf::Model& file, std::string& error) {
    static const char* const kHarmless[] = {"KHR_materials_unlit", "KHR_texture_transform",
                                            "KHR_materials_emissive_strength"};
    for (const std::string& extension : file.extensionsRequired) {
        const bool harmless = std::any_of(std::begin(kHarmless), std::end(kHarmless),
                                          [&](const char* known) { return extension == known; });
        if (!harmless) {
            error = "the file needs the glTF extension " + extension + ", which is not supported";
            return false;
        }
    }
    return true;
}

bool Parse(const std::string& path, const std::vector<unsigned char>& bytes, tinygltf::Model& file,
           std::string& error) {
    const bool binary = bytes.size() >= 4 && ReadU32(bytes, 0) == kGlbMagic;
    const unsigned char* json = bytes.data();
    std::size_t jsonSize = bytes.size();
    if (binary && !GlbJson(bytes, json, jsonSize, error)) {
        return false;
    }
    std::size_t first = 0;
    while (first < jsonSize && std::isspace(json[first])) {
        ++first;
    }
    if (first == jsonSize || json[first] != '{') {
        error = binary ? "the binary glTF's JSON chunk is not a JSON object" : "not a glTF file";
        return false;
    }
    if (FirstTooDeep(std::string_view(reinterpret_cast<const char*>(json), jsonSize), kMaxJsonDepth)) {
        error = "the JSON is nested more than " + std::to_string(kMaxJsonDepth) + " levels deep";
        return false;
    }
    tinygltf::TinyGLTF reader;
    reader.SetImageLoader(&SkipImage, nullptr);
    std::string parseError;
    std::string warning;
    const std::string baseDir = std::filesystem::path(path).parent_path().string();
    bool ok = false;
    try {
        ok = binary ? reader.LoadBinaryFromMemory(&file, &parseError, &warning, bytes.data(),
                                                  static_cast<unsigned int>(bytes.size()), baseDir)
                    : reader.LoadASCIIFromString(&file, &parseError, &warning, reinterpret_cast<const char*>(json),
                                                 static_cast<unsigned int>(jsonSize), baseDir);
    } catch (const std::exception& exception) {
        parseError = exception.what();
        ok = false;
    }
    if (!ok) {
        error = FirstLine(parseError);
        return false;
    }
    return RequiredExtensionsKnown(file, error);
}

} // namespace

std::shared_ptr<Model> ReadModelFile(const std::string& path, std::string& error) {
    std::vector<unsigned char> bytes;
    tinygltf::Model file;
    if (!ReadBytes(path, bytes, error) || !Parse(path, bytes, file, error)) {
        return nullptr;
    }
    auto model = std::make_shared<Model>();
    model->path = path;
    std::vector<int> nodeOf;
    try {
        if (!ConvertNodes(file, *model, nodeOf, error) || !ConvertMeshes(file, nodeOf, *model, error) ||
            !ConvertAnimations(file, nodeOf, *model, error) || !ConvertAnimatorSetup(file, *model, error)) {
            return nullptr;
        }
    } catch (const std::exception& exception) {
        error = std::string("cannot be read: ") + exception.what();
        return nullptr;
    }
    return model;
}

} // namespace dino::gltf
