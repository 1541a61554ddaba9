#include "kestrum/kestrum_gl/ImageToBuffer.h"

#include <cstring>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <filesystem>
#include <mutex>
#include <system_error>
#include <thread>

#include "kestrum/kestrum.h"
#include "media/BoundedFile.h"

namespace fs = std::filesystem;

// ---- resources ----------------------------------------------------------------------------

namespace {

std::mutex& ResourceMutex() {
    static std::mutex m;
    return m;
}

std::string& ResourceOverride() {
    static std::string dir;
    return dir;
}

std::string DefaultResourceDirectory() {
    std::error_code ec;
    const fs::path exe = fs::read_symlink("/proc/self/exe", ec);
    if (ec || exe.empty()) return "Resources";
    return (exe.parent_path() / "Resources").string();
}

// A resource name or type must stay inside the resource folder.
bool IsSafeResourcePart(const std::string& part) {
    if (part.find('/') != std::string::npos) return false;
    if (part.find('\\') != std::string::npos) return false;
    if (part.find("..") != std::string::npos) return false;
    return true;
}

bool IsRegularFile(const std::string& path) {
    std::error_code ec;
    return !path.empty() && fs::is_regular_file(fs::path(path), ec);
}

}  // namespace

void SetResourceDirectory(const char* path) {
    std::lock_guard<std::mutex> lock(ResourceMutex());
    ResourceOverride() = path ? path : "";
}

std::string GetResourceDirectory() {
    {
        std::lock_guard<std::mutex> lock(ResourceMutex());
        if (!ResourceOverride().empty()) return ResourceOverride();
    }
    return DefaultResourceDirectory();
}

std::string getFullPathForResource(const char* nameAndType) {
    if (!nameAndType) return "";
    // Names of at most 255 bytes, types of at most 127.
    const std::string whole(nameAndType, strnlen(nameAndType, 255));
    const size_t dot = whole.rfind('.');
    if (dot == std::string::npos) return "";
    const std::string name = whole.substr(0, dot);
    const std::string type = whole.substr(dot + 1, 127);
    return getFullPathForResource(name.c_str(), type.c_str());
}

std::string getFullPathForResource(const char* name, const char* type) {
    if (!name || !*name) return "";
    std::string file = name;
    const std::string ext = type ? type : "";
    if (!IsSafeResourcePart(file) || !IsSafeResourcePart(ext)) return "";
    if (!ext.empty()) file += "." + ext;
    const fs::path full = fs::path(GetResourceDirectory()) / file;
    if (!IsRegularFile(full.string())) return "";
    std::error_code ec;
    const fs::path absolute = fs::absolute(full, ec);
    return ec ? full.string() : absolute.lexically_normal().string();
}

// ---- text ---------------------------------------------------------------------------------

namespace {

// Decodes one UTF-8 sequence at s[i]; false for anything that is not a well-formed code point.
bool DecodeUtf8(const unsigned char* s, size_t n, size_t& i, char32_t& cp) {
    const unsigned char c = s[i];
    int extra;
    char32_t min;
    if (c < 0x80) {
        cp = c;
        ++i;
        return true;
    } else if ((c & 0xE0) == 0xC0) {
        cp = c & 0x1F;
        extra = 1;
        min = 0x80;
    } else if ((c & 0xF0) == 0xE0) {
        cp = c & 0x0F;
        extra = 2;
        min = 0x800;
    } else if ((c & 0xF8) == 0xF0) {
        cp = c & 0x07;
        extra = 3;
        min = 0x10000;
    } else {
        return false;
    }
    if (i + static_cast<size_t>(extra) >= n) return false;  // truncated sequence
    for (int k = 1; k <= extra; ++k) {
        const unsigned char cc = s[i + static_cast<size_t>(k)];
        if ((cc & 0xC0) != 0x80) return false;
        cp = (cp << 6) | (cc & 0x3F);
    }
    if (cp < min || cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF)) return false;
    i += static_cast<size_t>(extra) + 1;
    return true;
}

bool IsValidUtf8(const std::string& text) {
    const unsigned char* s = reinterpret_cast<const unsigned char*>(text.data());
    size_t i = 0;
    char32_t cp;
    while (i < text.size()) {
        if (!DecodeUtf8(s, text.size(), i, cp)) return false;
    }
    return true;
}

}  // namespace

std::string getContentOfFile(const std::string& path) {
    // Text resources are small; anything huge is not one of ours.
    media::BoundedFile file = media::readWholeFile(path, size_t(64) << 20);
    if (!file.ok() || !IsValidUtf8(file.bytes)) return "";
    return std::move(file.bytes);
}

std::wstring UTF8toWchar(const char* text) {
    std::wstring out;
    if (!text) return out;
    const size_t n = std::strlen(text);
    const unsigned char* s = reinterpret_cast<const unsigned char*>(text);
    size_t i = 0;
    char32_t cp;
    while (i < n) {
        if (!DecodeUtf8(s, n, i, cp)) return std::wstring();
        out.push_back(static_cast<wchar_t>(cp));
    }
    return out;
}

// ---- files and sleeping -------------------------------------------------------------------

bool CopyFile(const char* source, const char* destination) {
    if (!source || !destination) return false;
    std::error_code ec;
    const fs::path dst(destination);
    if (fs::exists(fs::symlink_status(dst, ec))) {
        fs::remove_all(dst, ec);
        if (ec) return false;
    }
    fs::copy(fs::path(source), dst, fs::copy_options::recursive, ec);
    return !ec;
}

bool RemoveFile(const char* path) {
    if (!path) return false;
    std::error_code ec;
    const std::uintmax_t removed = fs::remove_all(fs::path(path), ec);
    return !ec && removed > 0 && removed != static_cast<std::uintmax_t>(-1);
}

void MySleep(double seconds) {
    if (!(seconds > 0.0)) return;
    std::this_thread::sleep_for(std::chrono::duration<double>(seconds));
}

// ---- image decoding -----------------------------------------------------------------------

namespace {

bool SizeAcceptable(int64_t w, int64_t h) {
    return w > 0 && h > 0 && w <= kMaxImageSide && h <= kMaxImageSide && w * h <= kMaxImagePixels;
}

constexpr media::ImageLimits kImageLimits = {kMaxImageSide, kMaxImagePixels, media::kMaxImageFileBytes};

}  // namespace

bool DecodeImageMemory(const unsigned char* data, size_t size, DecodedImage& out) {
    return media::DecodeImageMemory(data, size, kImageLimits, media::AlphaMode::Premultiplied, out);
}

bool DecodeImageFile(const std::string& path, DecodedImage& out) {
    return media::DecodeImageFile(path, kImageLimits, media::AlphaMode::Premultiplied, out);
}

namespace {

// The file behind a GetImageInfo path: a resource "name.type" or a plain path. A resource
// named without a type is tried with the usual image types.
std::string ImagePath(const char* path, int fromBundle) {
    if (!path) return "";
    if (!fromBundle) return path;
    if (std::strchr(path, '.')) return getFullPathForResource(path);
    for (const char* type : {"png", "jpg", "jpeg", "tiff", "tif", "gif", "bmp", "webp"}) {
        const std::string found = getFullPathForResource(path, type);
        if (!found.empty()) return found;
    }
    return "";
}

// The taps of one output pixel along one axis: the source indices first .. first + size - 1
// and their weights, which add up to 1.
struct Taps {
    int first;
    std::vector<float> weights;
};

// A tent filter over the source axis for every output index. Under magnification the tent is
// one source pixel wide on each side (linear interpolation); under minification it widens with
// the scale, so that every source pixel counts. Indices beyond the edges fold onto the edge
// pixels. The source pixel nearest an output centre always lies well inside the tent, so every
// output has a positive total weight, whatever the two sizes.
std::vector<Taps> TentTaps(int in, int out) {
    const double scale = double(out) / double(in);
    const double support = scale < 1.0 ? 1.0 / scale : 1.0;
    std::vector<Taps> taps(static_cast<size_t>(out));
    for (int i = 0; i < out; ++i) {
        const double centre = (i + 0.5) / scale - 0.5;
        const int lo = std::max(0, static_cast<int>(std::floor(centre - support)));
        const int hi = std::min(in - 1, static_cast<int>(std::ceil(centre + support)));
        const int from = static_cast<int>(std::floor(centre - support));
        const int to = static_cast<int>(std::ceil(centre + support));
        Taps& t = taps[static_cast<size_t>(i)];
        t.first = lo;
        t.weights.assign(static_cast<size_t>(hi - lo + 1), 0.0f);
        double sum = 0.0;
        std::vector<double> w(t.weights.size(), 0.0);
        for (int j = from; j <= to; ++j) {
            const double weight = 1.0 - std::fabs(j - centre) / support;
            if (weight <= 0.0) continue;
            const int k = std::min(in - 1, std::max(0, j)) - lo;
            w[static_cast<size_t>(k)] += weight;
            sum += weight;
        }
        for (size_t k = 0; k < w.size(); ++k) t.weights[k] = static_cast<float>(w[k] / sum);
    }
    return taps;
}

// Scales premultiplied RGBA8 pixels (sw x sh, rows of sw * 4 bytes) to fill dw x dh (rows of
// dw * 4 bytes) with the tent filter on each axis. Works for every pair of sizes of at least one
// pixel: each output row is the weighted sum of a few source rows, each first scaled across.
void ResampleToFill(const unsigned char* src, int sw, int sh, unsigned char* dst, int dw, int dh) {
    const std::vector<Taps> across = TentTaps(sw, dw);
    const std::vector<Taps> down = TentTaps(sh, dh);
    const size_t rowFloats = static_cast<size_t>(dw) * 4;
    std::vector<float> sum(rowFloats);
    // Source rows already scaled across, by row: neighbouring output rows share most of theirs.
    const size_t kKeptRows = 8;
    std::vector<std::pair<int, std::vector<float>>> kept;
    auto scaledRow = [&](int sy) -> const std::vector<float>& {
        for (auto& k : kept)
            if (k.first == sy) return k.second;
        if (kept.size() == kKeptRows) kept.erase(kept.begin());
        kept.emplace_back(sy, std::vector<float>(rowFloats));
        std::vector<float>& row = kept.back().second;
        const unsigned char* in = src + static_cast<size_t>(sy) * static_cast<size_t>(sw) * 4;
        for (int x = 0; x < dw; ++x) {
            const Taps& t = across[static_cast<size_t>(x)];
            float acc[4] = {0.0f, 0.0f, 0.0f, 0.0f};
            const unsigned char* p = in + static_cast<size_t>(t.first) * 4;
            for (size_t k = 0; k < t.weights.size(); ++k, p += 4)
                for (int c = 0; c < 4; ++c) acc[c] += t.weights[k] * p[c];
            for (int c = 0; c < 4; ++c) row[static_cast<size_t>(x) * 4 + static_cast<size_t>(c)] = acc[c];
        }
        return row;
    };
    for (int y = 0; y < dh; ++y) {
        const Taps& t = down[static_cast<size_t>(y)];
        std::fill(sum.begin(), sum.end(), 0.0f);
        for (size_t k = 0; k < t.weights.size(); ++k) {
            const std::vector<float>& row = scaledRow(t.first + static_cast<int>(k));
            const float w = t.weights[k];
            for (size_t i = 0; i < rowFloats; ++i) sum[i] += w * row[i];
        }
        unsigned char* out = dst + static_cast<size_t>(y) * rowFloats;
        for (size_t i = 0; i < rowFloats; ++i) {
            const float v = sum[i] + 0.5f;
            out[i] = static_cast<unsigned char>(v <= 0.0f ? 0.0f : (v >= 255.0f ? 255.0f : v));
        }
    }
}

}  // namespace

bool DecodeImageWithin(const char* path, int fromBundle, const media::ImageLimits& limits, DecodedImage& out) {
    return media::DecodeImageFile(ImagePath(path, fromBundle), limits, media::AlphaMode::Premultiplied, out);
}

int FillFromImage(const DecodedImage& img, int* width, int* height, unsigned char* rgba) {
    if (!width || !height || !rgba || img.width <= 0 || img.height <= 0) return -1;
    const int w = *width;
    int h = *height;
    if (w <= 0 || h == 0) return -1;
    const bool flip = h > 0;
    if (h < 0) h = -h;
    if (!SizeAcceptable(w, h)) return -1;
    *height = h;

    const size_t stride = static_cast<size_t>(w) * 4;
    const size_t bytes = stride * static_cast<size_t>(h);
    std::memset(rgba, 0, bytes);
    if (img.width == w && img.height == h)
        std::memcpy(rgba, img.pixels.data(), bytes);
    else
        ResampleToFill(img.pixels.data(), img.width, img.height, rgba, w, h);
    if (flip) {
        std::vector<unsigned char> row(stride);
        for (int i = 0; i < h / 2; ++i) {
            unsigned char* a = rgba + stride * static_cast<size_t>(i);
            unsigned char* b = rgba + stride * static_cast<size_t>(h - 1 - i);
            std::memcpy(row.data(), a, stride);
            std::memcpy(a, b, stride);
            std::memcpy(b, row.data(), stride);
        }
    }
    return 0;
}

int GetImageInfo(const char* path, int fromBundle, int* width, int* height, unsigned char* rgba,
                 int /*flag: both layouts are R, G, B, A bytes*/) {
    if (!width || !height) return -1;
    DecodedImage img;
    if (!rgba) {
        if (!DecodeImageWithin(path, fromBundle, kImageLimits, img)) return -1;
        *width = img.width;
        *height = img.height;
        return 0;
    }
    const int w = *width;
    const int h = *height < 0 ? -*height : *height;
    if (w <= 0 || h == 0 || !SizeAcceptable(w, h)) return -1;
    if (!DecodeImageWithin(path, fromBundle, kImageLimits, img)) return -1;
    return FillFromImage(img, width, height, rgba);
}

// ---- exports ------------------------------------------------------------------------------

extern "C" {

KESTRUM_API int ZPD_GetImageInfo(const char* path, bool fromBundle, int* width, int* height, unsigned char* rgba,
                                 int flag) {
    return GetImageInfo(path, fromBundle ? 1 : 0, width, height, rgba, flag);
}

KESTRUM_API void KSSetResourceDirectory(const char* path) { SetResourceDirectory(path); }

}  // extern "C"
