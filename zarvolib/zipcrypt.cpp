/*
 * Advances the three keys of the zip cipher, first over the password bytes.
 */
#include "zarvolib/zipcrypt.h"

#include <zlib.h>

namespace {

inline uint32_t crc32_byte(uint32_t crc, uint8_t b) {
    static const z_crc_t* table = get_crc_table();
    return table[(crc ^ b) & 0xffu] ^ (crc >> 8);
}

}  // namespace

ZipCryptKeys::ZipCryptKeys(const char* password, size_t length) {
    for (size_t i = 0; i < length; i++) update(static_cast<uint8_t>(password[i]));
}

// The order matters: k1_ takes the new k0_, and k2_ the new k1_.
void ZipCryptKeys::update(uint8_t c) {
    k0_ = crc32_byte(k0_, c);
    k1_ = (k1_ + (k0_ & 0xffu)) * 134775813u + 1u;
    k2_ = crc32_byte(k2_, static_cast<uint8_t>(k1_ >> 24));
}
