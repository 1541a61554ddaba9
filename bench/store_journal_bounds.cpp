// Judging whether a journal beside a drawing stays within it once played (JournalBounds.h), before
// any journal is played: a log of about 100 MB (25,000 frames of 4 KB pages, one commit), whose
// every frame header is read, and a rollback journal of the same size, whose header alone is read;
//   judge_log, judge_rollback_journal  the judgement;
// next to the plain baseline measured in the same run:
//   plain_read     one read of the whole log (pread in 1 MB pieces, from the page cache).
// Each figure is the best of its iterations.
#include <benchmark/benchmark.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cstdint>
#include <fstream>
#include <string>
#include <vector>

#include "Elapsed.h"
#include "PlainRead.h"
#include "ProgramFolder.h"
#include "kestrum/opening/JournalBounds.h"

namespace {

const uint32_t kPageSize = 4096;
const uint32_t kFrames = 25000;
const uint32_t kDrawingPages = 10;

using bench::Clock;
using bench::MsSince;

void PutBig32(std::vector<char>& b, size_t at, uint32_t v) {
    for (int i = 0; i < 4; ++i) b[at + i] = char(v >> (24 - 8 * i));
}

// A drawing's file: its header's page size, kDrawingPages pages.
const std::string& Drawing() {
    static const std::string path = [] {
        const std::string p = bench::ProgramFolder().file("drawing.qvdb");
        std::vector<char> bytes(size_t(kPageSize) * kDrawingPages, 0);
        bytes[16] = char(kPageSize >> 8);
        bytes[17] = char(kPageSize & 0xff);
        std::ofstream(p, std::ios::binary).write(bytes.data(), std::streamsize(bytes.size()));
        return p;
    }();
    return path;
}

// The log: every frame a page of the drawing, the last a commit of its size.
const std::string& Log() {
    static const std::string path = [] {
        const std::string p = Drawing() + "-wal";
        std::vector<char> header(32, 0), frame(24 + kPageSize, 0);
        PutBig32(header, 0, 0x377f0682);
        PutBig32(header, 4, 3007000);
        PutBig32(header, 8, kPageSize);
        PutBig32(header, 16, 0x1234);
        PutBig32(header, 20, 0x5678);
        std::ofstream out(p, std::ios::binary);
        out.write(header.data(), std::streamsize(header.size()));
        PutBig32(frame, 8, 0x1234);
        PutBig32(frame, 12, 0x5678);
        for (uint32_t f = 0; f < kFrames; ++f) {
            PutBig32(frame, 0, f % kDrawingPages + 1);
            PutBig32(frame, 4, f + 1 == kFrames ? kDrawingPages : 0);
            out.write(frame.data(), std::streamsize(frame.size()));
        }
        return p;
    }();
    return path;
}

// A rollback journal as large, its header claiming the drawing's pages.
const std::string& RollbackJournal() {
    static const std::string path = [] {
        const std::string p = Drawing() + "-journal";
        std::vector<char> bytes(32 + size_t(kFrames) * (kPageSize + 8), 0);
        const unsigned char magic[8] = {0xd9, 0xd5, 0x05, 0xf9, 0x20, 0xa1, 0x63, 0xd7};
        std::copy(magic, magic + 8, bytes.begin());
        PutBig32(bytes, 8, kFrames - 1);
        PutBig32(bytes, 16, kDrawingPages);
        PutBig32(bytes, 20, 512);
        PutBig32(bytes, 24, kPageSize);
        std::ofstream(p, std::ios::binary).write(bytes.data(), std::streamsize(bytes.size()));
        return p;
    }();
    return path;
}

double FileMB(const std::string& path) {
    struct stat st {};
    return ::stat(path.c_str(), &st) == 0 ? double(st.st_size) / (1 << 20) : 0;
}

void Judge(benchmark::State& state, const std::string& journal, bool isLog) {
    const int drawingFd = ::open(Drawing().c_str(), O_RDONLY | O_CLOEXEC);
    const int journalFd = ::open(journal.c_str(), O_RDONLY | O_CLOEXEC);
    struct stat drawing {
    }, st{};
    ::fstat(drawingFd, &drawing);
    ::fstat(journalFd, &st);
    double best = 1e30;
    for (auto _ : state) {
        const Clock::time_point start = Clock::now();
        if (!kestrum_opening::PlayStaysWithin(journalFd, st, isLog, drawing.st_size,
                                              kestrum_opening::DrawingPageSize(drawingFd, drawing)))
            state.SkipWithError("a journal within the drawing was judged beyond it");
        best = std::min(best, MsSince(start));
    }
    ::close(journalFd);
    ::close(drawingFd);
    state.counters["ms"] = best;
    state.counters["journal_MB"] = FileMB(journal);
}

void BM_JudgeLog(benchmark::State& state) { Judge(state, Log(), true); }
void BM_JudgeRollbackJournal(benchmark::State& state) { Judge(state, RollbackJournal(), false); }

void BM_PlainRead(benchmark::State& state) {
    double best = 1e30;
    for (auto _ : state) best = std::min(best, bench::PlainReadMs(Log()));
    state.counters["ms"] = best;
    state.counters["journal_MB"] = FileMB(Log());
}

}  // namespace

BENCHMARK(BM_JudgeLog)->Name("judge_log")->Iterations(10)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_JudgeRollbackJournal)->Name("judge_rollback_journal")->Iterations(10)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_PlainRead)->Name("plain_read")->Iterations(10)->Unit(benchmark::kMillisecond);

BENCHMARK_MAIN();
