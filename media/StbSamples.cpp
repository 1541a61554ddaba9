// Sizing of the formats read through stb_image (BMP, GIF, TGA, PSD, HDR, PNM) from their headers:
// stb_image reads missing samples as zeros, and in places past the end of its buffer, so a file
// is decoded only when it holds every sample (every packet, every block) its header declares.
#include <cstdint>
#include <cstdio>
#include <cstring>

#include "media/FormatDecoders.h"

namespace media {
namespace detail {

namespace {

// Reads bytes in order; a read past the end leaves the reader failed for good.
class Reader {
public:
    Reader(const unsigned char* data, size_t size) : m_data(data), m_size(size) {}

    bool ok() const { return m_ok; }
    size_t pos() const { return m_pos; }
    size_t left() const { return m_ok ? m_size - m_pos : 0; }
    // Moves to byte `at` of the data, at or after the current place.
    bool SeekForward(uint64_t at) { return at >= m_pos ? Skip(at - m_pos) : (m_ok = false); }
    bool Skip(uint64_t n) {
        if (!m_ok || n > m_size - m_pos) return m_ok = false;
        m_pos += size_t(n);
        return true;
    }
    unsigned U8() {
        if (!m_ok || m_pos >= m_size) {
            m_ok = false;
            return 0;
        }
        return m_data[m_pos++];
    }
    uint32_t Le(int bytes) {
        uint32_t v = 0;
        for (int i = 0; i < bytes; ++i) v |= uint32_t(U8()) << (8 * i);
        return v;
    }
    uint32_t Be(int bytes) {
        uint32_t v = 0;
        for (int i = 0; i < bytes; ++i) v = v << 8 | U8();
        return v;
    }
    bool StartsWith(const char* magic) const {
        const size_t n = std::strlen(magic);
        return m_size >= n && std::memcmp(m_data, magic, n) == 0;
    }
    // The text up to the next newline (without it); the reader fails when there is none.
    bool Line(const char*& text, size_t& length) {
        const void* nl = m_ok ? std::memchr(m_data + m_pos, '\n', m_size - m_pos) : nullptr;
        if (nl == nullptr) return m_ok = false;
        text = reinterpret_cast<const char*>(m_data + m_pos);
        length = size_t(static_cast<const unsigned char*>(nl) - (m_data + m_pos));
        m_pos += length + 1;
        return true;
    }

private:
    const unsigned char* m_data;
    size_t m_size;
    size_t m_pos = 0;
    bool m_ok = true;
};

// The largest side stb_image takes; anything larger is refused by it anyway.
const uint64_t kMaxSide = uint64_t(1) << 24;

// Binary PNM (P5 grey, P6 colour), with the header grammar stb_image reads: whitespace and
// comments between the fields, one character after the maximum value, then the samples, two
// bytes each above a maximum of 255.
bool PnmComplete(Reader& r, PnmDepth* depth) {
    r.Skip(1);
    const int channels = r.U8() == '6' ? 3 : 1;
    uint64_t fields[3] = {0, 0, 0};
    int c = int(r.U8());
    for (uint64_t& field : fields) {
        for (;;) {
            while (r.ok() && (c == ' ' || (c >= '\t' && c <= '\r'))) c = int(r.U8());
            if (!r.ok() || c != '#') break;
            while (r.ok() && c != '\n' && c != '\r') c = int(r.U8());
        }
        if (!r.ok() || c < '0' || c > '9') return false;
        while (r.ok() && c >= '0' && c <= '9') {
            field = field * 10 + uint64_t(c - '0');
            if (field > (uint64_t(1) << 32)) return false;
            c = int(r.U8());
        }
    }
    // The character after the maximum value has been read; a file that ends right after the
    // value has no samples either.
    if (!r.ok() || fields[0] == 0 || fields[1] == 0 || fields[0] > kMaxSide || fields[1] > kMaxSide) return false;
    if (fields[2] == 0 || fields[2] > 65535) return false;
    const uint64_t bytes = fields[2] > 255 ? 2 : 1;
    if (depth != nullptr) *depth = bytes == 2 ? PnmDepth::Sixteen : PnmDepth::Eight;
    return r.Skip(fields[0] * fields[1] * uint64_t(channels) * bytes);
}

// BMP without run-length data (stb_image reads no other): the rows from the data offset on, the
// last one without its padding.
bool BmpComplete(Reader& r) {
    r.Skip(10);
    const uint64_t offset = r.Le(4);
    const uint32_t headerSize = r.Le(4);
    int64_t width, height;
    unsigned bpp;
    if (headerSize == 12) {
        width = int16_t(r.Le(2));
        height = int16_t(r.Le(2));
        r.Skip(2);
        bpp = r.Le(2);
    } else if (headerSize == 40 || headerSize == 56 || headerSize == 108 || headerSize == 124) {
        width = int32_t(r.Le(4));
        height = int32_t(r.Le(4));
        r.Skip(2);
        bpp = r.Le(2);
    } else {
        return false;
    }
    if (!r.ok() || width <= 0 || height == 0 || uint64_t(width) > kMaxSide) return false;
    const uint64_t rows = uint64_t(height < 0 ? -height : height);
    if (rows > kMaxSide || (bpp != 1 && bpp != 4 && bpp != 8 && bpp != 16 && bpp != 24 && bpp != 32)) return false;
    const uint64_t rowBytes = (uint64_t(width) * bpp + 7) / 8;
    const uint64_t stride = (uint64_t(width) * bpp + 31) / 32 * 4;
    return r.SeekForward(offset < r.pos() ? r.pos() : offset) && r.Skip(stride * (rows - 1) + rowBytes);
}

// Sub-blocks of a GIF, up to and including the empty one that ends them.
bool GifSkipSubBlocks(Reader& r) {
    for (unsigned n; (n = r.U8()) != 0 && r.ok();) r.Skip(n);
    return r.ok();
}

// GIF: the colour tables and the blocks up to the end of the first image's data.
bool GifComplete(Reader& r) {
    r.Skip(10);
    const unsigned flags = r.U8();
    r.Skip(2);
    if (flags & 0x80) r.Skip(3u << ((flags & 7) + 1));
    while (r.ok()) {
        const unsigned block = r.U8();
        if (block == 0x21) {  // an extension: its label, then its sub-blocks
            r.Skip(1);
            if (!GifSkipSubBlocks(r)) return false;
        } else if (block == 0x2C) {  // an image: descriptor, local colour table, LZW data
            r.Skip(8);
            const unsigned local = r.U8();
            if (local & 0x80) r.Skip(3u << ((local & 7) + 1));
            r.Skip(1);  // the LZW minimum code size
            return GifSkipSubBlocks(r);
        } else {
            return false;  // the trailer, or damage, before any image
        }
    }
    return false;
}

// PackBits runs until `bytes` bytes are made: a count n below 128 copies n + 1 bytes, above 128
// repeats one byte 257 - n times, 128 is nothing.
bool PackBitsComplete(Reader& r, uint64_t bytes) {
    uint64_t made = 0;
    while (made < bytes && r.ok()) {
        const unsigned n = r.U8();
        if (n < 128) {
            r.Skip(n + 1);
            made += n + 1;
        } else if (n > 128) {
            r.Skip(1);
            made += 257 - n;
        }
    }
    return r.ok();
}

// PSD: the three sections before the image data, then every channel plane, raw or PackBits
// row by row.
bool PsdComplete(Reader& r) {
    r.Skip(4);
    if (r.Be(2) != 1) return false;
    r.Skip(6);
    const uint64_t channels = r.Be(2), height = r.Be(4), width = r.Be(4), depth = r.Be(2);
    r.Skip(2);
    if (!r.ok() || channels == 0 || channels > 56 || width == 0 || height == 0 || width > kMaxSide ||
        height > kMaxSide || (depth != 8 && depth != 16))
        return false;
    for (int section = 0; section < 3; ++section) r.Skip(r.Be(4));
    const unsigned compression = r.Be(2);
    const uint64_t rowBytes = width * (depth / 8);
    if (compression == 0) return r.Skip(channels * height * rowBytes);
    if (compression != 1) return false;
    r.Skip(channels * height * 2);  // the byte count of each row
    for (uint64_t row = 0; row < channels * height && r.ok(); ++row) PackBitsComplete(r, rowBytes);
    return r.ok();
}

// Radiance HDR: the header lines, the size line, then the scanlines, run-length coded per
// component when the first one is, else four bytes a pixel.
bool HdrComplete(Reader& r) {
    const char* text = nullptr;
    size_t length = 0;
    do {
        if (!r.Line(text, length)) return false;
    } while (length != 0);
    if (!r.Line(text, length) || length >= 64) return false;
    char line[64];
    std::memcpy(line, text, length);
    line[length] = '\0';
    long height = 0, width = 0;
    int used = 0;
    if (std::sscanf(line, "-Y %ld +X %ld%n", &height, &width, &used) != 2 || size_t(used) != length) return false;
    if (width <= 0 || height <= 0 || uint64_t(width) > kMaxSide || uint64_t(height) > kMaxSide) return false;
    const uint64_t w = uint64_t(width), h = uint64_t(height);
    Reader peek = r;
    const bool runLength = w >= 8 && w < 32768 && peek.U8() == 2 && peek.U8() == 2 && (peek.U8() & 0x80) == 0;
    if (!runLength) return r.Skip(w * h * 4);
    for (uint64_t row = 0; row < h; ++row) {
        if (r.U8() != 2 || r.U8() != 2 || r.Be(2) != w) return false;
        for (int component = 0; component < 4; ++component) {
            for (uint64_t x = 0; x < w;) {
                unsigned n = r.U8();
                if (!r.ok()) return false;
                if (n > 128) {
                    n -= 128;
                    r.Skip(1);
                } else {
                    r.Skip(n);
                }
                if (n == 0 || n > w - x) return false;
                x += n;
            }
        }
    }
    return r.ok();
}

// TGA, colour-mapped, true-colour or grey, raw or run-length coded.
bool TgaComplete(Reader& r) {
    const unsigned idLength = r.U8(), mapType = r.U8(), type = r.U8();
    r.Skip(2);
    const unsigned mapLength = r.Le(2), mapBits = r.U8();
    r.Skip(4);
    const uint64_t width = r.Le(2), height = r.Le(2);
    const unsigned bpp = r.U8();
    r.Skip(1);
    if (!r.ok() || width == 0 || height == 0) return false;
    const unsigned base = type & 7;
    if (mapType > 1 || (type != base && type != base + 8) || base == 0 || base > 3 || (base == 1) != (mapType == 1))
        return false;
    if (bpp != 8 && bpp != 15 && bpp != 16 && bpp != 24 && bpp != 32) return false;
    r.Skip(idLength);
    if (mapType == 1) r.Skip(uint64_t(mapLength) * ((mapBits + 7) / 8));
    const uint64_t pixelBytes = (bpp + 7) / 8, pixels = width * height;
    if (type == base) return r.Skip(pixels * pixelBytes);
    // A packet of up to 128 pixels: one value repeated, or its pixels one by one.
    for (uint64_t made = 0; made < pixels && r.ok();) {
        const unsigned header = r.U8();
        const uint64_t count = (header & 127) + 1;
        r.Skip(header & 128 ? pixelBytes : count * pixelBytes);
        made += count;
    }
    return r.ok();
}

}  // namespace

bool StbSamplesPresent(const unsigned char* data, size_t size, PnmDepth* pnmDepth) {
    if (data == nullptr || size == 0) return false;
    if (pnmDepth != nullptr) *pnmDepth = PnmDepth::NotPnm;
    Reader r(data, size);
    if (r.StartsWith("BM")) return BmpComplete(r);
    if (r.StartsWith("GIF87a") || r.StartsWith("GIF89a")) return GifComplete(r);
    if (r.StartsWith("8BPS")) return PsdComplete(r);
    if (r.StartsWith("#?RADIANCE\n") || r.StartsWith("#?RGBE\n")) return HdrComplete(r);
    if (r.StartsWith("P5") || r.StartsWith("P6")) return PnmComplete(r, pnmDepth);
    // stb_image takes whatever else its other readers recognise (Softimage PIC, a JPEG without
    // the usual third byte) and TGA, which has no magic number, last: only TGA is sized here.
    if (r.StartsWith("\x53\x80\xF6\x34") || r.StartsWith("\xFF\xD8")) return false;
    return TgaComplete(r);
}

}  // namespace detail
}  // namespace media
