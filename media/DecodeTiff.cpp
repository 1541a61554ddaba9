// TIFF through libtiff: the first image of the file, whatever its photometric kind, sample
// layout and compression, read through libtiff's RGBA interface (which associates alpha).
// The file is read from memory; libtiff's messages are swallowed and its allocations capped.
#include <cstdarg>
#include <cstring>
#include <memory>

#include <tiffio.h>

#include "media/FormatDecoders.h"

static_assert(__BYTE_ORDER__ == __ORDER_LITTLE_ENDIAN__,
              "libtiff packs RGBA pixels into 32-bit words: R, G, B, A bytes only on little-endian machines");

namespace media {
namespace detail {

namespace {

// The bytes libtiff reads, as a seekable read-only file.
struct MemoryFile {
    const unsigned char* data;
    toff_t size;
    toff_t position;
};

tmsize_t ReadProc(thandle_t handle, void* buffer, tmsize_t count) {
    MemoryFile* file = static_cast<MemoryFile*>(handle);
    if (count <= 0 || file->position >= file->size) return 0;
    const toff_t left = file->size - file->position;
    const toff_t n = toff_t(count) < left ? toff_t(count) : left;
    std::memcpy(buffer, file->data + file->position, static_cast<size_t>(n));
    file->position += n;
    return static_cast<tmsize_t>(n);
}

tmsize_t WriteProc(thandle_t, void*, tmsize_t) { return -1; }

toff_t SeekProc(thandle_t handle, toff_t offset, int whence) {
    MemoryFile* file = static_cast<MemoryFile*>(handle);
    toff_t base = 0;
    if (whence == SEEK_CUR)
        base = file->position;
    else if (whence == SEEK_END)
        base = file->size;
    else if (whence != SEEK_SET)
        return static_cast<toff_t>(-1);
    // Offsets are unsigned: a "negative" one wraps around and lands far beyond the end, where
    // reads find nothing.
    file->position = base + offset;
    return file->position;
}

int CloseProc(thandle_t) { return 0; }

toff_t SizeProc(thandle_t handle) { return static_cast<MemoryFile*>(handle)->size; }

int MapProc(thandle_t handle, void** base, toff_t* size) {
    MemoryFile* file = static_cast<MemoryFile*>(handle);
    *base = const_cast<unsigned char*>(file->data);
    *size = file->size;
    return 1;
}

void UnmapProc(thandle_t, void*, toff_t) {}

// Errors and warnings stay quiet; the decode reports failure itself.
int QuietHandler(TIFF*, void*, const char*, const char*, va_list) { return 1; }

struct OptionsDeleter {
    void operator()(TIFFOpenOptions* options) const { TIFFOpenOptionsFree(options); }
};
struct TiffDeleter {
    void operator()(TIFF* tiff) const { TIFFClose(tiff); }
};

}  // namespace

bool DecodeTiff(const unsigned char* data, size_t size, const ImageLimits& limits, DecodedImage& out) {
    std::unique_ptr<TIFFOpenOptions, OptionsDeleter> options(TIFFOpenOptionsAlloc());
    if (!options) return false;
    TIFFOpenOptionsSetErrorHandlerExtR(options.get(), QuietHandler, nullptr);
    TIFFOpenOptionsSetWarningHandlerExtR(options.get(), QuietHandler, nullptr);
    // No single allocation beyond what the largest accepted image needs (strips and tiles of
    // damaged files included).
    const int64_t pixels = limits.maxPixels < (int64_t(1) << 40) ? limits.maxPixels : (int64_t(1) << 40);
    TIFFOpenOptionsSetMaxSingleMemAlloc(options.get(), static_cast<tmsize_t>(pixels * 4 + 65536));

    MemoryFile file{data, static_cast<toff_t>(size), 0};
    std::unique_ptr<TIFF, TiffDeleter> tiff(TIFFClientOpenExt("memory", "r", &file, ReadProc, WriteProc, SeekProc,
                                                              CloseProc, SizeProc, MapProc, UnmapProc, options.get()));
    if (!tiff) return false;

    uint32_t width = 0, height = 0;
    if (!TIFFGetField(tiff.get(), TIFFTAG_IMAGEWIDTH, &width) ||
        !TIFFGetField(tiff.get(), TIFFTAG_IMAGELENGTH, &height))
        return false;
    if (!SizeAcceptable(width, height, limits)) return false;
    char message[1024];
    if (!TIFFRGBAImageOK(tiff.get(), message)) return false;
    uint16_t bits = 8;
    TIFFGetFieldDefaulted(tiff.get(), TIFFTAG_BITSPERSAMPLE, &bits);

    std::vector<unsigned char> px(static_cast<size_t>(width) * height * 4);
    // Stops at the first damaged or missing strip or tile instead of leaving it blank.
    if (!TIFFReadRGBAImageOriented(tiff.get(), width, height, reinterpret_cast<uint32_t*>(px.data()),
                                   ORIENTATION_TOPLEFT, 1))
        return false;
    Deliver(static_cast<int>(width), static_cast<int>(height), bits > 8 ? bits : 8, px, out);
    return true;
}

}  // namespace detail
}  // namespace media
