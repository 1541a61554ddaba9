// The traditional zip (PKWARE) entry encryption: the three-key stream cipher and its
// 12-byte entry header. Used to read the brush package and by the tool that writes it.
#pragma once

#include <cstddef>
#include <cstdint>

class ZipCryptKeys {
public:
    ZipCryptKeys(const char* password, size_t length);

    uint8_t decrypt(uint8_t c) {
        uint8_t p = static_cast<uint8_t>(c ^ stream_byte());
        update(p);
        return p;
    }
    uint8_t encrypt(uint8_t p) {
        uint8_t c = static_cast<uint8_t>(p ^ stream_byte());
        update(p);
        return c;
    }

private:
    uint8_t stream_byte() const {
        uint32_t temp = (k2_ | 2u) & 0xffffu;
        return static_cast<uint8_t>((temp * (temp ^ 1u)) >> 8);
    }
    void update(uint8_t c);

    uint32_t k0_ = 0x12345678u;
    uint32_t k1_ = 0x23456789u;
    uint32_t k2_ = 0x34567890u;
};

// Size of the encryption header in front of every encrypted entry's data.
constexpr size_t ZIPCRYPT_HEADER_SIZE = 12;
