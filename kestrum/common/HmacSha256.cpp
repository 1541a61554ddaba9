// HMAC-SHA-256 through nettle (see HmacSha256.h).
#include "kestrum/common/HmacSha256.h"

#include <nettle/hmac.h>
#include <nettle/memops.h>

namespace kestrum_common {

std::string HmacSha256Hex(std::string_view key, std::string_view bytes) {
    hmac_sha256_ctx context;
    hmac_sha256_set_key(&context, key.size(), reinterpret_cast<const uint8_t*>(key.data()));
    hmac_sha256_update(&context, bytes.size(), reinterpret_cast<const uint8_t*>(bytes.data()));
    // 32 bytes, so the text below comes to 64 digits.
    uint8_t digest[SHA256_DIGEST_SIZE];
    hmac_sha256_digest(&context, sizeof digest, digest);
    static const char kDigits[] = "0123456789abcdef";
    std::string hex;
    hex.reserve(2 * sizeof digest);
    for (const uint8_t byte : digest) {
        // High half first: the byte 0x3A gives "3", then "a".
        hex += kDigits[byte >> 4];
        hex += kDigits[byte & 0xF];
    }
    return hex;
}

bool SameDigest(std::string_view a, std::string_view b) {
    // Lengths are compared first, so a difference in length may show in the time. memeql_sec then
    // reads all the bytes whatever the earlier ones held, and returns non-zero when they are
    // equal.
    return a.size() == b.size() && memeql_sec(a.data(), b.data(), a.size()) != 0;
}

}  // namespace kestrum_common
