// Format recognition, the choice of decoder and the alpha conversion.
#include "media/ImageDecoder.h"

#include <cstring>
#include <utility>

#include "media/BoundedFile.h"
#include "media/FormatDecoders.h"

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace media {

namespace {

// Recognises an image by its leading bytes, has the matching decoder fill a local DecodedImage and
// converts its colour to the alpha mode asked for. The decoders come back here for SizeAcceptable,
// before they allocate, and for Deliver, once they have succeeded. DecodeImageFile only puts a
// size-bounded read in front of DecodeImageMemory. The caller's image is assigned last, so a
// failed decode leaves it as it was.
bool StartsWith(const unsigned char* data, size_t size, const char* magic, size_t n, size_t at = 0) {
    return size >= at + n && std::memcmp(data + at, magic, n) == 0;
}

// Which decoders hand out premultiplied colour, and which only opaque pixels.
bool DecoderPremultiplies(ImageFormat format) { return format == ImageFormat::Tiff; }
bool DecoderIsOpaque(ImageFormat format) { return format == ImageFormat::Jpeg; }

// Colour channels times alpha / 255, rounded: (c * a + 127) / 255.
void PremultiplyScalar(unsigned char* p, size_t pixels) {
    for (size_t i = 0; i < pixels; ++i, p += 4) {
        const unsigned a = p[3];
        // With alpha 255 the formula gives c back, so opaque pixels are skipped.
        if (a == 255) continue;
        for (size_t c = 0; c < 3; ++c) p[c] = static_cast<unsigned char>((p[c] * a + 127) / 255);
    }
}

void Premultiply(std::vector<unsigned char>& px) {
    unsigned char* p = px.data();
    const size_t pixels = px.size() / 4;
    size_t i = 0;
#if defined(__SSE2__)
    // Four pixels at a time in 16-bit lanes; alpha is multiplied by 255 and so kept. With
    // t = c * a + 128, (t + (t >> 8)) >> 8 is the same rounding as the scalar division.
    const __m128i zero = _mm_setzero_si128();
    // _mm_set_epi16 takes the highest lane first: lanes 3 and 7 are set, the alphas of the two
    // pixels.
    const __m128i alphaLanes = _mm_set_epi16(-1, 0, 0, 0, -1, 0, 0, 0);
    const __m128i full = _mm_set1_epi16(255), half = _mm_set1_epi16(128);
    for (; i + 4 <= pixels; i += 4, p += 16) {
        const __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p));
        __m128i lanes[2] = {_mm_unpacklo_epi8(v, zero), _mm_unpackhi_epi8(v, zero)};
        for (__m128i& h : lanes) {
            // Copies each pixel's alpha over its four lanes; the next line then puts 255 into the
            // alpha lane itself.
            __m128i a = _mm_shufflehi_epi16(_mm_shufflelo_epi16(h, _MM_SHUFFLE(3, 3, 3, 3)), _MM_SHUFFLE(3, 3, 3, 3));
            a = _mm_or_si128(_mm_andnot_si128(alphaLanes, a), _mm_and_si128(alphaLanes, full));
            // t is at most 255 * 255 + 128 = 65153, and 65407 with t >> 8 added, so unsigned
            // 16-bit lanes suffice. For c = 200 and a = 128, t is 25728, and (25728 + 100) >> 8 =
            // 100.
            const __m128i t = _mm_add_epi16(_mm_mullo_epi16(h, a), half);
            h = _mm_srli_epi16(_mm_add_epi16(t, _mm_srli_epi16(t, 8)), 8);
        }
        _mm_storeu_si128(reinterpret_cast<__m128i*>(p), _mm_packus_epi16(lanes[0], lanes[1]));
    }
#endif
    // Takes the up to three pixels left over, or all of them without SSE2.
    PremultiplyScalar(p, pixels - i);
}

void Unpremultiply(std::vector<unsigned char>& px) {
    for (size_t i = 0; i + 3 < px.size(); i += 4) {
        const unsigned a = px[i + 3];
        if (a == 255) continue;
        for (size_t c = 0; c < 3; ++c) {
            // Colour under zero alpha is lost and becomes black. Adding a / 2 rounds to nearest:
            // 100 at alpha 128 gives 25564 / 128 = 199. Colour above its alpha is clamped below:
            // 200 at alpha 100 gives 510, stored as 255.
            const unsigned v = a == 0 ? 0 : (px[i + c] * 255u + a / 2) / a;
            px[i + c] = static_cast<unsigned char>(v > 255 ? 255 : v);
        }
    }
}

}  // namespace

namespace detail {

bool SizeAcceptable(int64_t width, int64_t height, const ImageLimits& limits) {
    // Rows are addressed with 32-bit strides by the libraries: never beyond 2^29 pixels a side.
    const int64_t side = limits.maxSide < (int64_t(1) << 29) ? limits.maxSide : (int64_t(1) << 29);
    // The sides are checked before they are multiplied: at 2^29 each at most, their product stays
    // within 2^58 and cannot overflow.
    return width > 0 && height > 0 && width <= side && height <= side && width * height <= limits.maxPixels;
}

void Deliver(int width, int height, int bitsPerComponent, std::vector<unsigned char>& pixels, DecodedImage& out) {
    out.width = width;
    out.height = height;
    out.bitsPerComponent = bitsPerComponent;
    // Swapping avoids a copy; the decoder's vector is left with whatever out held before. The
    // format is set later, by DecodeImageMemory.
    out.pixels.swap(pixels);
}

}  // namespace detail

ImageFormat SniffImageFormat(const unsigned char* data, size_t size) {
    if (!data) return ImageFormat::Unknown;
    if (StartsWith(data, size, "\x89PNG\r\n\x1a\n", 8)) return ImageFormat::Png;
    if (StartsWith(data, size, "\xff\xd8\xff", 3)) return ImageFormat::Jpeg;
    // Bytes 4 to 7 hold the RIFF length and are skipped; "RIFF" alone would also match WAV and AVI
    // files.
    if (StartsWith(data, size, "RIFF", 4) && StartsWith(data, size, "WEBP", 4, 8)) return ImageFormat::WebP;
    // Classic TIFF (42) and BigTIFF (43), little- and big-endian.
    if (StartsWith(data, size, "II*\0", 4) || StartsWith(data, size, "MM\0*", 4) ||
        StartsWith(data, size, "II+\0", 4) || StartsWith(data, size, "MM\0+", 4))
        return ImageFormat::Tiff;
    return ImageFormat::Unknown;
}

bool DecodeImageMemory(const unsigned char* data, size_t size, const ImageLimits& limits, AlphaMode alpha,
                       DecodedImage& out) {
    if (!data || size == 0) return false;
    DecodedImage img;
    const ImageFormat format = SniffImageFormat(data, size);
    bool ok = false;
    switch (format) {
    case ImageFormat::Png:
        ok = detail::DecodePng(data, size, limits, img);
        break;
    case ImageFormat::Jpeg:
        ok = detail::DecodeJpeg(data, size, limits, img);
        break;
    case ImageFormat::WebP:
        ok = detail::DecodeWebp(data, size, limits, img);
        break;
    case ImageFormat::Tiff:
        ok = detail::DecodeTiff(data, size, limits, img);
        break;
    case ImageFormat::Unknown:
    case ImageFormat::Other:
        ok = detail::DecodeWithStb(data, size, limits, img);
        break;
    }
    if (!ok) return false;
    // Unrecognised data that still decoded came through DecodeWithStb, and is reported as Other.
    img.format = format == ImageFormat::Unknown ? ImageFormat::Other : format;
    const bool premultiplied = DecoderPremultiplies(img.format);
    // Converts only when the decoder's form differs from the one asked for. Opaque pixels are the
    // same in both.
    if (!DecoderIsOpaque(img.format)) {
        if (alpha == AlphaMode::Premultiplied && !premultiplied) Premultiply(img.pixels);
        if (alpha == AlphaMode::Straight && premultiplied) Unpremultiply(img.pixels);
    }
    out = std::move(img);
    return true;
}

bool DecodeImageFile(const std::string& path, const ImageLimits& limits, AlphaMode alpha, DecodedImage& out) {
    // A negative limit would turn into a huge size_t in the cast below.
    if (path.empty() || limits.maxFileBytes < 0) return false;
    // A larger file is refused by its size before anything of it is read.
    const BoundedFile file = readWholeFile(path, static_cast<size_t>(limits.maxFileBytes));
    if (!file.ok()) return false;
    return DecodeImageMemory(reinterpret_cast<const unsigned char*>(file.bytes.data()), file.bytes.size(), limits,
                             alpha, out);
}

}  // namespace media
