// PNG through libpng's simplified interface: every colour type and depth to 8-bit RGBA.
#include <cstring>

#include <png.h>

#include "media/FormatDecoders.h"

namespace media {
namespace detail {

// Reads the header first, so that the declared size is checked before the pixel buffer is
// allocated, then has libpng convert the samples straight into that buffer. A failure at any step
// leaves out untouched.
bool DecodePng(const unsigned char* data, size_t size, const ImageLimits& limits, DecodedImage& out) {
    png_image image;
    std::memset(&image, 0, sizeof(image));
    image.version = PNG_IMAGE_VERSION;
    if (!png_image_begin_read_from_memory(&image, data, size)) return false;
    if (!SizeAcceptable(image.width, image.height, limits)) {
        png_image_free(&image);
        return false;
    }
    // Has to come before the format is overwritten below: libpng sets the linear flag for 16-bit
    // samples, so such a file reports 16 although its pixels arrive as 8-bit.
    const int bits = (image.format & PNG_FORMAT_FLAG_LINEAR) ? 16 : 8;
    image.format = PNG_FORMAT_RGBA;
    std::vector<unsigned char> px(static_cast<size_t>(image.width) * image.height * 4);
    if (!png_image_finish_read(&image, nullptr, px.data(), static_cast<png_int_32>(image.width * 4), nullptr)) {
        png_image_free(&image);
        return false;
    }
    Deliver(static_cast<int>(image.width), static_cast<int>(image.height), bits, px, out);
    return true;
}

}  // namespace detail
}  // namespace media
