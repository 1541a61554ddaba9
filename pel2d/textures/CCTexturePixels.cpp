// Pixel-format facts and the CPU repacking of decoded pixels into texture formats.
#include "CCTexturePixels.h"

#include <cstdint>
#include <cstring>

// Answers questions about texture formats from two sources: a table indexed by the format enum for
// names, bit counts and GL types, and a switch for the bytes a pixel takes in memory. Repacking
// goes through a common form: a source pixel is decoded to four 8-bit channels, which are then
// encoded into the target format. The byte counts the encoder returns must agree with
// ccPixelFormatStoredBytesPerPixel, which sizes the output.
NS_CC_BEGIN

namespace {

struct FormatInfo {
    const char* name;
    unsigned int bitsPerPixel;
    GLenum glFormat;  // 0: nothing is uploaded
    GLenum glType;
};

// Indexed by CCTexture2DPixelFormat.
const FormatInfo kFormats[] = {
    {"RGBA8888", 32, GL_RGBA, GL_UNSIGNED_BYTE},
    {"RGB888", 32, GL_RGB, GL_UNSIGNED_BYTE},
    {"RGB565", 16, GL_RGB, GL_UNSIGNED_SHORT_5_6_5},
    {"A8", 8, GL_ALPHA, GL_UNSIGNED_BYTE},
    {"I8", 8, GL_LUMINANCE, GL_UNSIGNED_BYTE},
    {"AI88", 16, GL_LUMINANCE_ALPHA, GL_UNSIGNED_BYTE},
    {"RGBA4444", 16, GL_RGBA, GL_UNSIGNED_SHORT_4_4_4_4},
    {"RGB5A1", 16, GL_RGBA, GL_UNSIGNED_SHORT_5_5_5_1},
    {"PVRTC4", 4, 0, 0},
    {"PVRTC2", 2, 0, 0},
};
const unsigned int kFormatCount = sizeof(kFormats) / sizeof(kFormats[0]);

// The cast to unsigned turns a negative value into a large one, so this single comparison rejects
// values on both sides of the table.
const FormatInfo* infoFor(CCTexture2DPixelFormat format) {
    unsigned int index = static_cast<unsigned int>(format);
    return index < kFormatCount ? &kFormats[index] : nullptr;
}

// Channels in the range 0 to 255, held as unsigned int so that the shifts in writePixel need no
// casts.
struct Rgba {
    unsigned int r, g, b, a;
};

Rgba readPixel(const unsigned char* p, CCPixelLayout layout) {
    switch (layout) {
    case kCCPixelLayoutRGBA8888:
        return {p[0], p[1], p[2], p[3]};
    case kCCPixelLayoutRGB888:
        return {p[0], p[1], p[2], 255};
    case kCCPixelLayoutRGB565: {
        uint16_t v;
        std::memcpy(&v, p, 2);
        unsigned int r = (v >> 11) & 0x1F, g = (v >> 5) & 0x3F, b = v & 0x1F;
        // The top bits are repeated in the low ones so that full scale stays full scale: a 5-bit
        // 31 becomes 248 | 7 = 255 and 16 becomes 128 | 4 = 132. A plain shift would stop at 248.
        return {(r << 3) | (r >> 2), (g << 2) | (g >> 4), (b << 3) | (b >> 2), 255};
    }
    case kCCPixelLayoutA8:
        return {255, 255, 255, p[0]};
    }
    return {0, 0, 0, 0};
}

// memcpy keeps the native byte order, in which GL reads packed 16-bit pixels, and also works at
// odd addresses.
void put16(unsigned char* out, unsigned int value) {
    uint16_t v = static_cast<uint16_t>(value);
    std::memcpy(out, &v, 2);
}

// Writes one pixel; returns the bytes written.
unsigned int writePixel(unsigned char* out, const Rgba& c, CCTexture2DPixelFormat format) {
    switch (format) {
    case kCCTexture2DPixelFormat_RGBA8888:
        out[0] = static_cast<unsigned char>(c.r);
        out[1] = static_cast<unsigned char>(c.g);
        out[2] = static_cast<unsigned char>(c.b);
        out[3] = static_cast<unsigned char>(c.a);
        return 4;
    case kCCTexture2DPixelFormat_RGB888:
        out[0] = static_cast<unsigned char>(c.r);
        out[1] = static_cast<unsigned char>(c.g);
        out[2] = static_cast<unsigned char>(c.b);
        return 3;
    case kCCTexture2DPixelFormat_RGB565:
        // Red 255, green 128 and blue 0 give 31 << 11 | 32 << 5 | 0 = 0xFC00; the low bits are cut
        // off, not rounded.
        put16(out, ((c.r >> 3) << 11) | ((c.g >> 2) << 5) | (c.b >> 3));
        return 2;
    case kCCTexture2DPixelFormat_A8:
        out[0] = static_cast<unsigned char>(c.a);
        return 1;
    case kCCTexture2DPixelFormat_I8:
        out[0] = ccPixelIntensity(c.r, c.g, c.b);
        return 1;
    case kCCTexture2DPixelFormat_AI88:
        out[0] = ccPixelIntensity(c.r, c.g, c.b);
        out[1] = static_cast<unsigned char>(c.a);
        return 2;
    case kCCTexture2DPixelFormat_RGBA4444:
        put16(out, ((c.r >> 4) << 12) | ((c.g >> 4) << 8) | ((c.b >> 4) << 4) | (c.a >> 4));
        return 2;
    case kCCTexture2DPixelFormat_RGB5A1:
        // Alpha keeps a single bit: 127 becomes 0 and 128 becomes 1.
        put16(out, ((c.r >> 3) << 11) | ((c.g >> 3) << 6) | ((c.b >> 3) << 1) | (c.a >> 7));
        return 2;
    default:
        return 0;
    }
}

}  // namespace

unsigned int ccPixelFormatStoredBytesPerPixel(CCTexture2DPixelFormat format) {
    switch (format) {
    case kCCTexture2DPixelFormat_RGBA8888:
        return 4;
    case kCCTexture2DPixelFormat_RGB888:
        // Three bytes here, while the format table counts 32 bits for RGB888, so buffer sizes must
        // come from this function.
        return 3;
    case kCCTexture2DPixelFormat_A8:
    case kCCTexture2DPixelFormat_I8:
        return 1;
    case kCCTexture2DPixelFormat_RGB565:
    case kCCTexture2DPixelFormat_AI88:
    case kCCTexture2DPixelFormat_RGBA4444:
    case kCCTexture2DPixelFormat_RGB5A1:
        return 2;
    default:
        return 0;
    }
}

namespace {

bool isLayoutsOwnFormat(CCPixelLayout layout, CCTexture2DPixelFormat format) {
    return (layout == kCCPixelLayoutRGBA8888 && format == kCCTexture2DPixelFormat_RGBA8888) ||
           (layout == kCCPixelLayoutRGB888 && format == kCCTexture2DPixelFormat_RGB888) ||
           (layout == kCCPixelLayoutRGB565 && format == kCCTexture2DPixelFormat_RGB565) ||
           (layout == kCCPixelLayoutA8 && format == kCCTexture2DPixelFormat_A8);
}

}  // namespace

bool ccPixelFormatGLFormat(CCTexture2DPixelFormat format, GLenum* glFormat, GLenum* glType) {
    const FormatInfo* info = infoFor(format);
    // A zero glFormat marks the compressed rows. On false the two outputs are left untouched.
    if (info == nullptr || info->glFormat == 0) {
        return false;
    }
    *glFormat = info->glFormat;
    *glType = info->glType;
    return true;
}

unsigned int ccPixelFormatBitsPerPixel(CCTexture2DPixelFormat format) {
    const FormatInfo* info = infoFor(format);
    return info != nullptr ? info->bitsPerPixel : 0xFFFFFFFFu;
}

const char* ccPixelFormatName(CCTexture2DPixelFormat format) {
    const FormatInfo* info = infoFor(format);
    return info != nullptr ? info->name : nullptr;
}

unsigned int ccPixelLayoutBytesPerPixel(CCPixelLayout layout) {
    switch (layout) {
    case kCCPixelLayoutRGBA8888:
        return 4;
    case kCCPixelLayoutRGB888:
        return 3;
    case kCCPixelLayoutRGB565:
        return 2;
    case kCCPixelLayoutA8:
        return 1;
    }
    return 0;
}

bool ccRepackPixels(const unsigned char* pixels, size_t pixelCount, CCPixelLayout layout, CCTexture2DPixelFormat format,
                    std::vector<unsigned char>& out) {
    out.clear();
    unsigned int outBytes = ccPixelFormatStoredBytesPerPixel(format);
    // Null pixels are refused here as well. Since out was cleared first, a false return comes with
    // an empty vector.
    if (outBytes == 0 || isLayoutsOwnFormat(layout, format) || pixels == nullptr) {
        return false;
    }
    unsigned int inBytes = ccPixelLayoutBytesPerPixel(layout);
    out.resize(pixelCount * outBytes);
    unsigned char* dst = out.data();
    const unsigned char* src = pixels;
    for (size_t i = 0; i < pixelCount; ++i, src += inBytes) {
        // writePixel returns the bytes it wrote, so dst advances by outBytes per pixel and stays
        // inside the resized vector. Three RGB565 pixels going to RGBA8888 read 6 bytes and write
        // 12.
        dst += writePixel(dst, readPixel(src, layout), format);
    }
    return true;
}

NS_CC_END
