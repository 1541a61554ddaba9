// The decoders of the single formats behind DecodeImageMemory (ImageDecoder.cpp). Each one
// checks the size its input declares against the limits before it sizes a buffer, and fills out
// only on success. Pixels are R, G, B, A bytes, rows top to bottom.
#ifndef PELORIN_MEDIA_FORMATDECODERS_H
#define PELORIN_MEDIA_FORMATDECODERS_H

#include <cstddef>
#include <cstdint>

#include "media/ImageDecoder.h"

namespace media {
namespace detail {

// Both sides positive and within the limits, and the pixel count too.
bool SizeAcceptable(int64_t width, int64_t height, const ImageLimits& limits);

// Hands a decoder's result to out.
void Deliver(int width, int height, int bitsPerComponent, std::vector<unsigned char>& pixels, DecodedImage& out);

// Straight alpha out.
bool DecodePng(const unsigned char* data, size_t size, const ImageLimits& limits, DecodedImage& out);
// Opaque pixels out (CMYK converted to RGB).
bool DecodeJpeg(const unsigned char* data, size_t size, const ImageLimits& limits, DecodedImage& out);
// Straight alpha out.
bool DecodeWebp(const unsigned char* data, size_t size, const ImageLimits& limits, DecodedImage& out);
// Premultiplied alpha out: libtiff associates unassociated alpha itself.
bool DecodeTiff(const unsigned char* data, size_t size, const ImageLimits& limits, DecodedImage& out);
// Straight alpha out; what stb_image reads (BMP, GIF, TGA, PSD, HDR, PNM).
bool DecodeWithStb(const unsigned char* data, size_t size, const ImageLimits& limits, DecodedImage& out);

// The sample depth of a binary PNM, which stb_image reads differently at 16 bits.
enum class PnmDepth { NotPnm, Eight, Sixteen };
// True when data is one of the formats DecodeWithStb takes and holds every sample its header
// declares (StbSamples.cpp); pnmDepth (if given) receives the depth of a PNM.
bool StbSamplesPresent(const unsigned char* data, size_t size, PnmDepth* pnmDepth);

}  // namespace detail
}  // namespace media

#endif  // PELORIN_MEDIA_FORMATDECODERS_H
