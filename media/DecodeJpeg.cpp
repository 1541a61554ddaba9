// JPEG through libjpeg: greyscale, RGB and CMYK (plain or Adobe-inverted) to opaque RGBA.
#include <csetjmp>
#include <cstdio>

#include <jpeglib.h>
#include <jerror.h>

#include "media/FormatDecoders.h"

namespace media {
namespace detail {

namespace {

struct JpegError {
    jpeg_error_mgr mgr;
    std::jmp_buf jump;
    bool truncated;
};

void JpegErrorExit(j_common_ptr info) {
    JpegError* err = reinterpret_cast<JpegError*>(info->err);
    std::longjmp(err->jump, 1);
}

// Warnings are not printed; a file that ends before its last scan is remembered, since
// the decoder would otherwise pad the missing rows with grey and call it a success.
void JpegMessage(j_common_ptr info, int level) {
    JpegError* err = reinterpret_cast<JpegError*>(info->err);
    if (level < 0 && err->mgr.msg_code == JWRN_JPEG_EOF) err->truncated = true;
}

// No object with a destructor lives in this frame between setjmp and a possible longjmp: the
// pixels go to a buffer owned by the caller.
bool DecodeJpegInto(const unsigned char* data, size_t size, const ImageLimits& limits, std::vector<unsigned char>& px,
                    int& width, int& height) {
    jpeg_decompress_struct info;
    JpegError err;
    info.err = jpeg_std_error(&err.mgr);
    err.mgr.error_exit = JpegErrorExit;
    err.mgr.emit_message = JpegMessage;
    err.truncated = false;
    if (setjmp(err.jump)) {
        jpeg_destroy_decompress(&info);
        return false;
    }
    jpeg_create_decompress(&info);
    jpeg_mem_src(&info, data, static_cast<unsigned long>(size));
    jpeg_read_header(&info, TRUE);
    if (!SizeAcceptable(info.image_width, info.image_height, limits)) {
        jpeg_destroy_decompress(&info);
        return false;
    }
    const bool cmyk = info.jpeg_color_space == JCS_CMYK || info.jpeg_color_space == JCS_YCCK;
    info.out_color_space = cmyk ? JCS_CMYK : JCS_EXT_RGBA;
    jpeg_start_decompress(&info);
    width = static_cast<int>(info.output_width);
    height = static_cast<int>(info.output_height);
    const size_t stride = static_cast<size_t>(width) * 4;
    px.assign(stride * static_cast<size_t>(height), 0);
    while (info.output_scanline < info.output_height) {
        JSAMPROW row = px.data() + stride * info.output_scanline;
        jpeg_read_scanlines(&info, &row, 1);
    }
    // Adobe writes CMYK inverted (0 = full ink); others write it plain.
    const bool inverted = info.saw_Adobe_marker;
    jpeg_finish_decompress(&info);
    jpeg_destroy_decompress(&info);
    if (err.truncated) return false;
    if (cmyk) {
        for (size_t i = 0; i < px.size(); i += 4) {
            unsigned c = px[i], m = px[i + 1], y = px[i + 2], k = px[i + 3];
            if (!inverted) {
                c = 255 - c;
                m = 255 - m;
                y = 255 - y;
                k = 255 - k;
            }
            px[i] = static_cast<unsigned char>((c * k + 127) / 255);
            px[i + 1] = static_cast<unsigned char>((m * k + 127) / 255);
            px[i + 2] = static_cast<unsigned char>((y * k + 127) / 255);
            px[i + 3] = 255;
        }
    }
    return true;
}

}  // namespace

bool DecodeJpeg(const unsigned char* data, size_t size, const ImageLimits& limits, DecodedImage& out) {
    std::vector<unsigned char> px;
    int w = 0, h = 0;
    if (!DecodeJpegInto(data, size, limits, px, w, h)) return false;
    Deliver(w, h, 8, px, out);
    return true;
}

}  // namespace detail
}  // namespace media
