// Choosing a background picture on a canvas (what the background panel does, and what every open
// of a drawing does with the picture it names): a picture beyond what a background needs (16000 x
// 16000 pixels packed in a few megabytes; a file of a gigabyte) refused, against the plain
// baseline of an ordinary 2048 x 2048 picture taken and shown, in the same run.
#include <benchmark/benchmark.h>

#include <filesystem>
#include <fstream>
#include <string>

#include "BenchCanvas.h"
#include "ImageFiles.h"
#include "TempDir.h"

namespace {

enum Picture { kOrdinary, kHuge, kGigabyte };

// The pictures, written once per program.
const std::string& PicturePath(Picture which) {
    static pelorin_test::TempDir dir;
    static const std::string paths[] = {
        [] {
            const std::string path = dir.file("ordinary.png");
            pelorin_test::WritePng(path, std::vector<uint8_t>(size_t(2048) * 2048 * 4, 0x80), 2048, 2048);
            return path;
        }(),
        [] {
            const std::string path = dir.file("huge.png");
            pelorin_test::WriteBlankPng(path, 16000);
            return path;
        }(),
        [] {
            const std::string path = dir.file("gigabyte.png");
            std::ofstream(path, std::ios::binary) << "\x89PNG\r\n\x1a\n";
            std::filesystem::resize_file(path, (uint64_t(1) << 30) - 1);
            return path;
        }(),
    };
    return paths[which];
}

void BM_SetBackground(benchmark::State& state, Picture which) {
    if (!bench::LibraryReady(state)) return;
    const std::string& path = PicturePath(which);
    bench::Canvas canvas("background.qvdb");
    for (auto _ : state) {
        ZPD_SetBackground(canvas.h, path.c_str(), false, false);
        state.PauseTiming();
        ZPD_SetBackground(canvas.h, "null", false, false);
        state.ResumeTiming();
    }
}

BENCHMARK_CAPTURE(BM_SetBackground, ordinary_2048_picture_baseline, kOrdinary)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_SetBackground, huge_16000_picture_refused, kHuge)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_SetBackground, gigabyte_file_refused, kGigabyte)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
