// The formats without a library of their own (BMP, GIF, TGA, PSD, HDR, PNM) through stb_image.
#include <cstdint>

#include <stb/stb_image.h>

#include "media/FormatDecoders.h"

namespace media {
namespace detail {

bool DecodeWithStb(const unsigned char* data, size_t size, const ImageLimits& limits, DecodedImage& out) {
    if (size > static_cast<size_t>(INT32_MAX)) return false;
    const int length = static_cast<int>(size);
    int w = 0, h = 0, comp = 0;
    if (!stbi_info_from_memory(data, length, &w, &h, &comp)) return false;
    if (!SizeAcceptable(w, h, limits)) return false;
    const int bits = stbi_is_hdr_from_memory(data, length) ? 32 : stbi_is_16_bit_from_memory(data, length) ? 16 : 8;
    int w2 = 0, h2 = 0;
    unsigned char* px = stbi_load_from_memory(data, length, &w2, &h2, &comp, 4);
    if (!px) return false;
    if (w2 != w || h2 != h) {
        stbi_image_free(px);
        return false;
    }
    std::vector<unsigned char> pixels(px, px + static_cast<size_t>(w) * static_cast<size_t>(h) * 4);
    stbi_image_free(px);
    Deliver(w, h, bits, pixels, out);
    return true;
}

}  // namespace detail
}  // namespace media
