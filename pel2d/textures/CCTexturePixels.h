#ifndef PEL2D_CCTEXTUREPIXELS_H
#define PEL2D_CCTEXTUREPIXELS_H

// The texture pixel formats and the CPU repacking of decoded pixels into them: bits per pixel,
// names, the GL format and type of each, and the conversion from the layouts a decoded image
// arrives in (8-bit RGBA, packed 8-bit RGB, 16-bit 5-6-5, 8-bit alpha) into every format.

#include <GL/gl.h>

#include <cstddef>
#include <vector>

#include "CCPlatformMacros.h"

NS_CC_BEGIN

/// Pixel formats of a texture. Value 0 is also the default.
typedef enum {
    kCCTexture2DPixelFormat_RGBA8888,
    kCCTexture2DPixelFormat_RGB888,
    kCCTexture2DPixelFormat_RGB565,
    kCCTexture2DPixelFormat_A8,
    kCCTexture2DPixelFormat_I8,
    kCCTexture2DPixelFormat_AI88,
    kCCTexture2DPixelFormat_RGBA4444,
    kCCTexture2DPixelFormat_RGB5A1,
    kCCTexture2DPixelFormat_PVRTC4,
    kCCTexture2DPixelFormat_PVRTC2,

    kCCTexture2DPixelFormat_Default = kCCTexture2DPixelFormat_RGBA8888,
} CCTexture2DPixelFormat;

/// How the pixels of a decoded image lie in memory: rows packed back to back, top row first.
typedef enum {
    kCCPixelLayoutRGBA8888,  // four bytes R, G, B, A
    kCCPixelLayoutRGB888,    // three bytes R, G, B
    kCCPixelLayoutRGB565,    // one native 16-bit value (r >> 3) << 11 | (g >> 2) << 5 | b >> 3
    kCCPixelLayoutA8,        // one byte of alpha (coverage)
} CCPixelLayout;

/// The GL format and type that a pixel format uploads with; false for the compressed formats
/// and values outside the table (nothing is uploaded for them).
bool ccPixelFormatGLFormat(CCTexture2DPixelFormat format, GLenum* glFormat, GLenum* glType);

/// Bits per pixel of the format (RGB888 counts 32); 0xFFFFFFFF outside the table.
unsigned int ccPixelFormatBitsPerPixel(CCTexture2DPixelFormat format);
/// The format's name ("RGBA8888" ...), or null outside the table.
const char* ccPixelFormatName(CCTexture2DPixelFormat format);

/// Bytes a pixel of the format takes in memory (RGB888: 3); 0 for the compressed formats.
unsigned int ccPixelFormatStoredBytesPerPixel(CCTexture2DPixelFormat format);

/// Bytes per pixel of a decoded layout.
unsigned int ccPixelLayoutBytesPerPixel(CCPixelLayout layout);

/// Intensity (luminance) of an 8-bit colour, ITU-R BT.601 weights, rounded.
inline unsigned char ccPixelIntensity(unsigned int r, unsigned int g, unsigned int b) {
    return static_cast<unsigned char>((r * 299u + g * 587u + b * 114u + 500u) / 1000u);
}

/// Repacks pixelCount pixels of the layout into the format, writing 16-bit values in native
/// order. Pixels without alpha count as opaque, alpha-only pixels as white. Returns false and
/// leaves out empty when the pixels can be handed to GL as they are (the format is the layout's
/// own) or when the format has no uncompressed form (PVRTC).
bool ccRepackPixels(const unsigned char* pixels, size_t pixelCount, CCPixelLayout layout, CCTexture2DPixelFormat format,
                    std::vector<unsigned char>& out);

NS_CC_END

#endif  // PEL2D_CCTEXTUREPIXELS_H
