// Random damage of whole drawings, with a fixed seed: a drawing of two painted layers, left after
// an undo (made the same, byte for byte, in every run), is damaged again and again (bits turned over anywhere, pages
// zeroed or filled with noise, the file cut short, values of the store's rows set to what its columns should never
// hold, its tables dropped, replaced by views, given triggers or other indexes), one to three
// damages a mutant, and each mutant is opened in a process of its own, through the library and
// through the working copy the application makes. A mutant must open within five seconds or be
// refused with a reason, and the file it opens from must be no larger than the mutant plus a
// little; once open, its damage is said when its rows differ from the drawing's, a stroke is
// recorded whole, and the rows it still held unchanged are kept when it opens again. Crashes and
// hangs of the process are counted too. Prints each problem and a summary.
//
// Usage: bench_document_mutants [--seed N] [--mutants N] [--strokes N] [--keep FOLDER] [--only M]
//   --strokes  strokes a layer of the drawing holds (2; each stroke's cells are noise then, four pages each, so
//   that 40 make a drawing of several hundred pages); --keep  copies each mutant with a problem into FOLDER, with
//   the drawing as its run left it; --only  exercises mutant M alone (its damage made as in the whole run; the
//   library's lines on standard error tell what it met).
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <map>
#include <random>
#include <string>
#include <vector>

#include "../BenchCells.h"
#include "GLFixture.h"
#include "TempDir.h"
#include "kestrum/kestrum.h"
#include "kestrum/kestrum_gl/CGLProgram.h"
#include "kestrum/kestrum_gl/ImageToBuffer.h"
#include "tests/store/StoreTestUtil.h"
#include "tests/support/DrawingRows.h"

namespace fs = std::filesystem;
using drawing_rows::LayerCells;
using drawing_rows::StoredRows;
using store_test::RawDb;

namespace {

const int kSize = 256;
const int kOpenBoundSeconds = 5;
const int kChildBoundSeconds = 60;
// How much larger than the mutant the file opened may be (the store's own indexes, made at open).
const long long kGrowthBoundBytes = 2LL << 20;

int Refreshed(int, int) { return 0; }

// The library, in a process of its own with a GL context of its own.
class Library {
public:
    bool Ready() {
        if (!m_gl.ok() || !m_gl.makeCurrent()) return false;
        SetResourceDirectory(PELORIN_RESOURCE_DIR);
        return ZPD_Init((std::string(PELORIN_RESOURCE_DIR) + "/brush.dat").c_str()) != nullptr;
    }
    CanvasHandle Open(const std::string& path) {
        CanvasHandle h = ZPD_OpenDatabaseAndTable2(path.c_str(), Refreshed, 0, 0, kSize, kSize, kSize, kSize);
        if (h == nullptr) return nullptr;
        float mvp[16];
        cMat4OrthographicProjection(mvp, 0, float(kSize), 0, float(kSize), -1, 1);
        for (int kind = 0; kind < 3; ++kind) ZPD_Set_GLShaderMatrix(h, kind, mvp);
        ZPD_Set_ViewWindowSize(h, kSize, kSize);
        return h;
    }
    static void Pump(CanvasHandle h) {
        ZPD_StartRefreshing(h);
        ZPD_WaitRefreshed2(h);
    }
    static int Stroke(CanvasHandle h, void* brush, unsigned colour, int x0, int y0, int x1, int y1) {
        ZPD_BeginOneStroke(h);
        for (int i = 0; i < 12; ++i)
            ZPD_StrokeTo(h, brush, colour, x0 + (x1 - x0) * i / 11, y0 + (y1 - y0) * i / 11, 0.5f,
                         i == 0 ? 5.1f : 0.02f);
        ZPD_StrokeTo(h, brush, colour, x1, y1, 0.5f, -1.0f);
        return ZPD_EndOneStroke(h);
    }
    static void Close(CanvasHandle h, void* brush) {
        if (brush != nullptr) ZPD_DestroyBursh(h, brush);
        ZPD_CloseDatabase(h);
    }

private:
    pelorin_test::HeadlessGL m_gl;
};

enum Outcome {
    kOpenedAndSaid = 0,
    kOpenedWhole = 1,      // nothing differs: nothing to say
    kRefused = 2,          // refused with a reason
    kSlow = 10,            // opened or refused after the bound
    kUnsaid = 11,          // differs, opened, said nothing
    kStrokeNotWhole = 12,  // the stroke after opening was refused, torn or lost
    kRowsLost = 13,        // sound rows lost after the stroke and a reopen
    kRefusedWithoutReason = 14,
    kNoChild = 15,
    kGrew = 16,  // the file opened is larger than the mutant by more than the bound
};

// Runs work in a child process; its exit code, 128 + the signal that ended it, or -1 for a hang.
int InChild(const std::function<int()>& work) {
    std::fflush(stdout);
    std::fflush(stderr);
    const pid_t pid = fork();
    if (pid == 0) {
        // The library's trace lines would drown the report.
        if (std::freopen("/dev/null", "w", stdout) == nullptr) std::_Exit(kNoChild);
        alarm(kChildBoundSeconds);
        std::_Exit(work());
    }
    int status = 0;
    waitpid(pid, &status, 0);
    if (WIFSIGNALED(status)) return WTERMSIG(status) == SIGALRM ? -1 : 128 + WTERMSIG(status);
    return WEXITSTATUS(status);
}

// ---- damage ------------------------------------------------------------------------------------

std::string RandomValue(std::mt19937_64& rng) {
    const char* const pool[] = {
        "'s'",     "2.5", "NULL",  "-1", "2147483647", "9223372036854775807", "-9223372036854775808", "1e308",
        "x'00ff'", "''",  "99999", "0",  "1.0e-300"};
    const size_t n = sizeof pool / sizeof pool[0];
    const size_t pick = rng() % (n + 2);
    if (pick < n) return pool[pick];
    if (pick == n) return std::to_string(static_cast<long long>(rng()) % 100000);
    return "'" + std::to_string(rng() % 1000) + "x'";
}

// One random damage of the file; its description.
std::string Damage(const std::string& path, std::mt19937_64& rng) {
    const auto size = static_cast<long long>(fs::file_size(path));
    const long long pageSize = 4096, pages = size / pageSize;
    const std::vector<drawing_rows::TableColumns>& tables = drawing_rows::StoreTables();
    const drawing_rows::TableColumns& t = tables[rng() % tables.size()];
    switch (rng() % 8) {
    case 0:
    case 1: {
        const int bits = 1 + int(rng() % 16);
        std::fstream f(path, std::ios::in | std::ios::out | std::ios::binary);
        for (int i = 0; i < bits; ++i) {
            const long long at = static_cast<long long>(rng() % static_cast<unsigned long long>(size));
            f.seekg(at);
            const char c = char(f.get() ^ (1 << (rng() % 8)));
            f.seekp(at);
            f.put(c);
        }
        return std::to_string(bits) + " bits turned over";
    }
    case 2:
    case 3: {
        const long long page = 1 + static_cast<long long>(rng() % static_cast<unsigned long long>(pages));
        const bool noise = rng() % 2 == 0;
        std::string bytes(size_t(pageSize), '\0');
        if (noise)
            for (char& c : bytes) c = char(rng());
        std::fstream f(path, std::ios::in | std::ios::out | std::ios::binary);
        f.seekp(std::streamoff((page - 1) * pageSize));
        f.write(bytes.data(), std::streamsize(bytes.size()));
        return "page " + std::to_string(page) + (noise ? " filled with noise" : " zeroed");
    }
    case 4: {
        const long long keep = pageSize + static_cast<long long>(rng() % static_cast<unsigned long long>(size));
        fs::resize_file(path, std::uintmax_t(std::min(keep, size)));
        return "cut short at " + std::to_string(std::min(keep, size));
    }
    case 5:
    case 6: {
        const char* column = t.columns[rng() % t.columns.size()];
        const std::string value = RandomValue(rng);
        RawDb raw(path);
        const std::string sql = std::string("UPDATE ") + t.table + " SET " + column + " = " + value +
                                " WHERE rowid = (SELECT rowid FROM " + t.table + " ORDER BY rowid LIMIT 1 OFFSET " +
                                std::to_string(rng() % 64) + " % (SELECT count(*) FROM " + t.table + "))";
        return raw.exec(sql) ? std::string(t.table) + "." + column + " of a row set to " + value
                             : std::string("(") + t.table + "." + column + " refused " + value + ")";
    }
    default: {
        RawDb raw(path);
        const std::string table = t.table;
        switch (rng() % 4) {
        case 0:
            raw.exec("DROP TABLE " + table);
            return table + " dropped";
        case 1:
            raw.exec("DROP TABLE " + table + "; CREATE VIEW " + table + " AS SELECT 1 AS a");
            return table + " replaced by a view";
        case 2:
            raw.exec("CREATE TRIGGER t" + std::to_string(rng() % 1000) + " AFTER INSERT ON " + table +
                     " BEGIN DELETE FROM StrokesDataInfo; UPDATE Layer SET nAlpha = 0; END");
            return table + " given a trigger";
        default: {
            const char* column = t.columns[rng() % t.columns.size()];
            raw.exec("CREATE INDEX i" + std::to_string(rng() % 1000) + " ON " + table + "(" + column + ")");
            return table + " given an index on " + column;
        }
        }
    }
    }
}

// ---- what a mutant does --------------------------------------------------------------------------

const char* OutcomeText(int code) {
    switch (code) {
    case kOpenedAndSaid:
        return "opened, damage said";
    case kOpenedWhole:
        return "opened, nothing differs";
    case kRefused:
        return "refused with a reason";
    case kSlow:
        return "PROBLEM: slower than the bound";
    case kUnsaid:
        return "PROBLEM: differs and nothing said";
    case kStrokeNotWhole:
        return "PROBLEM: the stroke after opening is not whole";
    case kRowsLost:
        return "PROBLEM: sound rows lost";
    case kRefusedWithoutReason:
        return "PROBLEM: refused without a reason";
    case kGrew:
        return "PROBLEM: the file opened grew past the mutant's size";
    case -1:
        return "PROBLEM: hang";
    default:
        return code >= 128 ? "PROBLEM: crash" : "PROBLEM: the child could not run";
    }
}

// Opens the mutant at path (through the working copy when appRoute), checks it as the header
// says; an Outcome.
int Exercise(const std::string& path, bool appRoute, const StoredRows& reference, int cursor) {
    const StoredRows sound = drawing_rows::SoundRows(path, reference);
    const long long mutantBytes = static_cast<long long>(fs::file_size(path));
    return InChild([&] {
        Library library;
        if (!library.Ready()) return int(kNoChild);
        std::string opened = path;
        const auto start = std::chrono::steady_clock::now();
        if (appRoute) {
            opened = path + ".working";
            char reason[512] = {0};
            if (ZPD_CopyDocumentForOpening(path.c_str(), opened.c_str()) != ZPD_COPY_OK) {
                ZPD_GetCopyForOpeningError(reason, sizeof reason);
                std::fprintf(stderr, "  refused: %s\n", reason);
                return int(reason[0] != '\0' ? kRefused : kRefusedWithoutReason);
            }
        }
        CanvasHandle h = library.Open(opened);
        const bool slow = std::chrono::steady_clock::now() - start > std::chrono::seconds(kOpenBoundSeconds);
        if (slow) return int(kSlow);
        std::error_code error;
        const long long openedBytes = static_cast<long long>(fs::file_size(opened, error));
        if (!error && openedBytes > mutantBytes + kGrowthBoundBytes) {
            std::fprintf(stderr, "  %lld bytes opened from a mutant of %lld\n", openedBytes, mutantBytes);
            return int(kGrew);
        }
        if (h == nullptr) {
            char reason[512] = {0};
            ZPD_GetOpenError(reason, sizeof reason);
            std::fprintf(stderr, "  refused: %s\n", reason);
            return int(reason[0] != '\0' ? kRefused : kRefusedWithoutReason);
        }
        Library::Pump(h);
        bool said = ZPD_GetDocumentDamage(h) != 0;
        for (int order = 0; order < ZPD_Layer_GetCount(h); ++order)
            said = said || ZPD_Layer_GetDamage(h, ZPD_Layer_GetIDWithOrder(h, order)) > 0;
        const int active = ZPD_Layer_GetActive(h);
        void* b = ZPD_CreateBrushFromPackage(h, "brush_1.bru");
        const bool taken =
            Library::Stroke(h, b, 0xFF00FF, 10, 120, 240, 100) >= 0 && ZPD_GetStoreState(h) == ZPD_STORE_WRITABLE;
        Library::Pump(h);
        said = said || ZPD_GetDocumentDamage(h) != 0;
        const std::vector<std::vector<unsigned char>> painted = LayerCells(h, active);
        Library::Close(h, b);
        h = library.Open(opened);
        const bool reopened = h != nullptr;
        std::vector<int> differing;
        if (reopened) {
            const std::vector<std::vector<unsigned char>> again = LayerCells(h, active);
            for (size_t i = 0; i < again.size(); ++i)
                if (again[i] != painted[i]) {
                    differing.push_back(int(i));
                    std::fprintf(stderr, "  cell %zu,%zu: %s before closing, %s after reopening\n", i % 4, i / 4,
                                 painted[i].empty() ? "none" : "painted", again[i].empty() ? "none" : "painted");
                }
            Library::Close(h, nullptr);
        }
        if (!taken || !reopened || !differing.empty()) {
            std::fprintf(stderr, "  the stroke on layer %d: %s%s%zu of its cells differ after reopening\n", active,
                         taken ? "" : "refused or unwritten; ", reopened ? "" : "no reopening; ", differing.size());
            return int(kStrokeNotWhole);
        }
        const std::vector<std::string> missing = drawing_rows::MissingRows(opened, sound, cursor);
        for (const std::string& row : missing) std::fprintf(stderr, "  %s is lost\n", row.c_str());
        if (!missing.empty()) return int(kRowsLost);
        if (said) return int(kOpenedAndSaid);
        return int(sound.size() == reference.size() ? kOpenedWhole : kUnsaid);
    });
}

}  // namespace

int main(int argc, char** argv) {
    unsigned long long seed = 57;
    int mutants = 150;
    drawing_rows::DrawingShape shape;
    std::string keep;
    int only = -1;
    for (int i = 1; i + 1 < argc; i += 2) {
        if (std::strcmp(argv[i], "--seed") == 0) seed = std::strtoull(argv[i + 1], nullptr, 10);
        if (std::strcmp(argv[i], "--mutants") == 0) mutants = std::atoi(argv[i + 1]);
        if (std::strcmp(argv[i], "--keep") == 0) keep = argv[i + 1];
        if (std::strcmp(argv[i], "--only") == 0) only = std::atoi(argv[i + 1]);
        if (std::strcmp(argv[i], "--strokes") == 0) shape.strokesPerLayer = std::atoi(argv[i + 1]);
    }
    pelorin_test::TempDir dir;
    const std::string drawing = dir.file("drawing.qvdb");
    // Cells of soft dabs (they compress), or of noise for a drawing of many pages.
    const bool manyPages = shape.strokesPerLayer > 2;
    const int cursor = drawing_rows::WriteDrawing(drawing, shape, [manyPages](int n) {
        return manyPages ? drawing_rows::NoiseCell(n) : bench::PaintedCell(3 + 16 * n);
    });
    const StoredRows reference = drawing_rows::ReadRows(drawing);
    if (!keep.empty()) fs::copy_file(drawing, keep + "/drawing.qvdb", fs::copy_options::overwrite_existing);
    std::mt19937_64 rng(seed);
    std::map<int, int> counts;
    int problems = 0;
    for (int m = 0; m < mutants; ++m) {
        const std::string mutant = dir.file("mutant" + std::to_string(m) + ".qvdb");
        fs::copy_file(drawing, mutant, fs::copy_options::overwrite_existing);
        std::string what;
        for (int d = 0, n = 1 + int(rng() % 3); d < n; ++d) what += (d ? "; " : "") + Damage(mutant, rng);
        // Made for every mutant, so that each is the same whichever are exercised.
        if (only >= 0 && m != only) continue;
        const std::string kept = mutant + ".kept";
        fs::copy_file(mutant, kept, fs::copy_options::overwrite_existing);
        for (bool appRoute : {false, true}) {
            fs::copy_file(kept, mutant, fs::copy_options::overwrite_existing);
            fs::remove(mutant + ".damaged");
            fs::remove(mutant + ".working");
            std::fprintf(stderr, "mutant %d (%s, %s):\n", m, what.c_str(), appRoute ? "working copy" : "library");
            const int outcome = Exercise(mutant, appRoute, reference, cursor);
            ++counts[outcome];
            if (outcome >= kSlow || outcome < 0) {
                ++problems;
                std::printf("mutant %d (%s, %s): %s\n", m, what.c_str(), appRoute ? "working copy" : "library",
                            OutcomeText(outcome));
                if (!keep.empty()) {
                    const std::string name = keep + "/mutant" + std::to_string(m);
                    fs::copy_file(kept, name + ".qvdb", fs::copy_options::overwrite_existing);
                    // and the drawing as the run left it
                    fs::copy_file(appRoute ? mutant + ".working" : mutant,
                                  name + (appRoute ? ".working-after.qvdb" : ".library-after.qvdb"),
                                  fs::copy_options::overwrite_existing);
                }
            }
        }
    }
    std::printf("seed %llu, %d mutants of a drawing of %lld pages, each opened twice (library, working copy):\n", seed,
                mutants, static_cast<long long>(fs::file_size(drawing)) / 4096);
    for (const auto& c : counts) std::printf("  %4d  %s\n", c.second, OutcomeText(c.first));
    std::printf("%d problems\n", problems);
    return problems == 0 ? 0 : 2;
}
