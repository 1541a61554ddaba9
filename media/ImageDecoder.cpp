// Format recognition, the choice of decoder, the alpha conversion and whole-file reading.
#include "media/ImageDecoder.h"

#include <cstring>
#include <filesystem>
#include <fstream>
#include <system_error>
#include <utility>

#include "media/FormatDecoders.h"

namespace media {

namespace {

bool StartsWith(const unsigned char* data, size_t size, const char* magic, size_t n, size_t at = 0) {
    return size >= at + n && std::memcmp(data + at, magic, n) == 0;
}

// Which decoders hand out premultiplied colour.
bool DecoderPremultiplies(ImageFormat format) { return format == ImageFormat::Tiff; }

void Premultiply(std::vector<unsigned char>& px) {
    for (size_t i = 0; i + 3 < px.size(); i += 4) {
        const unsigned a = px[i + 3];
        if (a == 255) continue;
        for (size_t c = 0; c < 3; ++c) px[i + c] = static_cast<unsigned char>((px[i + c] * a + 127) / 255);
    }
}

void Unpremultiply(std::vector<unsigned char>& px) {
    for (size_t i = 0; i + 3 < px.size(); i += 4) {
        const unsigned a = px[i + 3];
        if (a == 255) continue;
        for (size_t c = 0; c < 3; ++c) {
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
    return width > 0 && height > 0 && width <= side && height <= side && width * height <= limits.maxPixels;
}

}  // namespace detail

ImageFormat SniffImageFormat(const unsigned char* data, size_t size) {
    if (!data) return ImageFormat::Unknown;
    if (StartsWith(data, size, "\x89PNG\r\n\x1a\n", 8)) return ImageFormat::Png;
    if (StartsWith(data, size, "\xff\xd8\xff", 3)) return ImageFormat::Jpeg;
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
        case ImageFormat::Png: ok = detail::DecodePng(data, size, limits, img); break;
        case ImageFormat::Jpeg: ok = detail::DecodeJpeg(data, size, limits, img); break;
        case ImageFormat::WebP: ok = detail::DecodeWebp(data, size, limits, img); break;
        case ImageFormat::Tiff: ok = detail::DecodeTiff(data, size, limits, img); break;
        case ImageFormat::Unknown:
        case ImageFormat::Other: ok = detail::DecodeWithStb(data, size, limits, img); break;
    }
    if (!ok) return false;
    img.format = format == ImageFormat::Unknown ? ImageFormat::Other : format;
    const bool premultiplied = DecoderPremultiplies(img.format);
    if (alpha == AlphaMode::Premultiplied && !premultiplied) Premultiply(img.pixels);
    if (alpha == AlphaMode::Straight && premultiplied) Unpremultiply(img.pixels);
    out = std::move(img);
    return true;
}

bool DecodeImageFile(const std::string& path, const ImageLimits& limits, AlphaMode alpha, DecodedImage& out) {
    std::vector<unsigned char> bytes;
    if (!ReadRegularFile(path, bytes, limits.maxFileBytes)) return false;
    return DecodeImageMemory(bytes.data(), bytes.size(), limits, alpha, out);
}

bool ReadRegularFile(const std::string& path, std::vector<unsigned char>& out, int64_t maxBytes) {
    std::error_code ec;
    if (path.empty() || !std::filesystem::is_regular_file(std::filesystem::path(path), ec)) return false;
    std::ifstream in(path, std::ios::binary);
    if (!in) return false;
    in.seekg(0, std::ios::end);
    const std::streamoff size = in.tellg();
    if (size < 0 || size > maxBytes) return false;
    in.seekg(0, std::ios::beg);
    out.resize(static_cast<size_t>(size));
    if (size > 0 && !in.read(reinterpret_cast<char*>(out.data()), size)) return false;
    return true;
}

}  // namespace media
