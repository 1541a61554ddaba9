// SHA-256 through nettle (see Sha256.h).
#include "kestrum/opening/Sha256.h"

#include <nettle/sha2.h>

namespace kestrum_opening {

// Hashes the whole view with nettle in one update, then spells the digest out byte by byte.
std::string Sha256Hex(std::string_view bytes) {
    sha256_ctx context;
    sha256_init(&context);
    sha256_update(&context, bytes.size(), reinterpret_cast<const uint8_t*>(bytes.data()));
    uint8_t digest[SHA256_DIGEST_SIZE];
    sha256_digest(&context, sizeof digest, digest);
    static const char kDigits[] = "0123456789abcdef";
    std::string hex;
    hex.reserve(2 * sizeof digest);
    for (const uint8_t byte : digest) {
        // High half first, so 0x0A gives "0a" and keeps its leading zero.
        hex += kDigits[byte >> 4];
        hex += kDigits[byte & 0xF];
    }
    return hex;
}

}  // namespace kestrum_opening
