// Decoding a 2048 x 2048 PNG and JPEG into an engine image (CCImage through the shared decoder,
// premultiplied RGBA) against the plain library call into an RGBA buffer, in the same run; and
// the library's refusal of a 3 GiB image file by its size (ZPD_GetImageInfo) against the least
// any refusal by size costs, the file opened, examined and closed.

#include <benchmark/benchmark.h>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include <jpeglib.h>
#include <png.h>

#include "CCImage.h"
#include "ProgramFolder.h"
#include "kestrum/kestrum.h"

using pel2d::CCImage;

namespace {

constexpr int kSide = 2048;

// A picture with some content to compress: smooth gradients, a ripple and, in the PNG, an
// alpha ramp so that premultiplying has work to do.
std::vector<uint8_t> Picture() {
    std::vector<uint8_t> px(size_t(kSide) * kSide * 4);
    uint32_t seed = 1;
    for (int y = 0; y < kSide; ++y)
        for (int x = 0; x < kSide; ++x) {
            seed = seed * 1664525u + 1013904223u;
            uint8_t* p = &px[(size_t(y) * kSide + x) * 4];
            p[0] = uint8_t(x / 8 + (seed >> 29));
            p[1] = uint8_t(y / 8 + ((x * y) >> 12));
            p[2] = uint8_t((x + y) / 16);
            p[3] = uint8_t(128 + (x + y) / 32);
        }
    return px;
}

const std::vector<uint8_t>& PngBytes() {
    static const std::vector<uint8_t> bytes = [] {
        const std::vector<uint8_t> px = Picture();
        png_image image;
        std::memset(&image, 0, sizeof(image));
        image.version = PNG_IMAGE_VERSION;
        image.width = kSide;
        image.height = kSide;
        image.format = PNG_FORMAT_RGBA;
        png_alloc_size_t size = 0;
        png_image_write_to_memory(&image, nullptr, &size, 0, px.data(), kSide * 4, nullptr);
        std::vector<uint8_t> out(size);
        png_image_write_to_memory(&image, out.data(), &size, 0, px.data(), kSide * 4, nullptr);
        out.resize(size);
        return out;
    }();
    return bytes;
}

const std::vector<uint8_t>& JpegBytes() {
    static const std::vector<uint8_t> bytes = [] {
        const std::vector<uint8_t> px = Picture();
        jpeg_compress_struct info;
        jpeg_error_mgr err;
        info.err = jpeg_std_error(&err);
        jpeg_create_compress(&info);
        unsigned char* mem = nullptr;
        unsigned long size = 0;
        jpeg_mem_dest(&info, &mem, &size);
        info.image_width = kSide;
        info.image_height = kSide;
        info.input_components = 4;
        info.in_color_space = JCS_EXT_RGBA;
        jpeg_set_defaults(&info);
        jpeg_set_quality(&info, 90, TRUE);
        jpeg_start_compress(&info, TRUE);
        while (info.next_scanline < info.image_height) {
            JSAMPROW row = const_cast<uint8_t*>(&px[size_t(info.next_scanline) * kSide * 4]);
            jpeg_write_scanlines(&info, &row, 1);
        }
        jpeg_finish_compress(&info);
        jpeg_destroy_compress(&info);
        std::vector<uint8_t> out(mem, mem + size);
        free(mem);
        return out;
    }();
    return bytes;
}

// Baseline: libpng's simplified reader into a new RGBA buffer.
void BM_PngPlainLibpng(benchmark::State& state) {
    const std::vector<uint8_t>& bytes = PngBytes();
    for (auto _ : state) {
        png_image image;
        std::memset(&image, 0, sizeof(image));
        image.version = PNG_IMAGE_VERSION;
        png_image_begin_read_from_memory(&image, bytes.data(), bytes.size());
        image.format = PNG_FORMAT_RGBA;
        std::vector<uint8_t> px(size_t(image.width) * image.height * 4);
        if (!png_image_finish_read(&image, nullptr, px.data(), int(image.width * 4), nullptr))
            state.SkipWithError("libpng failed");
        benchmark::DoNotOptimize(px.data());
    }
    state.SetItemsProcessed(int64_t(state.iterations()) * kSide * kSide);
}

// Baseline: libjpeg straight to RGBA scanlines in a new buffer.
void BM_JpegPlainLibjpeg(benchmark::State& state) {
    const std::vector<uint8_t>& bytes = JpegBytes();
    for (auto _ : state) {
        jpeg_decompress_struct info;
        jpeg_error_mgr err;
        info.err = jpeg_std_error(&err);
        jpeg_create_decompress(&info);
        jpeg_mem_src(&info, bytes.data(), static_cast<unsigned long>(bytes.size()));
        jpeg_read_header(&info, TRUE);
        info.out_color_space = JCS_EXT_RGBA;
        jpeg_start_decompress(&info);
        std::vector<uint8_t> px(size_t(info.output_width) * info.output_height * 4);
        while (info.output_scanline < info.output_height) {
            JSAMPROW row = px.data() + size_t(info.output_scanline) * info.output_width * 4;
            jpeg_read_scanlines(&info, &row, 1);
        }
        jpeg_finish_decompress(&info);
        jpeg_destroy_decompress(&info);
        benchmark::DoNotOptimize(px.data());
    }
    state.SetItemsProcessed(int64_t(state.iterations()) * kSide * kSide);
}

// The engine image from the same bytes: the shared decoder, premultiplied where there is alpha.
void BM_CCImage(benchmark::State& state, const std::vector<uint8_t>& (*encoded)(), CCImage::EImageFormat kind) {
    std::vector<uint8_t> bytes = encoded();
    for (auto _ : state) {
        CCImage image;
        if (!image.initWithImageData(bytes.data(), int(bytes.size()), kind)) state.SkipWithError("CCImage failed");
        benchmark::DoNotOptimize(image.getData());
    }
    state.SetItemsProcessed(int64_t(state.iterations()) * kSide * kSide);
}

// A file of 3 GiB named as a picture, taking no room on the disk.
const std::string& HugeFile() {
    static const std::string path = [] {
        const std::string file = bench::ProgramFolder().file("huge.png");
        std::ofstream(file, std::ios::binary).close();
        std::filesystem::resize_file(file, std::uintmax_t(3) << 30);
        return file;
    }();
    return path;
}

// Baseline: the file opened without blocking, examined and closed.
void BM_HugeFilePlainOpenAndExamine(benchmark::State& state) {
    const std::string& path = HugeFile();
    for (auto _ : state) {
        const int fd = open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
        struct stat info {};
        if (fd < 0 || fstat(fd, &info) != 0) state.SkipWithError("the file cannot be examined");
        benchmark::DoNotOptimize(info.st_size);
        close(fd);
    }
}

// The library's answer for the same file: refused by its size, nothing of it read.
void BM_HugeFileRefusedByGetImageInfo(benchmark::State& state) {
    const std::string& path = HugeFile();
    for (auto _ : state) {
        int w = 0, h = 0;
        if (ZPD_GetImageInfo(path.c_str(), false, &w, &h, nullptr, 0) != -1) state.SkipWithError("taken");
    }
}

BENCHMARK(BM_HugeFilePlainOpenAndExamine)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_HugeFileRefusedByGetImageInfo)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_PngPlainLibpng)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_CCImage, Png, &PngBytes, CCImage::kFmtPng)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_JpegPlainLibjpeg)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_CCImage, Jpeg, &JpegBytes, CCImage::kFmtJpg)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
