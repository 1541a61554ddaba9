// gzip in memory: CA2GZIPT compresses a buffer into one gzip member, CGZIP2AT decompresses
// gzip data (every member, CRC-checked) into a zero-terminated buffer. Used for the compressed
// form of a brush canvas's history log.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <vector>

#include <zlib.h>

// The gzip member: a 10-byte header (no flags, time 0, operating system 3), raw deflate data,
// then the CRC-32 and the length of the input, both little-endian.
template <size_t GROW = 10, int LEVEL = Z_DEFAULT_COMPRESSION, int STRATEGY = Z_DEFAULT_STRATEGY>
class CA2GZIPT {
public:
    CA2GZIPT(const void* data, size_t length) {
        static const unsigned char header[10] = {0x1f, 0x8b, 0x08, 0, 0, 0, 0, 0, 0, 0x03};
        m_out.reserve(GROW + length / 2);
        m_out.insert(m_out.end(), header, header + sizeof(header));
        z_stream zs{};
        if (deflateInit2(&zs, LEVEL, Z_DEFLATED, -MAX_WBITS, 8, STRATEGY) != Z_OK) return;
        zs.next_in = static_cast<Bytef*>(const_cast<void*>(data));
        zs.avail_in = static_cast<uInt>(length);
        unsigned char chunk[4096];
        int res;
        do {
            zs.next_out = chunk;
            zs.avail_out = sizeof(chunk);
            res = deflate(&zs, Z_FINISH);
            if (res == Z_STREAM_ERROR) break;
            m_out.insert(m_out.end(), chunk, chunk + (sizeof(chunk) - zs.avail_out));
        } while (res != Z_STREAM_END);
        deflateEnd(&zs);
        if (res != Z_STREAM_END) return;
        uint32_t crc = static_cast<uint32_t>(crc32(0L, static_cast<const Bytef*>(data), static_cast<uInt>(length)));
        uint32_t size = static_cast<uint32_t>(length);
        for (int i = 0; i < 4; i++) m_out.push_back(static_cast<unsigned char>(crc >> (8 * i)));
        for (int i = 0; i < 4; i++) m_out.push_back(static_cast<unsigned char>(size >> (8 * i)));
        ok = true;
    }

    const unsigned char* data() const { return m_out.data(); }
    size_t size() const { return m_out.size(); }
    bool ok = false;

private:
    std::vector<unsigned char> m_out;
};

// Decompresses gzip data; input that does not start with the gzip magic is taken as it is.
// The result always ends in a zero byte (not counted in size()).
template <size_t GROW = 1024>
class CGZIP2AT {
public:
    // Largest output accepted; a history log is far smaller.
    static constexpr size_t kMaxOutput = 64u * 1024u * 1024u;

    CGZIP2AT(const void* data, size_t length) {
        const unsigned char* in = static_cast<const unsigned char*>(data);
        m_out.reserve(GROW);
        if (length < 2 || in[0] != 0x1f || in[1] != 0x8b) {
            m_out.assign(in, in + length);
            finish(true);
            return;
        }
        size_t pos = 0;
        while (pos < length) {
            size_t used = 0;
            if (!member(in + pos, length - pos, &used)) {
                finish(false);
                return;
            }
            pos += used;
        }
        finish(true);
    }

    const char* psz() const { return reinterpret_cast<const char*>(m_out.data()); }
    size_t size() const { return m_size; }
    bool ok = false;

private:
    bool member(const unsigned char* in, size_t length, size_t* used) {
        if (length < 18 || in[0] != 0x1f || in[1] != 0x8b || in[2] != 8 || (in[3] & 0xe0)) return false;
        const unsigned flags = in[3];
        size_t pos = 10;
        if (flags & 4) {  // extra field
            if (pos + 2 > length) return false;
            size_t xlen = in[pos] | (in[pos + 1] << 8);
            pos += 2 + xlen;
        }
        for (unsigned bit : {8u, 16u}) {  // name, comment
            if (flags & bit) {
                while (pos < length && in[pos]) pos++;
                pos++;
            }
        }
        if (flags & 2)  // header CRC
            pos += 2;
        if (pos >= length) return false;

        z_stream zs{};
        if (inflateInit2(&zs, -MAX_WBITS) != Z_OK) return false;
        zs.next_in = const_cast<Bytef*>(in + pos);
        zs.avail_in = static_cast<uInt>(length - pos);
        const size_t start = m_out.size();
        unsigned char chunk[4096];
        int res;
        do {
            zs.next_out = chunk;
            zs.avail_out = sizeof(chunk);
            res = inflate(&zs, Z_NO_FLUSH);
            if (res != Z_OK && res != Z_STREAM_END) break;
            size_t got = sizeof(chunk) - zs.avail_out;
            if (m_out.size() + got > kMaxOutput) {
                res = Z_MEM_ERROR;
                break;
            }
            m_out.insert(m_out.end(), chunk, chunk + got);
            if (got == 0 && zs.avail_in == 0 && res != Z_STREAM_END) {
                res = Z_DATA_ERROR;  // the data ends inside the stream
                break;
            }
        } while (res != Z_STREAM_END);
        pos += zs.total_in;
        inflateEnd(&zs);
        if (res != Z_STREAM_END || pos + 8 > length) return false;
        uint32_t crc = 0, size = 0;
        for (int i = 0; i < 4; i++) {
            crc |= static_cast<uint32_t>(in[pos + i]) << (8 * i);
            size |= static_cast<uint32_t>(in[pos + 4 + i]) << (8 * i);
        }
        const size_t n = m_out.size() - start;
        if (crc != static_cast<uint32_t>(crc32(0L, m_out.data() + start, static_cast<uInt>(n))) ||
            size != static_cast<uint32_t>(n))
            return false;
        *used = pos + 8;
        return true;
    }

    void finish(bool success) {
        if (!success) m_out.clear();
        m_size = m_out.size();
        m_out.push_back(0);
        ok = success;
    }

    std::vector<unsigned char> m_out;
    size_t m_size = 0;
};
