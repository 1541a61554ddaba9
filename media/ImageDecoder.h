// Decoding of encoded images (files or bytes in memory) into 8-bit RGBA pixels, shared by the
// paint-engine library and the scene-graph engine.
//
// The format is recognised by its leading bytes: PNG (libpng), JPEG (libjpeg), WebP (libwebp)
// and TIFF (libtiff); anything else is offered to stb_image (BMP, GIF, TGA, PSD, HDR, PNM).
// Every decoder refuses sizes beyond the limits its caller passes before it sizes a buffer, and
// a damaged or truncated input fails cleanly. Safe to call from any thread.
#ifndef PELORIN_MEDIA_IMAGEDECODER_H
#define PELORIN_MEDIA_IMAGEDECODER_H

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace media {

// The encodings recognised by their leading bytes; Other is whatever stb_image reads.
enum class ImageFormat { Unknown, Png, Jpeg, WebP, Tiff, Other };

// How colour relates to alpha in the decoded pixels.
enum class AlphaMode { Straight, Premultiplied };

// The largest image file that any reader of the program takes (the library, the engine, an
// import): a file above it is refused unread.
constexpr int64_t kMaxImageFileBytes = int64_t(1) << 30;

// What a caller accepts: no side above maxSide, no image above maxPixels pixels, no file above
// maxFileBytes bytes, whatever the input declares.
struct ImageLimits {
    int64_t maxSide;
    int64_t maxPixels;
    int64_t maxFileBytes;
};

// What a background picture is decoded within, on every route that decodes one (the canvas's
// background, the background row of the layer panel). The canvas shows a background at most 2048
// pixels a side, so a picture of up to 32 million pixels (a large photograph) is more than any
// background needs; the file is bounded by what such a picture takes unpacked. A drawing names
// its background by a path read at every open, so these bound the time that open takes.
constexpr ImageLimits kBackgroundLimits = {32768, int64_t(1) << 25, (int64_t(4) << 25) + (int64_t(1) << 20)};

// A decoded image: width * height pixels of R, G, B, A bytes, rows top to bottom, width * 4
// bytes a row. An image without alpha comes out opaque (A = 255). bitsPerComponent is the
// depth of the source (16 for a 16-bit PNG or TIFF, 32 for HDR) although the pixels always
// hold 8-bit channels.
struct DecodedImage {
    int width = 0;
    int height = 0;
    int bitsPerComponent = 0;
    ImageFormat format = ImageFormat::Unknown;
    std::vector<unsigned char> pixels;
};

// The format the leading bytes announce; Unknown when none of the recognised ones.
ImageFormat SniffImageFormat(const unsigned char* data, size_t size);

// Decodes an image held in memory. False, with out untouched, for anything that cannot be
// decoded, including sizes beyond the limits.
bool DecodeImageMemory(const unsigned char* data, size_t size, const ImageLimits& limits, AlphaMode alpha,
                       DecodedImage& out);
// The same for a regular file of at most limits.maxFileBytes bytes, read as a file handed to the
// program is (media/BoundedFile.h): false for a folder, a device, a missing file, a larger one
// (refused by its size, unread), or one that changed while it was read.
bool DecodeImageFile(const std::string& path, const ImageLimits& limits, AlphaMode alpha, DecodedImage& out);

}  // namespace media

#endif  // PELORIN_MEDIA_IMAGEDECODER_H
