/*
 * Turns a block of 8-bit RGBA pixels into a PNG or JPEG file. EncodeImageFile picks the encoding
 * from the target's name, lets WritePng or WriteJpeg fill a temporary sibling file, and moves it
 * into place once the writer reports success. Both writers first pass the pixels through Prepare,
 * which packs them into rows of 4 or 3 bytes a pixel without padding, so neither handles alpha
 * modes itself. Failures come back as false, from libpng by its return value and from libjpeg by a
 * jump.
 */
#include "media/ImageEncoder.h"

#include <algorithm>
#include <cctype>
#include <csetjmp>
#include <cstdio>
#include <cstring>
#include <vector>

#include <jpeglib.h>
#include <png.h>

namespace media {

namespace {

// Only text is lowercased, so suffix must be given in lower case: "A.PNG" ends with ".png", but no
// name would match ".PNG".
bool EndsWith(const std::string& text, const char* suffix) {
    const size_t n = std::strlen(suffix);
    if (text.size() < n) return false;
    for (size_t i = 0; i < n; ++i) {
        if (std::tolower(static_cast<unsigned char>(text[text.size() - n + i])) != suffix[i]) return false;
    }
    return true;
}

// The pixels as straight RGBA, or RGB when alpha is dropped (premultiplied colours stay as they
// show over black).
std::vector<unsigned char> Prepare(const PixelsToEncode& in, bool keepAlpha) {
    const size_t count = static_cast<size_t>(in.width) * static_cast<size_t>(in.height);
    std::vector<unsigned char> out(count * (keepAlpha ? 4 : 3));
    unsigned char* o = out.data();
    const unsigned char* p = in.rgba;
    for (size_t i = 0; i < count; ++i, p += 4) {
        const unsigned a = p[3];
        // Alpha 0 would divide by zero, and alpha 255 leaves the colour as it is, so both are
        // copied unchanged.
        if (keepAlpha && in.alpha == AlphaMode::Premultiplied && a != 0 && a != 255) {
            // Adding a / 2 rounds to nearest: 64 at alpha 128 gives (16320 + 64) / 128 = 128. The
            // cap holds a colour larger than its alpha: 200 at alpha 100 would give 510.
            for (int c = 0; c < 3; ++c) *o++ = static_cast<unsigned char>(std::min(255u, (p[c] * 255u + a / 2) / a));
        } else {
            *o++ = p[0];
            *o++ = p[1];
            *o++ = p[2];
        }
        if (keepAlpha) *o++ = static_cast<unsigned char>(a);
    }
    return out;
}

bool WritePng(const std::string& path, const PixelsToEncode& in, bool keepAlpha) {
    std::vector<unsigned char> rows = Prepare(in, keepAlpha);
    png_image image;
    std::memset(&image, 0, sizeof(image));
    image.version = PNG_IMAGE_VERSION;
    image.width = static_cast<png_uint_32>(in.width);
    image.height = static_cast<png_uint_32>(in.height);
    image.format = keepAlpha ? PNG_FORMAT_RGBA : PNG_FORMAT_RGB;
    // The row stride of 0 tells libpng that the rows are packed, as Prepare leaves them.
    const int ok = png_image_write_to_file(&image, path.c_str(), 0, rows.data(), 0, nullptr);
    png_image_free(&image);
    return ok != 0;
}

struct JpegErrors {
    // Must stay the first member: OnJpegError casts the pointer to it back to the whole struct.
    jpeg_error_mgr base;
    jmp_buf escape;
};

// libjpeg requires that error_exit never returns, and its default one ends the process, so control
// jumps back into WriteJpeg.
void OnJpegError(j_common_ptr info) { longjmp(reinterpret_cast<JpegErrors*>(info->err)->escape, 1); }

bool WriteJpeg(const std::string& path, const PixelsToEncode& in) {
    std::vector<unsigned char> rgb = Prepare(in, false);
    FILE* file = std::fopen(path.c_str(), "wb");
    if (file == nullptr) return false;
    jpeg_compress_struct info;
    JpegErrors errors;
    info.err = jpeg_std_error(&errors.base);
    errors.base.error_exit = OnJpegError;
    // Set before the first libjpeg call that can fail. A later error lands here with a nonzero
    // value, and the file is closed on that path too.
    if (setjmp(errors.escape)) {
        jpeg_destroy_compress(&info);
        std::fclose(file);
        return false;
    }
    jpeg_create_compress(&info);
    jpeg_stdio_dest(&info, file);
    info.image_width = static_cast<JDIMENSION>(in.width);
    info.image_height = static_cast<JDIMENSION>(in.height);
    info.input_components = 3;
    info.in_color_space = JCS_RGB;
    jpeg_set_defaults(&info);
    jpeg_set_quality(&info, 90, TRUE);
    jpeg_start_compress(&info, TRUE);
    const size_t stride = static_cast<size_t>(in.width) * 3;
    while (info.next_scanline < info.image_height) {
        // jpeg_write_scanlines advances next_scanline, which both picks the row and ends the loop.
        JSAMPROW row = rgb.data() + info.next_scanline * stride;
        jpeg_write_scanlines(&info, &row, 1);
    }
    jpeg_finish_compress(&info);
    jpeg_destroy_compress(&info);
    // Closing flushes what is still buffered, so a full disk may show only here.
    return std::fclose(file) == 0;
}

}  // namespace

ImageFormat EncodingForPath(const std::string& path) {
    if (EndsWith(path, ".png")) return ImageFormat::Png;
    if (EndsWith(path, ".jpg") || EndsWith(path, ".jpeg")) return ImageFormat::Jpeg;
    return ImageFormat::Unknown;
}

bool EncodeImageFile(const std::string& path, const PixelsToEncode& pixels, bool rgbOnly) {
    if (pixels.rgba == nullptr || pixels.width <= 0 || pixels.height <= 0) return false;
    // written beside the target and renamed over it: a failed write leaves the old file alone
    const std::string partial = path + ".partial";
    bool ok = false;
    switch (EncodingForPath(path)) {
    case ImageFormat::Png:
        ok = WritePng(partial, pixels, !rgbOnly);
        break;
    case ImageFormat::Jpeg:
        ok = WriteJpeg(partial, pixels);
        break;
    default:
        return false;
    }
    if (ok) ok = std::rename(partial.c_str(), path.c_str()) == 0;
    if (!ok) std::remove(partial.c_str());
    return ok;
}

}  // namespace media
