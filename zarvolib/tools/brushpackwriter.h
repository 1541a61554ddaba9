// Writing a brush package: a zip archive whose entries are deflated and encrypted with the
// traditional zip password. Shared by the packing tool and the tests that need packages.
#pragma once

#include <cstdint>
#include <random>
#include <string>
#include <vector>

#include <zlib.h>

#include "zarvolib/zipcrypt.h"

namespace brushpack {

struct PackEntry {
    std::string name;
    std::string data;
};

namespace detail {

inline void put16(std::vector<unsigned char>& out, uint32_t v) {
    out.push_back(static_cast<unsigned char>(v & 0xff));
    out.push_back(static_cast<unsigned char>((v >> 8) & 0xff));
}

inline void put32(std::vector<unsigned char>& out, uint32_t v) {
    put16(out, v & 0xffff);
    put16(out, v >> 16);
}

inline bool Deflate(const std::string& in, std::vector<unsigned char>& out) {
    z_stream zs{};
    if (deflateInit2(&zs, Z_BEST_COMPRESSION, Z_DEFLATED, -MAX_WBITS, 8, Z_DEFAULT_STRATEGY) != Z_OK) return false;
    out.resize(deflateBound(&zs, static_cast<uLong>(in.size())) + 16);
    zs.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(in.data()));
    zs.avail_in = static_cast<uInt>(in.size());
    zs.next_out = out.data();
    zs.avail_out = static_cast<uInt>(out.size());
    int res = deflate(&zs, Z_FINISH);
    out.resize(zs.total_out);
    deflateEnd(&zs);
    return res == Z_STREAM_END;
}

}  // namespace detail

// A fixed modification stamp (1 January 2020, 00:00) keeps a package independent of when it
// was built.
constexpr uint16_t kPackDosTime = 0;
constexpr uint16_t kPackDosDate = ((2020 - 1980) << 9) | (1 << 5) | 1;

// The archive holding the entries in the given order, each encrypted with password.
inline bool BuildPackage(const std::vector<PackEntry>& entries, const std::string& password,
                         std::vector<unsigned char>& zip) {
    using detail::put16;
    using detail::put32;
    struct Placed {
        const PackEntry* entry;
        uint32_t crc, compressedSize, size, offset;
    };
    std::random_device rd;
    std::vector<Placed> placed;
    zip.clear();
    for (const PackEntry& e : entries) {
        std::vector<unsigned char> packed;
        if (!detail::Deflate(e.data, packed)) return false;
        Placed p;
        p.entry = &e;
        p.crc = static_cast<uint32_t>(
            crc32(0L, reinterpret_cast<const Bytef*>(e.data.data()), static_cast<uInt>(e.data.size())));
        p.size = static_cast<uint32_t>(e.data.size());
        p.compressedSize = static_cast<uint32_t>(packed.size() + ZIPCRYPT_HEADER_SIZE);
        p.offset = static_cast<uint32_t>(zip.size());

        // Local header: version 2.0, flag 1 (encrypted), deflated.
        put32(zip, 0x04034b50);
        put16(zip, 20);
        put16(zip, 1);
        put16(zip, 8);
        put16(zip, kPackDosTime);
        put16(zip, kPackDosDate);
        put32(zip, p.crc);
        put32(zip, p.compressedSize);
        put32(zip, p.size);
        put16(zip, static_cast<uint32_t>(e.name.size()));
        put16(zip, 0);
        zip.insert(zip.end(), e.name.begin(), e.name.end());

        // Encryption header: 11 random bytes, then the CRC's high byte as the password check.
        ZipCryptKeys keys(password.data(), password.size());
        unsigned char header[ZIPCRYPT_HEADER_SIZE];
        for (size_t k = 0; k + 1 < ZIPCRYPT_HEADER_SIZE; k++) header[k] = static_cast<unsigned char>(rd() & 0xff);
        header[ZIPCRYPT_HEADER_SIZE - 1] = static_cast<unsigned char>(p.crc >> 24);
        for (unsigned char b : header) zip.push_back(keys.encrypt(b));
        for (unsigned char b : packed) zip.push_back(keys.encrypt(b));
        placed.push_back(p);
    }

    uint32_t centralStart = static_cast<uint32_t>(zip.size());
    for (const Placed& p : placed) {
        put32(zip, 0x02014b50);
        put16(zip, (3 << 8) | 20);  // made on Unix, version 2.0
        put16(zip, 20);
        put16(zip, 1);
        put16(zip, 8);
        put16(zip, kPackDosTime);
        put16(zip, kPackDosDate);
        put32(zip, p.crc);
        put32(zip, p.compressedSize);
        put32(zip, p.size);
        put16(zip, static_cast<uint32_t>(p.entry->name.size()));
        put16(zip, 0);  // extra field
        put16(zip, 0);  // comment
        put16(zip, 0);  // disk
        put16(zip, 0);  // internal attributes
        put32(zip, 0100644u << 16);
        put32(zip, p.offset);
        zip.insert(zip.end(), p.entry->name.begin(), p.entry->name.end());
    }
    uint32_t centralSize = static_cast<uint32_t>(zip.size()) - centralStart;
    put32(zip, 0x06054b50);
    put16(zip, 0);
    put16(zip, 0);
    put16(zip, static_cast<uint32_t>(placed.size()));
    put16(zip, static_cast<uint32_t>(placed.size()));
    put32(zip, centralSize);
    put32(zip, centralStart);
    put16(zip, 0);
    return true;
}

}  // namespace brushpack
