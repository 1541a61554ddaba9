// The formats without a library of their own (BMP, GIF, TGA, PSD, HDR, PNM) through stb_image.
#include <cstdint>

#include <stb/stb_image.h>

#include "media/FormatDecoders.h"

namespace media {
namespace detail {

namespace {

// A 16-bit PNM read at its own channel count (stb_image converts 16-bit PNM samples to another
// channel count as if they were 8-bit ones), widened to RGBA here: grey to grey, opaque. stb_image
// copies the samples as the file holds them, most significant byte first: each sample's first
// byte in memory is its 8-bit value.
bool DecodePnm16(const unsigned char* data, int length, int w, int h, std::vector<unsigned char>& pixels) {
    int w2 = 0, h2 = 0, comp = 0;
    stbi_us* px = stbi_load_16_from_memory(data, length, &w2, &h2, &comp, 0);
    if (!px) return false;
    const bool ok = w2 == w && h2 == h && (comp == 1 || comp == 3);
    if (ok) {
        const size_t n = static_cast<size_t>(w) * static_cast<size_t>(h);
        pixels.resize(n * 4);
        for (size_t i = 0; i < n; ++i) {
            const stbi_us* s = px + i * size_t(comp);
            unsigned char* d = &pixels[i * 4];
            for (int c = 0; c < 3; ++c) d[c] = reinterpret_cast<const unsigned char*>(s + (comp == 3 ? c : 0))[0];
            d[3] = 255;
        }
    }
    stbi_image_free(px);
    return ok;
}

}  // namespace

bool DecodeWithStb(const unsigned char* data, size_t size, const ImageLimits& limits, DecodedImage& out) {
    if (size > static_cast<size_t>(INT32_MAX)) return false;
    const int length = static_cast<int>(size);
    // stb_image reads what the data lacks as zeros, and in places past its end.
    PnmDepth pnm = PnmDepth::NotPnm;
    if (!StbSamplesPresent(data, size, &pnm)) return false;
    int w = 0, h = 0, comp = 0;
    if (!stbi_info_from_memory(data, length, &w, &h, &comp)) return false;
    if (!SizeAcceptable(w, h, limits)) return false;
    const int bits = stbi_is_hdr_from_memory(data, length) ? 32 : stbi_is_16_bit_from_memory(data, length) ? 16 : 8;
    std::vector<unsigned char> pixels;
    if (pnm == PnmDepth::Sixteen) {
        if (!DecodePnm16(data, length, w, h, pixels)) return false;
    } else {
        int w2 = 0, h2 = 0;
        unsigned char* px = stbi_load_from_memory(data, length, &w2, &h2, &comp, 4);
        if (!px) return false;
        if (w2 != w || h2 != h) {
            stbi_image_free(px);
            return false;
        }
        pixels.assign(px, px + static_cast<size_t>(w) * static_cast<size_t>(h) * 4);
        stbi_image_free(px);
    }
    Deliver(w, h, bits, pixels, out);
    return true;
}

}  // namespace detail
}  // namespace media
