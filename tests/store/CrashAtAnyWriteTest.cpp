// A store killed at any write it makes into a drawing or its journal leaves a drawing that the next
// library open finds whole, whatever folder the drawing is in: every stroke the store said was
// written (WaitFinfishSaving) is there, as painted, and of a stroke under way at the kill nothing or
// all. Killed at each write in turn, and by the file-size limit's signal at its default action.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <atomic>
#include <cstdio>
#include <filesystem>
#include <set>
#include <string>
#include <vector>

#include "OpeningFixtures.h"
#include "TempDir.h"
#include "Unprivileged.h"
#include "kestrum/kestrum.h"
#include "kestrum/files/DescriptorFileVfs.h"

using namespace opening_test;
using pelorin_test::TempDir;
namespace fs = std::filesystem;

namespace {

// Strokes the child paints after the drawing's own, each a unit of a begin event, its cells and its
// end event, with a change of a layer's row between them.
const int kStrokes = 4;
const int kCellsAStroke = 3;
const int kFirstStroke = 100;
const gid_t kSharingGroup = 4243;

struct FolderCase {
    const char* name;
    mode_t mode;
    bool sharedGroup;  // given a group others belong to
};

const FolderCase kFolders[] = {
    {"OwnersOwn0755", 0755, false},   {"PrivateGroup0775", 0775, false}, {"SharedGroup2775", 02775, true},
    {"AllMayWrite0777", 0777, false}, {"Sticky1777", 01777, false},
};

// Whether the strokes' cells are such that the drawing grows by them, whole (for the file-size
// limit to be met), or a colour each (a few bytes, so that the writes are few).
bool s_growing = false;

std::vector<unsigned char> StrokeCell(int stroke, int c) {
    std::vector<unsigned char> cell = store_test::Cell(static_cast<unsigned char>(stroke * 7 + c));
    unsigned state = unsigned(stroke * 31 + c);
    for (size_t i = 0; s_growing && i < cell.size(); ++i)
        cell[i] = static_cast<unsigned char>((state = state * 1103515245u + 12345u) >> 16);
    return cell;
}

// The writes the child has made so far, and the one it dies before (0: none).
std::atomic<int> s_writes{0};
int s_dieAt = 0;
void CountWrite() {
    if (++s_writes == s_dieAt) _exit(0);
}

// In a child: opens the drawing, paints the strokes, and writes each stroke's number to `confirmed`
// once the store says it is written; dies before its dieAt-th write (0: never). The writes made.
int PaintInChild(const std::string& path, int dieAt, int confirmed) {
    s_writes = 0;
    s_dieAt = dieAt;
    kestrum_opening::SetWriteHook(CountWrite);
    CDatabase db(path.c_str(), 8000);
    if (!db.IsOpen()) return -1;
    int event = db.GetMaxEventIndex();
    for (int s = kFirstStroke; s < kFirstStroke + kStrokes; ++s) {
        myeventinfo begin = store_test::Event(++event, 10, s);
        db.SaveEventInfo(&begin);
        for (int c = 0; c < kCellsAStroke; ++c) {
            const std::vector<unsigned char> cell = StrokeCell(s, c);
            db.SaveCellInfo(const_cast<unsigned char*>(cell.data()), c, s % 5, s, 1);
        }
        myeventinfo end = store_test::Event(++event, 11, s);
        db.SaveEventInfo(&end);
        qv_layer_info row = {2, 0, 2.0, 1, s, 0, 255, 0, 1, 0, 0, 0, 0, 0};
        db.UpdateOrCreateLayer(&row);
        db.WaitFinfishSaving();
        if (!db.Writable()) return -1;
        (void)!write(confirmed, &s, sizeof s);
    }
    return s_writes;
}

struct ChildRun {
    bool ended = false;       // the child ended (by its own exit or a signal)
    int signal = 0;           // the signal that ended it (0: none)
    int writes = -1;          // the writes it made, when it ran to its end
    std::set<int> confirmed;  // the strokes it was told were written
};

// Runs the painting child; limitBytes, when given, is the file-size limit it paints under, the
// limit's signal at its default action.
ChildRun RunChild(const std::string& path, int dieAt, rlim_t limitBytes = 0) {
    int channel[2];
    ChildRun run;
    if (pipe(channel) != 0) return run;
    const pid_t child = fork();
    if (child == 0) {
        close(channel[0]);
        if (limitBytes != 0) {
            signal(SIGXFSZ, SIG_DFL);
            rlimit limit{limitBytes, limitBytes};
            setrlimit(RLIMIT_FSIZE, &limit);
        }
        // (after the strokes: the writes made, told apart from a stroke's number as -1 - writes)
        const int writes = -1 - PaintInChild(path, dieAt, channel[1]);
        (void)!write(channel[1], &writes, sizeof writes);
        _exit(0);
    }
    close(channel[1]);
    std::vector<int> said;
    int value = 0;
    while (read(channel[0], &value, sizeof value) == sizeof value) said.push_back(value);
    close(channel[0]);
    int status = 0;
    run.ended = waitpid(child, &status, 0) == child;
    if (run.ended && WIFSIGNALED(status)) run.signal = WTERMSIG(status);
    for (int v : said) {
        if (v >= 0)
            run.confirmed.insert(v);
        else
            run.writes = -1 - v;
    }
    return run;
}

class CrashAtAnyWrite : public ::testing::TestWithParam<FolderCase> {
protected:
    void SetUp() override {
        chmod(dir.path().c_str(), 0755);
        fs::create_directory(folder);
        if (GetParam().sharedGroup && pelorin_test::RunsAsRoot()) {
            ASSERT_EQ(chown(folder.c_str(), geteuid(), kSharingGroup), 0);
        }
        ASSERT_EQ(chmod(folder.c_str(), GetParam().mode), 0);
        MakeDrawing(pristine, 5);
        rows = CellRows(pristine);
    }

    // Puts the pristine drawing at path again, as the same file (its inode kept).
    void Restore() { fs::copy_file(pristine, path, fs::copy_options::overwrite_existing); }

    // Opens the drawing as the library does after the crash: it must be whole, with what was
    // confirmed, and every stroke whole or absent.
    void ExpectWhole(const ChildRun& run, const std::string& when) {
        SCOPED_TRACE(when);
        ASSERT_TRUE(run.ended);
        testing::internal::CaptureStderr();
        std::unique_ptr<CDatabase> db(new CDatabase(path.c_str(), 8000));
        const std::string said = testing::internal::GetCapturedStderr();
        ASSERT_TRUE(db->IsOpen()) << said;
        EXPECT_EQ(db->GetOpeningDamage(), 0) << said;
        for (int s = kFirstStroke; s < kFirstStroke + kStrokes; ++s) {
            int held = 0;
            for (int c = 0; c < kCellsAStroke; ++c) {
                std::vector<unsigned char> out(CELL_BYTES);
                held += db->GetCellInfoDirect(out.data(), c, s % 5, s) == 0 && out == StrokeCell(s, c);
            }
            const bool confirmed = run.confirmed.count(s) != 0;
            EXPECT_TRUE(held == kCellsAStroke || (held == 0 && !confirmed))
                << "stroke " << s << (confirmed ? " (confirmed)" : "") << " holds " << held << " cells\n"
                << said;
        }
        db.reset();
        std::vector<std::string> cells = CellRows(path);
        ASSERT_GE(cells.size(), rows.size());
        cells.resize(rows.size());
        EXPECT_EQ(cells, rows) << "the drawing's own cells changed";
        EXPECT_EQ(store_test::RawDb(path).one("PRAGMA integrity_check"), "ok");
    }

    TempDir dir;
    const std::string folder = dir.file("folder");
    const std::string pristine = dir.file("pristine.qvdb");
    const std::string path = folder + "/drawing.qvdb";
    std::vector<std::string> rows;
};

}  // namespace

TEST_P(CrashAtAnyWrite, KilledAtEachWriteTheNextOpenFindsTheDrawingWholeWithEveryConfirmedStroke) {
    fs::copy_file(pristine, path);
    const ChildRun full = RunChild(path, 0);
    ASSERT_EQ(full.confirmed.size(), size_t(kStrokes));
    ASSERT_GT(full.writes, kStrokes);
    int sound = 0;
    for (int n = 1; n <= full.writes; ++n) {
        Restore();
        const ChildRun run = RunChild(path, n);
        ExpectWhole(run, "killed before write " + std::to_string(n));
        sound += !HasFailure();
    }
    std::printf("%s: %d of %d kills left the drawing whole\n", GetParam().name, sound, full.writes);
}

TEST_P(CrashAtAnyWrite, EndedByTheFileSizeLimitAtItsDefaultTheNextOpenFindsTheDrawingWhole) {
    s_growing = true;
    fs::copy_file(pristine, path);
    const rlim_t size = rlim_t(fs::file_size(path));
    int sound = 0, runs = 0, ended = 0;
    for (rlim_t room : {rlim_t(1), rlim_t(4096), rlim_t(16384), rlim_t(40000), rlim_t(100000)}) {
        Restore();
        const ChildRun run = RunChild(path, 0, size + room);
        ExpectWhole(run, "a limit " + std::to_string(room) + " bytes above the drawing");
        ++runs;
        sound += !HasFailure();
        ended += run.signal == SIGXFSZ;
    }
    s_growing = false;
    EXPECT_GT(ended, 0) << "no run met the limit";
    std::printf("%s: %d of %d runs under a limit (%d ended by it) left the drawing whole\n", GetParam().name, sound,
                runs, ended);
}

INSTANTIATE_TEST_SUITE_P(Folders, CrashAtAnyWrite, ::testing::ValuesIn(kFolders),
                         [](const ::testing::TestParamInfo<FolderCase>& info) { return info.param.name; });
