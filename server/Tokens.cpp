/*
 * Creates device tokens, hashes them for storage and extracts them from a request header. NewToken
 * and BearerToken have to agree on length and alphabet, or issued tokens would be turned away when
 * they come back.
 */
#include "server/Tokens.h"

#include <openssl/evp.h>
#include <openssl/rand.h>

#include <algorithm>
#include <array>
#include <stdexcept>

namespace dino::server {
namespace {

constexpr std::size_t kTokenBytes = 32;
// 32 bytes are 256 bits: 42 characters of 6 bits, plus one for the last 4 bits.
constexpr std::size_t kTokenLength = 43;
constexpr std::string_view kBase64Url = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789-_";

// Collects bits from the left and emits a character whenever six are held. At most 5 bits carry
// over between bytes, so older bits shifted out of the top no longer matter.
std::string Base64Url(const unsigned char* bytes, std::size_t count) {
    std::string text;
    std::uint32_t bits = 0;
    int held = 0;
    for (std::size_t i = 0; i < count; ++i) {
        bits = (bits << 8) | bytes[i];
        held += 8;
        while (held >= 6) {
            held -= 6;
            text += kBase64Url[(bits >> held) & 0x3F];
        }
    }
    // Pads the leftover bits with zeros on the right; for 32 bytes, 4 bits remain and shift left
    // by 2.
    if (held > 0) {
        text += kBase64Url[(bits << (6 - held)) & 0x3F];
    }
    return text;
}

} // namespace

std::string NewToken() {
    std::array<unsigned char, kTokenBytes> bytes{};
    if (RAND_bytes(bytes.data(), static_cast<int>(bytes.size())) != 1) {
        throw std::runtime_error("no random bytes for a token");
    }
    return Base64Url(bytes.data(), bytes.size());
}

TokenHash HashToken(std::string_view token) {
    std::array<unsigned char, EVP_MAX_MD_SIZE> digest{};
    unsigned int length = 0;
    EVP_Digest(token.data(), token.size(), digest.data(), &length, EVP_sha256(), nullptr);
    static constexpr std::string_view kHex = "0123456789abcdef";
    TokenHash hex;
    for (unsigned int i = 0; i < length; ++i) {
        hex += kHex[digest[i] >> 4];
        hex += kHex[digest[i] & 0x0F];
    }
    return hex;
}

std::optional<std::string> BearerToken(std::string_view header) {
    constexpr std::string_view kScheme = "Bearer ";
    // Exact match, including case and the single space: 7 + 43 = 50 characters.
    if (header.size() != kScheme.size() + kTokenLength || header.substr(0, kScheme.size()) != kScheme) {
        return std::nullopt;
    }
    const std::string_view token = header.substr(kScheme.size());
    const bool shaped =
        std::all_of(token.begin(), token.end(), [](char c) { return kBase64Url.find(c) != std::string_view::npos; });
    if (!shaped) {
        return std::nullopt;
    }
    return std::string(token);
}

} // namespace dino::server
