// WebP through libwebp, lossy or lossless, to straight RGBA.
#include <webp/decode.h>

#include "media/FormatDecoders.h"

namespace media {
namespace detail {

bool DecodeWebp(const unsigned char* data, size_t size, const ImageLimits& limits, DecodedImage& out) {
    int w = 0, h = 0;
    if (!WebPGetInfo(data, size, &w, &h)) return false;
    if (!SizeAcceptable(w, h, limits)) return false;
    std::vector<unsigned char> px(static_cast<size_t>(w) * static_cast<size_t>(h) * 4);
    if (!WebPDecodeRGBAInto(data, size, px.data(), px.size(), w * 4)) return false;
    Deliver(w, h, 8, px, out);
    return true;
}

}  // namespace detail
}  // namespace media
