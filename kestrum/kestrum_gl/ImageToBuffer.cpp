#include "kestrum/kestrum_gl/ImageToBuffer.h"

#include <cstring>

#include <chrono>
#include <filesystem>
#include <mutex>
#include <system_error>
#include <thread>

#include <stb/stb_image_resize.h>

#include "kestrum/kestrum.h"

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
        cp = c & 0x1F; extra = 1; min = 0x80;
    } else if ((c & 0xF0) == 0xE0) {
        cp = c & 0x0F; extra = 2; min = 0x800;
    } else if ((c & 0xF8) == 0xF0) {
        cp = c & 0x07; extra = 3; min = 0x10000;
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
    std::vector<unsigned char> bytes;
    // Text resources are small; anything huge is not one of ours.
    if (!media::ReadRegularFile(path, bytes, int64_t(64) << 20)) return "";
    std::string text(bytes.begin(), bytes.end());
    if (!IsValidUtf8(text)) return "";
    return text;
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
    return w > 0 && h > 0 && w <= kMaxImageSide && h <= kMaxImageSide &&
           w * h <= kMaxImagePixels;
}

constexpr media::ImageLimits kImageLimits = {kMaxImageSide, kMaxImagePixels, kMaxImageFileBytes};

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

}  // namespace

int GetImageInfo(const char* path, int fromBundle, int* width, int* height, unsigned char* rgba,
                 int /*flag: both layouts are R, G, B, A bytes*/) {
    if (!width || !height) return -1;
    DecodedImage img;
    if (!rgba) {
        if (!DecodeImageFile(ImagePath(path, fromBundle), img)) return -1;
        *width = img.width;
        *height = img.height;
        return 0;
    }

    const int w = *width;
    int h = *height;
    if (w <= 0 || h == 0) return -1;
    const bool flip = h > 0;
    if (h < 0) h = -h;
    if (!SizeAcceptable(w, h)) return -1;
    if (!DecodeImageFile(ImagePath(path, fromBundle), img)) return -1;
    *height = h;

    const size_t stride = static_cast<size_t>(w) * 4;
    const size_t bytes = stride * static_cast<size_t>(h);
    std::memset(rgba, 0, bytes);
    if (img.width == w && img.height == h) {
        std::memcpy(rgba, img.pixels.data(), bytes);
    } else if (!stbir_resize_uint8_generic(img.pixels.data(), img.width, img.height, img.width * 4,
                                           rgba, w, h, static_cast<int>(stride), 4, 3,
                                           STBIR_FLAG_ALPHA_PREMULTIPLIED, STBIR_EDGE_CLAMP,
                                           STBIR_FILTER_TRIANGLE, STBIR_COLORSPACE_LINEAR,
                                           nullptr)) {
        return -1;
    }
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

// ---- exports ------------------------------------------------------------------------------

extern "C" {

KESTRUM_API int ZPD_GetImageInfo(const char* path, bool fromBundle, int* width, int* height,
                                 unsigned char* rgba, int flag) {
    return GetImageInfo(path, fromBundle ? 1 : 0, width, height, rgba, flag);
}

KESTRUM_API void KSSetResourceDirectory(const char* path) { SetResourceDirectory(path); }

}  // extern "C"
