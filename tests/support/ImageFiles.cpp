/*
 * Writes small images in many formats from pixels in memory, and reads and writes whole files as
 * bytes, so that tests can make their own input. The image writers, apart from the blank PNG, take
 * tightly packed rows, top row first, and expect w * h * 4 components in the vector without
 * checking its size. Each hands the pixels to the format's library, after dropping alpha or
 * converting to floats where the format needs it, and reports the outcome as a bool. The byte
 * functions report nothing: a file that cannot be opened reads as empty.
 */
#include "ImageFiles.h"

#include <csetjmp>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <iterator>

#include <jpeglib.h>
#include <png.h>
#include <stb/stb_image_write.h>
#include <tiffio.h>
#include <webp/encode.h>

namespace pelorin_test {

std::vector<uint8_t> ReadBytes(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return std::vector<uint8_t>(std::istreambuf_iterator<char>(in), {});
}

std::string FileBytes(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// Replaces what the file held; an empty vector leaves an empty file.
void WriteBytes(const std::string& path, const std::vector<uint8_t>& bytes) {
    std::ofstream out(path, std::ios::binary);
    out.write(reinterpret_cast<const char*>(bytes.data()), std::streamsize(bytes.size()));
}

namespace {

// Rows of w values of the format (components counted in bytes or 16-bit units).
bool WritePngFormat(const std::string& path, png_uint_32 format, const void* data, int w, int h, int rowStride) {
    png_image image;
    // libpng's simplified API requires the structure to be zeroed, its opaque pointer included,
    // before the version and size are filled in.
    std::memset(&image, 0, sizeof(image));
    image.version = PNG_IMAGE_VERSION;
    image.width = png_uint_32(w);
    image.height = png_uint_32(h);
    image.format = format;
    // The 0 keeps 16-bit input at 16 bits instead of converting it to 8. The stride is counted in
    // components, not bytes.
    return png_image_write_to_file(&image, path.c_str(), 0, data, rowStride, nullptr) != 0;
}

}  // namespace

bool WritePng(const std::string& path, const std::vector<uint8_t>& rgba, int w, int h) {
    return WritePngFormat(path, PNG_FORMAT_RGBA, rgba.data(), w, h, w * 4);
}

bool WritePngRgb(const std::string& path, const std::vector<uint8_t>& rgba, int w, int h) {
    std::vector<uint8_t> rgb;
    rgb.reserve(size_t(w) * h * 3);
    // Copies three of every four bytes, so 10, 20, 30, 40 becomes 10, 20, 30. Colours are not
    // multiplied by the alpha that is dropped.
    for (size_t i = 0; i + 3 < rgba.size(); i += 4) rgb.insert(rgb.end(), &rgba[i], &rgba[i] + 3);
    return WritePngFormat(path, PNG_FORMAT_RGB, rgb.data(), w, h, w * 3);
}

bool WritePng16(const std::string& path, const std::vector<uint16_t>& rgba16, int w, int h) {
    // The stride is w * 4 although each row is w * 8 bytes, as it counts 16-bit components. libpng
    // takes this format as linear light with colours already multiplied by alpha.
    return WritePngFormat(path, PNG_FORMAT_LINEAR_RGB_ALPHA, rgba16.data(), w, h, w * 4);
}

bool WriteBlankPng(const std::string& path, uint32_t side) {
    FILE* f = std::fopen(path.c_str(), "wb");
    if (!f) return false;
    png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
    png_infop info = png ? png_create_info_struct(png) : nullptr;
    // libpng reports errors by jumping back to this setjmp, which then returns non-zero: ok
    // becomes false, the writing is skipped and the clean-up below still runs.
    bool ok = info != nullptr && setjmp(png_jmpbuf(png)) == 0;
    if (ok) {
        png_init_io(png, f);
        png_set_compression_level(png, 1);
        png_set_IHDR(png, info, side, side, 8, PNG_COLOR_TYPE_RGBA, PNG_INTERLACE_NONE, PNG_COMPRESSION_TYPE_DEFAULT,
                     PNG_FILTER_TYPE_DEFAULT);
        png_set_filter(png, PNG_FILTER_TYPE_BASE, PNG_FILTER_NONE);
        png_write_info(png, info);
        // One zeroed row, transparent black, is written side times, so memory grows with the side
        // and not with the area: a side of 1000 needs a 4000-byte row, not 4 MB.
        std::vector<png_byte> row(size_t(side) * 4, 0);
        for (uint32_t y = 0; y < side; ++y) png_write_row(png, row.data());
        png_write_end(png, nullptr);
    }
    png_destroy_write_struct(&png, &info);
    // fclose stands first so that the file is closed even when ok is false; a failed final flush
    // also makes the result false.
    return std::fclose(f) == 0 && ok;
}

bool WriteJpeg(const std::string& path, const std::vector<uint8_t>& rgba, int w, int h) {
    FILE* f = std::fopen(path.c_str(), "wb");
    if (!f) return false;
    jpeg_compress_struct info;
    jpeg_error_mgr err;
    info.err = jpeg_std_error(&err);
    jpeg_create_compress(&info);
    jpeg_stdio_dest(&info, f);
    info.image_width = JDIMENSION(w);
    info.image_height = JDIMENSION(h);
    info.input_components = 4;
    // An input layout of libjpeg-turbo that skips the fourth byte. It must be set before
    // jpeg_set_defaults, which derives the file's colour space from it.
    info.in_color_space = JCS_EXT_RGBA;
    jpeg_set_defaults(&info);
    // Quality 100 is still lossy, so pixels read back may differ slightly from the input.
    jpeg_set_quality(&info, 100, TRUE);
    jpeg_start_compress(&info, TRUE);
    // jpeg_write_scanlines advances next_scanline itself, which ends the loop.
    while (info.next_scanline < info.image_height) {
        JSAMPROW row = const_cast<uint8_t*>(&rgba[size_t(info.next_scanline) * w * 4]);
        jpeg_write_scanlines(&info, &row, 1);
    }
    jpeg_finish_compress(&info);
    jpeg_destroy_compress(&info);
    std::fclose(f);
    return true;
}

bool WriteWebp(const std::string& path, const std::vector<uint8_t>& rgba, int w, int h) {
    uint8_t* out = nullptr;
    // Lossless for visible pixels, but this simple call may change the colour values under fully
    // transparent ones. A size of 0 means that encoding failed.
    const size_t size = WebPEncodeLosslessRGBA(rgba.data(), w, h, w * 4, &out);
    if (!size) return false;
    WriteBytes(path, std::vector<uint8_t>(out, out + size));
    WebPFree(out);
    return true;
}

bool WriteBmp(const std::string& path, const std::vector<uint8_t>& rgba, int w, int h) {
    return stbi_write_bmp(path.c_str(), w, h, 4, rgba.data()) != 0;
}

bool WriteTgaRle(const std::string& path, const std::vector<uint8_t>& rgba, int w, int h) {
    // A global of stb_image_write: it stays set for later TGA writes in the process too.
    stbi_write_tga_with_rle = 1;
    return stbi_write_tga(path.c_str(), w, h, 4, rgba.data()) != 0;
}

bool WriteHdr(const std::string& path, const std::vector<uint8_t>& rgba, int w, int h) {
    std::vector<float> rgb(size_t(w) * size_t(h) * 3);
    // Maps the float index to its RGBA byte, passing over alpha: i = 4 gives 1 * 4 + 1 = 5, the
    // second pixel's green. Values are scaled to 0..1 without any gamma conversion, so 255 becomes
    // 1.0.
    for (size_t i = 0; i < rgb.size(); ++i) rgb[i] = float(rgba[i / 3 * 4 + i % 3]) / 255.0f;
    return stbi_write_hdr(path.c_str(), w, h, 3, rgb.data()) != 0;
}

bool WriteTiff(const std::string& path, const std::vector<uint8_t>& rgba, int w, int h) {
    TIFF* tif = TIFFOpen(path.c_str(), "w");
    if (!tif) return false;
    // Declares the fourth sample as plain alpha, so that readers do not take the colours as
    // already multiplied by it.
    const uint16_t extra[] = {EXTRASAMPLE_UNASSALPHA};
    TIFFSetField(tif, TIFFTAG_IMAGEWIDTH, uint32_t(w));
    TIFFSetField(tif, TIFFTAG_IMAGELENGTH, uint32_t(h));
    TIFFSetField(tif, TIFFTAG_SAMPLESPERPIXEL, uint16_t(4));
    TIFFSetField(tif, TIFFTAG_BITSPERSAMPLE, uint16_t(8));
    TIFFSetField(tif, TIFFTAG_EXTRASAMPLES, uint16_t(1), extra);
    TIFFSetField(tif, TIFFTAG_PHOTOMETRIC, uint16_t(PHOTOMETRIC_RGB));
    TIFFSetField(tif, TIFFTAG_PLANARCONFIG, uint16_t(PLANARCONFIG_CONTIG));
    TIFFSetField(tif, TIFFTAG_ORIENTATION, uint16_t(ORIENTATION_TOPLEFT));
    TIFFSetField(tif, TIFFTAG_COMPRESSION, uint16_t(COMPRESSION_LZW));
    // Sixteen rows to a strip, so a height of 40 gives strips of 16, 16 and 8 rows.
    TIFFSetField(tif, TIFFTAG_ROWSPERSTRIP, uint32_t(16));
    bool ok = true;
    // Rows go in order, as LZW strips cannot be written at random. The first failure ends the
    // loop, and the file is still closed below.
    for (int y = 0; y < h && ok; ++y)
        ok = TIFFWriteScanline(tif, const_cast<uint8_t*>(&rgba[size_t(y) * w * 4]), uint32_t(y), 0) == 1;
    TIFFClose(tif);
    return ok;
}

}  // namespace pelorin_test
